#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/gateway_candidate.hpp"
#include "norvane/domain/routing/gateway_target.hpp"
#include "norvane/domain/routing/materialized.hpp"
#include "norvane/domain/routing/reasoning.hpp"

// The attempt-owned half of a compiled plan: the executable candidates an attempt runs through and the
// groups that order them. Neither is ever read from JSON here: they are rebuilt from a stored plan and
// written only as input of the plan's digests, so the members left out are part of those digests.
namespace norvane_domain::routing {

// The facts a compiled candidate and its stored form share, member for member; each record declares its
// own written order around them.
struct CandidateFacts {
  std::string binding_id;
  std::uint64_t binding_revision = 0;
  change::CanonicalDigest binding_digest;
  std::string source_id;
  std::uint64_t source_revision = 0;
  change::CanonicalDigest source_identity_digest;
  std::string connection_option_id;
  std::string offer_ref;
  std::uint64_t offer_revision = 0;
  change::CanonicalDigest offer_evidence_digest;
  compute::registry::BillingClass billing_class{};
  std::string model_configuration_id;
  std::uint64_t model_configuration_revision = 0;
  std::string upstream_model_id;
  std::string native_transport_model;
  std::string capability_id;
  std::uint64_t capability_revision = 0;
  change::CanonicalDigest capability_evidence_digest;
  std::string connector_id;
  std::uint64_t connector_revision = 0;
  std::string endpoint_profile_id;
  std::uint64_t endpoint_profile_revision = 0;
  std::string protocol_endpoint_id;
  std::string endpoint;
  compute::registry::ConnectorRuntimeKind connector_runtime{};
  gateway_execution::GatewayOperationalTargetV1 operational_target;
  compute::registry::UpstreamProtocol upstream_protocol{};
  std::vector<std::string> credential_refs;
  std::optional<std::string> credential_destination_ref;
  std::optional<std::string> credential_pool_id;
  std::optional<MaterializedFreeOfferRefV1> free_offer;
  reasoning::ExactNativeReasoningV1 exact_reasoning;
  friend bool operator==(const CandidateFacts&, const CandidateFacts&) = default;
};

// Everything one attempt needs to reach one model, each fact named by identifier and revision and the
// derived facts tied to their origin by digests.
struct AttemptOwnedCandidateV1 : CandidateFacts {
  change::CanonicalDigest operational_target_digest;
  std::vector<gateway_execution::GatewayCandidateProtocolProfileV1> protocol_profiles;
  change::CanonicalDigest protocol_profile_digest;
  std::string adapter_ref;
  std::uint64_t adapter_revision = 0;
  friend bool operator==(const AttemptOwnedCandidateV1&, const AttemptOwnedCandidateV1&) = default;

