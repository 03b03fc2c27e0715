#include "norvane/product_session/confirmation.hpp"

#include <utility>

namespace norvane_product_session::confirmation {

ConfirmationPermit::ConfirmationPermit(ConfirmationPermit&& other) noexcept
    : generation_(std::exchange(other.generation_, 0)),
      current_(std::move(other.current_)),
      opened_at_(other.opened_at_) {}

ConfirmationPermit& ConfirmationPermit::operator=(ConfirmationPermit&& other) noexcept {
  if (this != &other) {
    close();
    generation_ = std::exchange(other.generation_, 0);
    current_ = std::move(other.current_);
    opened_at_ = other.opened_at_;
  }
  return *this;
}

ConfirmationPermit::~ConfirmationPermit() { close(); }

void ConfirmationPermit::close() noexcept {
  // Only the holder of the generation the gate shows may close it; a later confirmation stays open.
  if (current_ && generation_ != 0) {
    std::uint64_t expected = generation_;
    current_->compare_exchange_strong(expected, 0);
  }
  current_.reset();
}

ConfirmationGate::ConfirmationGate(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

std::expected<ConfirmationPermit, std::string_view> ConfirmationGate::begin() {
  // The check and the store below are two steps; the session lock makes them one.
  if (current_->load() != 0) return std::unexpected(confirmation_already_open);
  next_ += 1;
  if (next_ == 0) next_ = 1;
  current_->exchange(next_);
  return ConfirmationPermit(next_, current_, clock_->monotonic());
}

std::expected<bool, std::string_view> ConfirmationGate::finish(const ConfirmationPermit& permit, bool accepted) {
  std::uint64_t expected = permit.generation_;
  const bool ours = permit.current_ == current_ && permit.generation_ != 0 && permit.generation_ == next_ &&
                    current_->compare_exchange_strong(expected, 0);
  if (!ours) return std::unexpected(confirmation_stale);
  if (!accepted) return false;
  if (clock_->monotonic() - permit.opened_at_ > acceptance_window) return std::unexpected(confirmation_expired);
  return true;
}

bool ConfirmationGate::is_open() const { return current_->load() != 0; }

void ConfirmationGate::invalidate() {
  next_ += 1;
  current_->store(0);
}

std::uint64_t ConfirmationGate::current_generation() const { return current_->load(); }

}  // namespace norvane_product_session::confirmation
