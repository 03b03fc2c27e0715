#pragma once

#include <atomic>

#include "norvane/desktop/lifecycle/startup.hpp"

// The first request to exit is held until the session is out of its slot and dropped (which stops a daemon
// this process spawned); only the shutdown's own request then goes through. The status the first request
// asked for is the one the process ends with, and when that request was a restart the program starts again.
namespace norvane_desktop::lifecycle::shutdown {

enum class ExitDecision { hold_and_start_shutdown, hold, let_through };

class ExitControl {
 public:
  ExitDecision on_exit_requested(startup::StartupState& startup, startup::SessionSlot& slot, int status,
                                 bool restart = false);
  // Called by the shutdown task once it has dropped the session: from then on every request goes through,
  // even while a command still holds the slot's lock for a moment (it finds the slot empty).
  void shutdown_finished() { shutdown_finished_.store(true); }
  // The status of the first request; 0 when nothing asked yet.
  int exit_status() const { return first_status_.load(); }
  // Whether the first request asked for a restart.
  bool restart_requested() const { return restart_.load(); }

 private:
  std::atomic<int> first_status_{0};
  std::atomic<bool> shutdown_finished_{false};
  std::atomic<bool> restart_{false};
};

// The shutdown task's work: waits for the slot, then takes the session out for good and drops it under
// the lock.
void drop_session(startup::SessionSlot& slot);

// The window-close task's work: acts on the session only when no later expiry superseded this close.
void after_window_closed(startup::DesktopState& state, std::uint64_t generation_read);

}  // namespace norvane_desktop::lifecycle::shutdown
