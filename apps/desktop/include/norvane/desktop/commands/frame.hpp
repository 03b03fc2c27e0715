#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/json/value.hpp>

#include "norvane/application_api/client_access/service_status.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/lifecycle/startup.hpp"
#include "norvane/diagnostics/context.hpp"
#include "norvane/diagnostics/event/control.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/product_session/commands/context.hpp"
#include "norvane/product_session/commands/read_context.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"
#include "norvane/product_session/failure.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/web_confirmation.hpp"
#include "norvane/product_session/worker_dependencies.hpp"

namespace norvane_desktop::bridge {
class Shell;
}

// What every command body of the page's surface goes through: the caller must be the window "main", the
// arguments are read by key, the session is reached through the desktop state's slot (waiting for the
// session start to end), and the answer is the result's JSON or the failure in the command's form.
//
// One `CommandFrame` serves the whole process: it holds the desktop state, the confirmation broker and the
// way to the windows. Each group of commands binds its bodies with a `bind_…` function that takes the frame.
namespace norvane_desktop::commands {

using norvane_product_session::commands::context::ClientContext;
using norvane_product_session::confirmation::SessionLock;
using norvane_product_session::confirmation::SessionScope;
using norvane_product_session::failure::DesktopFailure;
using norvane_product_session::session::ProductSession;
using norvane_product_session::session::worker_dependencies::WorkerDependencyConfirmationState;
using norvane_product_session::web_confirmation::ConfirmationBroker;

inline constexpr char window_denied[] = "WINDOW_DENIED";
inline constexpr char resident_unavailable[] = "RESIDENT_UNAVAILABLE";

template <class T>
using Result = std::expected<T, DesktopFailure>;

// How commands reach a window from their own threads.
struct WindowAccess {
  // The window's answer to a query of its visibility; none when it does not answer (or does not exist).
  std::function<std::optional<bool>(std::string_view label)> visibility;
  // Sends one event to one window's page; false when it cannot be sent.
  std::function<bool(std::string_view label, std::string_view event, const boost::json::value& payload)> emit;
};

// The shell's windows, asked on the GTK main loop. A window that has not answered within `limit` (the loop is
// gone or stuck) counts as not answering. The shell must outlive every command, and the access is for the
// commands' own threads: asked from the main loop's thread it could only wait out `limit`.
WindowAccess shell_windows(bridge::Shell& shell, std::chrono::milliseconds limit = std::chrono::seconds(5));

class CommandFrame {
 public:
  // Registers the broker and an empty store of worker-dependency confirmations with the state, so that
  // closing a window declines that window's confirmations and forgets its pending selections. Called during
  // the set-up, before any command runs.
  static std::shared_ptr<CommandFrame> create(std::shared_ptr<lifecycle::startup::DesktopState> state,
                                              WindowAccess windows,
                                              norvane_diagnostics::context::DiagnosticHandle diagnostics = {});

  lifecycle::startup::DesktopState& state() const { return *state_; }
  ConfirmationBroker& broker() const { return *broker_; }
  WorkerDependencyConfirmationState& worker_dependency_confirmations() const { return *worker_dependencies_; }
  const WindowAccess& windows() const { return windows_; }
  const norvane_diagnostics::context::DiagnosticHandle& diagnostics() const { return diagnostics_; }

  // What session code gets: the way into the slot, the recorded start-up failure, the confirmation counter
  // and the diagnostics. Valid while the frame lives.
  SessionScope scope() const;

  // The calling window as session code sees it: active while it answers a visibility query, visible by that
  // answer, and shown confirmations through the event "norvane-web-confirmation". `label` must outlive it.
  ClientContext client_context(std::string_view label) const;
  // The context of a window that still answers ("CLIENT_CONTEXT_INVALID" otherwise).
  Result<ClientContext> live_client_context(std::string_view label) const;

  // Waits for the slot (and so for the session start to have ended); the lock holds the session or none.
  SessionLock lock_slot() const;
  // The slot's lock over a session; "RESIDENT_UNAVAILABLE", with the lock released, when the slot is empty.
  Result<SessionLock> lock_session() const;
  // A copy of the session's client; the slot is held only while it is copied.
  Result<norvane_client_core::Client> session_client() const;
  // The calling window must still answer; then `session_client`.
  Result<norvane_client_core::Client> live_session_client(std::string_view label) const;
  // The code the session start recorded when it failed. Only meaningful once the start has ended.
  std::optional<std::string> startup_failure() const;

