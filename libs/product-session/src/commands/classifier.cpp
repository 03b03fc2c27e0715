/*
 * Saves decision services and classifier header secrets, and runs a classifier test, through the
 * session's client. A save binds its secret with the session's authority, previews the change,
 * applies exactly what the preview returned and then releases the protected input. The bound guard
 * carries that input through the steps, so the release has to come after the apply call. The test
 * path saves nothing: it registers a grant for one request and sends that same request with it.
 */
#include "norvane/product_session/commands/classifier.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/application_api/protocol/preview.hpp"
#include "norvane/client_core/typed_call.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/product_session/random_id.hpp"

namespace norvane_product_session::commands::classifier {

namespace codec = norvane_domain::json::codec;
namespace json = norvane_domain::json;
using decision_services::Bound;
using decision_services::ProtectedInputGuard;
using norvane_application_api::classifier_diagnostic::classifier_test_request_for;
using norvane_application_api::classifier_diagnostic::ClassifierHeaderSecretInputV1;
using norvane_application_api::client_access::ClientServiceStatusV1;
using norvane_application_api::protocol::ApplyRequestV1;
using norvane_application_api::protocol::MachineEnvelope;
using norvane_application_api::protocol::PreviewRequestV1;
using norvane_application_api::protocol::PreviewResultV1;
using norvane_domain::change::ChangeSpecV1;
using norvane_domain::change::SchemaVersion;

namespace {

// These ids travel inside the change spec as command_id; the operation names such as
// "ApplyDecisionService" are passed to the client separately, and the two must be kept paired.
constexpr std::string_view services_command = "decision.services.apply";
constexpr std::string_view connections_command = "decision.connections.apply";
constexpr std::string_view header_secret_command = "routing.classifier.secret.apply";
constexpr std::string_view default_workspace = "personal/default";

// Returns std::unexpected rather than a Result, so one helper serves functions with different
// value types.
std::unexpected<DesktopFailure> fail(std::string_view code) {
  return std::unexpected(DesktopFailure::from(code));
}

ChangeSpecV1 change_spec(std::string_view command, std::string resource, json::Value desired_state) {
  return ChangeSpecV1{.schema_version = SchemaVersion{1, 0},
                      .command_id = std::string(command),
                      .resource_id = std::move(resource),
                      .desired_state = std::move(desired_state)};
}

// What the daemon previewed, applied as it was previewed under a fresh key; its blockers are the daemon's to
// enforce.
Result<ApplyRequestV1> apply_request(PreviewResultV1 preview, std::string_view key_prefix) {
  // The key is drawn per call, so saving the same input twice gives two different idempotency
  // keys.
  auto key = random_id();
  if (!key) return fail(key.error());
  return ApplyRequestV1{.schema_version = SchemaVersion{1, 0},
                        .spec = std::move(preview.normalized_spec),
                        .accept_digest = std::move(preview.change_digest),
                        .expected_revisions = std::move(preview.expected_revisions),
                        .idempotency_key = std::string(key_prefix) + *key,
                        .apply_capability = std::nullopt};
}

Result<ApplyRequestV1> previewed(ProductSession& session, std::string_view operation, ChangeSpecV1 spec,
                                 std::string_view key_prefix) {
  // The same operation name serves preview and apply; the request type, PreviewRequestV1 here and
  // ApplyRequestV1 later, tells the two calls apart.
  auto preview = session::query<PreviewResultV1>(
      session.client, operation,
      PreviewRequestV1{.schema_version = SchemaVersion{1, 0}, .spec = std::move(spec)});
  if (!preview) return std::unexpected(std::move(preview).error());
  return apply_request(std::move(*preview), key_prefix);
}

// Releases the guard's input now, reporting the host's answer; the guard no longer holds it either way (a
// refused input stays with the session's authority).
authority::Result<void> release(ProductSession& session, ProtectedInputGuard& guard) {
  // A save without a protected input has nothing to release and counts as a successful release.
  if (!guard.input()) return {};
  // Copied before keep(), since the guard gives the input up there and it is still needed for the
  // release call.
  const auto input = *guard.input();
  guard.keep();
  return session.authority->release_model_input(input);
}

// A step's outcome after the input's release: a failed release is the answer unless the change was applied.
Result<ApplyResultV1> after_release(Result<ApplyResultV1> outcome, const authority::Result<void>& released) {
  // With a failed apply and a refused release, the caller gets the release error; with a
  // successful apply and a refused release, it gets the apply result. A successful release leaves
  // the outcome untouched.
  if (!released && !outcome) return fail(released.error());
  return outcome;
}

// The reply's data read as T: the daemon's error is the backend failure.
template <class T>
Result<T> data_of(MachineEnvelope reply) {
  // The error is tested first, so a reply holding both error and data is a backend failure and its
  // data is not read.
  if (reply.error) return std::unexpected(DesktopFailure::backend(std::move(reply)));
  if (!reply.data) return fail(failure::response_data_missing);
  auto record = codec::from_value<T>(*reply.data);
  if (!record) return fail(failure::response_data_invalid);
  return std::move(*record);
}

// The preview and the apply of a bound save, then the release.
template <class Record>
Result<ApplyResultV1> save_bound(ProductSession& session, Bound<Record> bound, std::string_view operation,
                                 std::string_view command, std::string resource,
                                 std::string_view key_prefix) {
  // The steps run inside a lambda so that an early return leaves only the lambda: a failed preview
  // or apply still reaches the release below.
  auto outcome = [&]() -> Result<ApplyResultV1> {
    auto request =
        previewed(session, operation,
                  change_spec(command, std::move(resource), codec::to_value(bound.record)), key_prefix);
    if (!request) return std::unexpected(std::move(request).error());
    return session::query<ApplyResultV1>(session.client, operation, *request);
  }();
  // Released only after the apply has returned, because the input must stay registered while the
  // request that refers to it is being handled.
  const auto released = release(session, bound.input);
  return after_release(std::move(outcome), released);
}

template <class Input>
Result<ApplyResultV1> save_versioned(ProductSession& session, Input input, std::string_view operation) {
  // Shared by the V2 and V3 inputs, whose bound records keep their id under change.id; the older
  // record has it at the top level and is therefore handled in its own overload.
  auto bound = decision_services::bind_secret(session.authority, std::move(input));
  if (!bound) return std::unexpected(std::move(bound).error());
  // Copied in its own statement because bound is moved from in the call below, and the order in
  // which arguments are evaluated is not fixed.
  std::string resource = bound->record.change.id;
  return save_bound(session, std::move(*bound), operation, connections_command, std::move(resource),
                    "decision-connection-");
}

}  // namespace

Result<ApplyResultV1> save_decision_service(ProductSession& session,
                                            decision_services::DecisionServiceSaveInput input) {
  auto bound = decision_services::bind_secret(session.authority, std::move(input));
  if (!bound) return std::unexpected(std::move(bound).error());
  // As in save_versioned, the id has to be copied out before bound is moved into save_bound.
  std::string resource = bound->record.id;
  return save_bound(session, std::move(*bound), "ApplyDecisionService", services_command, std::move(resource),
                    "decision-service-");
}

Result<ApplyResultV1> save_decision_service(ProductSession& session,
                                            decision_services::DecisionServiceSaveInputV2 input) {
  return save_versioned(session, std::move(input), "ApplyDecisionServiceV2");
}

Result<ApplyResultV1> save_decision_service(ProductSession& session,
                                            decision_services::DecisionServiceSaveInputV3 input) {
  return save_versioned(session, std::move(input), "ApplyDecisionServiceV3");
}

Result<ApplyResultV1> save_classifier_header_secret(
    ProductSession& session, decision_services::ClassifierHeaderSecretSaveInput input) {
  constexpr std::string_view operation = "ApplyClassifierHeaderSecret";
  // Follows the steps of save_bound, but keeps the reply envelope raw so that the release can
  // happen between receiving the reply and reading its data.
  auto bound = decision_services::bind_secret(session.authority, std::move(input));
  if (!bound) return std::unexpected(std::move(bound).error());

  auto request = previewed(
      session, operation,
      change_spec(header_secret_command, std::string(default_workspace), codec::to_value(bound->record)),
      "classifier-secret-");
  // Up to the apply's transport a failed step is the answer, the input released on the way out.
  if (!request) return std::unexpected(std::move(request).error());
  // This id names the call itself; the idempotency key inside the request was drawn separately in
  // apply_request.
  auto request_id = random_id();
  if (!request_id) return fail(request_id.error());
  auto reply = norvane_client_core::query<ApplyRequestV1, json::Value>(session.client, *request_id, operation,
                                                                       *request);
  const auto released = release(session, bound->input);
  // A transport failure is returned ahead of a refused release, the reverse of save_bound. For an
  // error that arrived inside the reply, after_release still lets the refused release win.
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  auto outcome = data_of<ApplyResultV1>(std::move(*reply));
  return after_release(std::move(outcome), released);
}

Result<ClassifierDecisionTestResultV1> test_classifier_decision(
    ProductSession& session, const decision_services::ClassifierDecisionTestInput& input) {
  // Built before any call, so a classifier that cannot form a test request fails without
  // contacting the service.
  auto request = classifier_test_request_for(input.classifier);
  if (!request) return fail(request.error());
  // The service's current revisions are needed for the grant, so this query has to come before the
  // registration.
  auto service = session::query<ClientServiceStatusV1>(session.client, "GetClientServiceStatus",
                                                       norvane_client_core::ClientEmptyRequestV1{});
  if (!service) return std::unexpected(std::move(service).error());
  // The grant is registered for this request and these revisions, so the request must not be
  // altered between here and the call.
  auto grant = session.authority->register_classifier_diagnostic(*request, service->revisions);
  if (!grant) return fail(grant.error());
  // The request wipes the grant once its one call is made.
  auto reply = session::protected_query<json::Value>(session.client, "TestClassifierDecision", *request,
                                                     std::move(*grant));
  if (!reply) return std::unexpected(std::move(reply).error());
  // A reply can arrive and still hold an error, so the envelope is unpacked separately from the
  // transport check above.
  return data_of<ClassifierDecisionTestResultV1>(std::move(*reply));
}

}  // namespace norvane_product_session::commands::classifier
