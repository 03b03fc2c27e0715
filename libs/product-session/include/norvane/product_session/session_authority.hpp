#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "norvane/product_session/authority.hpp"

namespace norvane_product_session::authority {

inline constexpr std::string_view protected_input_invalid = "PROTECTED_INPUT_INVALID";
inline constexpr std::string_view protected_input_unavailable = "PROTECTED_INPUT_UNAVAILABLE";

// The session's door to the host authority: it forwards everything and keeps the protected inputs it
// registered, so that they can be released one by one and whatever remains is released with the session.
// Shared between the session and its read contexts; callable from any thread.
class SessionAuthority final : public HostAuthority {
 public:
  explicit SessionAuthority(std::shared_ptr<HostAuthority> host);
  // Releases every input still registered, in ascending order of its reference; failures are ignored.
  ~SessionAuthority() override;
  SessionAuthority(const SessionAuthority&) = delete;
  SessionAuthority& operator=(const SessionAuthority&) = delete;

  // The host's own, so that the desktop finds its native authority through the session.
  AnyAuthority as_any() override { return host_->as_any(); }
  bool has_authority() override { return host_->has_authority(); }
  std::optional<NativeConnectionStatus> native_connection() override { return host_->native_connection(); }
  Result<SecretText> register_operation(const CanonicalDigest& accepted_digest,
                                        const RevisionSetV1& expected_revisions,
                                        std::string_view operation_kind) override {
    return host_->register_operation(accepted_digest, expected_revisions, operation_kind);
  }
  // Recorded under its reference once the host accepted it (a second registration of one reference keeps
  // one entry). The map's lock is held across the host's call, so registrations and releases of one
  // session never interleave.
  Result<void> register_input(const ComputeCandidateRefV2& candidate, SecretText secret) override;
  // An input this session never registered is released without asking the host; one the host refuses to
  // release stays recorded, for a later release or the drop.
  Result<void> release_model_input(const ComputeCandidateRefV2& candidate) override;
  Result<AgentLoginItemDeclarationV2> remove_resident_login_item() override {
    return host_->remove_resident_login_item();
  }
  LoginItemCompensation compensate_resident_login_item_removal() override {
    return host_->compensate_resident_login_item_removal();
  }

  const std::shared_ptr<HostAuthority>& host() const { return host_; }
  std::vector<ComputeCandidateRefV2> inputs_for_testing();

 private:
  std::shared_ptr<HostAuthority> host_;
  std::mutex mutex_;
  // Set when a holder of the lock left it by an exception: the map may no longer match the host's.
  bool unusable_ = false;
  std::map<std::string, ComputeCandidateRefV2> inputs_;
};

}  // namespace norvane_product_session::authority
