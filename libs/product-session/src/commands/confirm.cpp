/*
 * Carries a pending action from its confirmation to its result and closing diagnostics. confirm
 * checks that the window and the captured generation still hold, asks the user when the action
 * requires it, checks again, and then takes the session lock to finish the action. Subscription
 * and agent checks only begin under the lock and run after its release, while a model save is
 * applied with the lock held. The session's pending operation and pending inputs let a save whose
 * reply was lost be found again.
 */
#include "norvane/product_session/commands/confirm.hpp"

#include "confirm_hub.hpp"
#include "norvane/application_api/client_access/service_status.hpp"
#include "norvane/client_core/named_calls.hpp"
#include "norvane/client_core/typed_call.hpp"
#include "norvane/product_session/commands/confirm_subscription.hpp"
#include "norvane/product_session/commands/web_confirmation.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/random_id.hpp"

namespace norvane_product_session::commands {

namespace control = norvane_diagnostics::event::control;
namespace protocol = norvane_application_api::protocol;
using failure::DesktopFailure;
using norvane_application_api::client_access::ClientOperationViewV1;
using protocol::AgentCheckScopeV1;
using session::ProductSession;

using confirm_hub::native;
using confirm_hub::Result;

namespace {

std::string_view scope_name(AgentCheckScopeV1 scope) {
  // Uses the codec's text so that the scope reported in a completion is spelled as it is on the
  // wire.
  return norvane_domain::json::codec::Codec<AgentCheckScopeV1>::text(scope);
}

bool member_is_text(const boost::json::object& data, std::string_view key, std::string_view text) {
  // if_contains gives null for a missing key, so a missing member or one of another type is simply
  // no match and nothing throws.
  const auto* member = data.if_contains(key);
  return member != nullptr && member->is_string() && member->get_string() == text;
}

bool member_is_false(const boost::json::object& data, std::string_view key) {
  const auto* member = data.if_contains(key);
  // Absence is not false: the member has to be present, boolean and false. An object without
  // "model_call" therefore fails the test for it.
  return member != nullptr && member->is_bool() && !member->get_bool();
}

// ----- agent check -----

Result<NativeOutcome> run_agent_check(PendingAgentCheck pending) {
  // Takes pending by value and works on its own client and grant, which is what lets confirm call
  // it after the session lock is released.
  auto request_id = random_id();
  if (!request_id) return std::unexpected(native(request_id.error()));
  // The grant is moved into this one request, so pending cannot be used to send a second check.
  auto wire = norvane_client_core::protected_request(
      "CheckAgentConnection", *request_id, pending.request,
      protocol::ProtectedClientGrantV2{protocol::PrincipalKind::desktop, std::move(pending.grant)});
  auto reply = pending.client.call_wire(std::move(wire));
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  if (reply->error) return std::unexpected(DesktopFailure::backend(std::move(*reply)));
  if (!reply->data) return std::unexpected(native(failure::response_data_missing));
  // Null when the data is not a JSON object; both proof branches below then stay closed and the
  // check ends as invalid data.
  const auto* data = reply->data->if_object();
  const auto scope = pending.request.scope;
  if (scope == AgentCheckScopeV1::live) {
    // The live result is read against the requested target, so a live request without one cannot
    // be judged, even though a reply arrived.
    if (!pending.request.target) return std::unexpected(native(failure::response_data_invalid));
    auto completion = from_live_result(*pending.request.target, *reply->data);
    if (!completion) return std::unexpected(std::move(completion.error()));
    return NativeOutcome(std::move(*completion));
  }
  // Starts as false and is set only by a complete match. A collaboration reply with
  // "skill_loading" proven but no "trusted_cli_execution" is rejected as invalid data, not
  // reported as a check that did not pass.
  bool proven = false;
  if (data != nullptr && scope == AgentCheckScopeV1::collaboration) {
    proven = member_is_text(*data, "scope", "collaboration") && member_is_text(*data, "skill_loading", "proven") &&
             member_is_text(*data, "trusted_cli_execution", "proven") && member_is_false(*data, "model_call");
  } else if (data != nullptr) {
    proven = member_is_text(*data, "scope", "native_authentication") &&
             member_is_text(*data, "native_authentication", "proven") && member_is_false(*data, "model_verified");
  }
  if (!proven) return std::unexpected(native(failure::response_data_invalid));
  // Reached only by the checks whose reply stated no model call or no verified model, hence the
  // zero call counts; live completions are built by from_live_result.
  return NativeOutcome(AgentCheckCompletion{.accepted = true,
                                            .scope = std::string(scope_name(scope)),
                                            .model_call = false,
                                            .state = "passed",
                                            .call_count = 0,
                                            .requested_call_count = 0});
}

// ----- model save -----

// Applies under the held session lock; the lock is the caller's. The key, the digest and the plan id are the
// request's; the inputs it uses stay pending under the key until the save is seen in a final state.
Result<NativeOutcome> apply_model_save(ProductSession& session, session::ModelSaveConfirmation& save, bool answer) {
  // The permit is finished with the user's answer before anything else, so a refusal is recorded
  // too, and a permit that is no longer accepted stops the save before the session is changed.
  auto counted = session.confirmation.finish(save.permit, answer);
  if (!counted) return std::unexpected(native(counted.error()));
  // A refusal leaves as an error rather than an outcome, so confirm closes it through its failure
  // branch.
  if (!answer) return std::unexpected(native("MODEL_SAVE_CANCELLED"));

  const auto& request = save.request;
  const std::string& key = request.idempotency_key;
  // Recorded before the request is sent: if the reply is lost, find_pending needs this entry to
  // look for the operation.
  session.pending = operation_observation::SubmittedOperation{
      .plan_id = request.spec.resource_id.value_or("compute-management"),
      .principal_kind = protocol::PrincipalKind::interactive_user,
      .operation_kind = "ApplyComputeSave",
      .idempotency_key = key,
      .accepted_digest = request.accept_digest,
      .operation_id = std::nullopt,
      .after_sequence = 0,
      .intent = operation_observation::IntentEvidence::model_save(request.spec, request.expected_revisions),
      .latest_edit_not_applied = false};
  // A list already under the key is dropped unreleased; the session's authority still holds its inputs and
  // releases them when the session ends.
  session.pending_model_inputs[key] = save.candidate_references;

  auto request_id = random_id();
  if (!request_id) return std::unexpected(native(request_id.error()));
  auto reply = norvane_client_core::call_typed<norvane_domain::json::Value>(
      session.client, norvane_client_core::build_request(*request_id, "ApplyComputeSave", request));

  // Has three answers: an error when the lookup itself failed, an empty optional when no operation
  // was found, and a reference when one was.
  auto found_reference = [&]() -> Result<std::optional<protocol::OperationReferenceV1>> {
    auto view = session.find_pending();
    if (!view) return std::unexpected(std::move(view.error()));
    if (!*view) return std::optional<protocol::OperationReferenceV1>();
    return std::optional(model_connections::operation_reference(**view));
  };

  std::optional<protocol::ApplyResultV1> result;
  protocol::OperationReferenceV1 reference;
  if (reply) {
    if (reply->data) {
      auto typed = norvane_domain::json::codec::from_value<protocol::ApplyResultV1>(*reply->data);
      // Data that does not read is a reply the desktop cannot have understood: treated like a lost one.
      if (!typed) {
        // Replacing the whole reply also discards any operation it named, so the save is settled
        // by the lookup below. may_have_reached_server records that the request may have taken
        // effect although the answer was unusable.
        reply = std::unexpected(protocol::ClientFailure{protocol::FailureCode::frame_invalid,
                                                        protocol::SubmissionState::may_have_reached_server});
      } else {
        result = std::move(*typed);
      }
    }
  }
  // An operation in the reply wins over an error beside it: the service has taken the save on, so
  // it is followed instead of being reported as refused.
  if (reply && reply->operation) {
    if (session.pending) {
      session.pending->operation_id = reply->operation->operation_id;
      // The sequence is stored with the id so that observation can continue from the point this
      // reply already covers.
      session.pending->after_sequence = reply->operation->sequence;
    }
    reference = *reply->operation;
  } else if (reply && reply->error) {
    // An error without an operation is taken as a definite refusal, so both the inputs entry and
    // the pending record go; left in place, they would describe a save that is not under way.
    session.pending_model_inputs.erase(key);
    session.pending.reset();
    return std::unexpected(DesktopFailure::backend(std::move(*reply)));
  } else {
    // Reached when the reply was lost or unreadable, or when it carried neither operation nor
    // error. A failed lookup returns with the pending record still in place, so the save can be
    // looked up later.
    auto found = found_reference();
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) {
      // Nothing found: without a reply the transport failure is the better explanation, while a
      // readable reply that names no operation gets its own code.
      if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
      return std::unexpected(native("RESPONSE_OPERATION_MISSING"));
    }
    reference = std::move(**found);
  }

