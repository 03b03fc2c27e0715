/*
 * Defines the JSON codecs for the model budget conflict and the token budget, reason and blocker
 * types.
 */
#include "norvane/domain/agents/model_budget_conflict.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::agents {
NORVANE_JSON_DEFINE(AgentModelTokenBudgetV1);
NORVANE_JSON_DEFINE(AgentModelBudgetReasonV1);
NORVANE_JSON_DEFINE(AgentModelBudgetBlockerV1);
NORVANE_JSON_DEFINE(AgentModelBudgetConflictV1);
}  // namespace norvane_domain::agents
