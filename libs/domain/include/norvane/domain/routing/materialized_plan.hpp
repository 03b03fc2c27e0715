#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/domain/agent_plan/identity.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/materialized.hpp"
#include "norvane/domain/routing/materialized_attempts.hpp"
#include "norvane/domain/routing/materialized_route.hpp"
#include "norvane/domain/routing/strategy.hpp"

// The executable content of a compiled plan, its validation and its two route digests, and the compiled
// body sealed by its own digest. None of these is ever read from JSON: a plan version's stored plan is
// rebuilt into them (routing/stored_plan.hpp), and their written forms exist to be digested, so what a
// writer leaves out is part of what the digests cover.
namespace norvane_domain::routing {

// The attempt-owned half of the route: the limits every attempt runs under and the groups it runs through.
struct AttemptOwnedRouteV1 {
  strategy::RoutingLimitsV1 limits;
  std::vector<MaterializedModelGroupV1> groups;
  friend bool operator==(const AttemptOwnedRouteV1&, const AttemptOwnedRouteV1&) = default;
};
NORVANE_JSON_RECORD(AttemptOwnedRouteV1, "AttemptOwnedRouteV1", json::codec::strict,
                    json::codec::field("limits", &AttemptOwnedRouteV1::limits),
                    json::codec::field("groups", &AttemptOwnedRouteV1::groups));

// The groups of a plan by name, as its validation finds them; only membership is compared.
using MaterializedGroupMap = std::map<MaterializedGroupId, const MaterializedModelGroupV1*>;

inline constexpr std::size_t max_plan_groups = 32;
inline constexpr std::size_t max_group_candidates = 128;
// The context window a plan offers when its limits name none, however large its models' windows are.
inline constexpr std::uint64_t default_context_window_cap = 400'000;

struct MaterializedAgentPlanV1 {
  AgentPlanFactRefsV1 fact_refs;
  RequestOwnedRouteV1 request_owned;
  AttemptOwnedRouteV1 attempt_owned;
  friend bool operator==(const MaterializedAgentPlanV1&, const MaterializedAgentPlanV1&) = default;

  // The whole plan, in a fixed order of seven steps (facts, snapshot, limits, group counts, each group's
  // candidates and ordering, the context window when the limits set one, the request groups); the first
  // failure is the answer.
  std::expected<void, CompiledPlanError> validate() const;
  // The largest window, in tokens, that every protocol profile of every candidate can carry once its
  // output and reasoning reservation are set aside.
  std::expected<std::uint64_t, CompiledPlanError> context_window_upper_bound() const;
  // The window the limits set, when it fits the bound; otherwise the bound, capped.
  std::expected<std::uint64_t, CompiledPlanError> context_window_tokens() const;
  // The digest of a first-version body: the whole plan, fact references included. Validates first.
  std::expected<change::CanonicalDigest, CompiledPlanError> legacy_route_digest() const;
  // The digest of a current body: the route, the limits and the groups in stored form, without the fact
  // references, so that a plan recompiled against newer facts keeps its digest. Validates first.
  std::expected<change::CanonicalDigest, CompiledPlanError> route_digest() const;
  // The same digest without validating. Refuses any group whose order is not explicit or that pins
  // ratings before anything is frozen: the stored form keeps no evidence but the order itself.
  std::expected<change::CanonicalDigest, CompiledPlanError> route_digest_for_sealing() const;
};
NORVANE_JSON_RECORD(MaterializedAgentPlanV1, "MaterializedAgentPlanV1", json::codec::strict,
                    json::codec::field("fact_refs", &MaterializedAgentPlanV1::fact_refs),
                    json::codec::field("request_owned", &MaterializedAgentPlanV1::request_owned),
                    json::codec::field("attempt_owned", &MaterializedAgentPlanV1::attempt_owned));

// Whether the request-owned route names exactly the groups the plan holds, in a shape its strategy allows,
// with a classifier and judgments that fit each other.
std::expected<void, CompiledPlanError> validate_request_groups(const RequestOwnedRouteV1& route,
                                                               const MaterializedGroupMap& groups);

inline constexpr std::string_view materialized_route_digest_schema = "norvane.materialized-route-digest/v1";
inline constexpr std::string_view stable_route_schema = "norvane.stable-route/v1";

// What the legacy route digest covers: the schema, the fact references spread out beside it (sixteen members
// in all), then the two halves of the route. Written only to be digested; it holds copies, since only a
// first-version body, which is never sealed, asks for it.
struct MaterializedRouteDigestInputV1 {
  std::string schema;
  AgentPlanFactRefsV1 fact_refs;
  RequestOwnedRouteV1 request_owned;
  AttemptOwnedRouteV1 attempt_owned;

