#pragma once

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/validation.hpp"

namespace norvane_domain::agent_plan {

// Who a plan is: embedded in compiled plans. Reading keeps the texts as they came; `validate` applies the
// four rules.
struct AgentPlanIdentityV1 {
  AgentPlanId agent_plan_id;
  ModelAlias model_alias;
  AgentPlanDisplayName display_name;
  AgentPlanPurpose purpose;

  // The failure kind of the first member that breaks its rule, in member order.
  Validated<> validate() const;

  friend bool operator==(const AgentPlanIdentityV1&, const AgentPlanIdentityV1&) = default;
};
NORVANE_JSON_RECORD(AgentPlanIdentityV1, "AgentPlanIdentityV1", json::codec::strict,
                    json::codec::field("agent_plan_id", &AgentPlanIdentityV1::agent_plan_id),
                    json::codec::field("model_alias", &AgentPlanIdentityV1::model_alias),
                    json::codec::field("display_name", &AgentPlanIdentityV1::display_name),
                    json::codec::field("purpose", &AgentPlanIdentityV1::purpose));

}  // namespace norvane_domain::agent_plan
