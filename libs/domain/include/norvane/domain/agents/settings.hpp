#pragma once

#include <map>
#include <set>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/agents/profile.hpp"

// Deliberately minimal: only the two plan-keyed members of the agent model selection (AgentModelSelectionV2)
// live here so far. The selection record itself, its other members and its checks come with the agent
// settings model.
namespace norvane_domain::agents {

// "plan_protocols": an object from plan identifier to protocol, keys written in ascending byte order.
using PlanProtocolMap = std::map<agent_plan::AgentPlanId, AgentIngressProtocolV1>;

// "allowed_plan_ids": an array of plan identifiers in ascending byte order, without repeats.
using AllowedPlanIds = std::set<agent_plan::AgentPlanId>;

}  // namespace norvane_domain::agents
