#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// Hexadecimal digits, the one definition for every digest, identifier, escape and address that spells
// bytes in them.
namespace norvane_domain::text {

// The value of a hexadecimal digit of either case; -1 for any other byte.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool is_hex_digit(char c) { return hex_digit_value(c) >= 0; }

// "0" to "9" and "a" to "f": the digits of the canonical lower-case texts.
constexpr bool is_lower_hex_digit(char c) { return is_hex_digit(c) && !(c >= 'A' && c <= 'F'); }

// The value of a lower-case hexadecimal digit; -1 for any other byte, an upper-case digit included.
constexpr int lower_hex_digit_value(char c) { return is_lower_hex_digit(c) ? hex_digit_value(c) : -1; }

// Exactly `length` lower-case hexadecimal digits, as a canonical digest or identifier is written.
constexpr bool is_lower_hex_text(std::string_view text, std::size_t length) {
  return text.size() == length && std::ranges::all_of(text, is_lower_hex_digit);
}

}  // namespace norvane_domain::text
