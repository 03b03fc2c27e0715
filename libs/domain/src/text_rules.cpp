/*
 * Decodes UTF-8 by hand and builds the domain's text checks on it, with ICU used for lower-casing.
 * The scanning functions step through the text by the size that decode_at reports. Trimming and
 * the white space search tolerate malformed bytes, while the blank, length, path and lower-casing
 * functions reject text that does not decode.
 */
#include "text_rules.hpp"

#include <unicode/ustring.h>

#include <cstdint>

namespace norvane_domain::text {

// The offset must lie inside the text, because the lead byte is read at once. Callers also advance
// by the size of an invalid result, so the default size in Decoded must not be zero.
Decoded decode_at(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t size = 0;
  char32_t scalar = 0;
  char32_t minimum = 0;
  // The gaps between the ranges are deliberate: 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1
  // could only begin overlong forms, and leads from 0xF5 up exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, scalar = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, scalar = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, scalar = lead & 0x07, minimum = 0x10000;
  } else {
    return {};
  }
  if (text.size() - offset < size) return {};
  // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    scalar = (scalar << 6) | (byte(i) & 0x3F);
  }
  // Refuses overlong forms, such as E0 80 80 for zero, as well as surrogates and values past the
  // end of Unicode.
  if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return {};
  return {scalar, size, true};
}

// Empty text counts as blank; malformed text does not.
bool is_blank(std::string_view text) {
  bool only_white_space = true;
  bool decoded = for_each_scalar(text, [&](char32_t c) {
    if (!is_white_space(c)) only_white_space = false;
  });
  return decoded && only_white_space;
}

// The result is a view into the caller's text. For " a b " begin is 1 and end moves to 2 and then
// 4, which gives "a b".
std::string_view trimmed(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded decoded = decode_at(text, begin);
    if (!decoded.valid || !is_white_space(decoded.scalar)) break;
    begin += decoded.size;
  }
  // Marks the place after the last character kept. Text made up of white space leaves it equal to
  // begin, so the result is empty.
  std::size_t end = begin;
  for (std::size_t offset = begin; offset < text.size();) {
    const Decoded decoded = decode_at(text, offset);
    offset += decoded.size;
    if (!decoded.valid || !is_white_space(decoded.scalar)) end = offset;
  }
  return text.substr(begin, end - begin);
}

}  // namespace norvane_domain::text

namespace norvane_domain::text_rules {

bool holds_white_space(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    const Decoded decoded = decode_at(text, offset);
    if (decoded.valid && is_white_space(decoded.scalar)) return true;
    offset += decoded.size;
  }
  return false;
}

bool checked_text(std::string_view text, std::size_t minimum, std::size_t maximum) {
  std::size_t count = 0;
  char32_t first = 0;
  char32_t last = 0;
  bool has_control = false;
  bool decoded = for_each_scalar(text, [&](char32_t scalar) {
    if (count == 0) first = scalar;
    last = scalar;
    ++count;
    has_control = has_control || is_control(scalar);
  });
  if (!decoded || has_control) return false;
  if (count < minimum || count > maximum) return false;
  // With a minimum of zero, empty text passes; it has no first or last character to test.
  return count == 0 || (!is_white_space(first) && !is_white_space(last));
}

}  // namespace norvane_domain::text_rules

namespace norvane_domain::text {

bool absolute_path(std::string_view path) {
  // The limit here counts bytes, unlike checked_text, which counts characters.
  if (path.empty() || path.size() > 4096 || path.front() != '/') return false;
  bool has_control = false;
  bool decoded = for_each_scalar(path, [&](char32_t scalar) { has_control = has_control || is_control(scalar); });
  return decoded && !has_control;
}

}  // namespace norvane_domain::text

namespace norvane_domain::text_rules {

std::optional<std::string> unicode_lower(std::string_view text) {
  if (!for_each_scalar(text, [](char32_t) {})) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t units = 0;
  // A call with no buffer only measures. ICU reports the needed length together with an overflow
  // status, which is expected here and not a failure.
  u_strFromUTF8(nullptr, 0, &units, text.data(), static_cast<std::int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  // ICU functions do nothing when handed a failed status, so it is reset before each call.
  status = U_ZERO_ERROR;
  // The buffer has no spare unit for a terminator; ICU answers that with a warning, which
  // U_FAILURE does not count.
  u_strFromUTF8(wide.data(), units, nullptr, text.data(), static_cast<std::int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;

  // A full mapping can grow the text (one unit to three at most); ask again with the size ICU names.
  std::u16string lower(wide.size() * 3 + 1, u'\0');
  status = U_ZERO_ERROR;
  std::int32_t lowered = u_strToLower(lower.data(), static_cast<std::int32_t>(lower.size()), wide.data(), units, "",
                                      &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    lower.assign(static_cast<std::size_t>(lowered), u'\0');
    status = U_ZERO_ERROR;
    lowered = u_strToLower(lower.data(), lowered, wide.data(), units, "", &status);
  }
  if (U_FAILURE(status)) return std::nullopt;

  std::int32_t bytes = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &bytes, lower.data(), lowered, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::string result(static_cast<std::size_t>(bytes), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(result.data(), bytes, nullptr, lower.data(), lowered, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return result;
}

}  // namespace norvane_domain::text_rules
