/*
 * Runs the resident start as a task on the given runner while the session slot's gate is held, so
 * whoever waits for the slot finds the outcome already stored. The returned state shares its slot
 * and start-up parts with that task through shared pointers, so they live as long as either needs
 * them. Of several failures, the first one set is kept.
 */
#include "norvane/desktop/lifecycle/startup.hpp"

#include <utility>

#include "norvane/desktop/lifecycle/start_trace.hpp"

namespace norvane_desktop::lifecycle::startup {

bool FailureCell::set(StartFailure failure) {
  std::lock_guard lock(mutex_);
  if (failure_) {
    return false;
  }
  failure_ = std::move(failure);
  return true;
}

std::optional<StartFailure> FailureCell::get() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::optional<std::string> FailureCell::code() const {
  std::lock_guard lock(mutex_);
  if (!failure_) return std::nullopt;
  return std::string(failure_->code());
}

std::optional<SlotLock> SlotLock::try_take(SessionSlot& slot) {
  if (!slot.gate.try_acquire()) {
    return std::nullopt;
  }
  // The gate was taken just above, so the lock adopts it instead of acquiring it a second time.
  return SlotLock(slot, Adopt{});
}

StartResult resident_start_unavailable(StartArguments&) { return std::unexpected(StartFailure(bootstrap::StartFailureKind::resident_unavailable)); }

namespace {

StartResult run_start(StartArguments& arguments, const ResidentStart& start) {
  // A refusal wins over a missing root, and the start itself runs only when neither applies.
  if (arguments.refused) {
    return std::unexpected(StartFailure(bootstrap::StartFailureKind::desktop_already_running));
  }
  if (!arguments.root) {
    return std::unexpected(StartFailure(arguments.root_failure));
  }
  return start(arguments);
}

}  // namespace

std::shared_ptr<DesktopState> start_session(StartArguments arguments, ResidentStart start, const BlockingRunner& run) {
  auto state = std::make_shared<DesktopState>();
  state->startup->root = arguments.root;
  // Shares the start-up state's own flag, so the start sees the exit request the shutdown handling sets.
  arguments.exit_requested = std::shared_ptr<std::atomic<bool>>(state->startup, &state->startup->exit_requested);
  // Taken here, on the caller's thread, so that no command can take the slot before the start task.
  state->session->gate.acquire();
  run([slot = state->session, startup = state->startup, arguments = std::move(arguments),
       start = std::move(start)]() mutable {
    start_trace::mark("daemon start");
    arguments.diagnostics.upgrade_phase = startup->upgrade_phase;
    auto session = run_start(arguments, start);
    start_trace::mark(session ? "daemon ready" : "daemon start failed");
    if (session) {
      slot->session = std::move(*session);
    } else {
      // This start gives up its host lock before the failure is recorded and the gate opens.
      arguments.host_lock.reset();
      startup->failure.set(std::move(session).error());
    }
    // Released only after the session or the failure is stored, and before settled runs, so that
    // callback can take the slot itself.
    slot->gate.release();
    if (arguments.settled) arguments.settled();
  });
  return state;
}

void expire_window_confirmations(DesktopState& state, std::string_view window_label) {
  // Raised before the cancellers run, so a generation read earlier is already stale when they are
  // called.
  state.confirmation_generation.fetch_add(1);
  for (const auto& cancel : state.confirmation_cancellers) {
    cancel(window_label);
  }
}

}  // namespace norvane_desktop::lifecycle::startup
