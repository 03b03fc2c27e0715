#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/diagnostics/clock.hpp"

// The worker configuration commands: the two-step choice of a harness's programs (prepare, confirm, cancel),
// the dependency view, executor availability, work plans and worker settings. Each reads its record under
// "input" where it takes one, serves only the window "main" and hands on to the session's command of the same
// name.
namespace norvane_desktop::commands {

// Binds the eight bodies; the selection's expiry is measured on `clock`.
void bind_worker_dependency_commands(bridge::Dispatcher& dispatcher,
                                     std::shared_ptr<const CommandFrame> frame,
                                     std::shared_ptr<const norvane_diagnostics::clock::Clock> clock =
                                         norvane_diagnostics::clock::system_clock());

}  // namespace norvane_desktop::commands