  static MaterializedRouteDigestInputV1 of(const MaterializedAgentPlanV1& plan);
};
NORVANE_JSON_RECORD(MaterializedRouteDigestInputV1, "MaterializedRouteDigestInputV1", json::codec::strict,
                    json::codec::field("schema", &MaterializedRouteDigestInputV1::schema),
                    json::codec::flatten(&MaterializedRouteDigestInputV1::fact_refs),
                    json::codec::field("request_owned", &MaterializedRouteDigestInputV1::request_owned),
                    json::codec::field("attempt_owned", &MaterializedRouteDigestInputV1::attempt_owned));

// ----- The compiled body and its seal -----

// The two body versions understood; each pairs a schema with one compiler revision and one route digest.
inline constexpr std::string_view compiled_plan_schema_v1 = "norvane.compiled-agent-plan/v1";
inline constexpr std::string_view compiled_plan_schema_v3 = "norvane.compiled-agent-plan/v3";
inline constexpr std::string_view plan_compiler_revision_v1 = "agent-plan-compiler/v1";
inline constexpr std::string_view plan_compiler_revision_v3 = "agent-plan-compiler/v3";

struct CompiledAgentPlanBodyV1 {
  std::string schema;
  std::string compiler_revision;
  agent_plan::AgentPlanIdentityV1 identity;
  std::uint64_t agent_plan_revision = 0;
  change::CanonicalDigest materialized_route_digest;
  MaterializedAgentPlanV1 materialized;
  friend bool operator==(const CompiledAgentPlanBodyV1&, const CompiledAgentPlanBodyV1&) = default;
};
NORVANE_JSON_RECORD(CompiledAgentPlanBodyV1, "CompiledAgentPlanBodyV1", json::codec::strict,
                    json::codec::field("schema", &CompiledAgentPlanBodyV1::schema),
                    json::codec::field("compiler_revision", &CompiledAgentPlanBodyV1::compiler_revision),
                    json::codec::field("identity", &CompiledAgentPlanBodyV1::identity),
                    json::codec::field("agent_plan_revision", &CompiledAgentPlanBodyV1::agent_plan_revision),
                    json::codec::field("materialized_route_digest",
                                       &CompiledAgentPlanBodyV1::materialized_route_digest),
                    json::codec::field("materialized", &CompiledAgentPlanBodyV1::materialized));

// A body of either version: its format, its identity and revision, then the route digest its version
// prescribes, recomputed (which validates the whole plan) and compared byte for byte.
std::expected<void, CompiledPlanError> validate_body(const CompiledAgentPlanBodyV1& body);

// One published revision of a plan, sealed: the body, shared read-only by every copy, and the digest of its
// written form. Nothing changes it once made; it has no stored form of its own (a plan version carries the
// stored plan it is rebuilt from).
class CompiledAgentPlanV1 {
 public:
  // An empty body under no digest: what a record holding a compiled plan starts from before it is read.
  CompiledAgentPlanV1() : body_(std::make_shared<const CompiledAgentPlanBodyV1>()) {}

  // Only a current body is sealed; any other schema is refused before anything else is looked at.
  static std::expected<CompiledAgentPlanV1, CompiledPlanError> seal_current(CompiledAgentPlanBodyV1 body);
  // Assembles a sealed plan from a body that every check has passed; checks nothing.
  static CompiledAgentPlanV1 from_validated(CompiledAgentPlanBodyV1 body, change::CanonicalDigest digest);
  // Seals a current body whose route digest its caller has just computed from this very plan: every check
  // of `seal_current` runs, except the second computation of that digest, which could only agree. The
  // stored plan's rebuild uses it; on the largest plans the digest is a tenth of the read.
  static std::expected<CompiledAgentPlanV1, CompiledPlanError> seal_rebuilt(CompiledAgentPlanBodyV1 body);

  const change::CanonicalDigest& digest() const { return digest_; }
  const CompiledAgentPlanBodyV1& body() const { return *body_; }

  friend bool operator==(const CompiledAgentPlanV1& a, const CompiledAgentPlanV1& b) {
    return a.digest_ == b.digest_;
  }

 private:
  CompiledAgentPlanV1(change::CanonicalDigest digest, std::shared_ptr<const CompiledAgentPlanBodyV1> body)
      : digest_(std::move(digest)), body_(std::move(body)) {}

  change::CanonicalDigest digest_;
  std::shared_ptr<const CompiledAgentPlanBodyV1> body_;
};

}  // namespace norvane_domain::routing
