#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The worker configuration operations that need more than their reply data file:
//   "SelectWorkerDependencies" records the operation (principal "interactive_user") under the key the
//   desktop plans for the selection it received, with that plan's change digest, and answers the operation's
//   reference with the view of the reply file "SelectWorkerDependencies.json" (or the state's
//   "data"."SelectWorkerDependencies"); "change_faults" scripts its faults as for the applies (see
//   change_handlers.hpp). A selection that plans to nothing is refused as invalid arguments. A followed
//   state (see following.hpp) that holds the discovery's view answers with that view, the selection made
//   part of it.
//   "WorkerSettingsSet" keeps the settings it is sent, which "WorkerSettingsGet" then answers; the state's
//   "data" for either operation is answered instead, and without kept settings the reply file is.
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& worker_handlers();

}  // namespace norvane_standin
