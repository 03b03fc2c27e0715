/*
 * Holds the state that diagnostics threads exchange, each part behind its own mutex: a completion
 * that waiters block on, lines handed over at shutdown, and the last settings read.
 */
#include "norvane/diagnostics/shared.hpp"

#include <utility>

namespace norvane_diagnostics::shared {

void Completion::mark_finished() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  wake_.notify_all();
}

bool Completion::wait(std::chrono::nanoseconds timeout) const {
  std::unique_lock lock(mutex_);
  // A spurious wake-up keeps waiting: the waiters are shutdown paths that must not give up early.
  return wake_.wait_for(lock, timeout, [this] { return finished_; });
}

bool Completion::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

bool HandOver::keep(std::string_view line) {
  std::lock_guard lock(mutex_);
  // A line is kept whole or refused, and a total of exactly hand_over_max_bytes still fits.
  if (lines_.size() + line.size() > hand_over_max_bytes) return false;
  lines_ += line;
  return true;
}

// Has no size limit, so a line given here is kept even when `keep` would refuse it.
void HandOver::keep_own(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_ += line;
}

std::string HandOver::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(lines_, {});
}

std::optional<PersistedSettings> Shared::persisted() const {
  std::lock_guard lock(persisted_mutex_);
  return persisted_;
}

void Shared::set_persisted_read(std::uint64_t revision, level::DiagnosticLevel level,
                                std::optional<error::SubsystemReason> reason) {
  std::lock_guard lock(persisted_mutex_);
  // A failed read after an earlier one replaces only the reason, so the last known revision and
  // level stay available.
  if (!persisted_ || !reason) {
    persisted_ = PersistedSettings{revision, level, reason};
    return;
  }
  persisted_->reason = reason;
}

}  // namespace norvane_diagnostics::shared
