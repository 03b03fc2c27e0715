#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/domain/agent_plan/identity.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/materialized.hpp"
#include "norvane/domain/routing/materialized_plan.hpp"
#include "norvane/domain/routing/materialized_route.hpp"
#include "norvane/domain/routing/stored.hpp"
#include "norvane/domain/routing/strategy.hpp"

// The stored plan a plan version carries in its member "compiled": only the facts a compiled plan is made
// from, and no digest. Every read rebuilds the compiled plan from it, recomputes both digests and runs
// every check again, so a stored plan that breaks any rule makes its plan version unreadable.
namespace norvane_domain::routing {

inline constexpr std::string_view stored_plan_schema = "norvane.stored-plan/v1";

struct StoredPlanV1 {
  std::string schema;  // any text reads; only `build` insists on the current one
  agent_plan::AgentPlanIdentityV1 identity;
  std::uint64_t revision = 0;  // 0 reads, and sealing refuses it
  AgentPlanFactRefsV1 fact_refs;
  RequestOwnedRouteV1 request;
  strategy::RoutingLimitsV1 limits;
  std::vector<StoredGroupV1> groups;
  friend bool operator==(const StoredPlanV1&, const StoredPlanV1&) = default;

  // The sealed current plan: the schema, then every group built in order, the stable route digest of the
  // assembled plan, and the seal with its full validation. The first failure ends it.
  std::expected<CompiledAgentPlanV1, CompiledPlanError> build() const;
};
NORVANE_JSON_RECORD(StoredPlanV1, "StoredPlanV1", json::codec::strict,
                    json::codec::field("schema", &StoredPlanV1::schema),
                    json::codec::field("identity", &StoredPlanV1::identity),
                    json::codec::field("revision", &StoredPlanV1::revision),
                    json::codec::field("fact_refs", &StoredPlanV1::fact_refs),
                    json::codec::field("request", &StoredPlanV1::request),
                    json::codec::field("limits", &StoredPlanV1::limits),
                    json::codec::field("groups", &StoredPlanV1::groups));

}  // namespace norvane_domain::routing

namespace norvane_domain::routing::plan_codec {

// Reads a stored plan and rebuilds it; a rebuild failure becomes a read failure with its displayed text.
template <class Node>
json::codec::Result<CompiledAgentPlanV1> deserialize(const Node& node,
                                                     const json::codec::ReadContext& context) {
  auto stored = json::codec::Codec<StoredPlanV1>::read(node, context);
  if (!stored) return std::unexpected(std::move(stored).error());
  auto built = stored->build();
  if (!built) return std::unexpected(built.error().to_read_error());
  return std::move(*built);
}

}  // namespace norvane_domain::routing::plan_codec

// A compiled plan is read from its stored form. Nothing writes a record holding one except to show it,
// and then it shows its body, the form its digest is taken over.
template <>
struct norvane_domain::json::codec::Codec<norvane_domain::routing::CompiledAgentPlanV1> {
  template <class Node>
  static Result<routing::CompiledAgentPlanV1> read(const Node& node, const ReadContext& context) {
    return routing::plan_codec::deserialize(node, context);
  }
  template <class W>
  static void write(const routing::CompiledAgentPlanV1& plan, W& writer) {
    Codec<routing::CompiledAgentPlanBodyV1>::write(plan.body(), writer);
  }
};
