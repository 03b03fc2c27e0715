/*
 * Runs a subscription check in three stages, so that the daemon call itself needs no session.
 * begin_subscription_check_confirmation settles the permit, records the submission in
 * session.pending_subscription and copies what the call needs; execute sends it;
 * complete_subscription_check takes the lock again and has the reply matched to that record. The
 * session identity, key and digest travel through all stages to make the match possible. The
 * closed flag is shared with whoever can close the check, and is read before registering, before
 * sending and after the result is in.
 */
#include "norvane/product_session/commands/confirm_subscription.hpp"

#include "confirm_hub.hpp"
#include "norvane/client_core/named_calls.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/random_id.hpp"
#include "norvane/product_session/subscription.hpp"

namespace norvane_product_session::commands {

namespace protocol = norvane_application_api::protocol;
namespace subscription = session::subscription;
using failure::DesktopFailure;
using norvane_application_api::client_access::ClientOperationViewV1;
using session::ProductSession;

using confirm_hub::native;
using confirm_hub::Result;

namespace {

// The refusals after which the daemon will not run the check under this key.
bool refused_for_good(protocol::ErrorCode code) {
  using protocol::ErrorCode;
  // A code outside this list keeps the submission recorded, so that a repeat goes out under the
  // same key.
  return code == ErrorCode::invalid_arguments || code == ErrorCode::revision_conflict ||
         code == ErrorCode::change_preview_stale || code == ErrorCode::capability_denied ||
         code == ErrorCode::action_required;
}

// All four must agree. The same key with another digest or intent is a different submission and
// has to pass forget_earlier_submission first.
bool same_submission(const operation_observation::SubmittedOperation& hint,
                     const session::SubscriptionCheckConfirmation& check) {
  return hint.operation_kind == subscription::apply_operation &&
         hint.idempotency_key == check.request.idempotency_key &&
         hint.accepted_digest == check.request.accept_digest &&
         hint.intent == check.intent;
}

// Whether an earlier submission in the slot may be forgotten: not while its operation runs, nor while an
// earlier check still holds a verified validation.
Result<void> forget_earlier_submission(ProductSession& session) {
  // If the lookup fails, the record stays: whether the earlier operation still runs is then
  // unknown.
  auto view = session.find_subscription();
  if (!view) return std::unexpected(std::move(view).error());
  if (*view) {
    if (!operation_observation::is_terminal((*view)->state))
      return std::unexpected(native(subscription::check_active));
    // Only an apply has a check result to read. For any other kind of submission, a terminal
    // operation is enough to forget it.
    if (session.pending_subscription &&
        session.pending_subscription->operation_kind == subscription::apply_operation) {
      auto result = session.subscription_result_for_operation((*view)->operation_id);
      if (!result) return std::unexpected(std::move(result).error());
      if (result->status == subscription::ComputeSubscriptionCheckStatusV2::verified)
        return std::unexpected(native(subscription::check_active));
    }
  }
  // Also reached when the lookup finds no operation at all.
  session.pending_subscription.reset();
  return {};
}

}  // namespace

Result<PendingSubscriptionCheck> begin_subscription_check_confirmation(
    ProductSession& session, const session::SubscriptionCheckConfirmation& check, bool accepted) {
  // The permit is settled before the closed flag is read, so a check that was closed in the
  // meantime still uses it up.
  auto counted = session.confirmation.finish(check.permit, accepted);
  if (!counted) return std::unexpected(native(counted.error()));
  // A missing flag counts as closed. The later stages read the flag without testing the pointer,
  // and depend on this line for that.
  if (!check.closed || check.closed->load()) return std::unexpected(native(subscription::check_closed));

  // A repeat of the same check skips this step; otherwise its own running operation would refuse
  // it as active.
  if (session.pending_subscription && !same_submission(*session.pending_subscription, check)) {
    auto forgotten = forget_earlier_submission(session);
    if (!forgotten) return std::unexpected(std::move(forgotten).error());
  }
  // A repeat of the same check replaces its entry with one under the same key.
  session.pending_subscription = operation_observation::SubmittedOperation{
      .plan_id = check.request.spec.resource_id.value_or(std::string(subscription::default_plan_id)),
      .principal_kind = protocol::PrincipalKind::desktop,
      .operation_kind = std::string(subscription::apply_operation),
      .idempotency_key = check.request.idempotency_key,
      .accepted_digest = check.request.accept_digest,
      .operation_id = std::nullopt,
      .after_sequence = 0,
      .intent = check.intent,
      .latest_edit_not_applied = false};

  // A refused registration leaves the submission recorded: the same check repeated sends the same key.
  auto grant = session.authority->register_subscription_check(check.request.accept_digest,
                                                                check.request.expected_revisions);
  if (!grant) return std::unexpected(native(grant.error()));
  auto request_id = random_id();
  if (!request_id) return std::unexpected(native(request_id.error()));
  // Client and identity are copied out of the session so that execute can run with the lock free.
  // Key and digest stand beside the request because the outcome carries them on without it.
  return PendingSubscriptionCheck{.client = session.client,
                                  .session = session.identity,
                                  .request_id = std::move(*request_id),
                                  .request = check.request,
                                  .grant = std::move(*grant),
                                  .closed = check.closed,
                                  .idempotency_key = check.request.idempotency_key,
                                  .accept_digest = check.request.accept_digest};
}

// Takes the check by value, since the grant is moved into the request and can be sent once. An
// empty reply in the outcome means that nothing was sent; a call that failed on the way is a reply
// holding an error.
SubscriptionApplyOutcome execute(PendingSubscriptionCheck pending) {
  SubscriptionApplyOutcome outcome{.session = std::move(pending.session),
                                   .closed = pending.closed,
                                   .idempotency_key = std::move(pending.idempotency_key),
                                   .accept_digest = std::move(pending.accept_digest),
                                   .reply = std::nullopt};
  // Stops a check that was closed after it was begun. One closed later than this is dealt with
  // when the outcome is finished.
  if (!pending.closed->load()) {
    auto request = norvane_client_core::protected_request(
        subscription::apply_operation, pending.request_id, pending.request,
        protocol::ProtectedClientGrantV2{protocol::PrincipalKind::desktop, std::move(pending.grant)});
    outcome.reply =
        norvane_client_core::call_typed<protocol::ApplyResultV1>(pending.client, std::move(request));
  }
  // The grant's text, where it was not moved into the request, is wiped as `pending` goes.
  return outcome;
}

Result<NativeOutcome> finish_subscription_check_confirmation(ProductSession& session,
                                                             SubscriptionApplyOutcome outcome) {
  // The session may have been replaced while the call ran, and this reply must not touch the new
  // one's record.
  if (session.identity != outcome.session) return std::unexpected(native(confirmation::confirmation_stale));
  auto& hint = session.pending_subscription;
  // False when the slot is empty or holds another submission by now. The reply can still lead to a
  // result, but the daemon lookup and the direct writes to the slot below are skipped.
  const bool matched = hint && hint->operation_kind == subscription::apply_operation &&
                       hint->idempotency_key == outcome.idempotency_key &&
                       hint->accepted_digest == outcome.accept_digest;

  // Nothing was sent, so there is no operation to look for and the record can go.
  if (!outcome.reply) {
    if (matched) hint.reset();
    return std::unexpected(native(subscription::check_closed));
  }
  auto& reply = *outcome.reply;
  // Done before the lookup, so that it starts from a record that already names the operation.
  if (reply && reply->operation && matched) {
    hint->operation_id = reply->operation->operation_id;
    hint->after_sequence = reply->operation->sequence;
  }

  std::optional<ClientOperationViewV1> found;
  if (matched) {
    // Runs after a successful reply too. If it fails, its error is returned and the record stays
    // for a later attempt.
    auto view = session.find_subscription();
    if (!view) return std::unexpected(std::move(view).error());
    found = std::move(*view);
  }

  protocol::OperationReferenceV1 reference;
  // The reply's own reference wins when it has no error. The operation found by the lookup stands
  // in when the reply was lost, names no operation, or is a refusal. A lost reply with nothing
  // found is a transport failure.
  if (!reply) {
    if (!found) return std::unexpected(DesktopFailure::transport(reply.error()));
    reference = model_connections::operation_reference(*found);
  } else if (!reply->error) {
    if (reply->operation) {
      reference = *reply->operation;
    } else if (found) {
      reference = model_connections::operation_reference(*found);
    } else {
      return std::unexpected(native("RESPONSE_OPERATION_MISSING"));
    }
  } else if (found) {
    // The daemon holds the operation after all; its refusal is not the check's outcome.
    reference = model_connections::operation_reference(*found);
  } else {
    // For example, revision_conflict clears the record, so the next check starts afresh.
    if (matched && refused_for_good(reply->error->code)) hint.reset();
    auto erased = model_connections::erase_envelope(std::move(*reply));
    if (!erased) return std::unexpected(std::move(erased).error());
    return std::unexpected(DesktopFailure::backend(std::move(*erased)));
  }

  // Every path that gets here has a reference, so the result is read the same way whether the id
  // came from the reply or from the lookup.
  auto result = session.subscription_result_for_operation(reference.operation_id);
  if (!result) return std::unexpected(std::move(result).error());
  // The record is settled before the close policy runs, so a failure there does not leave it
  // undone.
  session.finish_subscription_hint(*result);
  session.reset_observation();
  if (outcome.closed->load()) {
    // Closed while the apply ran: the check is cancelled or its validation let go, and its result still
    // returned.
    auto closed = session.apply_subscription_close_policy(*result);
    if (!closed) return std::unexpected(std::move(closed).error());
  }
  return NativeOutcome(std::make_shared<SubscriptionCheckOutcome>(
      SubscriptionCheckOutcome{std::move(*result), std::move(reference.operation_id)}));
}

// Holds the lock until the outcome is finished. A missing session is caught here, a replaced one
// by the identity check.
Result<NativeOutcome> complete_subscription_check(const confirmation::SessionScope& scope,
                                                  SubscriptionApplyOutcome outcome) {
  auto lock = scope.lock();
  if (lock.session() == nullptr) return std::unexpected(native(confirmation::resident_unavailable));
  return finish_subscription_check_confirmation(*lock.session(), std::move(outcome));
}

}  // namespace norvane_product_session::commands
