#pragma once

#include <atomic>
#include <chrono>
#include <memory>

// Time as the log runtime sees it. Every interval the runtime waits for is measured on a `Clock`, so
// tests can let hours pass in microseconds.
namespace norvane_diagnostics::clock {

using Monotonic = std::chrono::steady_clock::time_point;
using Wall = std::chrono::system_clock::time_point;
using std::chrono::nanoseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Monotonic monotonic() const = 0;
  virtual Wall wall() const = 0;
  // Pauses the calling thread for `duration` of this clock's time.
  virtual void sleep(nanoseconds duration) const = 0;
};

// The operating system's clocks.
std::shared_ptr<const Clock> system_clock();

// A clock that moves only when told to, or when a thread sleeps on it: a sleep advances it by the
// duration and yields for a moment of real time, so loops that pace themselves by sleeping still turn.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Wall wall_start = Wall(std::chrono::milliseconds(1'700'000'000'000)));

  Monotonic monotonic() const override;
  Wall wall() const override;
  void sleep(nanoseconds duration) const override;

  // Moves both clocks forward.
  void advance(nanoseconds duration) const;
  void set_wall(Wall wall) const;

 private:
  Monotonic monotonic_base_;
  mutable std::atomic<std::int64_t> elapsed_{0};
  mutable std::atomic<std::int64_t> wall_{0};
};

// Milliseconds since the Unix epoch, 0 when the clock reads earlier.
std::uint64_t unix_milliseconds(Wall wall);
// Whole milliseconds from `start` to `now`, 0 when `now` is earlier.
std::uint64_t elapsed_milliseconds(Monotonic start, Monotonic now);

// How long the runtime's threads wait for things. The defaults are the product's; tests shorten the waits
// that are real (condition variables) and run the rest on a `ManualClock`.
struct Timing {
  // One turn of the writer's and the maintenance thread's loops (a sleep on the clock).
  nanoseconds turn = std::chrono::milliseconds(50);
  // The writer's real wait for a record in one turn.
  nanoseconds queue_wait = std::chrono::milliseconds(50);
  nanoseconds reopen_interval = std::chrono::seconds(5);
  nanoseconds sync_interval = std::chrono::seconds(1);
  nanoseconds drain = std::chrono::seconds(1);
  nanoseconds settings_interval = std::chrono::seconds(1);
  nanoseconds report_interval = std::chrono::seconds(5);
  // Real waits: shutdown and the maintenance thread for the writer, shutdown for everything.
  nanoseconds writer_wait = std::chrono::seconds(1);
  nanoseconds shutdown_deadline = std::chrono::milliseconds(1500);
  nanoseconds lock_retry = std::chrono::milliseconds(25);
  nanoseconds lock_deadline = std::chrono::milliseconds(250);
  std::chrono::milliseconds retention = std::chrono::milliseconds(604'800'000);
};

}  // namespace norvane_diagnostics::clock
