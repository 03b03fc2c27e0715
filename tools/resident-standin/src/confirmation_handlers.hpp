#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// Applies and checks the desktop sends after the user confirmed a change. Each applied change becomes an
// operation in the state's "operations", so a lookup by its key finds it afterwards. The state may also set
//   "apply_state": the state an applied operation reports (default "succeeded");
//   "agent_check": {"<scope>": data}: the data a check of that scope answers (defaults prove the scope).
// Rejections, dropped connections and replies that disagree are scripted with "replies" and --response.
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& confirmation_handlers();

// Records the operation under the apply's key and answers with its result and reference.
protocol::MachineEnvelope apply_recorded(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                                         std::string_view kind);

}  // namespace norvane_standin
