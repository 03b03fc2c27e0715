#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "norvane/desktop/commands/frame.hpp"
#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/commands/confirm.hpp"

// The road of a confirmed change shared by the commands that preview one: the action record begun before
// the session is locked, the session's preview with the slot held, then the confirm hub with the same
// record. A failed preview ends the command with no further action event.
namespace norvane_desktop::commands {

// `preview(session)` answers the pending confirmation of one of the hub's kinds, or the failure; the
// answer is the hub's outcome of whatever kind.
template <class Preview>
Result<norvane_product_session::commands::NativeOutcome> confirmed_outcome(
    const CommandFrame& frame, const bridge::CommandCall& call,
    norvane_diagnostics::event::control::ActionOperation operation, Preview&& preview) {
  namespace control = norvane_diagnostics::event::control;
  namespace hub = norvane_product_session::commands;
  auto context = frame.live_client_context(call.window_label);
  if (!context) return std::unexpected(std::move(context).error());
  const SessionScope scope = frame.scope();
  const std::uint64_t captured = scope.generation();
  const auto diagnostics = hub::ActionDiagnostics::begin(scope.diagnostics, operation);
  diagnostics.preview(control::PreviewPhase::begin, std::nullopt);

  auto previewed = [&]() -> decltype(preview(std::declval<ProductSession&>())) {
    auto lock = hub::confirmation_session(scope, captured);
    if (!lock) return std::unexpected(std::move(lock).error());
    if (lock->session() == nullptr) return std::unexpected(DesktopFailure::from(resident_unavailable));
    return preview(*lock->session());
  }();
  if (!previewed) return std::unexpected(std::move(previewed).error());
  using Pending = typename decltype(previewed)::value_type;
  hub::NativeConfirmation pending(std::make_unique<Pending>(std::move(*previewed)));
  diagnostics.preview(control::PreviewPhase::end, pending.preview_revision());

  return hub::confirm(std::move(pending), *context, scope, captured, diagnostics);
}

// The same for a change whose outcome is a mutation.
template <class Preview>
Result<norvane_product_session::session::MutationOutcome> confirmed_change(
    const CommandFrame& frame, const bridge::CommandCall& call,
    norvane_diagnostics::event::control::ActionOperation operation, Preview&& preview) {
  auto outcome = confirmed_outcome(frame, call, operation, std::forward<Preview>(preview));
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return std::move(*outcome).mutation();
}

// The input record first (an unreadable one is the shell's argument error, whoever calls), then the caller,
// then the confirmed change with `preview(session, input)`.
template <class Input, class Preview>
bridge::Answer serve_change(const CommandFrame& frame, const bridge::CommandCall& call, std::string_view key,
                            norvane_diagnostics::event::control::ActionOperation operation,
                            Preview&& preview) {
  auto input = argument<Input>(call, key);
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, confirmed_change(frame, call, operation, [&](ProductSession& product_session) {
                     return preview(product_session, *input);
                   }));
}

}  // namespace norvane_desktop::commands
