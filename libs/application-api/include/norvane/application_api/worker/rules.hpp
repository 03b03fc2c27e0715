#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The text rules that every worker task record applies to what it carries before the daemon sees it. Each
// is a pure function of its input; the yes-or-no rules look at each byte once and allocate nothing. Lengths
// are bytes of the UTF-8 text.
namespace norvane_application_api::worker {

inline constexpr std::size_t reference_max_bytes = 256;
inline constexpr std::size_t cursor_max_bytes = 4096;

// A task id, run id or submission key: 1 to 256 bytes of ASCII letters, digits and "-./:_", not beginning
// with "/" and never holding ".." (a plain substring test, so "x/../y" and "v1..2" alike fail).
bool reference(std::string_view text);

// Drops blanks at both ends and folds every inner run of blanks into one space; nothing else changes.
// Characters that could hide or reorder text (controls and the bidirectional marks) make it return none,
// or are skipped when `drop_unsafe` is set, without ending or starting a run of blanks. A byte that is not
// UTF-8 counts as unsafe.
std::optional<std::string> normalize_title_chars(std::string_view title, bool drop_unsafe);

// An opaque paging cursor: 1 to 4096 bytes with no C0 or C1 control and no DEL.
bool valid_cursor(std::string_view cursor);

// A run's working directory: a cursor-like text that begins with "/". Not normalised, and it need not
// exist.
bool valid_working_directory(std::string_view path);

}  // namespace norvane_application_api::worker
