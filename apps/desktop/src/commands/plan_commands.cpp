#include "norvane/desktop/commands/plan_commands.hpp"

#include <string>
#include <utility>

#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/plan_editor.hpp"

namespace norvane_desktop::commands {

namespace control = norvane_diagnostics::event::control;
namespace hub = norvane_product_session::commands;
namespace session = norvane_product_session::session;
using norvane_application_api::client_access::ClientOperationViewV1;

namespace {

constexpr char observation_stopped[] = "OBSERVATION_STOPPED";

// A confirmed change: the action record begun before the session is locked, the session's preview with the
// slot held, then the confirm hub with the same record. A failed preview ends the command with no further
// action event.
template <class Preview>
Result<session::MutationOutcome> confirmed_change(const CommandFrame& frame, const bridge::CommandCall& call,
                                                  control::ActionOperation operation, Preview&& preview) {
  auto context = frame.live_client_context(call.window_label);
  if (!context) return std::unexpected(std::move(context).error());
  const SessionScope scope = frame.scope();
  const std::uint64_t captured = scope.generation();
  const auto diagnostics = hub::ActionDiagnostics::begin(scope.diagnostics, operation);
  diagnostics.preview(control::PreviewPhase::begin, std::nullopt);

  auto previewed = [&]() -> Result<session::Confirmation> {
    auto lock = hub::confirmation_session(scope, captured);
    if (!lock) return std::unexpected(std::move(lock).error());
    if (lock->session() == nullptr) return std::unexpected(DesktopFailure::from(resident_unavailable));
    return preview(*lock->session());
  }();
  if (!previewed) return std::unexpected(std::move(previewed).error());
  diagnostics.preview(control::PreviewPhase::end, previewed->preview_revision);

  auto outcome = hub::confirm(std::make_unique<session::Confirmation>(std::move(*previewed)), *context, scope,
                              captured, diagnostics);
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return std::move(*outcome).mutation();
}

// The input record first (an unreadable one is the shell's argument error, whoever calls), then the caller.
template <class Input, class Preview>
bridge::Answer serve_change(const CommandFrame& frame, const bridge::CommandCall& call, std::string_view key,
                            control::ActionOperation operation, Preview&& preview) {
  auto input = argument<Input>(call, key);
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, confirmed_change(frame, call, operation, [&](ProductSession& product_session) {
                     return preview(product_session, *input);
                   }));
}

}  // namespace

bridge::Answer observe_operation(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto view = [&]() -> Result<std::optional<ClientOperationViewV1>> {
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    auto lock = frame.lock_session();
    if (!lock) return std::unexpected(std::move(lock).error());
    ProductSession& product_session = *lock->session();
    // The lookup checks the view against the pending operation, and records its id and sequence, first.
    auto found = product_session.find_pending();
    if (!found || !*found) return found;
    auto& observation = product_session.observation;
    const std::uint64_t sequence = (**found).sequence;
    if (observation.stopped || (observation.last_sequence && sequence < *observation.last_sequence)) {
      return std::unexpected(DesktopFailure::from(observation_stopped));
    }
    observation.last_sequence = sequence;
    return found;
  }();
  return answer_of(call, view);
}

bridge::Answer stop_observing(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto stopped = [&]() -> Result<void> {
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    auto lock = frame.lock_session();
    if (!lock) return std::unexpected(std::move(lock).error());
    lock->session()->observation.stopped = true;
    return {};
  }();
  return answer_of(call, stopped);
}

bridge::Answer preview_rename(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_change<session::RenameInput>(
      frame, call, "input", control::ActionOperation::rename,
      [](ProductSession& product_session, const session::RenameInput& input) {
        return product_session.preview(input);
      });
}

bridge::Answer preview_restore_name(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_change<session::RestoreInput>(
      frame, call, "input", control::ActionOperation::restore_name,
      [](ProductSession& product_session, const session::RestoreInput& input) {
        return product_session.preview_restore(input);
      });
}

bridge::Answer preview_plan_editor(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_change<session::EditorInput>(
      frame, call, "input", control::ActionOperation::plan_editor,
      [](ProductSession& product_session, const session::EditorInput& input) {
        return product_session.preview_editor(input);
      });
}

bridge::Answer refresh_route_references(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_change<std::string>(frame, call, "language", control::ActionOperation::plan_editor,
                                   [](ProductSession& product_session, const std::string& language) {
                                     return product_session.preview_reference_refresh(language);
                                   });
}

void bind_plan_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"observe_operation", &observe_operation},     {"stop_observing", &stop_observing},
      {"preview_rename", &preview_rename},           {"preview_restore_name", &preview_restore_name},
      {"preview_plan_editor", &preview_plan_editor}, {"refresh_route_references", &refresh_route_references},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
