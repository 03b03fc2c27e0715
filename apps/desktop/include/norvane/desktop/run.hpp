#pragma once

#include <functional>
#include <memory>

#include "norvane/desktop/bridge/assets.hpp"
#include "norvane/desktop/lifecycle/launch_presentation.hpp"
#include "norvane/desktop/bridge/shell.hpp"
#include "norvane/desktop/lifecycle/startup.hpp"
#include "norvane/product_session/web_confirmation.hpp"

// The desktop application: the shell with its window "main", the dispatcher, the set-up that takes the
// host lock (or refuses a second instance) and starts the session, and the exit protocol.
namespace norvane_desktop {

struct RunOptions {
  bool background = false;
  lifecycle::startup::ResidentStart resident_start = lifecycle::startup::resident_start_unavailable;
  const bridge::AssetTable* assets = nullptr;  // the embedded front end when none
  // Starts the program again in place of this process, after a restart's shutdown has run; returns only
  // when that failed. None: a restart ends the process as an exit does.
  std::function<void()> restart = nullptr;
};

class Application {
 public:
  // Needs GTK initialised; builds the shell and its hidden main window and runs the set-up.
  static std::unique_ptr<Application> create(RunOptions options);
  virtual ~Application() = default;

  virtual bridge::Shell& shell() = 0;
  virtual lifecycle::startup::DesktopState& state() = 0;
  virtual const lifecycle::launch_presentation::LaunchPresentation& presentation() const = 0;
  virtual bridge::Dispatcher& dispatcher() = 0;

  // An exit request with the status it asks for; the first one is held until the session is dropped.
  virtual void request_exit(int status) = 0;
  // An exit request that starts the program again once the shutdown has run (when it is the first request).
  virtual void request_restart() = 0;
  // Runs the GTK main loop until an exit goes through; answers the process's exit status.
  virtual int run() = 0;

  // Asks the main window's page to confirm, from a command task, as a change that needs the user's consent
  // does; `done` gets the answer on the main loop. For tests: no command of the page reaches it.
  virtual void request_web_confirmation_for_testing(
      norvane_product_session::web_confirmation::WebConfirmationPrompt prompt,
      std::function<void(bool accepted)> done) = 0;
};

}  // namespace norvane_desktop
