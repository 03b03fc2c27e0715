#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The agents page: the snapshot of one context's agents with the plan catalogue, the preview and confirmed
// apply of a settings change (the user's own access token registered as a protected input first), and the
// retry of a settings operation that did not finish.
namespace norvane_desktop::commands {

inline constexpr char agent_snapshot_changed[] = "AGENT_SNAPSHOT_CHANGED";
inline constexpr char agent_token_invalid[] = "AGENT_TOKEN_INVALID";

// "agent_snapshot" ("nativeTargets" and "contextId", both optional): the entries, the whole catalogue and
// whether the host authority is trusted, proved to belong to one unchanged state of the daemon and of the
// host's link to it by two status reads; the session is held only to copy its client and for the second read.
bridge::Answer agent_snapshot(const CommandFrame& frame, const bridge::CommandCall& call);
// "preview_agent_settings" ("input"): the preview and, unless nothing applies, the confirmed change.
bridge::Answer preview_agent_settings(const CommandFrame& frame, const bridge::CommandCall& call);
// "retry_agent_settings" ("input"): one "ApplyAgentConnectionChange" carrying the retry record, the session
// held until the daemon answered; the answer's data, whatever it holds.
bridge::Answer retry_agent_settings(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the three bodies above.
void bind_agent_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
