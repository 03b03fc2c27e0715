#include "norvane/desktop/commands/subscription_followup_commands.hpp"

#include <optional>
#include <string>
#include <utility>

#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/application_api/subscription_login/records.hpp"
#include "norvane/client_core/named_calls.hpp"
#include "norvane/product_session/failure.hpp"
#include "norvane/product_session/model_connection_web.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/random_id.hpp"

namespace norvane_desktop::commands {

namespace login = norvane_application_api::subscription_login;
namespace web = norvane_product_session::model_connection_web;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::protocol::OperationReferenceV1;
using norvane_application_api::protocol::SecretText;
using norvane_client_core::Client;
using norvane_product_session::random_id;
using norvane_product_session::failure::request_invalid;
using norvane_product_session::model_connections::envelope_data;
using norvane_product_session::model_connections::login_data;

namespace {

// The caller's window must still answer; then the slot's lock over a session, for a command that holds it
// across all its daemon calls.
Result<SessionLock> followup_session(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto context = frame.live_client_context(call.window_label);
  if (!context) return std::unexpected(std::move(context).error());
  return frame.lock_session();
}

// One login step under a fresh request id: a transport failure as it is, otherwise the login reply's data.
Result<login::ComputeSubscriptionLoginResultV1> login_step(const Client& client,
                                                           login::ComputeSubscriptionLoginRequestV1 request) {
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  auto reply = norvane_client_core::manage_subscription_login(client, *request_id, std::move(request));
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  return login_data(std::move(*reply));
}

Result<web::WebComputeSubscriptionCheckResultV2> check_result(const CommandFrame& frame,
                                                              const bridge::CommandCall& call,
                                                              OperationReferenceV1 operation) {
  auto client = frame.live_session_client(call.window_label);
  if (!client) return std::unexpected(std::move(client).error());
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  // Only the id travels: the named call writes the rest of the reference itself.
  auto reply =
      norvane_client_core::subscription_check_result(*client, *request_id, std::move(operation.operation_id));
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  auto result = envelope_data(std::move(*reply));
  if (!result) return std::unexpected(std::move(result).error());
  return web::to_web(std::move(*result));
}

Result<std::optional<web::WebComputeSubscriptionCheckResultV2>> recovered_check(
    const CommandFrame& frame, const bridge::CommandCall& call) {
  auto lock = followup_session(frame, call);
  if (!lock) return std::unexpected(std::move(lock).error());
  lock->session()->resume_subscription_interaction();
  auto observed = lock->session()->observe_subscription_check();
  if (!observed) return std::unexpected(std::move(observed).error());
  if (!*observed) return std::nullopt;
  return web::to_web(std::move(**observed));
}

Result<web::WebComputeSubscriptionCheckResultV2> released_check(const CommandFrame& frame,
                                                                const bridge::CommandCall& call,
                                                                web::WebValidationRefV2 validation) {
  auto lock = followup_session(frame, call);
  if (!lock) return std::unexpected(std::move(lock).error());
  // Judged only once the slot held a session, so an empty slot answers the same whatever was sent.
  auto converted = web::to_native(std::move(validation));
  if (!converted) return std::unexpected(DesktopFailure::from(converted.error()));
  auto released = lock->session()->release_subscription_validation(std::move(*converted));
  if (!released) return std::unexpected(std::move(released).error());
  return web::to_web(std::move(*released));
}

Result<void> closed_check(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto lock = followup_session(frame, call);
  if (!lock) return std::unexpected(std::move(lock).error());
  return lock->session()->close_subscription_check();
}

// The callback's road: the login must wait for one, its address is registered under the login's input
// reference, the daemon is told to complete the login, and the input is released again before the outcome of
// the completion is answered.
Result<login::ComputeSubscriptionLoginResultV1> submitted_callback(const CommandFrame& frame,
                                                                   const bridge::CommandCall& call,
                                                                   const std::string& login_ref,
                                                                   SecretText callback) {
  auto client = frame.live_session_client(call.window_label);
  if (!client) return std::unexpected(std::move(client).error());
  // The page's reference goes as it came: the daemon's listing decides whether it names a login.
  auto status = login_step(*client, login::login_step::Status{login_ref});
  if (!status) return std::unexpected(std::move(status).error());
  auto input = login::find_callback_session(*status, login_ref);
  if (!input) return std::unexpected(DesktopFailure::from(login::subscription_login_stale_code));

  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  {
    // Synchronous on this task, with the session held: bounded by the protected channel's wait.
    auto lock = frame.lock_session();
    if (!lock) return std::unexpected(std::move(lock).error());
    auto registered =
        lock->session()->authority->register_subscription_callback_input(*input, std::move(callback));
    if (!registered) return std::unexpected(DesktopFailure::from(registered.error()));
  }

  auto completion = norvane_client_core::manage_subscription_login(
      *client, *request_id, login::login_step::Callback{login_ref, *input});

  {
    // An empty slot has released the input with its session.
    auto lock = frame.lock_slot();
    if (lock.session() != nullptr) {
      auto released = lock.session()->authority->release_model_input(*input);
      if (!released) return std::unexpected(DesktopFailure::from(released.error()));
    }
  }
  if (!completion) return std::unexpected(DesktopFailure::transport(completion.error()));
  return login_data(std::move(*completion));
}

}  // namespace

bridge::Answer get_subscription_check_result(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto operation = argument<OperationReferenceV1>(call, "operation");
  if (!operation) return std::move(operation).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, check_result(frame, call, std::move(*operation)));
}

bridge::Answer recover_subscription_check(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, recovered_check(frame, call));
}

bridge::Answer release_subscription_check(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto validation = argument<web::WebValidationRefV2>(call, "validation");
  if (!validation) return std::move(validation).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, released_check(frame, call, std::move(*validation)));
}

bridge::Answer close_subscription_check(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, closed_check(frame, call));
}

bridge::Answer manage_subscription_login(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto request = argument<login::ComputeSubscriptionLoginRequestV1>(call, "request");
  if (!request) return std::move(request).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto managed = [&]() -> Result<login::ComputeSubscriptionLoginResultV1> {
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    // Judged before the slot: a malformed step is refused whether or not a daemon runs.
    if (!request->valid()) return std::unexpected(DesktopFailure::from(request_invalid));
    std::optional<Client> client;
    {
      auto lock = frame.lock_session();
      if (!lock) return std::unexpected(std::move(lock).error());
      client = lock->session()->client;
    }
    return login_step(*client, std::move(*request));
  }();
  return answer_of(call, managed);
}

bridge::Answer submit_subscription_login_callback(const CommandFrame& frame,
                                                  const bridge::CommandCall& call) {
  auto login_ref = argument<std::string>(call, "loginRef");
  if (!login_ref) return std::move(login_ref).error();
  // The address is held as text that wipes itself from its first reading: every exit before the session's
  // authority takes it over wipes it, the caller's refusal included.
  auto callback = argument<SecretText>(call, "callback");
  if (!callback) return std::move(callback).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, submitted_callback(frame, call, *login_ref, std::move(*callback)));
}

void bind_subscription_followup_commands(bridge::Dispatcher& dispatcher,
                                         std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"get_subscription_check_result", &get_subscription_check_result},
      {"recover_subscription_check", &recover_subscription_check},
      {"release_subscription_check", &release_subscription_check},
      {"close_subscription_check", &close_subscription_check},
      {"manage_subscription_login", &manage_subscription_login},
      {"submit_subscription_login_callback", &submit_subscription_login_callback},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