  // An optimistic read: a consistent view of the daemon read mostly without the session lock.
  //   read(client) -> Result<R>: the command's own reads on a copy of the session's client, without the lock;
  //     or read(context, status) -> Result<R> for reads that need the captured context (its authority) and
  //     the first status read;
  //   build(session, status, R&&) -> T or Result<T>: the result, built with the lock held after the daemon
  //     was found unchanged and the window still answers.
  // Emits one `product_read_end` event for `operation`, whatever ended the read.
  template <class T, class Read, class Build>
  Result<T> optimistic_read(std::string_view label, norvane_diagnostics::event::control::ControlOperation operation,
                            bool renew, Read&& read, Build&& build) const;

  // The same read, untimed: no `product_read_end` event, and the result is built without asking again
  // whether the window answers (a hidden main window is still served).
  template <class T, class Read, class Build>
  Result<T> untimed_read(std::string_view label, bool renew, Read&& read, Build&& build) const {
    return consistent_read<T>(label, renew, false, std::forward<Read>(read), std::forward<Build>(build));
  }

  // The same read without the `product_read_end` event, still asking with the lock held whether the window
  // answers before the result is built; the observation state is left as it is.
  template <class T, class Read, class Build>
  Result<T> unrecorded_read(std::string_view label, Read&& read, Build&& build) const {
    return consistent_read<T>(label, false, true, std::forward<Read>(read), std::forward<Build>(build));
  }

 private:
  CommandFrame(std::shared_ptr<lifecycle::startup::DesktopState> state, std::shared_ptr<ConfirmationBroker> broker,
               std::shared_ptr<WorkerDependencyConfirmationState> worker_dependencies, WindowAccess windows,
               norvane_diagnostics::context::DiagnosticHandle diagnostics)
      : state_(std::move(state)),
        broker_(std::move(broker)),
        worker_dependencies_(std::move(worker_dependencies)),
        windows_(std::move(windows)),
        diagnostics_(std::move(diagnostics)) {}

  // The two status reads around the command's own reads; `recheck_window` asks once more, with the lock
  // held, whether the window still answers before the result is built.
  template <class T, class Read, class Build>
  Result<T> consistent_read(std::string_view label, bool renew, bool recheck_window, Read&& read,
                            Build&& build) const;

  void read_ended(norvane_diagnostics::event::control::ControlOperation operation,
                  std::chrono::steady_clock::time_point started, const DesktopFailure* failure) const;

