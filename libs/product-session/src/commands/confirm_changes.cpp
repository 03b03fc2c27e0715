/*
 * Carries out the user's answer to a pending change, price or agent-settings confirmation.
 * change_prompt builds the dialog text, and finish_change picks the finisher by the type the
 * variant holds. Each finisher settles the permit first, stops with a cancelled outcome on a
 * refusal, writes session.pending, and only then lets send_and_reconcile send the request. The
 * agent finisher reads session.pending again afterwards to decide what becomes of the token input
 * and of a removed login item.
 */
#include <algorithm>

#include "confirm_hub.hpp"
#include "norvane/client_core/typed_call.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "norvane/product_session/random_id.hpp"

// The plan-change, price-change and agent-settings continuations of the confirm hub. Each runs under the
// session lock the hub holds, from the gate's finish to the end of the reconciliation, so that the submitted
// operation is recorded before the apply leaves and a lost reply can be found by its idempotency key.
namespace norvane_product_session::commands {

namespace agent_settings = norvane_application_api::agent_settings;
namespace protocol = norvane_application_api::protocol;
using failure::DesktopFailure;
using operation_observation::SubmittedOperation;
using session::ProductSession;

using confirm_hub::native;
using confirm_hub::Result;

namespace {

// Used only where nothing has been sent, so there is no daemon operation to attach to the state.
MutationOutcome cancelled_before_apply() {
  return MutationOutcome{"cancelled_before_apply", std::nullopt};
}

// Builds the record while the daemon has not yet answered: the operation id is empty and the
// sequence starts at 0. Callers pass copies of the key and digest, because the request that is
// sent next still needs its own.
SubmittedOperation submitted(std::string plan_id, std::string_view kind, std::string key,
                             norvane_domain::change::CanonicalDigest digest,
                             std::optional<operation_observation::IntentEvidence> intent) {
  return SubmittedOperation{.plan_id = std::move(plan_id),
                            .principal_kind = protocol::PrincipalKind::interactive_user,
                            .operation_kind = std::string(kind),
                            .idempotency_key = std::move(key),
                            .accepted_digest = std::move(digest),
                            .operation_id = std::nullopt,
                            .after_sequence = 0,
                            .intent = std::move(intent),
                            .latest_edit_not_applied = false};
}

// Sends the apply without a grant and settles the reply, or its loss, from the daemon's record of the key.
template <class Payload>
Result<MutationOutcome> send_and_reconcile(ProductSession& session, std::string_view operation,
                                           const Payload& payload) {
  // The request id is fresh for each send and is not the idempotency key, which travels inside the
  // payload.
  auto request_id = random_id();
  if (!request_id) return std::unexpected(native(request_id.error()));
  // The reply goes on whole, a transport failure included. Returning early on such a failure would
  // skip the reconciliation that can still find the operation.
  auto reply = session.client.call_wire(norvane_client_core::build_request(*request_id, operation, payload));
  return session.reconcile_apply_response(std::move(reply));
}

// An item that waits for approval counts as kept, so it is not put back a second time.
bool keeps_login_item(agent_settings::AgentLoginItemStatusV2 status) {
  return status == agent_settings::AgentLoginItemStatusV2::enabled ||
         status == agent_settings::AgentLoginItemStatusV2::requires_approval;
}

// False for a failed outcome and for one without an operation, so an error is never taken for the
// asked state.
bool ended(const Result<MutationOutcome>& outcome, std::string_view state) {
  return outcome && outcome->operation && outcome->operation->state == state;
}

// Guards like ended(), but accepts every state that is_terminal accepts.
bool ended_terminal(const Result<MutationOutcome>& outcome) {
  return outcome && outcome->operation && operation_observation::is_terminal(outcome->operation->state);
}

}  // namespace

Result<NativeOutcome> finish_native_confirmation(ProductSession& session, session::Confirmation& plan,
                                                 bool accepted) {
  // Runs for a refusal as well as for an acceptance, and before any state changes: if the permit
  // is not accepted, nothing is recorded or sent.
  auto counted = session.confirmation.finish(plan.permit, accepted);
  if (!counted) return std::unexpected(native(counted.error()));
  if (!accepted) return NativeOutcome(cancelled_before_apply());

  const std::string& plan_id = plan.input.plan_id;
  // Erasing before adding keeps at most one entry per plan. If a plan is confirmed with previous
  // name "A" and later with "B", only "B" remains; if the later name is empty, none does.
  std::erase_if(session.restore_names,
                [&](const session::RestoreName& entry) { return entry.plan_id == plan_id; });
  if (!plan.previous_name.empty()) session.restore_names.push_back({plan_id, plan.previous_name});

  session.pending = submitted(plan_id, "ApplyAgentPlanChange", plan.apply.idempotency_key,
                              plan.apply.accept_digest, plan.evidence);
  auto outcome = send_and_reconcile(session, "ApplyAgentPlanChange", plan.apply);
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return NativeOutcome(std::move(*outcome));
}

Result<NativeOutcome> finish_price_confirmation(ProductSession& session, session::PriceConfirmation& price,
                                                bool accepted) {
  auto counted = session.confirmation.finish(price.permit, accepted);
  if (!counted) return std::unexpected(native(counted.error()));
  if (!accepted) return NativeOutcome(cancelled_before_apply());

  // The target names the operation; one that does not validate is not sent.
  auto target = price.preview.normalized_target.digest();
  // The permit is already settled here, but session.pending still holds whatever it held before.
  if (!target) return std::unexpected(native(failure::request_invalid));
  // The text of the target's digest takes the plan id's place in the record.
  session.pending = submitted(target->text(), "ApplyPriceOverrideChange", price.request.idempotency_key,
                              price.request.accept_digest, price.intent);
  auto outcome = send_and_reconcile(session, "ApplyPriceOverrideChange", price.request);
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return NativeOutcome(std::move(*outcome));
}

// The order matters: the login item is removed before the apply because the removal's result is
// part of the request, and it can be put back only once the outcome is known.
Result<NativeOutcome> finish_agent_confirmation(ProductSession& session, session::AgentConfirmation& agent,
                                                bool accepted) {
  auto counted = session.confirmation.finish(agent.permit, accepted);
  if (!counted) return std::unexpected(native(counted.error()));
  // Puts the preview beside the mutation, for a cancelled change and an applied one alike.
  auto agent_outcome = [&](std::optional<MutationOutcome> mutation) {
    return NativeOutcome(std::make_shared<AgentOutcome>(AgentOutcome{agent.preview, std::move(mutation)}));
  };
  if (!accepted) {
    // The token the preview registered is of no further use; a failed release changes nothing here.
    if (agent.token_input) (void)session.authority->release_model_input(*agent.token_input);
    return agent_outcome(cancelled_before_apply());
  }

  // One name serves both the record and the request, so the two cannot disagree about which
  // operation was sent.
  const bool restore = agent.apply.spec.is_restore_only();
  const std::string_view operation = restore ? "ApplyAgentConnectionRestore" : "ApplyAgentConnectionChange";
  // Drops any declaration already in the request. What is declared from here on is a removal made
  // by this very call, and the compensation below relies on that.
  agent.apply.login_item.reset();
  if (restore && agent.preview.resident_service.login_item_removal_required) {
    auto removed = session.authority->remove_resident_login_item();
    // A failed removal stops the change before anything is recorded, so no apply leaves with the
    // item in an unknown state.
    if (!removed) return std::unexpected(native(removed.error()));
    agent.apply.login_item = *removed;
  }

  const std::string& key = agent.apply.idempotency_key;
  // Filing the token input under the idempotency key lets it outlast this call when the outcome
  // stays open.
  if (agent.token_input) session.pending_model_inputs[key] = {*agent.token_input};
  // An agent change has no plan id; the key, digest and intent identify it.
  session.pending = submitted("", operation, key, agent.apply.accept_digest, agent.intent);
  auto outcome = send_and_reconcile(session, operation, agent.apply);

  // The token input is let go once nothing is pending or the operation has reached a terminal
  // state. Otherwise the operation may still be running, and the entry stays under its key.
  if (!session.pending || ended_terminal(outcome)) (void)session.release_pending_model_inputs(key);

  // A login item this change removed comes back when the change did not take: rolled back, or refused so
  // that nothing is pending. An unclear failure leaves it as it is.
  const auto& declaration = agent.apply.login_item;
  // For example, a declaration with created false and an after status that is neither enabled nor
  // requires_approval is compensated when the operation ends as "rolled_back". With the same
  // declaration, an error while session.pending is still set does nothing.
  if (declaration && !declaration->created && !keeps_login_item(declaration->after) &&
      (ended(outcome, "rolled_back") || (!outcome && !session.pending))) {
    (void)session.authority->compensate_resident_login_item_removal();
  }

  if (!outcome) return std::unexpected(std::move(outcome).error());
  return agent_outcome(std::move(*outcome));
}

// Returns nullopt for every kind other than a plan change or agent settings, a price change
// included.
std::optional<WebConfirmationPrompt> change_prompt(const NativeConfirmation& pending) {
  if (const auto* plan = std::get_if<std::unique_ptr<session::Confirmation>>(&pending)) {
    return dialog_prompt(DialogKind::plan_change, pending.english(), pending.message(),
                         (*plan)->action_label);
  }
  if (std::holds_alternative<std::unique_ptr<session::AgentConfirmation>>(pending)) {
    return dialog_prompt(DialogKind::agent_settings, pending.english(), pending.message());
  }
  return std::nullopt;
}

// An empty optional means the kind is not handled here, while an error inside it means it was
// handled and failed; callers must keep the two apart. The variant keeps ownership, and its
// pointer must not be null.
std::optional<Result<NativeOutcome>> finish_change(ProductSession& session, NativeConfirmation& pending,
                                                   bool accepted) {
  if (auto* plan = std::get_if<std::unique_ptr<session::Confirmation>>(&pending)) {
    return finish_native_confirmation(session, **plan, accepted);
  }
  if (auto* price = std::get_if<std::unique_ptr<session::PriceConfirmation>>(&pending)) {
    return finish_price_confirmation(session, **price, accepted);
  }
  if (auto* agent = std::get_if<std::unique_ptr<session::AgentConfirmation>>(&pending)) {
    return finish_agent_confirmation(session, **agent, accepted);
  }
  return std::nullopt;
}

}  // namespace norvane_product_session::commands
