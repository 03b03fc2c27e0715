#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Character-level rules shared by the domain's text checks. Internal to the domain library.
namespace norvane_domain::text_rules {

struct Decoded {
  char32_t scalar = 0;
  std::size_t size = 1;  // bytes taken; 1 for an invalid byte
  bool valid = false;
};

// The UTF-8 sequence at `offset` (which must be inside `text`). Overlong forms, surrogates, values past
// U+10FFFF and cut-off sequences are invalid; an invalid sequence takes one byte.
Decoded decode_at(std::string_view text, std::size_t offset);

// Calls visit(scalar) for each scalar value in order; false (and stops) at the first invalid sequence.
template <class Visit>
bool for_each_scalar(std::string_view text, Visit&& visit) {
  for (std::size_t offset = 0; offset < text.size();) {
    Decoded decoded = decode_at(text, offset);
    if (!decoded.valid) return false;
    visit(decoded.scalar);
    offset += decoded.size;
  }
  return true;
}

// The Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// True when some character of the text has the White_Space property. Bytes that are not UTF-8 are no
// character, so no white space either.
bool holds_white_space(std::string_view text);

// C0 and C1 controls and DEL.
constexpr bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }

// Free text a person reads (names, purposes, endpoints): between `minimum` and `maximum` scalar values, no
// White_Space at either end, no control anywhere. Text that is not UTF-8 cannot be counted and is refused.
bool checked_text(std::string_view text, std::size_t minimum, std::size_t maximum);

// An absolute path as the daemon takes one: 1 to 4096 bytes of UTF-8 without controls, beginning with "/".
// Nothing else is looked at: no normalisation and no file-system access.
bool absolute_path(std::string_view path);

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