  std::shared_ptr<lifecycle::startup::DesktopState> state_;
  std::shared_ptr<ConfirmationBroker> broker_;
  std::shared_ptr<WorkerDependencyConfirmationState> worker_dependencies_;
  WindowAccess windows_;
  norvane_diagnostics::context::DiagnosticHandle diagnostics_;
};

// A command body of the page's surface, served with the process's one frame.
using FrameBody = bridge::Answer (*)(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds each body under its command's name; the frame lives as long as the dispatcher holds the bodies.
void bind_bodies(bridge::Dispatcher& dispatcher, const std::shared_ptr<const CommandFrame>& frame,
                 std::span<const std::pair<std::string_view, FrameBody>> bodies);

// ----- caller, arguments and answers -----

// The caller check: exactly the four bytes "main".
bool is_main_window(std::string_view label);

// "WINDOW_DENIED" in the command's failure form for any other caller; none for the main window.
std::optional<bridge::Answer> refuse_other_windows(const bridge::CommandCall& call);

// A failure in the command's failure form: the failure's object, or the bare code as a JSON string.
bridge::Answer failure_answer(const bridge::CommandCall& call, const DesktopFailure& failure);
bridge::Answer failure_answer(const bridge::CommandCall& call, std::string_view code);

bridge::Answer success_answer(boost::json::value result);

template <class T>
bridge::Answer record_answer(const T& record) {
  return success_answer(norvane_domain::json::codec::to_value(record));
}

// The answer of a body's outcome: the record written as JSON (an empty optional as null), or the failure.
template <class T>
bridge::Answer answer_of(const bridge::CommandCall& call, const Result<T>& outcome) {
  if (!outcome) return failure_answer(call, outcome.error());
  return record_answer(*outcome);
}

// An outcome that is a value already is handed on as it is, not copied: a long list read from the daemon
// is most of the answer's cost otherwise.
template <class T>
  requires(!std::is_void_v<T>)
bridge::Answer answer_of(const bridge::CommandCall& call, Result<T>&& outcome) {
  if (!outcome) return failure_answer(call, outcome.error());
  if constexpr (std::is_same_v<T, boost::json::value>) {
    return success_answer(std::move(*outcome));
  } else {
    return record_answer(*outcome);
  }
}
bridge::Answer answer_of(const bridge::CommandCall& call, const Result<void>& outcome);

template <class T>
inline constexpr bool is_optional_argument = false;
template <class T>
inline constexpr bool is_optional_argument<std::optional<T>> = true;

// The argument as the page sent it when the call carries its document, so that a record refuses a repeated
// member there; otherwise (calls made in the program) from the collapsed value. A key the page repeated at
// the top level takes its last value, as the collapsed arguments do.
template <class T>
norvane_domain::json::codec::Result<T> read_argument(const bridge::CommandCall& call, std::string_view key,
                                                     const boost::json::value& value) {
  namespace codec = norvane_domain::json::codec;
  if (call.document == nullptr || call.document->size() == 0) return codec::from_value<T>(value);
  std::optional<codec::Result<T>> read;
  codec::Node(*call.document, 0).each_member([&](std::string_view name, const codec::Node& node) {
    if (name == key) read = codec::Codec<T>::read(node, codec::ReadContext{});
    return true;
  });
  return read ? std::move(*read) : codec::from_value<T>(value);
}

// Reads the argument `key` as T; the shell's argument error when it is missing or does not read. An
// optional argument is none when its key is missing or null.
template <class T>
std::expected<T, bridge::Answer> argument(const bridge::CommandCall& call, std::string_view key) {
  const boost::json::value* value = call.arguments.if_contains(key);
  if constexpr (is_optional_argument<T>) {
    if (value == nullptr || value->is_null()) return T{};
  }
  if (value == nullptr) {
    return std::unexpected(bridge::Answer{false, boost::json::string(bridge::missing_argument_text(call.spec.name, key))});
  }
  auto read = read_argument<T>(call, key, *value);
  if (!read) {
    return std::unexpected(
        bridge::Answer{false, boost::json::string(bridge::argument_failure_text(call.spec.name, key, read.error().message))});
  }
  return std::move(*read);
}

// ----- the optimistic read -----

template <class T, class Read, class Build>
Result<T> CommandFrame::optimistic_read(std::string_view label,
                                        norvane_diagnostics::event::control::ControlOperation operation, bool renew,
                                        Read&& read, Build&& build) const {
  const auto started = std::chrono::steady_clock::now();
  Result<T> outcome = consistent_read<T>(label, renew, true, std::forward<Read>(read), std::forward<Build>(build));
  read_ended(operation, started, outcome ? nullptr : &outcome.error());
  return outcome;
}

template <class T, class Read, class Build>
Result<T> CommandFrame::consistent_read(std::string_view label, bool renew, bool recheck_window, Read&& read,
                                        Build&& build) const {
  namespace read_context = norvane_product_session::commands::read_context;
  using norvane_application_api::client_access::ClientServiceStatusV1;
  auto context = live_client_context(label);
  if (!context) return std::unexpected(std::move(context).error());
  const SessionScope session_scope = scope();
  auto captured = read_context::ReadContext::capture(session_scope, renew);
  if (!captured) return std::unexpected(std::move(captured).error());
  auto first = norvane_product_session::session::query<ClientServiceStatusV1>(
      captured->client(), "GetClientServiceStatus", norvane_client_core::ClientEmptyRequestV1{});
  if (!first) return std::unexpected(std::move(first).error());
  auto reads = [&] {
    if constexpr (std::is_invocable_v<Read&, const read_context::ReadContext&, const ClientServiceStatusV1&>) {
      return read(std::as_const(*captured), std::as_const(*first));
    } else {
      return read(captured->client());
    }
  }();
  if (!reads) return std::unexpected(std::move(reads).error());
  auto lock = captured->finish(session_scope, *first);
  if (!lock) return std::unexpected(std::move(lock).error());
  if (recheck_window && !context->is_active()) {
    return std::unexpected(DesktopFailure::from(norvane_product_session::commands::context::client_context_invalid));
  }
  return build(*lock->session(), std::move(*first), std::move(*reads));
}

}  // namespace norvane_desktop::commands
