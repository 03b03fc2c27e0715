#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The delegated-tasks area's commands: each reads its record under "input", serves only the window "main"
// and hands the record to the session's command of the same name. The daemon's whole envelope is the answer,
// a refusal by the daemon included.
namespace norvane_desktop::commands {

bridge::Answer worker_task_list(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer worker_task_status(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer worker_task_wait(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer worker_task_read(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer worker_task_result(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer worker_task_cancel(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer worker_task_continue(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer worker_task_confirm_residual(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the eight bodies above.
void bind_worker_task_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
