#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The observation store (its capacity, clearing one recorded session) and the one read through which the
// sessions, analysis, value and plan-quality pages read the daemon's observations.
namespace norvane_desktop::commands {

// "observation_capacity_get": the store's capacity status. The slot is held only to copy the client.
bridge::Answer observation_capacity_get(const CommandFrame& frame, const bridge::CommandCall& call);

// "observation_capacity_set" ("input": {"max_active_bytes": a positive number or null}): sets or lifts the
// limit and answers the new status. The page has asked the user; the daemon is asked no confirmation.
bridge::Answer observation_capacity_set(const CommandFrame& frame, const bridge::CommandCall& call);

// "observation_delete" ("input": {"session_id", "data_class", "language"}): clears one recorded session after
// the page's confirmation; the daemon's outcome, or {"cancelled":true} when the user declined.
bridge::Answer observation_delete(const CommandFrame& frame, const bridge::CommandCall& call);

// "observation_read" ("request": the page's observation request): an optimistic read whose one daemon read is
// registered with the session's authority under the request's digest and sent with that grant; the reply's
// data comes back unchanged. The session's observation of operations is left as it is.
bridge::Answer observation_read(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the four bodies above.
void bind_observation_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
