#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/text/path.hpp"
#include "norvane/domain/text/unicode.hpp"

// Character-level rules shared by the domain's text checks. Internal to the domain library.
namespace norvane_domain::text_rules {

using text::Decoded;
using text::decode_at;
using text::for_each_scalar;
using text::is_control;
using text::is_white_space;

// True when some character of the text has the White_Space property. Bytes that are not UTF-8 are no
// character, so no white space either.
bool holds_white_space(std::string_view text);

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }

// Free text a person reads (names, purposes, endpoints): between `minimum` and `maximum` scalar values, no
// White_Space at either end, no control anywhere. Text that is not UTF-8 cannot be counted and is refused.
bool checked_text(std::string_view text, std::size_t minimum, std::size_t maximum);

using text::absolute_path;

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal when ASCII letters are compared without regard to case; every other byte must match exactly.
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The Unicode default full lower-case mapping (the root locale's, with Final_Sigma and the mappings to more
// than one character), as ICU applies it. The one place keywords are lower-cased, so that every uniqueness
// test of keywords agrees. None for text that is not UTF-8.
std::optional<std::string> unicode_lower(std::string_view text);

// True when every byte is an ASCII letter, an ASCII digit or one of `extra`.
constexpr bool only_bytes(std::string_view text, std::string_view extra) {
  for (char c : text) {
    if (!is_ascii_alphanumeric(c) && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace norvane_domain::text_rules