  // No readable result came with the reply, so one is built from the reference. A save found by
  // lookup in state "succeeded" is thus returned with that state and its operation id.
  if (!result) {
    result = protocol::ApplyResultV1{
        reference.operation_id, session.pending ? session.pending->accepted_digest : request.accept_digest,
        reference.state};
  }
  // While the operation is not final its inputs may still be needed, so they stay under the key.
  if (operation_observation::is_terminal(reference.state)) {
    // The save went through whatever the host says: a refused release keeps the entry (and the authority's
    // registration) for a later lookup or the session's end, and the host's channel records the failure.
    (void)session.release_pending_model_inputs(key);
  }
  session.reset_observation();
  return NativeOutcome(ModelSaveAccepted{std::move(*result), std::move(reference)});
}

// ----- the window-gone path -----

Result<NativeOutcome> window_gone(const confirmation::SessionScope& scope, std::uint64_t captured,
                                  const ActionDiagnostics& diagnostics) {
  // The generation is compared under the lock, so the session is invalidated only if it is still
  // the one this confirmation was captured from.
  auto lock = scope.lock();
  if (scope.generation() == captured) {
    if (lock.session() == nullptr) return std::unexpected(native(confirmation::resident_unavailable));
    // After an expiry the expiry's own task invalidates the session.
    lock.session()->invalidate_confirmation();
  }
  // Expired and stale are emitted on both generation paths, which closes the action's events
  // before the error is returned.
  diagnostics.confirmation(control::ConfirmationPhase::expired, std::nullopt);
  diagnostics.end(control::ActionStale{}, std::nullopt);
  return std::unexpected(native(confirmation::confirmation_stale));
}

bool window_still_there(const context::ClientContext& context, const confirmation::SessionScope& scope,
                        std::uint64_t captured) {
  // The generation is compared first, so an outdated confirmation does not query the window at
  // all.
  if (scope.generation() != captured) return false;
  auto visible = context.is_visible();
  // A visibility query that fails counts as a window that is gone, so the action stops instead of
  // going on unseen.
  return visible && *visible;
}

}  // namespace

