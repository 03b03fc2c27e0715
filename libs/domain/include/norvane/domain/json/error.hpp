#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace norvane_domain::json {

// Where a text read failed: 1-based line, and 1-based column counted in bytes within that line.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// The one failure of reading or writing JSON. `message` is the exact text callers show or send on; a read
// from text also knows where it stopped, which `text()` appends. `path` names the member that failed, for
// diagnostics only: it never becomes part of a message.
struct JsonError {
  std::string message;
  std::optional<TextPosition> position;
  std::string path;

  static JsonError custom(std::string text) { return JsonError{std::move(text), std::nullopt, {}}; }

  // The message, followed by " at line L column C" when the failure has a position.
  std::string text() const;

  friend bool operator==(const JsonError& a, const JsonError& b) {
    return a.message == b.message && a.position == b.position;
  }
};

// The position of byte `offset` of `text` (an offset at or past the end points at the last byte).
TextPosition position_of(std::string_view text, std::size_t offset);

}  // namespace norvane_domain::json
