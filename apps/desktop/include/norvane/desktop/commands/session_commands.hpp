#pragma once

#include <memory>

#include "norvane/application_api/client_access/plan_catalog.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The home page's snapshot of the daemon and the session, and the page's side of in-page confirmations.
namespace norvane_desktop::commands {

// The daemon of this desktop has ended (or its authority is lost for good): only running the program again
// brings the service back.
inline constexpr char resident_restart_required[] = "RESIDENT_RESTART_REQUIRED";

// The whole plan catalogue, page by page, through `client`. The desktop snapshot shows its failure inside;
// other reads fail with it.
Result<norvane_application_api::client_access::AgentPlanCatalogViewV2> read_plan_catalog(
    const norvane_client_core::Client& client);

// "desktop_snapshot": the service status, the plan catalogue (a failed catalogue read is shown inside, not
// answered), the trusted authority's state, the pending operation and the restore names, read consistently.
// Restarts the session's observation of operations, whether or not the snapshot succeeds. A read that could
// not reach the daemon after the daemon this desktop started has ended answers `resident_restart_required`.
bridge::Answer desktop_snapshot(const CommandFrame& frame, const bridge::CommandCall& call);

// "web_confirmation_snapshot": the caller's oldest pending confirmation, or null.
bridge::Answer web_confirmation_snapshot(const CommandFrame& frame, const bridge::CommandCall& call);

// "resolve_web_confirmation": delivers the page's decision ("input": {"confirmation_id", "accepted"}) to the
// waiting confirmation; "CONFIRMATION_STALE" when nobody waits for that id from this window.
bridge::Answer resolve_web_confirmation(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the three bodies above.
void bind_session_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
