#pragma once

#include <string_view>

#include "norvane/domain/json/codec/held.hpp"

// Deliberately minimal: the plan editor state and the plan authoring record are carried as the JSON they
// came in (an object or an array, as any record) and written back unchanged. Their members, readers and
// checks arrive with the plan authoring model, and a reading failure of either will then fail the draft or
// version that holds it.
namespace norvane_domain::routing {

NORVANE_HELD_RECORD(PlanEditorStateV2, object_or_array);

NORVANE_HELD_RECORD(AgentPlanAuthoringV2, object_or_array);

}  // namespace norvane_domain::routing
