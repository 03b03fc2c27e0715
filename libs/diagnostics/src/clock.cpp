/*
 * Supplies real time from the standard steady and system clocks, and manual time that moves only
 * when told to. The manual clock keeps its monotonic offset and wall reading in separate atomics,
 * so advance moves both while set_wall moves the wall alone. Two helpers turn readings into
 * unsigned milliseconds.
 */
#include "norvane/diagnostics/clock.hpp"

#include <thread>

namespace norvane_diagnostics::clock {

namespace {

class SystemClock final : public Clock {
 public:
  Monotonic monotonic() const override { return std::chrono::steady_clock::now(); }
  Wall wall() const override { return std::chrono::system_clock::now(); }
  void sleep(nanoseconds duration) const override { std::this_thread::sleep_for(duration); }
};

}  // namespace

std::shared_ptr<const Clock> system_clock() {
  static const auto clock = std::make_shared<const SystemClock>();
  return clock;
}

// The monotonic base is a fixed hour past the steady clock's epoch, so readings do not depend on
// the machine's uptime.
ManualClock::ManualClock(Wall wall_start)
    : monotonic_base_(std::chrono::steady_clock::time_point(std::chrono::hours(1))),
      wall_(std::chrono::duration_cast<nanoseconds>(wall_start.time_since_epoch()).count()) {}

Monotonic ManualClock::monotonic() const { return monotonic_base_ + nanoseconds(elapsed_.load()); }

Wall ManualClock::wall() const {
  return Wall(std::chrono::duration_cast<Wall::duration>(nanoseconds(wall_.load())));
}

// Moves manual time by the whole duration but really pauses only 50 microseconds, so a loop that
// sleeps on this clock gives way to other threads.
void ManualClock::sleep(nanoseconds duration) const {
  advance(duration);
  std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void ManualClock::advance(nanoseconds duration) const {
  elapsed_.fetch_add(duration.count());
  wall_.fetch_add(duration.count());
}

void ManualClock::set_wall(Wall wall) const {
  wall_.store(std::chrono::duration_cast<nanoseconds>(wall.time_since_epoch()).count());
}

// A wall time before 1970 gives 0; cast unchecked, it would wrap to a huge number.
std::uint64_t unix_milliseconds(Wall wall) {
  auto since = std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
  return since < 0 ? 0 : static_cast<std::uint64_t>(since);
}

// Part milliseconds are cut off: 1.9 ms gives 1.
std::uint64_t elapsed_milliseconds(Monotonic start, Monotonic now) {
  if (now < start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

}  // namespace norvane_diagnostics::clock
