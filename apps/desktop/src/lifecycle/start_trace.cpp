/*
 * Writes start-up timing marks to standard error when an environment variable is set, and does
 * nothing otherwise.
 */
#include "norvane/desktop/lifecycle/start_trace.hpp"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace norvane_desktop::lifecycle::start_trace {

bool enabled() {
  // Looked up once, on first use; an empty value still counts as set.
  static const bool on = std::getenv(std::string(variable).c_str()) != nullptr;
  return on;
}

void mark(std::string_view what) {
  if (!enabled()) return;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // 2 s and 500000000 ns give 2500.0.
  mark_at(what, static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6);
}

void mark_at(std::string_view what, double monotonic_milliseconds) {
  if (!enabled()) return;
  std::fprintf(stderr, "norvane-desktop: start %.1f %.*s\n", monotonic_milliseconds,
               static_cast<int>(what.size()), what.data());
}

}  // namespace norvane_desktop::lifecycle::start_trace