bool NativeConfirmation::requires_confirmation() const {
  // Subscription checks and price changes run without a dialog. Agent changes ask only for a
  // restore, agent checks only for the live scope, and plans and model saves follow their own
  // flag.
  if (std::holds_alternative<std::unique_ptr<session::SubscriptionCheckConfirmation>>(*this)) return false;
  if (const auto* plan = std::get_if<std::unique_ptr<session::Confirmation>>(this)) return (*plan)->requires_confirmation;
  if (std::holds_alternative<std::unique_ptr<session::PriceConfirmation>>(*this)) return false;
  if (const auto* agent = std::get_if<std::unique_ptr<session::AgentConfirmation>>(this)) {
    return (*agent)->apply.spec.is_restore_only();
  }
  if (const auto* check = std::get_if<0>(this)) return (*check)->request.scope == AgentCheckScopeV1::live;
  // The last alternative is reached by elimination, here and in the methods below: a new
  // alternative must be handled above this line, or std::get throws std::bad_variant_access.
  return std::get<1>(*this)->requires_confirmation;
}

bool NativeConfirmation::english() const {
  if (const auto* check = std::get_if<std::unique_ptr<session::SubscriptionCheckConfirmation>>(this)) return is_english((*check)->language);
  if (const auto* plan = std::get_if<std::unique_ptr<session::Confirmation>>(this)) return is_english((*plan)->input.language);
  if (const auto* price = std::get_if<std::unique_ptr<session::PriceConfirmation>>(this)) return (*price)->english;
  if (const auto* agent = std::get_if<std::unique_ptr<session::AgentConfirmation>>(this)) return is_english((*agent)->input.language);
  if (const auto* check = std::get_if<0>(this)) return (*check)->english;
  return is_english(std::get<1>(*this)->language);
}

