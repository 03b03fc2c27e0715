#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The model connection form's daemon calls.
//
// A connection is checked before it is saved: "check_model_connection" (declared by hand),
// "check_registered_model_connection" (a catalogue option) and "check_saved_model_connection" (a saved
// source) each register their exact request with the host authority and send it under the capability they
// got; "cancel_model_connection_check" stops a running check by its check id. "compute_scan" finds the
// connections the agents' own configurations hold and "prepare_discovered_model_connection" turns one of them
// into a candidate, under a registration of its own. "compute_connection_options", "compute_key_masks" and
// "compute_management_snapshot" are plain reads.
//
// Every one copies the session's client with the slot held and calls the daemon with the slot free; the
// registrations take the slot a second time, across the protected channel's exchange only.
namespace norvane_desktop::commands {

bridge::Answer check_model_connection(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer check_registered_model_connection(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer check_saved_model_connection(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer cancel_model_connection_check(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer compute_scan(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer prepare_discovered_model_connection(const CommandFrame& frame,
                                                   const bridge::CommandCall& call);
bridge::Answer compute_connection_options(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer compute_key_masks(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer compute_management_snapshot(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the nine bodies above.
void bind_model_connection_commands(bridge::Dispatcher& dispatcher,
                                    std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
