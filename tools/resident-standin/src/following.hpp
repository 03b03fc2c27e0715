#pragma once

#include <expected>
#include <filesystem>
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
//   "catalog": the plans and drafts (see client_access_handlers.hpp): a publication gives its plan the
//     configuration its editor state becomes, a new plan joins the list, a lifecycle change turns a plan on
//     or off or removes it, and a draft saved or discarded is kept or dropped. A return to an earlier
//     publication is refused: the state keeps no earlier publications;
//   "plan_routes": {"<plan id>": stored plan}: the route each plan compiles to. At load, each plan of the
//     catalogue takes its route's digest as its editable and materialised route digests, so that a rename's
//     preview (which carries that route) keeps the plan's route. A new plan takes the first plan's route;
//   "agent_status": {"<context id>": status}: Home's summary of an agent's settings is read from its
//     status, and a collaboration check of an agent whose collaboration is not set up is refused. A model,
//     collaboration or management-skill setting applied
//     becomes that facet's current state; the settings the facet had before its first change since its last
//     restore are kept under its restore point, in "restore_points" ({"<ref>": {"context_id", "facet",
//     "selection", "state"}}, which the state may also bring for the points its agents show), and a restore
//     brings them back and leaves the facet without a point; a restored collaboration is the agent's own
//     settings again, state "restored" without a selection, so no task goes through Norvane. Only those points can be restored, each by its
//     own agent and facet: any other restore is refused;
//   "data": {"GetComputeV3": snapshot}: the sources; a save adds a checked candidate as a source, renames,
//     turns on or off, removes models or keys from, reorders the keys of or deletes a saved one. The models
//     and target of a candidate are those its check was asked for. Models or keys added to a saved source are refused;
//   "data": {"ListDecisionServices", "ListDecisionServicesV2", "ListDecisionServicesV3"}: the decision
//     services of each version; a save replaces the service in every list that holds it (or adds it to its
//     own version's list), a delete removes it from every list; a service's test tells of the service as
//     listed (the configuration and credential state tested, the host its address names);
//   "data": {"ListSessions": {"items": [...]}}: every recorded session, newest first; "session_turns":
//     {"<session id>": [turns]}: what each session's requests said; a deleted session is left out of reads;
//   "data": {"ListModelMetadata": page}: the whole model directory, which a search filters;
//   "data": {"GetModelFeedStatus": status}: the feed's status, which its settings saved and a refresh change
//     (a refresh takes the reply data file's newer data, the demo's directory and counts kept); a removal of
//     the feed's data is refused;
//   "data": {"WorkerList": list}: the worker tasks, each read by its id or by the id of the run it lists: its
//     status, output and result are those of its run as listed (a run without a result yet has no text so
//     far), a cancel ends a run still going, and a continuation of a task whose run has ended lists a new
//     run as its latest;
//   "data": {"WorkerDependenciesDiscover": view}: the programs found for the task workers; a selection
//     confirmed becomes its harness's selected paths under the next revision, one made on an older revision
//     is refused;
//   "subscription_logins": [session]: the subscription sign-ins; each step answers those of its provider as
//     they are after it: a start adds a pending one (numbered by the count of starts kept in
//     "subscription_logins_started"), a callback authorises it, a cancel ends it and a forget removes it. A
//     step naming no held sign-in is refused;
//   "data": {"ListComputeSubscriptions": list}: the subscription candidates; a check that verified one marks
//     it checked.
//   "data": {"GetComputeKeyBudgets": page}: the key budgets of the source the page names; a save sets its
//     keys' budgets (joined, described anew or removed). A save that carries model defaults, network
//     settings or another source's key budgets, and a price override, is refused: the reads that show those
//     answer from their reply files, which no change alters;
//   the decision services' lists and the options of the plan editor and of Try a model tell of a source as
//     Sources does after a save: its name, revision and state, and its models offered while it is ready.
//
// Spawned as the daemon, the stand-in keeps the followed state in its storage root after every change, as
// the daemon keeps its data there, and starts from it again whenever it is started again from the same
// state: a restart of the service and a new run of the desktop keep what the user did. Removing the kept
// file (or starting from another state) begins afresh.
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

// Names the file in `folder` that keeps the followed state begun from `beginning` (the text of the state
// the stand-in was started with), and loads the state from it when one was kept before: true then. States
// kept from other beginnings stay as they are, for a start from those again.
std::expected<bool, std::string> resume_followed_state(const std::filesystem::path& folder, std::string_view beginning,
                                                       ProductState& state);

// The file in `folder` that keeps the followed state begun from `beginning`.
std::filesystem::path followed_state_file(const std::filesystem::path& folder, std::string_view beginning);

// Writes the followed state to its file when it changed since it was last written; nothing before a file was
// named, or when the state does not ask for following. `only_read` says the answer just decided read the
// state and changed nothing: once a file has been written, such an answer does not write it out again to
// compare (for a state of thousands of sessions that costs more than the answer itself).
void keep_followed_state(ProductState& state, bool only_read = false);

}  // namespace norvane_standin