std::string NativeConfirmation::message() const {
  if (const auto* check = std::get_if<std::unique_ptr<session::SubscriptionCheckConfirmation>>(this)) {
    return (*check)->message;
  }
  if (const auto* plan = std::get_if<std::unique_ptr<session::Confirmation>>(this)) {
    // A plan's own message is preferred; without one the plan is described as a rename from
    // previous_name to the requested display name.
    if ((*plan)->message) return *(*plan)->message;
    return rename_message(english(), (*plan)->previous_name, (*plan)->input.display_name);
  }
  // A price change is never shown.
  if (std::holds_alternative<std::unique_ptr<session::PriceConfirmation>>(*this)) return {};
  if (const auto* agent = std::get_if<std::unique_ptr<session::AgentConfirmation>>(this)) return (*agent)->message();
  if (const auto* check = std::get_if<0>(this)) return (*check)->message();
  return std::get<1>(*this)->message;
}

// The target revision the action was previewed against. confirm attaches it to the apply events,
// so the begin and end of one action carry the same number.
std::optional<std::uint64_t> NativeConfirmation::preview_revision() const {
  if (const auto* check = std::get_if<std::unique_ptr<session::SubscriptionCheckConfirmation>>(this)) return (*check)->request.expected_revisions.target;
  if (const auto* plan = std::get_if<std::unique_ptr<session::Confirmation>>(this)) return (*plan)->preview_revision;
  if (const auto* price = std::get_if<std::unique_ptr<session::PriceConfirmation>>(this)) {
    return (*price)->preview.expected_revisions.target;
  }
  if (const auto* agent = std::get_if<std::unique_ptr<session::AgentConfirmation>>(this)) {
    return (*agent)->preview.expected_revisions.target;
  }
  if (const auto* check = std::get_if<0>(this)) return (*check)->revisions.target;
  return std::get<1>(*this)->request.expected_revisions.target;
}

Result<std::variant<AgentCheckCompletion, PendingAgentCheck>> begin_agent_check(
    ProductSession& session, const session::AgentCheckConfirmation& check, bool accepted) {
  // Must run under the session lock, since it changes the session's confirmation state. The permit
  // is used up by a refusal as well as by a consent.
  auto counted = session.confirmation.finish(check.permit, accepted);
  if (!counted) return std::unexpected(native(counted.error()));
  if (!accepted) {
    // A refusal is a normal completion with accepted false and no state, not an error; confirm
    // passes it on without sending a request.
    return AgentCheckCompletion{.accepted = false,
                                .scope = std::string(scope_name(check.request.scope)),
                                .model_call = false,
                                .state = std::nullopt,
                                .call_count = 0,
                                .requested_call_count = 0};
  }
  // The grant is registered only after consent and is tied to the digest and revisions held by the
  // confirmation.
  auto grant = session.authority->register_agent_check(check.digest, check.revisions);
  if (!grant) return std::unexpected(native(grant.error()));
  // The result carries the client, request and grant it needs, so the check can go on without
  // touching the session.
  return PendingAgentCheck{session.client, check.request, std::move(*grant)};
}

Result<NativeOutcome> confirm(NativeConfirmation pending, const context::ClientContext& context,
                              const confirmation::SessionScope& scope, std::uint64_t captured, ActionOperation operation) {
  // Diagnostics begin here for callers that have none running; those that already emitted a
  // preview event pass their own to the other overload.
  return confirm(std::move(pending), context, scope, captured,
                 ActionDiagnostics::begin(scope.diagnostics, operation));
}

