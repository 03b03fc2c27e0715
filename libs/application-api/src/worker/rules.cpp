#include "norvane/application_api/worker/rules.hpp"
#include "norvane/domain/text/unicode.hpp"

namespace norvane_application_api::worker {
namespace {

namespace text = norvane_domain::text;

constexpr bool reference_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == ':' || c == '_';
}

// Characters that would let a title hide or reorder what the user reads: controls other than the blanks
// a title may hold, and the bidirectional marks, embeddings and isolates. Tested before the blanks, so
// U+000B, U+000C and U+0085 are unsafe although they are white space.
constexpr bool unsafe_title_char(char32_t c) {
  return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) ||
         c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// 1 to `max_bytes` bytes of UTF-8 without controls.
bool control_free(std::string_view text, std::size_t max_bytes) {
  if (text.empty() || text.size() > max_bytes) return false;
  bool has_control = false;
  const bool decoded =
      text::for_each_scalar(text, [&](char32_t c) { has_control = has_control || text::is_control(c); });
  return decoded && !has_control;
}

}  // namespace

bool reference(std::string_view text) {
  if (text.empty() || text.size() > reference_max_bytes || text.front() == '/') return false;
  char previous = '\0';
  for (char c : text) {
    if (!reference_byte(c) || (c == '.' && previous == '.')) return false;
    previous = c;
  }
  return true;
}

std::optional<std::string> normalize_title_chars(std::string_view title, bool drop_unsafe) {
  std::string normalized;
  normalized.reserve(title.size());
  bool blank_pending = false;
  for (std::size_t offset = 0; offset < title.size();) {
    const text::Decoded decoded = text::decode_at(title, offset);
    const std::string_view bytes = title.substr(offset, decoded.size);
    offset += decoded.size;
    if (!decoded.valid || unsafe_title_char(decoded.scalar)) {
      if (!drop_unsafe) return std::nullopt;
      continue;
    }
    if (text::is_white_space(decoded.scalar)) {
      blank_pending = !normalized.empty();
      continue;
    }
    if (blank_pending) {
      normalized += ' ';
      blank_pending = false;
    }
    normalized += bytes;
  }
  return normalized;
}

bool valid_cursor(std::string_view cursor) {
  return control_free(cursor, cursor_max_bytes);
}

bool valid_working_directory(std::string_view path) {
  return control_free(path, cursor_max_bytes) && path.front() == '/';
}

}  // namespace norvane_application_api::worker
