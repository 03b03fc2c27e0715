/*
 * Defines the JSON codecs for the plan draft, its actions and its changes.
 */
#include "norvane/domain/agent_plan/draft.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::agent_plan {
NORVANE_JSON_DEFINE(PlanDraftV1);
NORVANE_JSON_DEFINE(PlanDraftActionV1);
NORVANE_JSON_DEFINE(PlanDraftChangeV1);
}  // namespace norvane_domain::agent_plan
