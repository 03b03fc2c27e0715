/*
 * Gives the desktop commands their shared frame: window queries answered on the GTK main loop,
 * locked access to the session slot, and the shaping of results into bridge answers. A command
 * runs on the frame that bind_bodies hands it, refuses other windows, checks its client context,
 * copies the client out of the slot and ends in success_answer or failure_answer. The session slot
 * and the startup failure live in the shared desktop state, while the window closures and the
 * broker belong to the frame.
 */
#include "norvane/desktop/commands/frame.hpp"

#include <condition_variable>
#include <mutex>

#include "norvane/desktop/bridge/shell.hpp"

namespace norvane_desktop::commands {

namespace control = norvane_diagnostics::event::control;
using norvane_product_session::commands::context::client_context_invalid;
using norvane_product_session::web_confirmation::confirmation_unavailable;
using norvane_product_session::web_confirmation::event_name;
using norvane_product_session::web_confirmation::WebConfirmationRequest;

namespace {

// Asks `question` on the GTK main loop and waits at most `limit` for its answer.
template <class T>
std::optional<T> ask_main_loop(std::function<T()> question, std::chrono::milliseconds limit) {
  struct Pending {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<T> answer;
  };
  // Shared ownership matters on a timeout: the waiter returns while the queued closure may still
  // run, and a late answer then lands in this block and is dropped instead of writing to a dead
  // stack frame.
  auto pending = std::make_shared<Pending>();
  bridge::run_on_main_loop([pending, question = std::move(question)] {
    // The question runs before the mutex is taken, so a slow one cannot keep the waiter from
    // waking at its limit and leaving.
    T answer = question();
    std::lock_guard lock(pending->mutex);
    pending->answer = std::move(answer);
    pending->answered.notify_all();
  });
  std::unique_lock lock(pending->mutex);
  pending->answered.wait_for(lock, limit, [&] { return pending->answer.has_value(); });
  return pending->answer;
}

}  // namespace

// The closures keep a plain pointer to the shell, so the shell must outlive the returned access
// and any question still queued from it.
WindowAccess shell_windows(bridge::Shell& shell, std::chrono::milliseconds limit) {
  bridge::Shell* windows = &shell;
  WindowAccess access;
  access.visibility = [windows, limit](std::string_view label) -> std::optional<bool> {
    // Two layers of optional come back: the outer is empty on a timeout, the inner when the shell
    // has no answer for the label. Both end as nullopt. The label is copied because the closure
    // can run after this call has returned.
    auto answer = ask_main_loop<std::optional<bool>>(
        [windows, name = std::string(label)] { return windows->is_visible(name); }, limit);
    return answer ? *answer : std::nullopt;
  };
  access.emit = [windows, limit](std::string_view label, std::string_view event, const boost::json::value& payload) {
    auto sent = ask_main_loop<bool>(
        [windows, name = std::string(label), event = std::string(event), payload] {
          return windows->emit(name, event, payload);
        },
        limit);
    // A timeout reads as false, though the queued emit may still run later, so false means
    // unconfirmed and not surely unsent.
    return sent.value_or(false);
  };
  return access;
}

std::shared_ptr<CommandFrame> CommandFrame::create(std::shared_ptr<lifecycle::startup::DesktopState> state,
                                                   WindowAccess windows,
                                                   norvane_diagnostics::context::DiagnosticHandle diagnostics) {
  // The cancellers share ownership of both confirmation objects, so the state can go on calling
  // them whatever happens to the frame. They are added before the state is moved into the
  // constructor.
  auto broker = std::make_shared<ConfirmationBroker>();
  state->confirmation_cancellers.emplace_back(
      [broker](std::string_view window_label) { broker->cancel_context(window_label); });
  auto worker_dependencies = std::make_shared<WorkerDependencyConfirmationState>();
  state->confirmation_cancellers.emplace_back([worker_dependencies](std::string_view window_label) {
    worker_dependencies->cancel_window(window_label);
  });
  return std::shared_ptr<CommandFrame>(new CommandFrame(std::move(state), std::move(broker),
                                                        std::move(worker_dependencies), std::move(windows),
                                                        std::move(diagnostics)));
}

// The closures copy their handles out of the state, but expiry_generation is a bare address inside
// it, so a scope must not outlive the state.
SessionScope CommandFrame::scope() const {
  auto slot = state_->session;
  auto startup = state_->startup;
  return SessionScope{
      .lock =
          [slot] {
            // The gate is acquired before the session is read, and the lock carries the release.
            // An empty slot still gives a lock that holds the gate, with a null session.
            slot->gate.acquire();
            auto* session = slot->session ? slot->session->product_session() : nullptr;
            return SessionLock(session, [slot] { slot->gate.release(); });
          },
      .startup_failure = [startup] { return startup->failure.code(); },
      .expiry_generation = &state_->confirmation_generation,
      .diagnostics = diagnostics_,
  };
}

// The context borrows this frame's windows and broker, so it must not outlive the frame. Each test
// asks the window afresh: an answer of false gives true for the first and false for the second,
// while no answer gives false for both.
ClientContext CommandFrame::client_context(std::string_view label) const {
  const WindowAccess* windows = &windows_;
  const std::string name(label);
  auto answers = [windows, name] { return windows->visibility ? windows->visibility(name) : std::nullopt; };
  return ClientContext(
      label, *broker_, [answers] { return answers().has_value(); }, [answers] { return answers().value_or(false); },
      [windows, name](const WebConfirmationRequest& request) -> std::expected<void, std::string> {
        if (!windows->emit ||
            !windows->emit(name, event_name, norvane_domain::json::codec::to_value(request))) {
          return std::unexpected(std::string(confirmation_unavailable));
        }
        return {};
      });
}

Result<ClientContext> CommandFrame::live_client_context(std::string_view label) const {
  ClientContext context = client_context(label);
  if (!norvane_product_session::commands::context::main_window(context)) {
    return std::unexpected(DesktopFailure::from(client_context_invalid));
  }
  return context;
}

SessionLock CommandFrame::lock_slot() const { return scope().lock(); }

// On success the gate stays held for as long as the returned lock lives; with no session it is
// released before the failure goes out.
Result<SessionLock> CommandFrame::lock_session() const {
  SessionLock lock = lock_slot();
  if (lock.session() == nullptr) {
    lock.release();
    return std::unexpected(DesktopFailure::from(resident_unavailable));
  }
  return lock;
}

// The client is copied while the slot is locked and the lock ends on return, so calls made on the
// copy don't hold up other users of the slot.
Result<norvane_client_core::Client> CommandFrame::session_client() const {
  auto lock = lock_session();
  if (!lock) return std::unexpected(std::move(lock).error());
  return lock->session()->client;
}

Result<norvane_client_core::Client> CommandFrame::live_session_client(std::string_view label) const {
  auto context = live_client_context(label);
  if (!context) return std::unexpected(std::move(context).error());
  return session_client();
}

std::optional<std::string> CommandFrame::startup_failure() const { return state_->startup->failure.code(); }

// A null failure records a read without an error code. The start must come from the steady clock;
// the elapsed time is cut to whole milliseconds, so 12.9 ms is recorded as 12. The emit result is
// dropped, so a lost diagnostic never changes the command's answer.
void CommandFrame::read_ended(control::ControlOperation operation, std::chrono::steady_clock::time_point started,
                              const DesktopFailure* failure) const {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  control::ProductReadEnd end{.operation = operation,
                              .error = failure ? std::optional(failure->event_code()) : std::nullopt,
                              .elapsed_ms = static_cast<std::uint64_t>(elapsed)};
  (void)diagnostics_.try_emit(norvane_diagnostics::event::DiagnosticEvent(std::move(end)));
}

void bind_bodies(bridge::Dispatcher& dispatcher, const std::shared_ptr<const CommandFrame>& frame,
                 std::span<const std::pair<std::string_view, FrameBody>> bodies) {
  for (const auto& [name, body] : bodies) {
    // Body and frame are captured by value: the caller's table may be a local array, and the frame
    // lives as long as the binding.
    dispatcher.bind(name, [frame, body](const bridge::CommandCall& call) { return body(*frame, call); });
  }
}

bool is_main_window(std::string_view label) { return label == bridge::main_window_label; }

// An empty result means go on; a value is the finished refusal that the command must return.
std::optional<bridge::Answer> refuse_other_windows(const bridge::CommandCall& call) {
  if (is_main_window(call.window_label)) return std::nullopt;
  return failure_answer(call, window_denied);
}

// The bare code string is sent only when the command's spec asks for that form and the failure has
// a native code; otherwise the whole failure value is sent.
bridge::Answer failure_answer(const bridge::CommandCall& call, const DesktopFailure& failure) {
  if (call.spec.failure_form == bridge::FailureForm::failure_code) {
    if (const std::string* code = failure.native_code()) return bridge::Answer{false, boost::json::string(*code)};
  }
  return bridge::Answer{false, failure.to_value()};
}

bridge::Answer failure_answer(const bridge::CommandCall& call, std::string_view code) {
  return failure_answer(call, DesktopFailure::from(code));
}

bridge::Answer success_answer(boost::json::value result) { return bridge::Answer{true, std::move(result)}; }

bridge::Answer answer_of(const bridge::CommandCall& call, const Result<void>& outcome) {
  if (!outcome) return failure_answer(call, outcome.error());
  // A command without a result still answers, with JSON null.
  return success_answer(nullptr);
}

}  // namespace norvane_desktop::commands
