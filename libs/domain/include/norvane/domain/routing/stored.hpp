#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/gateway_candidate.hpp"
#include "norvane/domain/routing/gateway_profiles.hpp"
#include "norvane/domain/routing/gateway_target.hpp"
#include "norvane/domain/routing/materialized.hpp"
#include "norvane/domain/routing/materialized_attempts.hpp"
#include "norvane/domain/routing/reasoning.hpp"
#include "norvane/domain/routing/stored_capability.hpp"

// The stored forms in which a plan version carries its compiled plan: connector facts, protocol choices,
// candidates and groups, each with its conversions to and from the executable form. The stored plan that
// holds them is in routing/stored_plan.hpp.
namespace norvane_domain::routing {

// The connector facts of one stored protocol choice. The revision is text here, as in the connector
// profile it becomes; the stored candidate's number of the same name is never converted into it.
struct StoredConnectorFactsV1 {
  std::string provider_id;
  std::string endpoint_id;
  std::string entitlement_id;
  std::string connector_id;
  std::string connector_revision;
  compute::registry::UpstreamProtocol upstream_protocol{};
  std::string request_path;
  gateway_execution::GatewayCriticalFactV1<gateway_execution::GatewayAuthenticationSemanticsV1> authentication =
      gateway_execution::GatewayCriticalFactV1<gateway_execution::GatewayAuthenticationSemanticsV1>::unknown();
  std::string content_type;
  std::vector<std::tuple<std::string, std::string>> required_headers;  // (name, value), in order
  friend bool operator==(const StoredConnectorFactsV1&, const StoredConnectorFactsV1&) = default;
};
NORVANE_JSON_RECORD(StoredConnectorFactsV1, "StoredConnectorFactsV1", json::codec::strict,
                    json::codec::field("provider_id", &StoredConnectorFactsV1::provider_id),
                    json::codec::field("endpoint_id", &StoredConnectorFactsV1::endpoint_id),
                    json::codec::field("entitlement_id", &StoredConnectorFactsV1::entitlement_id),
                    json::codec::field("connector_id", &StoredConnectorFactsV1::connector_id),
                    json::codec::field("connector_revision", &StoredConnectorFactsV1::connector_revision),
                    json::codec::field("upstream_protocol", &StoredConnectorFactsV1::upstream_protocol),
                    json::codec::field("request_path", &StoredConnectorFactsV1::request_path),
                    json::codec::field("authentication", &StoredConnectorFactsV1::authentication),
                    json::codec::field("content_type", &StoredConnectorFactsV1::content_type),
                    json::codec::field("required_headers", &StoredConnectorFactsV1::required_headers));

// The adapter revision of the standard responses dialect.
inline constexpr std::string_view standard_responses_adapter = "adapter.standard-responses-json.v1@1";

// One way a request reaches a stored candidate, holding only what a protocol profile cannot derive: the
// schema ids, path id, serializer and decoder revisions and the connector's header and error rules are
// made anew by `build`. Written with "native_target" and "credential_profile_identity" as null when
// absent, "responses_dialect" only when present and "follow_request_reasoning" only when true: the stable
// route digest covers that form.
struct StoredProtocolChoiceV1 {
  bool follow_request_reasoning = false;
  compute::registry::UpstreamProtocol ingress_protocol{};
  stored_capability::StoredModelCapabilitiesV1 capability;
  StoredConnectorFactsV1 connector;
  std::optional<gateway_execution::GatewayNativeProfileTargetV2> native_target;
  std::optional<std::string> credential_profile_identity;  // the adapter revision of a native target
  std::optional<gateway_execution::ResponsesDialectV1> responses_dialect;
  friend bool operator==(const StoredProtocolChoiceV1&, const StoredProtocolChoiceV1&) = default;

  // The executable profile; refuses a choice whose target, identity and dialect disagree.
  std::expected<gateway_execution::GatewayCandidateProtocolProfileV1, CompiledPlanError> build() const;
  // The stored choice of a profile; refuses a profile whose header rules are unknown, or whose standard
  // responses adapter sits on another protocol.
  static std::expected<StoredProtocolChoiceV1, CompiledPlanError> freeze(
      const gateway_execution::GatewayCandidateProtocolProfileV1& profile);
};
NORVANE_JSON_RECORD(
    StoredProtocolChoiceV1, "StoredProtocolChoiceV1", json::codec::strict,
    json::codec::field("follow_request_reasoning", &StoredProtocolChoiceV1::follow_request_reasoning)
        .or_default()
        .omit_false(),
    json::codec::field("ingress_protocol", &StoredProtocolChoiceV1::ingress_protocol),
    json::codec::field("capability", &StoredProtocolChoiceV1::capability),
    json::codec::field("connector", &StoredProtocolChoiceV1::connector),
    json::codec::field("native_target", &StoredProtocolChoiceV1::native_target).write_null(),
    json::codec::field("credential_profile_identity", &StoredProtocolChoiceV1::credential_profile_identity)
        .write_null(),
    json::codec::field("responses_dialect", &StoredProtocolChoiceV1::responses_dialect)
        .omit_none()
        .omissible_at_end());

// The stored form of an attempt-owned candidate: its stored protocol choices instead of the profiles, and
// none of the four members a build derives. Every member is always written, absent ones as null, since
// the stable route digest covers this form.
struct StoredCandidateV1 : CandidateFacts {
  std::vector<StoredProtocolChoiceV1> protocols;
  friend bool operator==(const StoredCandidateV1&, const StoredCandidateV1&) = default;

