#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "norvane/diagnostics/clock.hpp"

namespace norvane_product_session::testing {

// A manual clock that counts its readings. A confirmation's waiter takes its deadline from the first reading
// and reads again on every turn of its wait, so a test moves time on once the waiter has looked, rather than
// after a pause that a loaded machine may overrun.
class WatchedClock final : public norvane_diagnostics::clock::Clock {
 public:
  norvane_diagnostics::clock::Monotonic monotonic() const override {
    ++readings_;
    return manual_.monotonic();
  }
  norvane_diagnostics::clock::Wall wall() const override { return manual_.wall(); }
  void sleep(norvane_diagnostics::clock::nanoseconds duration) const override { manual_.sleep(duration); }
  void advance(norvane_diagnostics::clock::nanoseconds duration) const { manual_.advance(duration); }

  std::uint64_t readings() const { return readings_.load(); }
  // Waits in real time, for as long as a loaded machine may need, until the clock was read `count` times.
  bool wait_until_read(std::uint64_t count) const {
    for (int turn = 0; turn < 60'000 && readings_.load() < count; ++turn) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return readings_.load() >= count;
  }

 private:
  norvane_diagnostics::clock::ManualClock manual_;
  mutable std::atomic<std::uint64_t> readings_{0};
};

}  // namespace norvane_product_session::testing
