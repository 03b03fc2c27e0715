#pragma once

#include <string_view>

// Where a start spends its time, for a developer who profiles it: with NORVANE_START_TRACE set, each mark
// writes one line to standard error, "norvane-desktop: start <monotonic ms> <what>", on the system's
// monotonic clock, so that a harness that started the process reads the offsets against its own clock.
// Without the switch a mark costs one test of a flag read once.
namespace norvane_desktop::bridge::start_trace {

inline constexpr std::string_view variable = "NORVANE_START_TRACE";

void mark(std::string_view what);

}  // namespace norvane_desktop::bridge::start_trace
