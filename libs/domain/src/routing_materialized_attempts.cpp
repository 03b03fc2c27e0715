#include <algorithm>
#include <set>
#include <string_view>
#include <variant>

#include "norvane/domain/compute/common.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/publication/projection.hpp"
#include "norvane/domain/routing/materialized_attempts.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(AttemptOwnedCandidateV1);
NORVANE_JSON_DEFINE(MaterializedOrderingV1);
NORVANE_JSON_DEFINE(MaterializedRatingFactV1);
NORVANE_JSON_DEFINE(MaterializedModelGroupV1);

namespace {

using compute::registry::BillingClass;
using publication::valid_reference;

// A credential destination is always filed under "compute-target/"; the rest is a plain reference.
bool attempt_destination_ref(std::string_view text) {
  return text.starts_with("compute-target/") && valid_reference(text);
}

bool attempt_digest_of(const change::CanonicalDigest& held, const json::Value& value) {
  return held.text() == change::CanonicalDigest::of(value).text();
}

}  // namespace

gateway_execution::CandidateProtocolView AttemptOwnedCandidateV1::protocol_view() const {
  return {.model_configuration_id = model_configuration_id,
          .native_transport_model = native_transport_model,
          .capability_id = capability_id,
          .capability_revision = capability_revision,
          .connector_id = connector_id,
          .connector_revision = connector_revision,
          .endpoint = endpoint,
          .connector_runtime = connector_runtime,
          .operational_target = operational_target,
          .upstream_protocol = upstream_protocol,
          .exact_reasoning = exact_reasoning};
}

std::expected<void, CompiledPlanError> AttemptOwnedCandidateV1::validate() const {
  const auto not_closed = std::unexpected(CompiledPlanError(CompiledPlanError::Kind::candidate_not_closed));

  for (const std::string* reference :
       {&binding_id, &source_id, &connection_option_id, &offer_ref, &model_configuration_id, &capability_id,
        &connector_id, &endpoint_profile_id, &protocol_endpoint_id, &adapter_ref}) {
    if (!valid_reference(*reference)) return not_closed;
  }
  if (!compute::common::valid_upstream_model_id(upstream_model_id) ||
      !compute::common::valid_upstream_model_id(native_transport_model)) {
    return not_closed;
  }
  for (std::uint64_t revision :
       {binding_revision, source_revision, offer_revision, model_configuration_revision, capability_revision,
        connector_revision, endpoint_profile_revision, adapter_revision}) {
    if (revision == 0) return not_closed;
  }
  if (billing_class == BillingClass::unknown) return not_closed;
  if (!operational_target.validate_for(connector_runtime, endpoint)) return not_closed;
  // Writing a value tree cannot fail, so the digests are always computable.
  if (!attempt_digest_of(operational_target_digest, json::codec::to_value(operational_target)))
    return not_closed;
  if (!attempt_digest_of(protocol_profile_digest, json::codec::to_value(protocol_profiles)))
    return not_closed;
  if (protocol_profiles.empty()) return not_closed;
  if (connector_runtime == compute::registry::ConnectorRuntimeKind::builtin_native &&
      native_transport_model != upstream_model_id) {
    return not_closed;
  }
  for (const change::CanonicalDigest* digest :
       {&binding_digest, &source_identity_digest, &offer_evidence_digest, &capability_evidence_digest}) {
    if (invalid_digest(digest->text())) return not_closed;
  }
  if (credential_refs.empty() || credential_refs.size() > 64) return not_closed;
  std::set<std::string_view> seen_credentials;
  for (const auto& reference : credential_refs) {
    if (!valid_reference(reference) || !seen_credentials.insert(reference).second) return not_closed;
  }
  if (credential_destination_ref && !attempt_destination_ref(*credential_destination_ref)) return not_closed;
  if (credential_pool_id && !valid_reference(*credential_pool_id)) return not_closed;

  const auto view = protocol_view();
  for (auto profile = protocol_profiles.begin(); profile != protocol_profiles.end(); ++profile) {
    const bool repeated = std::any_of(protocol_profiles.begin(), profile, [&](const auto& earlier) {
      return earlier.ingress_protocol == profile->ingress_protocol;
    });
    if (repeated) return not_closed;
    if (auto closed = profile->validate_for_candidate(view); !closed) return closed;
  }

  const bool free = billing_class == BillingClass::free;
  const bool authenticated =
      std::any_of(protocol_profiles.begin(), protocol_profiles.end(), [](const auto& profile) {
        const auto* authentication = profile.connector.authentication.value();
        return !authentication || !std::holds_alternative<gateway_execution::None>(*authentication);
      });
  if (authenticated && !credential_pool_id && !free) return not_closed;

  if (!free_offer) {
    if (free) return not_closed;
  } else if (!free || !valid_reference(free_offer->free_offer_id) || free_offer->free_offer_revision == 0 ||
             free_offer->offer_ref != offer_ref || invalid_digest(free_offer->evidence_digest.text()) ||
             (free_offer->access == compute::registry::FreeAccess::api_key_required && !credential_pool_id)) {
    return not_closed;
  }

  if (!exact_reasoning.validate()) {
    return std::unexpected(CompiledPlanError(CompiledPlanError::Kind::exact_reasoning_invalid));
  }
  return {};
}

}  // namespace norvane_domain::routing
