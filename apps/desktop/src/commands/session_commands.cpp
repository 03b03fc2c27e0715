/*
 * Serves the page's snapshot of the desktop state and its side of web confirmations. The snapshot
 * combines the service status with the plan catalog, and a transport failure is then compared with
 * what the host authority knows of its daemon. Confirmations are kept by the broker under the
 * window's label: one command shows the pending one, another passes on the user's decision.
 */
#include "norvane/desktop/commands/session_commands.hpp"

#include <utility>

#include "norvane/client_core/client_access.hpp"

namespace norvane_desktop::commands {

namespace control = norvane_diagnostics::event::control;
namespace web_confirmation = norvane_product_session::web_confirmation;
using norvane_application_api::client_access::AgentPlanCatalogViewV2;
using norvane_application_api::client_access::ClientServiceStatusV1;
using norvane_product_session::session::DesktopSnapshot;
using norvane_product_session::session::NativeConnectionStatus;

// Translates the client's failure into the desktop's own kind, so callers can handle it together
// with session failures.
Result<AgentPlanCatalogViewV2> read_plan_catalog(const norvane_client_core::Client& client) {
  auto catalog = norvane_client_core::read_agent_plan_catalog(client);
  if (!catalog) return std::unexpected(norvane_product_session::session::failure_of(std::move(catalog).error()));
  return std::move(*catalog);
}

namespace {

// The status read fails at the transport when the daemon is gone; the host authority knows whether the
// daemon it started has ended, which no later read can mend.
Result<DesktopSnapshot> told_when_ended(const CommandFrame& frame, Result<DesktopSnapshot> snapshot) {
  // Success and failures of other kinds pass through without taking the lock; a transport failure
  // alone raises the question of whether the daemon has ended.
  if (snapshot || !std::holds_alternative<norvane_product_session::failure::TransportFailure>(snapshot.error())) {
    return snapshot;
  }
  // The lock is taken after the read is over. If it cannot be had, the original transport failure
  // is kept rather than replaced by the lock's.
  auto lock = frame.lock_session();
  if (!lock) return snapshot;
  if (lock->session()->authority->native_connection() != NativeConnectionStatus::restart_required) return snapshot;
  return std::unexpected(DesktopFailure::from(resident_restart_required));
}

}  // namespace

bridge::Answer desktop_snapshot(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // The nested result is deliberate in effect: a failed catalog read is wrapped as a successful
  // outer value, so it reaches the second callback and the session decides what the snapshot looks
  // like without a catalog.
  auto snapshot = frame.optimistic_read<DesktopSnapshot>(
      call.window_label, control::ControlOperation::desktop_snapshot, true,
      [](const norvane_client_core::Client& client) -> Result<Result<AgentPlanCatalogViewV2>> {
        return read_plan_catalog(client);
      },
      [](ProductSession& session, ClientServiceStatusV1 service, Result<AgentPlanCatalogViewV2> catalog) {
        return session.snapshot_from_read(std::move(service), std::move(catalog));
      });
  return answer_of(call, told_when_ended(frame, std::move(snapshot)));
}

bridge::Answer web_confirmation_snapshot(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto pending = frame.broker().snapshot(call.window_label);
  // Having nothing to confirm is a normal state, so it is a success with null and not a failure.
  if (!pending) return success_answer(nullptr);
  return record_answer(*pending);
}

bridge::Answer resolve_web_confirmation(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto decision = argument<web_confirmation::WebConfirmationDecision>(call, "input");
  if (!decision) return std::move(decision).error();
  // This must come before the broker is reached, since the decision below settles a confirmation
  // on the user's behalf.
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // The broker checks the id's form before it takes its lock.
  auto resolved = frame.broker().resolve(call.window_label, decision->confirmation_id, decision->accepted);
  // A decision the broker does not take is passed back as its failure. Acceptance and refusal by
  // the user both count as success and return null.
  if (!resolved) return failure_answer(call, resolved.error());
  return success_answer(nullptr);
}

// The frame is shared and constant, so these bodies change state through the session and broker it
// gives access to, not through the frame itself.
void bind_session_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"desktop_snapshot", &desktop_snapshot},
      {"web_confirmation_snapshot", &web_confirmation_snapshot},
      {"resolve_web_confirmation", &resolve_web_confirmation},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
