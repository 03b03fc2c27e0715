#pragma once

#include <string_view>

#include "norvane/domain/agents/profile.hpp"
#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/codec/held.hpp"

// Deliberately minimal: the plan editor state and the plan authoring record are carried as the JSON they
// came in (an object or an array, as any record) and written back unchanged. Their members, readers and
// checks arrive with the plan authoring model, and a reading failure of either will then fail the draft or
// version that holds it.
namespace norvane_domain::routing {

NORVANE_HELD_RECORD(PlanEditorStateV2, object_or_array);

NORVANE_HELD_RECORD(AgentPlanAuthoringV2, object_or_array);

// The worker of a plan: the harness that runs its delegated tasks and the protocol that worker speaks to the
// gateway. Every pair reads; the authoring check refuses the pairs a worker cannot use.
struct WorkerPlanV1 {
  delegation::WorkerHarnessV1 harness = delegation::WorkerHarnessV1::codex_cli;
  agents::AgentIngressProtocolV1 protocol = agents::AgentIngressProtocolV1::responses;
  friend bool operator==(const WorkerPlanV1&, const WorkerPlanV1&) = default;
};
NORVANE_JSON_RECORD(WorkerPlanV1, "WorkerPlanV1", json::codec::strict,
                    json::codec::field("harness", &WorkerPlanV1::harness),
                    json::codec::field("protocol", &WorkerPlanV1::protocol));

}  // namespace norvane_domain::routing
