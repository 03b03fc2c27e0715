#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The plan, price, agent-settings and compute-save applies, sent without a grant. Each is recorded as an
// operation under its key (see confirmation_handlers.hpp) unless the state scripts a fault for that operation
// name:
//   "change_faults": {"<operation>": "reject" | "lose" | "drop" | "other_id" | "other_state" |
//   "other_digest"}
// "reject" answers REVISION_CONFLICT and records nothing; "lose" records nothing and closes the connection
// without a reply, as if the request never arrived; "drop" records the operation and closes the
// connection without a reply; the "other_" faults record it and answer a result whose operation id, state
// or digest disagrees with the reference or the request.
//
// The preview of a plan change answers the reply file of the change document's kind,
// "PreviewAgentPlanChange.<content|draft|lifecycle>.json"; a change of another schema is refused as invalid
// arguments. The state may alter the reply:
//   "plan_preview": {"schema": text, "compiled": stored plan}
// "schema" replaces the preview's schema; "compiled" replaces the stored plan of a content preview's plan
// version, so that the version routes another way.
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& change_handlers();

// An apply recorded under `operation`, with the fault "change_faults" scripts for that name.
protocol::MachineEnvelope apply_scripted_change(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                                                std::string_view operation);

// True once after a handler on this thread asked for its reply to be dropped; the connection then closes
// without answering.
bool take_dropped_reply();

}  // namespace norvane_standin
