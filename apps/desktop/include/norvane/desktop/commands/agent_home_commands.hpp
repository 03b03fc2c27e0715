#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The agent checks, the home page's agent summary and model associations, and the reads of the flow of trying
// a new model.
//
// "check_agent_authentication" and "check_agent_live" ("input": an `AgentCheckInput`) are confirmed changes
// of the kind agent check: the session prepares the check with the slot held, and the confirm hub asks in the
// page for a live check only, registers the check with the host authority and sends it. The authentication
// command answers the bare literal `true` exactly for a check that was accepted and passed; the live command
// takes only the scope "live" ("AGENT_INPUT_INVALID" before the session is touched) and answers the
// completion.
//
// The five reads ("agent_home_summary", "agent_model_associations", "trial_agent_choices",
// "trial_agent_model" with "contextId", "trial_setup_snapshot") read between two status reads without the
// session held, fail "READ_SNAPSHOT_CHANGED" when the daemon's state moved meanwhile, and ask once more with
// the lock held whether the main window still answers. None of them is timed.
namespace norvane_desktop::commands {

bridge::Answer check_agent_authentication(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer check_agent_live(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer agent_home_summary(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer agent_model_associations(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer trial_agent_choices(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer trial_agent_model(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer trial_setup_snapshot(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the seven bodies above.
void bind_agent_home_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
