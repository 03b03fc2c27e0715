#pragma once

#include <string>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/publication/plan_head.hpp"
#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/routing/stored_plan.hpp"

namespace norvane_domain::agent_plan {

// One stored version of a plan as the daemon reports it; only ever read. Its compiled plan is rebuilt from
// the stored form while reading, and a failed rebuild fails the whole version.
struct PlanVersionV1 {
  std::string schema;  // not checked
  publication::PlanExecutionRef reference;
  routing::AgentPlanAuthoringV2 configuration;
  routing::CompiledAgentPlanV1 compiled;
};
NORVANE_JSON_RECORD(PlanVersionV1, "PlanVersionV1", json::codec::strict,
                    json::codec::field("schema", &PlanVersionV1::schema),
                    json::codec::field("reference", &PlanVersionV1::reference),
                    json::codec::field("configuration", &PlanVersionV1::configuration),
                    json::codec::field("compiled", &PlanVersionV1::compiled));

}  // namespace norvane_domain::agent_plan
