#pragma once

#include <cstddef>
#include <string_view>

// Unicode character classes that the checks of every component share, so that "blank" and "control" mean
// the same wherever a text is tested.
namespace norvane_domain::text {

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

// The Unicode White_Space property. U+200B and the separators U+001C to U+001F do not have it.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// C0 and C1 controls and DEL.
constexpr bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Empty, or nothing but White_Space. A byte that is not UTF-8 is never white space, so such a text is not
// blank.
bool is_blank(std::string_view text);

// The text without White_Space at either end: a view into `text`. Bytes that are not UTF-8 are no white
// space and stay.
std::string_view trimmed(std::string_view text);

}  // namespace norvane_domain::text
