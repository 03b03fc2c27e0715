/*
 * Defines the JSON codec for the plan identity record.
 */
#include "norvane/domain/agent_plan/identity.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::agent_plan {
NORVANE_JSON_DEFINE(AgentPlanIdentityV1);
}  // namespace norvane_domain::agent_plan