  // The compiled candidate: the protocol choices built first, in order, then the derived digests, adapter
  // and revision. Nothing else is checked here; the rebuilt plan's validation does that.
  std::expected<AttemptOwnedCandidateV1, CompiledPlanError> build_for_plan() const;
  // The stored form of a compiled candidate. Also run on candidates that no check has passed yet, so it
  // assumes nothing of them; the derived members are dropped unread.
  static std::expected<StoredCandidateV1, CompiledPlanError> freeze_validated(
      const AttemptOwnedCandidateV1& candidate);
};
NORVANE_JSON_RECORD(
    StoredCandidateV1, "StoredCandidateV1", json::codec::strict,
    json::codec::field("binding_id", &StoredCandidateV1::binding_id),
    json::codec::field("binding_revision", &StoredCandidateV1::binding_revision),
    json::codec::field("binding_digest", &StoredCandidateV1::binding_digest),
    json::codec::field("source_id", &StoredCandidateV1::source_id),
    json::codec::field("source_revision", &StoredCandidateV1::source_revision),
    json::codec::field("source_identity_digest", &StoredCandidateV1::source_identity_digest),
    json::codec::field("connection_option_id", &StoredCandidateV1::connection_option_id),
    json::codec::field("offer_ref", &StoredCandidateV1::offer_ref),
    json::codec::field("offer_revision", &StoredCandidateV1::offer_revision),
    json::codec::field("offer_evidence_digest", &StoredCandidateV1::offer_evidence_digest),
    json::codec::field("billing_class", &StoredCandidateV1::billing_class),
    json::codec::field("model_configuration_id", &StoredCandidateV1::model_configuration_id),
    json::codec::field("model_configuration_revision", &StoredCandidateV1::model_configuration_revision),
    json::codec::field("upstream_model_id", &StoredCandidateV1::upstream_model_id),
    json::codec::field("native_transport_model", &StoredCandidateV1::native_transport_model),
    json::codec::field("capability_id", &StoredCandidateV1::capability_id),
    json::codec::field("capability_revision", &StoredCandidateV1::capability_revision),
    json::codec::field("capability_evidence_digest", &StoredCandidateV1::capability_evidence_digest),
    json::codec::field("connector_id", &StoredCandidateV1::connector_id),
    json::codec::field("connector_revision", &StoredCandidateV1::connector_revision),
    json::codec::field("endpoint_profile_id", &StoredCandidateV1::endpoint_profile_id),
    json::codec::field("endpoint_profile_revision", &StoredCandidateV1::endpoint_profile_revision),
    json::codec::field("protocol_endpoint_id", &StoredCandidateV1::protocol_endpoint_id),
    json::codec::field("endpoint", &StoredCandidateV1::endpoint),
    json::codec::field("connector_runtime", &StoredCandidateV1::connector_runtime),
    json::codec::field("operational_target", &StoredCandidateV1::operational_target),
    json::codec::field("upstream_protocol", &StoredCandidateV1::upstream_protocol),
    json::codec::field("credential_refs", &StoredCandidateV1::credential_refs),
    json::codec::field("credential_destination_ref", &StoredCandidateV1::credential_destination_ref).write_null(),
    json::codec::field("credential_pool_id", &StoredCandidateV1::credential_pool_id).write_null(),
    json::codec::field("free_offer", &StoredCandidateV1::free_offer).write_null(),
    json::codec::field("exact_reasoning", &StoredCandidateV1::exact_reasoning),
    json::codec::field("protocols", &StoredCandidateV1::protocols));

// A candidate group in stored form: a model group with stored candidates. All four members always
// written, the pinned ratings in key byte order.
struct StoredGroupV1 {
  MaterializedGroupId group_id;
  MaterializedOrderingV1 ordering_evidence;
  PinnedRatingsV1 pinned_ratings;
  std::vector<StoredCandidateV1> candidates;
  friend bool operator==(const StoredGroupV1&, const StoredGroupV1&) = default;

  // Both stop at the first candidate that fails, with its failure; whether the evidence justifies the
  // order is the plan's check, not theirs.
  std::expected<MaterializedModelGroupV1, CompiledPlanError> build() const;
  static std::expected<StoredGroupV1, CompiledPlanError> freeze(const MaterializedModelGroupV1& group);
};
NORVANE_JSON_RECORD(StoredGroupV1, "StoredGroupV1", json::codec::strict,
                    json::codec::field("group_id", &StoredGroupV1::group_id),
                    json::codec::field("ordering_evidence", &StoredGroupV1::ordering_evidence),
                    json::codec::field("pinned_ratings", &StoredGroupV1::pinned_ratings),
                    json::codec::field("candidates", &StoredGroupV1::candidates));

}  // namespace norvane_domain::routing
