#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/error.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/routing/decision_judgment.hpp"
#include "norvane/domain/routing/native_protocol_error.hpp"

// The failure of the compiled-plan checks, complete, and the sealed compiled plan, deliberately minimal: a
// compiled plan is held as the stored form it was rebuilt from, because the rebuild's checks (the stored
// groups, candidates and seals) arrive with the compiled-plan model. See routing/stored.hpp.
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

struct CompiledAgentPlanV1 {
  json::Value stored;  // the stored form it was built from
};

}  // namespace norvane_domain::routing
