#include "norvane/product_session/session_authority.hpp"

#include <exception>

namespace norvane_product_session::authority {

namespace {

// Marks the map unusable when the scope is left by an exception thrown while the lock is held.
class UnwindGuard {
 public:
  explicit UnwindGuard(bool& unusable) : unusable_(unusable), exceptions_(std::uncaught_exceptions()) {}
  ~UnwindGuard() {
    if (std::uncaught_exceptions() > exceptions_) unusable_ = true;
  }
  UnwindGuard(const UnwindGuard&) = delete;
  UnwindGuard& operator=(const UnwindGuard&) = delete;

 private:
  bool& unusable_;
  int exceptions_;
};

}  // namespace

SessionAuthority::SessionAuthority(std::shared_ptr<HostAuthority> host) : host_(std::move(host)) {}

SessionAuthority::~SessionAuthority() {
  // Nobody else holds the authority any more; the map is ordered by reference.
  for (const auto& [reference, candidate] : inputs_) {
    (void)host_->release_model_input(candidate);
  }
}

Result<void> SessionAuthority::register_input(const ComputeCandidateRefV2& candidate, SecretText secret) {
  std::lock_guard lock(mutex_);
  // The secret is owned here and wiped when it leaves scope on every path that does not pass it on.
  if (unusable_) return std::unexpected(std::string(protected_input_unavailable));
  UnwindGuard guard(unusable_);
  auto registered = host_->register_input(candidate, std::move(secret));
  if (!registered) return registered;
  inputs_.insert_or_assign(candidate.candidate_ref, candidate);
  return {};
}

Result<void> SessionAuthority::release_model_input(const ComputeCandidateRefV2& candidate) {
  if (!candidate.validate_shape()) {
    return std::unexpected(std::string(protected_input_invalid));
  }
  std::lock_guard lock(mutex_);
  if (unusable_) return std::unexpected(std::string(protected_input_unavailable));
  auto entry = inputs_.find(candidate.candidate_ref);
  if (entry == inputs_.end()) return {};
  UnwindGuard guard(unusable_);
  auto released = host_->release_model_input(entry->second);
  if (!released) return released;
  inputs_.erase(entry);
  return {};
}

std::vector<ComputeCandidateRefV2> SessionAuthority::inputs_for_testing() {
  std::lock_guard lock(mutex_);
  std::vector<ComputeCandidateRefV2> inputs;
  for (const auto& [reference, candidate] : inputs_) inputs.push_back(candidate);
  return inputs;
}

}  // namespace norvane_product_session::authority
