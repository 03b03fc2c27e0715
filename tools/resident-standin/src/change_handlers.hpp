#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The plan, price and agent-settings applies, sent without a grant. Each is recorded as an operation under
// its key (see confirmation_handlers.hpp) unless the state scripts a fault for that operation name:
//   "change_faults": {"<operation>": "reject" | "drop" | "other_id" | "other_state" | "other_digest"}
// "reject" answers REVISION_CONFLICT and records nothing; "drop" records the operation and closes the
// connection without a reply; the "other_" faults record it and answer a result whose operation id, state
// or digest disagrees with the reference or the request.
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& change_handlers();

// True once after a handler on this thread asked for its reply to be dropped; the connection then closes
// without answering.
bool take_dropped_reply();

}  // namespace norvane_standin
