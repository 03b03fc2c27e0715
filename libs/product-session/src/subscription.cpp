/*
 * Prepares the confirmation for a subscription check, follows the check's result and lets go of
 * what the daemon holds when the interaction closes. A shared closed flag joins the confirmations
 * of one interaction, while pending_subscription remembers the submitted check and
 * subscription_cancel the cancel request made for it. Closing raises the flag, reads the result,
 * and then cancels a running check or releases its validation; with no check known it releases the
 * validations the daemon lists. Cancel and release each take a grant from the authority,
 * registered with freshly read service revisions.
 */
#include "norvane/product_session/subscription.hpp"

#include "norvane/client_core/named_calls.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/text_rules.hpp"

namespace norvane_product_session::session {

namespace json = norvane_domain::json;
namespace protocol = norvane_application_api::protocol;
namespace compute_change = norvane_application_api::compute_change;
using compute_change::ComputeSubscriptionCheckStatusV2;
using norvane_application_api::compute_scan::ComputeConnectionApplyRequestV1;

namespace {

DesktopFailure native(std::string_view code) {
  return DesktopFailure::from(code);
}

// An empty hint, or one for another kind of operation, does not count, so the methods below leave
// such a hint alone.
bool is_check(const std::optional<SubmittedOperation>& hint) {
  return hint && hint->operation_kind == subscription::apply_operation;
}

// One protected request and its data.
template <class Response, class Payload>
Result<Response> protected_call(const Client& client, std::string_view operation, const Payload& payload,
                                authority::SecretText grant) {
  // The grant is moved into this one request; another attempt needs a new one from the authority.
  auto reply = protected_query<Response>(client, operation, payload, std::move(grant));
  if (!reply) return std::unexpected(std::move(reply).error());
  return model_connections::envelope_data(std::move(*reply));
}

}  // namespace

// Hands out the flag of the open interaction, or a new one after a close. A raised flag is
// replaced and not lowered, because confirmations of the closed interaction share the old object
// and must go on reading true.
std::shared_ptr<std::atomic<bool>> ProductSession::resume_subscription_interaction() {
  if (subscription_closed->load()) subscription_closed = std::make_shared<std::atomic<bool>>(false);
  return subscription_closed;
}

// Sends nothing to the daemon. The key passed in is a proposal that gives way to the remembered
// one when the same check is prepared again.
Result<SubscriptionCheckConfirmation> ProductSession::prepare_subscription_check_confirmation(
    subscription::ComputeSubscriptionCheckPreviewV2 preview, std::string language,
    std::string idempotency_key, std::shared_ptr<std::atomic<bool>> closed) {
  if (!closed || closed->load()) return std::unexpected(native(subscription::check_closed));
  // Only "en" and "zh" get past this test, which is why the message below can treat whatever is
  // not "zh" as English.
  if (!text_rules::admitted_language(language) || idempotency_key.size() != 64) {
    return std::unexpected(native(failure::request_invalid));
  }
  // Built while preview still holds its spec and revisions; both are moved into the request
  // further down.
  auto intent = IntentEvidence::subscription_check(preview.spec, preview.expected_revisions);
  // The same check again, unchanged: the daemon must see the key it already holds it under.
  if (is_check(pending_subscription) && pending_subscription->accepted_digest == preview.accept_digest &&
      pending_subscription->intent == intent) {
    idempotency_key = pending_subscription->idempotency_key;
  }
  std::string message =
      language == "zh"
          ? "检查 " + preview.display_scope +
                "\n\n允许 Norvane 使用这项订阅登录连接服务并读取可用模型？选择并保存后才会接入模型。"
          : "Check " + preview.display_scope +
                "\n\nAllow Norvane to use this subscription sign-in to connect and read the "
                "available models? Models are added only after you select and save them.";
  // The last step that can refuse, so the returns above hold no permit. From here it travels
  // inside the confirmation.
  auto permit = confirmation.begin();
  if (!permit) return std::unexpected(native(permit.error()));

  ComputeConnectionApplyRequestV1 request{.spec = std::move(preview.spec),
                                          .accept_digest = std::move(preview.accept_digest),
                                          .expected_revisions = std::move(preview.expected_revisions),
                                          .idempotency_key = std::move(idempotency_key)};
  return SubscriptionCheckConfirmation{.request = std::move(request),
                                       .intent = std::move(intent),
                                       .language = std::move(language),
                                       .message = std::move(message),
                                       .permit = std::move(*permit),
                                       .closed = std::move(closed)};
}

Result<std::optional<ClientOperationViewV1>> ProductSession::find_subscription() {
  return operation_observation::lookup(client, pending_subscription);
}

Result<ComputeSubscriptionCheckResultV2> ProductSession::subscription_result_for_operation(
    std::string operation_id) {
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  auto reply = norvane_client_core::subscription_check_result(client, *request_id, std::move(operation_id));
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  return model_connections::envelope_data(std::move(*reply));
}

// Empty covers two cases that are not errors: no check is hinted, or the daemon has no operation
// for the hint. Otherwise the result is read by the operation id in the view, and an ended check
// drops the hint before its result is returned.
Result<std::optional<ComputeSubscriptionCheckResultV2>> ProductSession::observe_subscription_check() {
  if (!is_check(pending_subscription)) return std::optional<ComputeSubscriptionCheckResultV2>();
  auto view = find_subscription();
  if (!view) return std::unexpected(std::move(view).error());
  if (!*view) return std::optional<ComputeSubscriptionCheckResultV2>();
  auto result = subscription_result_for_operation((*view)->operation_id);
  if (!result) return std::unexpected(std::move(result).error());
  finish_subscription_hint(*result);
  return std::optional(std::move(*result));
}

// Clears the hint and the stored cancel request only for an ended result whose approval operation
// is the hinted one. Without the id comparison, a late result of an earlier check would erase the
// memory of a newer one. A hint that has no operation id yet is kept.
void ProductSession::finish_subscription_hint(const ComputeSubscriptionCheckResultV2& result) {
  if (!compute_change::check_ended(result.status)) return;
  if (!is_check(pending_subscription) || !pending_subscription->operation_id) return;
  if (result.approval_operation.operation_id != *pending_subscription->operation_id) return;
  pending_subscription.reset();
  subscription_cancel.reset();
}

// The flag goes up before the first daemon call, so the interaction counts as closed even when
// this method returns an error.
Result<void> ProductSession::close_subscription_check() {
  // The flag stays in place, so every confirmation and apply of this interaction sees it.
  subscription_closed->exchange(true);
  auto observed = observe_subscription_check();
  if (!observed) return std::unexpected(std::move(observed).error());
  if (*observed) return apply_subscription_close_policy(**observed);

  // No check known: whatever validations the daemon still holds for a candidate are let go.
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  auto reply = norvane_client_core::compute_subscriptions(client, *request_id);
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  auto listed = model_connections::envelope_data(std::move(*reply));
  if (!listed) return std::unexpected(std::move(listed).error());
  // The first failed release ends the loop and leaves the later candidates untouched. Another
  // close with no check known asks for the list anew and goes on with what it still holds.
  for (auto& candidate : listed->candidates) {
    if (!candidate.validation) continue;
    auto released = release_subscription_validation(std::move(*candidate.validation));
    if (!released) return std::unexpected(std::move(released).error());
  }
  return {};
}

// The order of the tests decides. A saved result is left alone whatever its status, a running
// check is cancelled, a retained one is kept, and only what is left has its validation released.
// An ended check that is neither saved nor retained and has no validation needs no call.
Result<void> ProductSession::apply_subscription_close_policy(const ComputeSubscriptionCheckResultV2& result) {
  // A save has consumed the validation.
  if (result.save_operation) return {};
  if (result.status == ComputeSubscriptionCheckStatusV2::checking) {
    return request_subscription_cancel(result.approval_operation.operation_id);
  }
  if (result.status == ComputeSubscriptionCheckStatusV2::retained) return {};
  if (result.validation) {
    auto released = release_subscription_validation(*result.validation);
    if (!released) return std::unexpected(std::move(released).error());
  }
  return {};
}

// The request is stored before anything is sent, so a failure in a later step leaves its key for
// the next attempt. A different operation id replaces it with a new key.
Result<void> ProductSession::request_subscription_cancel(const std::string& operation_id) {
  // A second close of the same running check sends the same key again.
  if (!subscription_cancel || subscription_cancel->operation_id != operation_id) {
    auto key = random_id();
    if (!key) return std::unexpected(DesktopFailure::from(key.error()));
    subscription_cancel = OperationCancelRequestV1{operation_id, std::move(*key)};
  }
  const OperationCancelRequestV1 cancel = *subscription_cancel;
  auto service = query<ClientServiceStatusV1>(client, "GetClientServiceStatus", ClientEmptyRequestV1{});
  if (!service) return std::unexpected(std::move(service).error());
  // The grant is registered for the digest of the very value sent below. Changing cancel between
  // the two steps would leave the grant standing for another request.
  const auto digest = norvane_domain::change::CanonicalDigest::of(codec::to_value(cancel));
  auto grant = authority->register_operation_cancel(digest, service->revisions);
  if (!grant) return std::unexpected(native(grant.error()));
  // The view is looked at only for failure. The hint stays until a result shows that the check has
  // ended.
  auto view = protected_call<ClientOperationViewV1>(client, "CancelOperation", cancel, std::move(*grant));
  if (!view) return std::unexpected(std::move(view).error());
  return {};
}

// Registers a grant for the validation's digest and sends the release with it. A failed lookup,
// status read or grant returns before the release is sent.
Result<ComputeSubscriptionCheckResultV2> ProductSession::release_subscription_validation(
    ComputeValidationRefV2 validation) {
  if (!validation.validate_shape()) return std::unexpected(native(failure::request_invalid));
  if (is_check(pending_subscription)) {
    // Brings the hint's operation up to date, so that the answer below can be matched with it.
    auto view = find_subscription();
    if (!view) return std::unexpected(std::move(view).error());
  }
  auto service = query<ClientServiceStatusV1>(client, "GetClientServiceStatus", ClientEmptyRequestV1{});
  if (!service) return std::unexpected(std::move(service).error());
  auto grant = authority->register_subscription_release(validation.digest(), service->revisions);
  if (!grant) return std::unexpected(native(grant.error()));
  auto result = protected_call<ComputeSubscriptionCheckResultV2>(client, "ReleaseSubscriptionCheck",
                                                                 validation, std::move(*grant));
  if (!result) return std::unexpected(std::move(result).error());
  // Leaves the hint in place when the answer has not ended or belongs to another operation.
  finish_subscription_hint(*result);
  return std::move(*result);
}

}  // namespace norvane_product_session::session
