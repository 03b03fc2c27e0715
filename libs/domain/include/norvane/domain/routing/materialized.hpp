#pragma once

#include <compare>
#include <expected>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/error.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/routing/decision_judgment.hpp"
#include "norvane/domain/routing/native_protocol_error.hpp"

// The failure of the compiled-plan checks, the group names and branches of a route, and the fact
// references of a plan. The plan itself and its seal are in routing/materialized_plan.hpp.
namespace norvane_domain::routing {

class CompiledPlanError {
 public:
  enum class Kind : std::uint8_t {
    native_protocol,
    schema_unsupported,
    compiler_revision_unsupported,
    identity_invalid,
    fact_reference_invalid,
    request_groups_not_closed,
    duplicate_candidate,
    candidate_not_closed,
    exact_reasoning_invalid,
    ordering_unjustified,
    limits_invalid,
    classifier_invalid,
    strict_free_non_free_attempt,
    canonical_encoding_failed,
    digest_mismatch,
    route_digest_mismatch,
  };

  // Any failure but native_protocol, which carries the judge protocol's failure.
  explicit CompiledPlanError(Kind kind) : kind_(kind) {}
  static CompiledPlanError native_protocol(NativeProtocolError error) {
    CompiledPlanError failure(Kind::native_protocol);
    failure.native_protocol_ = std::move(error);
    return failure;
  }

  Kind kind() const { return kind_; }
  // The judge protocol's failure, for native_protocol.
  const std::optional<NativeProtocolError>& native_protocol_error() const { return native_protocol_; }
  // The text users see; it never names the member that failed. A judge-protocol failure shows its own
  // text and nothing else.
  std::string display() const;
  // A read of a plan version fails with exactly the displayed text.
  json::JsonError to_read_error() const { return json::JsonError::custom(display()); }

  friend bool operator==(const CompiledPlanError&, const CompiledPlanError&) = default;

 private:
  Kind kind_;
  std::optional<NativeProtocolError> native_protocol_;
};

// True when a digest reference held in a compiled plan is not acceptable: only the canonical lower-case
// digest text of some non-empty content is. The digest of no bytes names nothing a plan could refer to.
bool invalid_digest(std::string_view text);

// The plain groups of a route.
struct EconomyGroup {
  friend auto operator<=>(const EconomyGroup&, const EconomyGroup&) = default;
};
struct PrimaryGroup {
  friend auto operator<=>(const PrimaryGroup&, const PrimaryGroup&) = default;
};
struct FreeGroup {
  friend auto operator<=>(const FreeGroup&, const FreeGroup&) = default;
};
struct CustomGroup {
  friend auto operator<=>(const CustomGroup&, const CustomGroup&) = default;
};
// A branch's group, or its primary group, by the branch's number; `Case` only keeps the two apart.
template <int Case>
struct NumberedGroup {
  std::uint16_t number = 0;
  friend auto operator<=>(const NumberedGroup&, const NumberedGroup&) = default;
};
using BranchGroup = NumberedGroup<0>;
using BranchPrimaryGroup = NumberedGroup<1>;

}  // namespace norvane_domain::routing

// A branch number travels as the bare number under its case's name: {"branch":3}.
template <int Case>
struct norvane_domain::json::codec::Codec<norvane_domain::routing::NumberedGroup<Case>> {
  static Result<norvane_domain::routing::NumberedGroup<Case>> read(const Node& node, const ReadContext& context) {
    auto number = Codec<std::uint16_t>::read(node, context);
    if (!number) return std::unexpected(std::move(number).error());
    return norvane_domain::routing::NumberedGroup<Case>{*number};
  }
  static void write(const norvane_domain::routing::NumberedGroup<Case>& group, Writer& writer) {
    writer.unsigned_integer(group.number);
  }
};