Result<NativeOutcome> confirm(NativeConfirmation pending, const context::ClientContext& context,
                              const confirmation::SessionScope& scope, std::uint64_t captured,
                              const ActionDiagnostics& diagnostics) {
  // Checked before the dialog so that no question is put up for a hidden window or an outdated
  // generation.
  if (!window_still_there(context, scope, captured)) return window_gone(scope, captured, diagnostics);
  const auto revision = pending.preview_revision();

  // Actions that need no dialog go on as accepted; only a shown dialog can turn this to false.
  bool answer = true;
  if (pending.requires_confirmation()) {
    diagnostics.confirmation(control::ConfirmationPhase::shown, std::nullopt);
    const auto kind = pending.index() == 0 ? DialogKind::agent_check : DialogKind::model_save;
    auto changed = change_prompt(pending);
    // change_prompt supplies the prompt for the changes it knows; when it has none, the generic
    // dialog is built from kind, which is why kind separates only agent checks from model saves.
    answer = web_confirmation::request_web_confirmation(
        context, changed ? std::move(*changed) : dialog_prompt(kind, pending.english(), pending.message()));
    diagnostics.confirmation(control::ConfirmationPhase::result, answer);
  }
  // The dialog can stay open for any length of time, so the window and generation are checked
  // again before the answer is used.
  if (!window_still_there(context, scope, captured)) return window_gone(scope, captured, diagnostics);
  // Emitted for a declined answer too. A refused live check, for example, ends with ActionDenied
  // and, being at index 2 of the outcome, without a token.
  diagnostics.apply(control::ApplyPhase::begin, revision, std::nullopt);

  // The generation can still move between the check above and the lock, so captured is passed on
  // here as well.
  auto lock = confirmation_session(scope, captured);
  if (!lock) return std::unexpected(std::move(lock.error()));
  if (lock->session() == nullptr) return std::unexpected(native(confirmation::resident_unavailable));

  // A Result needs some initial value; the branches below overwrite it or return.
  Result<NativeOutcome> outcome = std::unexpected(native(confirmation::resident_unavailable));
  // Tried first: an empty answer means pending is not one of the changes handled there, and the
  // checks and the model save follow.
  if (auto changed = finish_change(*lock->session(), pending, answer)) {
    outcome = std::move(*changed);
    lock->release();
  } else if (auto* check = std::get_if<std::unique_ptr<session::SubscriptionCheckConfirmation>>(&pending)) {
    auto begun = begin_subscription_check_confirmation(*lock->session(), **check, answer);
    // Released before the check runs, so other users of the session are not held up by its calls.
    lock->release();
    // Failures before the check leaves the lock end without the closing events.
    if (!begun) return std::unexpected(std::move(begun.error()));
    // execute runs without the lock; complete_subscription_check receives the scope rather than
    // the session because this function no longer holds it.
    outcome = complete_subscription_check(scope, execute(std::move(*begun)));
  } else if (auto* check = std::get_if<0>(&pending)) {
    auto begun = begin_agent_check(*lock->session(), **check, answer);
    lock->release();
    // Failures before the check leaves the lock end without the closing events.
    if (!begun) return std::unexpected(std::move(begun.error()));
    // A declined check already has its completion; run_agent_check is called only when a grant was
    // registered.
    if (auto* declined = std::get_if<AgentCheckCompletion>(&*begun)) {
      outcome = NativeOutcome(std::move(*declined));
    } else {
      outcome = run_agent_check(std::move(std::get<PendingAgentCheck>(*begun)));
    }
  } else {
    // The lock is kept through the whole save, since pending, its inputs and the observation state
    // are changed both before and after the call.
    outcome = apply_model_save(*lock->session(), *std::get<1>(pending), answer);
    lock->release();
  }

  if (!outcome) {
    // A failed outcome has no operation to read an id from, so the end event carries the error's
    // event code and no token.
    ActionResult result = control::ActionFailed{outcome.error().event_code()};
    diagnostics.apply(control::ApplyPhase::end, revision, result);
    diagnostics.end(result, std::nullopt);
    return outcome;
  }
  // The result is derived from outcome and answer together, and the same value goes into both the
  // apply and the end event so that they agree.
  const auto result = action_result(*outcome, answer);
  diagnostics.apply(control::ApplyPhase::end, revision, result);
  diagnostics.end(result, diagnostics.token(outcome->operation_id()));
  return outcome;
}

}  // namespace norvane_product_session::commands
