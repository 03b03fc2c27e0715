#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "norvane/application_api/agent_settings/login_item.hpp"
#include "norvane/application_api/classifier_diagnostic/decision_test.hpp"
#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/observation_read/request.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/product_session/native_connection.hpp"
#include "norvane/product_session/random_id.hpp"

// The trusted host the product session registers confirmed operations and protected inputs with. The
// session never sees the protected channel; the desktop implements this over it.
namespace norvane_product_session::authority {

using norvane_application_api::agent_settings::AgentLoginItemDeclarationV2;
using norvane_application_api::classifier_diagnostic::ClassifierDecisionTestRequestV1;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::observation_read::ObservationReadRequestV2;
using norvane_application_api::protocol::SecretText;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::RevisionSetV1;
using session::NativeConnectionStatus;

// Failure codes are the system's upper-case texts, handed to the front end unchanged.
template <class T>
using Result = std::expected<T, std::string>;

inline constexpr std::size_t secret_limit = 32768;
inline constexpr std::string_view model_input_prefix = "candidate/native/";
inline constexpr std::string_view agent_token_input_prefix = "candidate/native/agent-token-";
inline constexpr std::string_view subscription_login_prefix = "candidate/subscription-login/";

// What re-registering the login item reported; callers do not act on it.
struct LoginItemCompensation {
  bool failed = false;
  // The platform's status byte after the call: 0 not registered, 1 enabled, 2 requires approval, 3 not
  // found, 4 anything else; none when it could not be read.
  std::optional<std::uint8_t> status;
};

// A type-erased reference to the implementation, so that the desktop recognises its own host behind the
// session's wrapper.
struct AnyAuthority {
  const std::type_info* type = nullptr;
  void* object = nullptr;

  template <class T>
  T* downcast() const {
    return type != nullptr && *type == typeid(T) ? static_cast<T*>(object) : nullptr;
  }
};

// Shared and called from any thread; implementations serialise their own work. Every operation that takes a
// secret owns it from then on: it is wiped on every path and passed on only by moving it.
class HostAuthority {
 public:
  virtual ~HostAuthority() = default;

  virtual AnyAuthority as_any() = 0;
  virtual bool has_authority() = 0;
  virtual std::optional<NativeConnectionStatus> native_connection() = 0;
  // The capability (64 lower-case hex digits) that the protected request must then carry; a credential,
  // so it travels as text that wipes itself.
  virtual Result<SecretText> register_operation(const CanonicalDigest& accepted_digest,
                                                 const RevisionSetV1& expected_revisions,
                                                 std::string_view operation_kind) = 0;
  virtual Result<void> register_input(const ComputeCandidateRefV2& candidate, SecretText secret) = 0;
  virtual Result<void> release_model_input(const ComputeCandidateRefV2& candidate) = 0;
  virtual Result<AgentLoginItemDeclarationV2> remove_resident_login_item() = 0;
  virtual LoginItemCompensation compensate_resident_login_item_removal() = 0;

  // Provided: fixed operation kinds and input prefixes over the operations above.
  Result<SecretText> register_plan_change(const CanonicalDigest& digest, const RevisionSetV1& revisions);
  Result<SecretText> register_for(bool price, const CanonicalDigest& digest, const RevisionSetV1& revisions);
  Result<SecretText> register_observation(const ObservationReadRequestV2& request, const RevisionSetV1& revisions);
  Result<SecretText> register_classifier_diagnostic(const ClassifierDecisionTestRequestV1& request,
                                                     const RevisionSetV1& revisions);
  Result<SecretText> register_retention(const CanonicalDigest& digest, const RevisionSetV1& revisions, bool apply);
  Result<SecretText> register_agent_settings(bool restore, const CanonicalDigest& digest,
                                              const RevisionSetV1& revisions);
  Result<ComputeCandidateRefV2> register_model_input(SecretText secret);
  Result<ComputeCandidateRefV2> register_agent_token_input(SecretText secret);
  Result<ComputeCandidateRefV2> create_input(std::string_view prefix, SecretText secret);
  Result<void> register_subscription_callback_input(const ComputeCandidateRefV2& candidate, SecretText secret);
  Result<SecretText> register_agent_check(const CanonicalDigest& digest, const RevisionSetV1& revisions);
  Result<SecretText> register_model_check(const CanonicalDigest& digest, const RevisionSetV1& revisions);
  Result<SecretText> register_registered_model_check(const CanonicalDigest& digest, const RevisionSetV1& revisions);
  Result<SecretText> register_discovered_model_prepare(const CanonicalDigest& digest,
                                                        const RevisionSetV1& revisions);
  Result<SecretText> register_saved_model_check(const CanonicalDigest& digest, const RevisionSetV1& revisions);
  Result<SecretText> register_model_save(const CanonicalDigest& digest, const RevisionSetV1& revisions);
  Result<SecretText> register_subscription_check(const CanonicalDigest& digest, const RevisionSetV1& revisions);
  Result<SecretText> register_subscription_release(const CanonicalDigest& digest, const RevisionSetV1& revisions);
  Result<SecretText> register_operation_cancel(const CanonicalDigest& digest, const RevisionSetV1& revisions);
};

// The session's one generator of identifiers, also reachable from here.
using norvane_product_session::random_id;

}  // namespace norvane_product_session::authority