namespace norvane_domain::routing {

// Names a group of candidates; ordered by case, in declaration order, then by number, so that it can key
// sets and maps.
struct MaterializedGroupId
    : std::variant<EconomyGroup, PrimaryGroup, FreeGroup, CustomGroup, BranchGroup, BranchPrimaryGroup> {
  using variant::variant;
};
NORVANE_JSON_UNION(MaterializedGroupId, "MaterializedGroupId", json::codec::externally_tagged,
                   json::codec::unit<EconomyGroup>("economy"), json::codec::unit<PrimaryGroup>("primary"),
                   json::codec::unit<FreeGroup>("free"), json::codec::unit<CustomGroup>("custom"),
                   json::codec::payload<BranchGroup>("branch"),
                   json::codec::payload<BranchPrimaryGroup>("branch_primary"));

// One custom branch of a branches route. Its written form feeds the plan's digests: `primary_group` is
// always written (null when none) and `judgment` left out when none.
struct MaterializedBranchV1 {
  std::string id;
  std::string name;
  std::string condition;
  MaterializedGroupId group;
  std::optional<MaterializedGroupId> primary_group;
  std::optional<JudgmentSettingsV1> judgment;
  friend bool operator==(const MaterializedBranchV1&, const MaterializedBranchV1&) = default;
};
NORVANE_JSON_RECORD(MaterializedBranchV1, "MaterializedBranchV1", json::codec::strict,
                    json::codec::field("id", &MaterializedBranchV1::id),
                    json::codec::field("name", &MaterializedBranchV1::name),
                    json::codec::field("condition", &MaterializedBranchV1::condition),
                    json::codec::field("group", &MaterializedBranchV1::group),
                    json::codec::field("primary_group", &MaterializedBranchV1::primary_group).write_null(),
                    json::codec::field("judgment", &MaterializedBranchV1::judgment).omit_none().omissible_at_end());

// ----- Fact references -----

// How a plan's prices are tracked. Only carried, written and digested.
enum class PriceTrackingMode : std::uint8_t { follow_latest };
NORVANE_JSON_ENUM(PriceTrackingMode, "PriceTrackingMode", json::codec::EnumOptions{},
                  {PriceTrackingMode::follow_latest, "follow_latest"});

// The snapshot of facts a plan was compiled against: a version and a digest for each fact source. The
// digests are held as read; only validate_snapshot looks at their form. Every member is always written,
// since the plan's digests cover them.
struct AgentPlanFactRefsV1 {
  std::string connector_registry_version;
  change::CanonicalDigest connector_registry_digest;
  std::string model_data_bundle_version;
  change::CanonicalDigest model_data_digest;
  std::string capability_slice_version;
  change::CanonicalDigest capability_slice_digest;
  std::string ratings_slice_version;
  change::CanonicalDigest ratings_slice_digest;
  std::string free_offers_slice_version;
  change::CanonicalDigest free_offers_slice_digest;
  std::uint64_t inventory_revision = 0;
  change::CanonicalDigest inventory_digest;
  PriceTrackingMode price_tracking{};
  friend bool operator==(const AgentPlanFactRefsV1&, const AgentPlanFactRefsV1&) = default;

  // Every version text a plain reference and every digest a canonical digest of some content. The
  // inventory revision is left to the plan check, which refuses 0 with the same failure.
  std::expected<void, CompiledPlanError> validate_snapshot() const;
};
NORVANE_JSON_RECORD(
    AgentPlanFactRefsV1, "AgentPlanFactRefsV1", json::codec::strict,
    json::codec::field("connector_registry_version", &AgentPlanFactRefsV1::connector_registry_version),
    json::codec::field("connector_registry_digest", &AgentPlanFactRefsV1::connector_registry_digest),
    json::codec::field("model_data_bundle_version", &AgentPlanFactRefsV1::model_data_bundle_version),
    json::codec::field("model_data_digest", &AgentPlanFactRefsV1::model_data_digest),
    json::codec::field("capability_slice_version", &AgentPlanFactRefsV1::capability_slice_version),
    json::codec::field("capability_slice_digest", &AgentPlanFactRefsV1::capability_slice_digest),
    json::codec::field("ratings_slice_version", &AgentPlanFactRefsV1::ratings_slice_version),
    json::codec::field("ratings_slice_digest", &AgentPlanFactRefsV1::ratings_slice_digest),
    json::codec::field("free_offers_slice_version", &AgentPlanFactRefsV1::free_offers_slice_version),
    json::codec::field("free_offers_slice_digest", &AgentPlanFactRefsV1::free_offers_slice_digest),
    json::codec::field("inventory_revision", &AgentPlanFactRefsV1::inventory_revision),
    json::codec::field("inventory_digest", &AgentPlanFactRefsV1::inventory_digest),
    json::codec::field("price_tracking", &AgentPlanFactRefsV1::price_tracking));

// The free offer a candidate runs on. Which values are acceptable is the candidate check's concern.
struct MaterializedFreeOfferRefV1 {
  std::string free_offer_id;
  std::uint64_t free_offer_revision = 0;
  std::string offer_ref;
  compute::registry::FreeAccess access{};
  change::CanonicalDigest evidence_digest;
  friend bool operator==(const MaterializedFreeOfferRefV1&, const MaterializedFreeOfferRefV1&) = default;
};
NORVANE_JSON_RECORD(MaterializedFreeOfferRefV1, "MaterializedFreeOfferRefV1", json::codec::strict,
                    json::codec::field("free_offer_id", &MaterializedFreeOfferRefV1::free_offer_id),
                    json::codec::field("free_offer_revision", &MaterializedFreeOfferRefV1::free_offer_revision),
                    json::codec::field("offer_ref", &MaterializedFreeOfferRefV1::offer_ref),
                    json::codec::field("access", &MaterializedFreeOfferRefV1::access),
                    json::codec::field("evidence_digest", &MaterializedFreeOfferRefV1::evidence_digest));

}  // namespace norvane_domain::routing
