/*
 * Takes a model secret into the session's authority or releases it, previews a compute save,
 * applies it after confirmation, and finds out how a save ended. In the usual course the page
 * registers a secret, receives a candidate reference in its place, and uses the reference from
 * then on. Registering and releasing work on the authority with the session slot held; the preview
 * and the result lookup use a session client instead. Applying goes through the confirmation hub.
 * A page that lost the answer to a save can ask again with the operation or its idempotency key.
 */
#include "norvane/desktop/commands/compute_save_commands.hpp"

#include <string>
#include <utility>

#include "norvane/application_api/client_access/operation_view.hpp"
#include "norvane/application_api/compute_scan/subscription_candidates.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/client_core/compute_save_calls.hpp"
#include "norvane/domain/compute/managed_identity.hpp"
#include "norvane/product_session/model_connection_web.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/random_id.hpp"

namespace norvane_desktop::commands {

namespace client_access = norvane_application_api::client_access;
namespace scan_records = norvane_application_api::compute_scan;
namespace session = norvane_product_session::session;
namespace web = norvane_product_session::model_connection_web;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::compute_change::ComputeSaveResultV2;
using norvane_application_api::protocol::OperationReferenceV1;
using norvane_application_api::protocol::SecretText;
using norvane_product_session::commands::ProtectedModelInputRegistration;
using norvane_product_session::model_connections::envelope_data;

namespace {

// The page gets this code whatever the reason was that managed_key_id refused the pair.
constexpr char key_id_refused[] = "CREDENTIAL_INPUT_INVALID";

// A fresh request id, then the named call; its reply's data, or the failure.
template <class Call>
auto compute_save_call(Call&& call) -> decltype(envelope_data(std::move(*call(std::string_view{})))) {
  // The call with an empty id in the return type above is only inspected for its type and never
  // runs. The real call gets the id made here, and without an id nothing is sent.
  auto request_id = norvane_product_session::random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  auto reply = call(std::string_view(*request_id));
  // Failures are told apart here: no reply at all is a transport failure, while a reply that
  // carries a refusal is left to envelope_data.
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  return envelope_data(std::move(*reply));
}

// Both ways of get_compute_save_result end here, so a save found by its key is reported just like
// one named by its operation.
Result<web::WebComputeSaveResultV2> compute_save_result_of(const norvane_client_core::Client& client,
                                                           OperationReferenceV1 operation) {
  auto result = compute_save_call([&](std::string_view request_id) {
    return norvane_client_core::get_compute_save_result(
        client, request_id, scan_records::ComputeSaveResultQueryV2{std::move(operation)});
  });
  if (!result) return std::unexpected(std::move(result).error());
  return web::to_web(std::move(*result));
}

}  // namespace

Result<ProtectedModelInputRegistration> model_input_registration(
    ComputeCandidateRefV2 input, const std::optional<std::string>& source_id) {
  // The input is moved into the registration first, so the candidate reference below has to be
  // read from there and no longer from the parameter.
  ProtectedModelInputRegistration registration{std::move(input), std::nullopt};
  // Without a source id the registration is returned with no key id, and that counts as success.
  if (source_id) {
    auto key_id = norvane_domain::compute::managed_identity::managed_key_id(
        *source_id, registration.input_candidate.candidate_ref);
    if (!key_id) return std::unexpected(DesktopFailure::from(key_id_refused));
    registration.key_id = std::move(*key_id);
  }
  return registration;
}

bridge::Answer register_protected_model_input(const CommandFrame& frame, const bridge::CommandCall& call) {
  // The secret is held as text that wipes itself from its first reading: every exit before the session's
  // authority takes it over wipes it.
  auto secret = argument<SecretText>(call, "secret");
  if (!secret) return std::move(secret).error();
  // The outer result says whether the argument could be read, the inner optional whether a source
  // was given; no source is a valid input.
  auto source_id = argument<std::optional<std::string>>(call, "sourceId");
  if (!source_id) return std::move(source_id).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto registered = [&]() -> Result<ComputeCandidateRefV2> {
    // The window is checked before the slot is taken, so a window whose context is no longer live
    // does not get as far as handing over the secret.
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    auto lock = frame.lock_session();
    if (!lock) return std::unexpected(std::move(lock).error());
    // Synchronous on this task, with the session held: bounded by the protected channel's wait.
    auto input = lock->session()->authority->register_model_input(std::move(*secret));
    if (!input) return std::unexpected(DesktopFailure::from(input.error()));
    // Only the candidate reference leaves this block. Returning from it also ends the lock, which
    // is a local of the lambda.
    return std::move(*input);
  }();
  if (!registered) return failure_answer(call, registered.error());
  // The key id is derived after the slot is free; when it fails the input stays registered.
  return answer_of(call, model_input_registration(std::move(*registered), *source_id));
}

bridge::Answer release_protected_model_input(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto input = argument<ComputeCandidateRefV2>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto released = [&]() -> Result<void> {
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    auto lock = frame.lock_session();
    if (!lock) return std::unexpected(std::move(lock).error());
    // The release names the input by the reference that registration returned, and the secret
    // itself is not needed for it. As with registering, the slot is held during the call.
    auto done = lock->session()->authority->release_model_input(*input);
    if (!done) return std::unexpected(DesktopFailure::from(done.error()));
    return {};
  }();
  // There is no value to send back, so the answer tells only success or the failure's code.
  return answer_of(call, released);
}

// The order is the reverse of the later preview versions, which convert the change before they
// look at the session. Here a malformed change sent to an empty slot gets the slot's failure,
// there it gets the conversion's.
bridge::Answer preview_compute_save(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto change = argument<web::WebComputeManagementChangeV2>(call, "change");
  if (!change) return std::move(change).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto preview = [&]() -> Result<web::WebComputeSavePreviewV2> {
    // The slot first: an empty one answers the same whatever the change holds.
    auto client = frame.live_session_client(call.window_label);
    if (!client) return std::unexpected(std::move(client).error());
    auto converted = web::to_native(std::move(*change));
    if (!converted) return std::unexpected(DesktopFailure::from(converted.error()));
    // The converted change is moved out inside the lambda, so the lambda may run only once;
    // compute_save_call does call it a single time.
    auto previewed = compute_save_call([&](std::string_view request_id) {
      return norvane_client_core::preview_compute_save(
          *client, request_id, scan_records::ComputeSavePreviewRequestV2{std::move(*converted)});
    });
    if (!previewed) return std::unexpected(std::move(previewed).error());
    auto shown = web::to_web(std::move(*previewed));
    // Turning the daemon's preview into its page form can fail as well, and then the page gets
    // that code although the daemon did answer.
    if (!shown) return std::unexpected(DesktopFailure::from(shown.error()));
    return std::move(*shown);
  }();
  return answer_of(call, preview);
}

// This part only reads the arguments and refuses other windows. The work is in
// confirmed_compute_save, which takes records that have already been read.
bridge::Answer apply_compute_save(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto request = argument<web::WebComputeConnectionApplyRequestV1>(call, "request");
  if (!request) return std::move(request).error();
  auto language = argument<std::string>(call, "language");
  if (!language) return std::move(language).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return confirmed_compute_save(frame, call, std::move(*request), std::move(*language));
}

bridge::Answer confirmed_compute_save(const CommandFrame& frame, const bridge::CommandCall& call,
                                      web::WebComputeConnectionApplyRequestV1 request, std::string language) {
  // The session checks the window, prepares the confirmation with the slot held and hands it to the confirm
  // hub, which keeps the action's record; the page's idempotency key is sent as given.
  const SessionScope scope = frame.scope();
  // The generation is read from the same scope object that is passed on, before the call, so the
  // session code can compare the two later.
  const std::uint64_t captured = scope.generation();
  return answer_of(call, norvane_product_session::commands::apply_compute_save(
                             frame.client_context(call.window_label), scope, captured, std::move(request),
                             std::move(language)));
}

bridge::Answer get_compute_save_result(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto operation = argument<std::optional<OperationReferenceV1>>(call, "operation");
  if (!operation) return std::move(operation).error();
  auto key = argument<std::optional<std::string>>(call, "idempotencyKey");
  if (!key) return std::move(key).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto result = [&]() -> Result<web::WebComputeSaveResultV2> {
    auto client = frame.live_session_client(call.window_label);
    if (!client) return std::unexpected(std::move(client).error());
    // Exactly one of the two must be given. Operation and key together compare true with true,
    // neither compares false with false, and both cases are refused; one alone passes. The check
    // comes after the client, so an empty slot is reported first.
    if (operation->has_value() == key->has_value())
      return std::unexpected(DesktopFailure::from(norvane_product_session::failure::request_invalid));
    // The first star opens the read argument and the second the optional inside it, which the test
    // has just shown to be filled.
    if (*operation) return compute_save_result_of(*client, std::move(**operation));
    // A lost answer: the daemon is asked which operation it holds under the key, never sent the save again.
    // The lookup's digest is a fixed one, so whether it matches says nothing.
    auto found = session::query<client_access::OperationIdempotencyResultV1>(
        *client, "FindOperationByIdempotency", client_access::compute_save_lookup(std::move(**key)));
    if (!found) return std::unexpected(std::move(found).error());
    // A key the daemon holds no operation for is an ordinary result saying so, not a failure, so
    // the page can tell it from a lookup that went wrong.
    if (!found->operation) return web::to_web(ComputeSaveResultV2::operation_not_found());
    // The lookup yields only which operation it is; its outcome needs this second query.
    return compute_save_result_of(
        *client, norvane_product_session::model_connections::operation_reference(*found->operation));
  }();
  return answer_of(call, result);
}

void bind_compute_save_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"register_protected_model_input", &register_protected_model_input},
      {"release_protected_model_input", &release_protected_model_input},
      {"preview_compute_save", &preview_compute_save},
      {"apply_compute_save", &apply_compute_save},
      {"get_compute_save_result", &get_compute_save_result},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
