#pragma once

#include <string_view>

// Where a start spends its time, for a developer who profiles it: with NORVANE_START_TRACE set, each mark
// writes one line to standard error, "norvane-desktop: start <monotonic ms> <what>", on the system's
// monotonic clock, so that a harness that started the process reads the offsets against its own clock.
// Without the switch a mark costs one test of a flag read once.
namespace norvane_desktop::lifecycle::start_trace {

inline constexpr std::string_view variable = "NORVANE_START_TRACE";
// What the main page's address carries while the trace is on: the page then marks its own steps on its
// performance timeline.
inline constexpr std::string_view page_query = "start-trace";

bool enabled();

void mark(std::string_view what);

// A step that happened at `monotonic_milliseconds`, such as one the page marked on its own timeline.
void mark_at(std::string_view what, double monotonic_milliseconds);

}  // namespace norvane_desktop::lifecycle::start_trace
