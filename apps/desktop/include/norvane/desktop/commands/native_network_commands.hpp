#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// A native source's network policy and the connection checks that try one.
//
// "check_saved_model_connection_v2", "check_registered_model_connection_v2" and "check_model_connection_v2"
// ("request") check a connection under a network edit: the daemon's status is read, the exact request is
// registered with the host authority under its digest and the status's revisions, and the check is sent under
// the capability that answered. The slot is held only to copy the session and, once an envelope came back, to
// make sure the session is still the one the check began on; a replaced session drops even a refusal.
//
// "native_source_network", "preview_native_network_route" and "preview_native_source_network" ("input") are
// reads sent as the page's records; the save preview's change comes back in the page's form.
// "apply_native_source_network" ("request", "language") takes only a network save and then runs the confirmed
// compute save.
namespace norvane_desktop::commands {

bridge::Answer check_saved_model_connection_v2(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer check_registered_model_connection_v2(const CommandFrame& frame,
                                                    const bridge::CommandCall& call);
bridge::Answer check_model_connection_v2(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer native_source_network(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer preview_native_network_route(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer preview_native_source_network(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer apply_native_source_network(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the seven bodies above.
void bind_native_network_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
