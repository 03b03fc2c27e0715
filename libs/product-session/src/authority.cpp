#include "norvane/product_session/authority.hpp"

#include "norvane/application_api/observation_read/operations.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/product_session/random_id.hpp"

namespace norvane_product_session::authority {

namespace codec = norvane_domain::json::codec;
namespace observation_read = norvane_application_api::observation_read;

namespace {

bool secret_size_allowed(const SecretText& secret) {
  return !secret.empty() && secret.view().size() <= secret_limit;
}

}  // namespace

Result<SecretText> HostAuthority::register_plan_change(const CanonicalDigest& digest,
                                                       const RevisionSetV1& revisions) {
  return register_operation(digest, revisions, "ApplyAgentPlanChange");
}

Result<SecretText> HostAuthority::register_for(bool price, const CanonicalDigest& digest,
                                               const RevisionSetV1& revisions) {
  return register_operation(digest, revisions, price ? "ApplyPriceOverrideChange" : "ApplyAgentPlanChange");
}

Result<SecretText> HostAuthority::register_observation(const ObservationReadRequestV2& request,
                                                       const RevisionSetV1& revisions) {
  return register_operation(CanonicalDigest::of(codec::to_value(request)), revisions,
                            observation_read::observation_operation(request.intent).kind);
}

Result<SecretText> HostAuthority::register_classifier_diagnostic(
    const ClassifierDecisionTestRequestV1& request, const RevisionSetV1& revisions) {
  return register_operation(CanonicalDigest::of(codec::to_value(request)), revisions,
                            "TestClassifierDecision");
}

Result<SecretText> HostAuthority::register_retention(const CanonicalDigest& digest,
                                                     const RevisionSetV1& revisions, bool apply) {
  const auto& deletion =
      apply ? observation_read::apply_session_deletion : observation_read::preview_session_deletion;
  return register_operation(digest, revisions, deletion.kind);
}

Result<SecretText> HostAuthority::register_agent_settings(bool restore, const CanonicalDigest& digest,
                                                          const RevisionSetV1& revisions) {
  return register_operation(digest, revisions,
                            restore ? "ApplyAgentConnectionRestore" : "ApplyAgentConnectionChange");
}

Result<ComputeCandidateRefV2> HostAuthority::register_model_input(SecretText secret) {
  return create_input(model_input_prefix, std::move(secret));
}

Result<ComputeCandidateRefV2> HostAuthority::register_agent_token_input(SecretText secret) {
  return create_input(agent_token_input_prefix, std::move(secret));
}

Result<ComputeCandidateRefV2> HostAuthority::create_input(std::string_view prefix, SecretText secret) {
  if (!secret_size_allowed(secret) || !has_authority()) {
    return std::unexpected(std::string("PROTECTED_INPUT_INVALID"));
  }
  auto id = norvane_product_session::random_id();
  if (!id) return std::unexpected(id.error());
  ComputeCandidateRefV2 candidate{std::string(prefix) + *id, 1};
  auto registered = register_input(candidate, std::move(secret));
  if (!registered) return std::unexpected(registered.error());
  return candidate;
}

Result<void> HostAuthority::register_subscription_callback_input(const ComputeCandidateRefV2& candidate,
                                                                 SecretText secret) {
  const bool accepted = candidate.validate_shape().has_value() &&
                        candidate.candidate_revision == 1 &&
                        candidate.candidate_ref.starts_with(subscription_login_prefix) &&
                        secret_size_allowed(secret) && has_authority();
  if (!accepted) return std::unexpected(std::string("PROTECTED_INPUT_INVALID"));
  return register_input(candidate, std::move(secret));
}

#define NORVANE_FIXED_KIND(name, kind)                                                                    \
  Result<SecretText> HostAuthority::name(const CanonicalDigest& digest, const RevisionSetV1& revisions) { \
    return register_operation(digest, revisions, kind);                                                   \
  }
NORVANE_FIXED_KIND(register_agent_check, "CheckAgentConnection")
NORVANE_FIXED_KIND(register_model_check, "CheckNativeModelConnection")
NORVANE_FIXED_KIND(register_registered_model_check, "CheckRegisteredModelConnection")
NORVANE_FIXED_KIND(register_discovered_model_prepare, "PrepareDiscoveredModelConnection")
NORVANE_FIXED_KIND(register_saved_model_check, "CheckSavedModelConnection")
NORVANE_FIXED_KIND(register_model_save, "ApplyComputeSave")
NORVANE_FIXED_KIND(register_subscription_check, "ApplySubscriptionCheck")
NORVANE_FIXED_KIND(register_subscription_release, "ReleaseSubscriptionCheck")
NORVANE_FIXED_KIND(register_operation_cancel, "CancelOperation")
#undef NORVANE_FIXED_KIND

}  // namespace norvane_product_session::authority
