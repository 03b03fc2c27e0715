/*
 * Answers an exit request by letting it through or holding it while the shutdown runs, and touches
 * the session only with its slot locked.
 */
#include "norvane/desktop/lifecycle/shutdown.hpp"

namespace norvane_desktop::lifecycle::shutdown {

ExitDecision ExitControl::on_exit_requested(startup::StartupState& startup, startup::SessionSlot& slot, int status,
                                            bool restart) {
  if (!startup.exit_requested.exchange(true)) {
    first_status_.store(status);
    restart_.store(restart);
    return ExitDecision::hold_and_start_shutdown;
  }
  if (shutdown_finished_.load()) return ExitDecision::let_through;
  // Tried without blocking: while a start still holds the gate the exit stays held, since a
  // session may yet appear.
  const auto lock = startup::SlotLock::try_take(slot);
  if (lock && slot.session == nullptr) {
    return ExitDecision::let_through;
  }
  return ExitDecision::hold;
}

void drop_session(startup::SessionSlot& slot) {
  const startup::SlotLock lock(slot);
  auto session = std::move(slot.session);
  session.reset();
}

void after_window_closed(startup::DesktopState& state, std::uint64_t generation_read) {
  const startup::SlotLock lock(*state.session);
  // A changed generation means the caller's reading is stale, so the event is dropped.
  if (state.confirmation_generation.load() != generation_read || state.session->session == nullptr) {
    return;
  }
  state.session->session->on_window_closed();
}

}  // namespace norvane_desktop::lifecycle::shutdown
