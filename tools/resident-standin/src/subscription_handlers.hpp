#pragma once

#include <string>
#include <utility>
#include <vector>

#include "handlers.hpp"

// Subscription checks: "PreviewSubscriptionCheck" answers a preview of the candidate sent, built on its reply
// data file, with the candidate in the change and that change's digest as the accept digest ("replies" script
// other previews). Applied checks become operations in the state's "operations" (principal "desktop", kind
// "ApplySubscriptionCheck"), each with the check it ran under "check", so that a lookup by the key and a result
// read find them afterwards. A check's result names its operation as the approval operation and,
// while verified, a validation "validation-<operation id>" at revision 1.
//
// The state's "subscription" object may set:
//   "apply_state": the state of the check's operation (default "succeeded");
//   "check_status": the status its result reports (default "verified");
//   "reject": an error code the apply answers with, recording nothing;
//   "disagree": "id", "state" or "digest": the apply's answer names another operation id, another state,
//     or another accepted digest than the operation recorded;
//   "release_refuse": validation references whose release is refused with "REVISION_CONFLICT".
// The state's "delays" member holds the apply's answer back ({"ApplySubscriptionCheck": milliseconds}), so that a
// client with a shorter deadline sees its request reach the daemon and the connection go without an answer.
// Cancelling ("CancelOperation") is answered with the client-access operations.
namespace norvane_standin {

const std::vector<std::pair<std::string, Handler>>& subscription_handlers();

}  // namespace norvane_standin
