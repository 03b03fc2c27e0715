#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/diagnostics/error.hpp"
#include "norvane/diagnostics/level.hpp"

// The state one runtime shares with its writer, its maintenance thread and its emitter.
namespace norvane_diagnostics::shared {

// Five running totals, read one by one (never as one snapshot).
class Counters {
 public:
  void add(std::size_t index, std::uint64_t amount = 1) { values_[index].fetch_add(amount, std::memory_order_relaxed); }
  std::uint64_t get(std::size_t index) const { return values_[index].load(std::memory_order_relaxed); }

 private:
  std::array<std::atomic<std::uint64_t>, 5> values_{};
};

// The emitter's counts.
namespace emit_count {
inline constexpr std::size_t dropped = 0;
inline constexpr std::size_t rejected = 1;
inline constexpr std::size_t below_level = 2;
inline constexpr std::size_t over_budget = 3;
inline constexpr std::size_t queued = 4;
}  // namespace emit_count

// The writer's counts, named as its "writer_stats" event names them.
namespace writer_count {
inline constexpr std::size_t rotated = 0;
inline constexpr std::size_t flushes = 1;
inline constexpr std::size_t bytes_written = 2;
inline constexpr std::size_t write_failures = 3;
inline constexpr std::size_t lost_at_shutdown = 4;
}  // namespace writer_count

// None while the writer is healthy, otherwise the reason of its latest degradation.
class WriterHealth {
 public:
  void set(std::optional<error::SubsystemReason> reason) {
    std::lock_guard lock(mutex_);
    reason_ = reason;
  }
  std::optional<error::SubsystemReason> snapshot() const {
    std::lock_guard lock(mutex_);
    return reason_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<error::SubsystemReason> reason_;
};

// A thread that is never joined signals its end through this.
class Completion {
 public:
  void mark_finished();
  // True at once when finished; otherwise waits at most `timeout` for the end.
  bool wait(std::chrono::nanoseconds timeout) const;
  bool finished() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  bool finished_ = false;
};
using WriterCompletion = Completion;

// The level in force, its source and the settings revision, packed into one word so that a reader never
// sees parts of two different levels.
struct LevelInForce {
  level::DiagnosticLevel level = level::DiagnosticLevel::info;
  level::LevelSource source = level::LevelSource::default_level;
  std::uint64_t revision = 0;

  std::uint64_t word() const {
    return revision * 16 + static_cast<std::uint64_t>(source) * 4 + static_cast<std::uint64_t>(level);
  }
  static LevelInForce from_word(std::uint64_t word) {
    return {static_cast<level::DiagnosticLevel>(word & 3), static_cast<level::LevelSource>((word >> 2) & 3),
            word >> 4};
  }
  friend bool operator==(const LevelInForce&, const LevelInForce&) = default;
};

// The outcome of the latest read of the settings file.
struct PersistedSettings {
  std::uint64_t revision = 0;
  level::DiagnosticLevel level = level::DiagnosticLevel::info;
  std::optional<error::SubsystemReason> reason;
  friend bool operator==(const PersistedSettings&, const PersistedSettings&) = default;
};

// What a writer that shuts down before the program runs its next image could not write, for that image to
// write in its place. Bounded, so that a disk that stays full through many restarts hands over no more
// than one image can hold; what does not fit counts as lost.
inline constexpr std::size_t hand_over_max_bytes = 2 * 1'048'576;
class HandOver {
 public:
  // Asked for before the queue closes; the writer's shutdown then keeps its unwritten lines here.
  void request() { requested_.store(true); }
  bool requested() const { return requested_.load(); }
  // A record line taken from the queue; false, and nothing kept, when it does not fit the bound.
  bool keep(std::string_view line);
  // One of the writer's own closing records, kept past the bound.
  void keep_own(std::string_view line);
  // The kept lines, oldest first, as one text; the store is left empty.
  std::string take();

 private:
  std::atomic<bool> requested_{false};
  mutable std::mutex mutex_;
  std::string lines_;
};

class Shared {
 public:
  HandOver hand_over;
  Counters emit_counters;
  Counters writer_counters;
  WriterHealth writer_health;
  std::atomic<std::uint64_t> sequence{0};
  std::atomic<std::uint64_t> level_word{LevelInForce{}.word()};
  std::atomic<bool> closing{false};

  LevelInForce level_in_force() const { return LevelInForce::from_word(level_word.load()); }
  void set_level_in_force(LevelInForce level) { level_word.exchange(level.word()); }

  std::optional<PersistedSettings> persisted() const;
  // A failed read never replaces the last good level: it only records its reason.
  void set_persisted_read(std::uint64_t revision, level::DiagnosticLevel level,
                          std::optional<error::SubsystemReason> reason);

 private:
  mutable std::mutex persisted_mutex_;
  std::optional<PersistedSettings> persisted_;
};

}  // namespace norvane_diagnostics::shared
