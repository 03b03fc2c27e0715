#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The page's plan changes and the following of the operation they submit.
//
// "observe_operation" answers the daemon's current view of the session's pending operation (null when there
// is none), looked up with the session held; once the page said it stopped following, or when the view went
// below what was answered since the last restart, a view fails "OBSERVATION_STOPPED". "stop_observing" sets
// that flag; it fails with the bare code.
//
// The renames, name restores, editor actions and the reference refresh are confirmed changes: the session
// previews the change with the session held, the confirm hub asks where the change needs it, applies it and
// answers its outcome. One action record runs from the command's start to its end.
namespace norvane_desktop::commands {

bridge::Answer observe_operation(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer stop_observing(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer preview_rename(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer preview_restore_name(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer preview_plan_editor(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer refresh_route_references(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the six bodies above.
void bind_plan_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
