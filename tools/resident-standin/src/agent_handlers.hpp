#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The agent reads and settings previews. The state may set:
//   "agents": the list "ListAgents" answers, wrapped as {"agents": [...]} (default empty);
//   "agent_preview": members that replace those of the preview, which otherwise echoes the requested spec
//     on the preview reply file: "blockers" (then `applicable` is true exactly when they are empty, unless
//     "applicable" is given too), "schema", "resident_service", ...; its "spec" holds members that replace
//     those of the echoed settings, so that the preview differs from the request;
//   "agent_status": {"<context id>": status}: what "GetAgentConnectionStatus" answers for the context;
//     by default the status reply file of the projection asked for (a request without one asks the full);
//   "agent_scan": how "ScanAgents" answers: "agents", the entries scanned (by default those of its reply
//     file), of which a scan answers those of its context, or of its Hermes target's `config_root`, or all;
//     "fail": true refuses every scan; "context_id" puts that context in every entry answered.
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& agent_handlers();

}  // namespace norvane_standin
