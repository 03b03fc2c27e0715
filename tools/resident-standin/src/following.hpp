#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "handlers.hpp"

// Following: a state with
//   "follows_changes": true
// is a small model of what the daemon holds, and the stand-in keeps it as a daemon keeps its own: an applied
// change alters it, and later reads answer from it. Without the switch every read answers from the state as
// it was written (or from its reply data file), which is what most tests want.
//
// What the model holds, all members of the state:
//   "catalog": the plans (see client_access_handlers.hpp); a rename applied renames the plan there;
//   "plan_routes": {"<plan id>": stored plan}: the route each plan compiles to. At load, each plan of the
//     catalogue takes its route's digest as its editable and materialised route digests, so that a rename's
//     preview (which carries that route) keeps the plan's route;
//   "agent_status": {"<context id>": status}: a model setting applied becomes the context's current
//   selection; "data": {"GetComputeV3": snapshot}: the sources; a save adds a checked candidate as a source,
//   renames or
//     deletes a saved one. The models and target of a candidate are those its check was asked for;
//   "data": {"ListSessions": {"items": [...]}}: every recorded session, newest first; "session_turns":
//     {"<session id>": [turns]}: what each session's requests said; a deleted session is left out of reads;
//   "data": {"ListModelMetadata": page}: the whole model directory, which a search filters;
//   "data": {"WorkerList": list}: the worker tasks, each read by its id.
namespace norvane_standin {

// Whether the state asks for following.
bool following(ProductState& state);

// Makes a loaded state ready to be followed; nothing when it does not ask for following. A plan route that
// is not a stored plan is refused, naming the plan.
std::expected<void, std::string> prepare_following(ProductState& state);

// The answer to a read the followed state answers; none for any other request, and always none when the
// state does not ask for following.
std::optional<protocol::MachineEnvelope> followed_answer(ProductState& state,
                                                         const protocol::LocalControlWireRequestV2& request);

// Once `envelope` is decided for `request`: makes an answer built from a reply file agree with what was
// asked (a check's models, a route's policy, a save preview's changes), and alters the followed state when
// the request applied a change. Nothing when the state does not ask for following or the answer failed.
void follow_answered(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                     protocol::MachineEnvelope& envelope);

}  // namespace norvane_standin
