#pragma once

#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/agents/profile.hpp"
#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The agent plans a delegated worker task may use, as the daemon lists them. The desktop applies no rule of
// its own: the plan identifier is read as any text, the schema text is carried without being compared, and
// no member is checked against another (a ready plan may give a reason, an unavailable one none).
namespace norvane_application_api::work_plans {

namespace codec = norvane_domain::json::codec;

enum class WorkPlanAvailabilityV1 { ready, unavailable, unknown };
NORVANE_JSON_ENUM(WorkPlanAvailabilityV1, "WorkPlanAvailabilityV1", codec::EnumOptions{},
                  {WorkPlanAvailabilityV1::ready, "ready"},
                  {WorkPlanAvailabilityV1::unavailable, "unavailable"},
                  {WorkPlanAvailabilityV1::unknown, "unknown"});

struct WorkPlanViewV1 {
  norvane_domain::agent_plan::AgentPlanId agent_plan_id;
  std::string alias;
  std::string display_name;
  std::string purpose;
  norvane_domain::delegation::WorkerHarnessV1 harness =
      norvane_domain::delegation::WorkerHarnessV1::codex_cli;
  norvane_domain::agents::AgentIngressProtocolV1 protocol =
      norvane_domain::agents::AgentIngressProtocolV1::responses;
  WorkPlanAvailabilityV1 availability = WorkPlanAvailabilityV1::unknown;
  std::optional<std::string> reason;  // the daemon's words
  friend bool operator==(const WorkPlanViewV1&, const WorkPlanViewV1&) = default;
};
NORVANE_JSON_RECORD(WorkPlanViewV1, "WorkPlanViewV1", codec::strict,
                    codec::field("agent_plan_id", &WorkPlanViewV1::agent_plan_id),
                    codec::field("alias", &WorkPlanViewV1::alias),
                    codec::field("display_name", &WorkPlanViewV1::display_name),
                    codec::field("purpose", &WorkPlanViewV1::purpose),
                    codec::field("harness", &WorkPlanViewV1::harness),
                    codec::field("protocol", &WorkPlanViewV1::protocol),
                    codec::field("availability", &WorkPlanViewV1::availability),
                    codec::field("reason", &WorkPlanViewV1::reason).write_null());

// The plans in the daemon's order; an empty list is a valid answer.
struct WorkPlanListV1 {
  std::string schema;
  std::vector<WorkPlanViewV1> plans;
  friend bool operator==(const WorkPlanListV1&, const WorkPlanListV1&) = default;
};
NORVANE_JSON_RECORD(WorkPlanListV1, "WorkPlanListV1", codec::strict,
                    codec::field("schema", &WorkPlanListV1::schema),
                    codec::field("plans", &WorkPlanListV1::plans));

}  // namespace norvane_application_api::work_plans
