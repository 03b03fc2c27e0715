#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/agents/profile.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The daemon's refusal of a plan change that would take token capacity from a model route an agent already
// uses. The desktop never builds one: it reads the report and passes it on exactly as read, so nothing here
// checks how its members relate.
namespace norvane_domain::agents {

struct AgentModelTokenBudgetV1 {
  std::uint64_t context_window_tokens = 0;
  std::uint64_t max_output_tokens = 0;
  friend bool operator==(const AgentModelTokenBudgetV1&, const AgentModelTokenBudgetV1&) = default;
};
NORVANE_JSON_RECORD(AgentModelTokenBudgetV1, "AgentModelTokenBudgetV1", json::codec::object_only,
                    json::codec::field("context_window_tokens",
                                       &AgentModelTokenBudgetV1::context_window_tokens),
                    json::codec::field("max_output_tokens", &AgentModelTokenBudgetV1::max_output_tokens));

enum class AgentModelBudgetReasonV1 { capacity_reduced, plan_missing, budget_unavailable };
NORVANE_JSON_ENUM(AgentModelBudgetReasonV1, "AgentModelBudgetReasonV1", json::codec::strings_only,
                  {AgentModelBudgetReasonV1::capacity_reduced, "capacity_reduced"},
                  {AgentModelBudgetReasonV1::plan_missing, "plan_missing"},
                  {AgentModelBudgetReasonV1::budget_unavailable, "budget_unavailable"});

// One installed route the change would hurt. "proposed" is what the changed plan would give; the daemon
// leaves it out when the plan is gone or no budget can be computed, and it is always written, as null then.
struct AgentModelBudgetBlockerV1 {
  AgentKindV1 agent_kind = AgentKindV1::codex;
  std::string context_id;
  agent_plan::AgentPlanId plan_id;
  agent_plan::ModelAlias model_alias;
  AgentModelBudgetReasonV1 reason = AgentModelBudgetReasonV1::capacity_reduced;
  AgentModelTokenBudgetV1 declared;
  std::optional<AgentModelTokenBudgetV1> proposed;
  friend bool operator==(const AgentModelBudgetBlockerV1&, const AgentModelBudgetBlockerV1&) = default;
};
NORVANE_JSON_RECORD(AgentModelBudgetBlockerV1, "AgentModelBudgetBlockerV1", json::codec::object_only,
                    json::codec::field("agent_kind", &AgentModelBudgetBlockerV1::agent_kind),
                    json::codec::field("context_id", &AgentModelBudgetBlockerV1::context_id),
                    json::codec::field("plan_id", &AgentModelBudgetBlockerV1::plan_id),
                    json::codec::field("model_alias", &AgentModelBudgetBlockerV1::model_alias),
                    json::codec::field("reason", &AgentModelBudgetBlockerV1::reason),
                    json::codec::field("declared", &AgentModelBudgetBlockerV1::declared),
                    json::codec::field("proposed", &AgentModelBudgetBlockerV1::proposed).write_null());

// "schema" is taken as any text: the desktop passes the report on and does not judge its version.
struct AgentModelBudgetConflictV1 {
  std::string schema;
  std::vector<AgentModelBudgetBlockerV1> blockers;
  friend bool operator==(const AgentModelBudgetConflictV1&, const AgentModelBudgetConflictV1&) = default;
};
NORVANE_JSON_RECORD(AgentModelBudgetConflictV1, "AgentModelBudgetConflictV1", json::codec::object_only,
                    json::codec::field("schema", &AgentModelBudgetConflictV1::schema),
                    json::codec::field("blockers", &AgentModelBudgetConflictV1::blockers));

}  // namespace norvane_domain::agents
