/*
 * Rebuilds a compiled plan from its stored form: it checks the schema, builds the groups in order,
 * digests the assembled route and hands everything to sealing. The first error ends the work and
 * is returned, so no partial plan gets out.
 */
#include <utility>
#include <vector>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/stored_plan.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(StoredPlanV1);

std::expected<CompiledAgentPlanV1, CompiledPlanError> StoredPlanV1::build() const {
  if (schema != stored_plan_schema) {
    return std::unexpected(CompiledPlanError(CompiledPlanError::Kind::schema_unsupported));
  }
  // Starts with no groups; the digest below must wait until the loop has added them all.
  MaterializedAgentPlanV1 plan{fact_refs, request, AttemptOwnedRouteV1{limits, {}}};
  plan.attempt_owned.groups.reserve(groups.size());
  for (const auto& group : groups) {
    auto built = group.build();
    if (!built) return std::unexpected(std::move(built).error());
    plan.attempt_owned.groups.push_back(std::move(*built));
  }
  // The digest is taken before anything is validated; sealing then validates the plan it was taken of.
  auto digest = plan.route_digest_for_sealing();
  if (!digest) return std::unexpected(std::move(digest).error());
  // The schema and compiler revision come from constants, not from the stored plan.
  return CompiledAgentPlanV1::seal_rebuilt(
      CompiledAgentPlanBodyV1{std::string(compiled_plan_schema_v3), std::string(plan_compiler_revision_v3),
                              identity, revision, std::move(*digest), std::move(plan)});
}

}  // namespace norvane_domain::routing