  // What a protocol profile's own check reads of this candidate; it borrows from the candidate.
  gateway_execution::CandidateProtocolView protocol_view() const;
  // Whether the candidate is closed: complete, well formed and self-consistent. Every refusal is
  // candidate_not_closed, whichever member failed, except a protocol profile's own failure, passed on
  // as it is, and an unusable reasoning control, exact_reasoning_invalid.
  std::expected<void, CompiledPlanError> validate() const;
};
NORVANE_JSON_RECORD(
    AttemptOwnedCandidateV1, "AttemptOwnedCandidateV1", json::codec::strict,
    json::codec::field("binding_id", &AttemptOwnedCandidateV1::binding_id),
    json::codec::field("binding_revision", &AttemptOwnedCandidateV1::binding_revision),
    json::codec::field("binding_digest", &AttemptOwnedCandidateV1::binding_digest),
    json::codec::field("source_id", &AttemptOwnedCandidateV1::source_id),
    json::codec::field("source_revision", &AttemptOwnedCandidateV1::source_revision),
    json::codec::field("source_identity_digest", &AttemptOwnedCandidateV1::source_identity_digest),
    json::codec::field("connection_option_id", &AttemptOwnedCandidateV1::connection_option_id),
    json::codec::field("offer_ref", &AttemptOwnedCandidateV1::offer_ref),
    json::codec::field("offer_revision", &AttemptOwnedCandidateV1::offer_revision),
    json::codec::field("offer_evidence_digest", &AttemptOwnedCandidateV1::offer_evidence_digest),
    json::codec::field("billing_class", &AttemptOwnedCandidateV1::billing_class),
    json::codec::field("model_configuration_id", &AttemptOwnedCandidateV1::model_configuration_id),
    json::codec::field("model_configuration_revision",
                       &AttemptOwnedCandidateV1::model_configuration_revision),
    json::codec::field("upstream_model_id", &AttemptOwnedCandidateV1::upstream_model_id),
    json::codec::field("native_transport_model", &AttemptOwnedCandidateV1::native_transport_model),
    json::codec::field("capability_id", &AttemptOwnedCandidateV1::capability_id),
    json::codec::field("capability_revision", &AttemptOwnedCandidateV1::capability_revision),
    json::codec::field("capability_evidence_digest", &AttemptOwnedCandidateV1::capability_evidence_digest),
    json::codec::field("connector_id", &AttemptOwnedCandidateV1::connector_id),
    json::codec::field("connector_revision", &AttemptOwnedCandidateV1::connector_revision),
    json::codec::field("endpoint_profile_id", &AttemptOwnedCandidateV1::endpoint_profile_id),
    json::codec::field("endpoint_profile_revision", &AttemptOwnedCandidateV1::endpoint_profile_revision),
    json::codec::field("protocol_endpoint_id", &AttemptOwnedCandidateV1::protocol_endpoint_id),
    json::codec::field("endpoint", &AttemptOwnedCandidateV1::endpoint),
    json::codec::field("connector_runtime", &AttemptOwnedCandidateV1::connector_runtime),
    json::codec::field("operational_target", &AttemptOwnedCandidateV1::operational_target),
    json::codec::field("operational_target_digest", &AttemptOwnedCandidateV1::operational_target_digest),
    json::codec::field("protocol_profiles", &AttemptOwnedCandidateV1::protocol_profiles),
    json::codec::field("protocol_profile_digest", &AttemptOwnedCandidateV1::protocol_profile_digest),
    json::codec::field("upstream_protocol", &AttemptOwnedCandidateV1::upstream_protocol),
    json::codec::field("adapter_ref", &AttemptOwnedCandidateV1::adapter_ref),
    json::codec::field("adapter_revision", &AttemptOwnedCandidateV1::adapter_revision),
    json::codec::field("credential_refs", &AttemptOwnedCandidateV1::credential_refs),
    json::codec::field("credential_destination_ref", &AttemptOwnedCandidateV1::credential_destination_ref)
        .omit_none(),
    json::codec::field("credential_pool_id", &AttemptOwnedCandidateV1::credential_pool_id).omit_none(),
    json::codec::field("free_offer", &AttemptOwnedCandidateV1::free_offer).omit_none(),
    json::codec::field("exact_reasoning", &AttemptOwnedCandidateV1::exact_reasoning));

// ----- Model groups and their ordering evidence -----

struct QualityFirst {
  friend bool operator==(const QualityFirst&, const QualityFirst&) = default;
};
// Cheapest first; the evidence holds no prices, so only the rating floor below the anchor can be proved.
struct CheapestWithRatingGuard {
  std::string quality_anchor_binding_id;
  std::uint8_t maximum_score_gap_tenths = 0;
  friend bool operator==(const CheapestWithRatingGuard&, const CheapestWithRatingGuard&) = default;
};
struct FreeScoreDescending {
  friend bool operator==(const FreeScoreDescending&, const FreeScoreDescending&) = default;
};
struct ExplicitOrder {
  friend bool operator==(const ExplicitOrder&, const ExplicitOrder&) = default;
};

// The rule a group's candidates were ordered by. The kinds without members drop whatever stands beside
// their tag; the guard refuses members it does not list.
struct MaterializedOrderingV1
    : std::variant<QualityFirst, CheapestWithRatingGuard, FreeScoreDescending, ExplicitOrder> {
  using variant::variant;
};
NORVANE_JSON_UNION(
    MaterializedOrderingV1, "MaterializedOrderingV1", json::codec::internally_tagged("kind"),
    json::codec::unit<QualityFirst>("quality_first"),
    json::codec::fields<CheapestWithRatingGuard>(
        "cheapest_with_rating_guard",
        json::codec::field("quality_anchor_binding_id", &CheapestWithRatingGuard::quality_anchor_binding_id),
        json::codec::field("maximum_score_gap_tenths", &CheapestWithRatingGuard::maximum_score_gap_tenths)),
    json::codec::unit<FreeScoreDescending>("free_score_descending"),
    json::codec::unit<ExplicitOrder>("explicit_order"));

// The rating of one candidate's model configuration, pinned when the plan was compiled. The count is
// carried, never checked.
struct MaterializedRatingFactV1 {
  std::string model_configuration_id;
  std::uint8_t overall_score_tenths = 0;
  std::uint64_t rating_count = 0;
  friend bool operator==(const MaterializedRatingFactV1&, const MaterializedRatingFactV1&) = default;
};
NORVANE_JSON_RECORD(MaterializedRatingFactV1, "MaterializedRatingFactV1", json::codec::strict,
                    json::codec::field("model_configuration_id",
                                       &MaterializedRatingFactV1::model_configuration_id),
                    json::codec::field("overall_score_tenths",
                                       &MaterializedRatingFactV1::overall_score_tenths),
                    json::codec::field("rating_count", &MaterializedRatingFactV1::rating_count));

// Pinned ratings by candidate binding id, in byte order; always written, as {} when there are none.
using PinnedRatingsV1 = std::map<std::string, MaterializedRatingFactV1>;

// One group of the attempt-owned route: its candidates in attempt order and the evidence for that order.
struct MaterializedModelGroupV1 {
  MaterializedGroupId group_id;
  MaterializedOrderingV1 ordering_evidence;
  PinnedRatingsV1 pinned_ratings;
  std::vector<AttemptOwnedCandidateV1> candidates;
  friend bool operator==(const MaterializedModelGroupV1&, const MaterializedModelGroupV1&) = default;
};
NORVANE_JSON_RECORD(MaterializedModelGroupV1, "MaterializedModelGroupV1", json::codec::strict,
                    json::codec::field("group_id", &MaterializedModelGroupV1::group_id),
                    json::codec::field("ordering_evidence", &MaterializedModelGroupV1::ordering_evidence),
                    json::codec::field("pinned_ratings", &MaterializedModelGroupV1::pinned_ratings),
                    json::codec::field("candidates", &MaterializedModelGroupV1::candidates));

}  // namespace norvane_domain::routing
