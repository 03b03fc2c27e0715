/*
 * Writes timestamped start marks to the standard error when an environment variable is set, even
 * to an empty value; the variable is looked up once, at the first mark.
 */
#include "norvane/desktop/bridge/start_trace.hpp"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace norvane_desktop::bridge::start_trace {

void mark(std::string_view what) {
  static const bool enabled = std::getenv(std::string(variable).c_str()) != nullptr;
  if (!enabled) return;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 12 s and 345600000 ns give 12345.6.
  const double milliseconds = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  std::fprintf(stderr, "norvane-desktop: start %.1f %.*s\n", milliseconds, static_cast<int>(what.size()),
               what.data());
}

}  // namespace norvane_desktop::bridge::start_trace
