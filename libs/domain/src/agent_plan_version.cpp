/*
 * Defines the JSON codec for the plan version record.
 */
#include "norvane/domain/agent_plan/version.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::agent_plan {
NORVANE_JSON_DEFINE(PlanVersionV1);
}  // namespace norvane_domain::agent_plan
