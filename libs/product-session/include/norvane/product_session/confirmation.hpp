#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

#include "norvane/diagnostics/clock.hpp"

// Admits at most one open confirmation per session. A preview opens the gate and keeps the permit in the
// pending confirmation it hands on; the user's answer counts only when it comes with the permit of the
// confirmation still open, and an acceptance only within a minute of the opening.
namespace norvane_product_session::confirmation {

using norvane_diagnostics::clock::Clock;
using norvane_diagnostics::clock::Monotonic;

inline constexpr std::string_view confirmation_already_open = "CONFIRMATION_ALREADY_OPEN";
inline constexpr std::string_view confirmation_stale = "CONFIRMATION_STALE";
inline constexpr std::string_view confirmation_expired = "CONFIRMATION_EXPIRED";

// An acceptance exactly this long after the opening still counts.
inline constexpr std::chrono::seconds acceptance_window{60};

using Generation = std::atomic<std::uint64_t>;

// The token of one open confirmation. Dropping it closes the gate when the gate still shows it; a permit
// may be dropped anywhere, also outside the session lock.
class ConfirmationPermit {
 public:
  ConfirmationPermit(ConfirmationPermit&& other) noexcept;
  ConfirmationPermit& operator=(ConfirmationPermit&& other) noexcept;
  ConfirmationPermit(const ConfirmationPermit&) = delete;
  ConfirmationPermit& operator=(const ConfirmationPermit&) = delete;
  ~ConfirmationPermit();

  std::uint64_t generation() const { return generation_; }
  Monotonic opened_at() const { return opened_at_; }

 private:
  friend class ConfirmationGate;
  ConfirmationPermit(std::uint64_t generation, std::shared_ptr<Generation> current, Monotonic opened_at)
      : generation_(generation), current_(std::move(current)), opened_at_(opened_at) {}
  void close() noexcept;

  std::uint64_t generation_ = 0;
  std::shared_ptr<Generation> current_;
  Monotonic opened_at_;
};

// Held by value in the session. begin, finish and invalidate need exclusive access to the session; only the
// current generation is shared, with every permit.
class ConfirmationGate {
 public:
  explicit ConfirmationGate(std::shared_ptr<const Clock> clock = norvane_diagnostics::clock::system_clock());

  // Fails with "CONFIRMATION_ALREADY_OPEN" while a confirmation is open, changing nothing.
  std::expected<ConfirmationPermit, std::string_view> begin();
  // The answer that counts: "CONFIRMATION_STALE" for a permit of another gate, an older generation, or a
  // gate already closed or invalidated (nothing changes); "CONFIRMATION_EXPIRED" for an acceptance more
  // than 60 seconds after the opening (the gate is closed then). A refusal is never expired.
  std::expected<bool, std::string_view> finish(const ConfirmationPermit& permit, bool accepted);
  bool is_open() const;
  // Every outstanding permit becomes stale; the next begin hands out a generation two above the last.
  void invalidate();

  std::uint64_t next_generation() const { return next_; }
  std::uint64_t current_generation() const;
  void set_next_generation_for_testing(std::uint64_t next) { next_ = next; }

 private:
  std::shared_ptr<Generation> current_ = std::make_shared<Generation>(0);
  std::uint64_t next_ = 0;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace norvane_product_session::confirmation
