/*
 * Serves the page's model connection checks and the reading, previewing and saving of native
 * network settings. The checks share one path: the request is parsed, other windows are refused,
 * the written request is registered with the session's authority, and the capability that comes
 * back is sent along with that same request. The reads and the route preview pass straight through
 * a shared sender, while the source preview is also converted to the page's form. Saving runs
 * through the confirmed compute save, after a test that the change really is a native network one.
 * A binding function at the end ties the page's command names to these bodies.
 */
#include "norvane/desktop/commands/native_network_commands.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "norvane/application_api/client_access/service_status.hpp"
#include "norvane/application_api/decision_connection/model_connection_check.hpp"
#include "norvane/application_api/native_network/connection_check.hpp"
#include "norvane/application_api/native_network/route.hpp"
#include "norvane/application_api/native_network/save_preview.hpp"
#include "norvane/application_api/native_network/source_view.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/client_core/named_calls.hpp"
#include "norvane/desktop/commands/compute_save_commands.hpp"
#include "norvane/desktop/commands/model_feed_commands.hpp"
#include "norvane/product_session/commands/model_feed.hpp"
#include "norvane/product_session/commands/read_context.hpp"
#include "norvane/product_session/model_connection_web.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/random_id.hpp"

namespace norvane_desktop::commands {

namespace model_feed = norvane_product_session::commands::model_feed;
namespace native_network = norvane_application_api::native_network;
namespace read_context = norvane_product_session::commands::read_context;
namespace web = norvane_product_session::model_connection_web;
using norvane_application_api::client_access::ClientServiceStatusV1;
using norvane_application_api::compute_scan::WrittenCheckRequest;
using norvane_application_api::decision_connection::ModelConnectionCheckViewV2;
using norvane_application_api::protocol::PrincipalKind;
using norvane_application_api::protocol::ProtectedClientGrantV2;
using norvane_application_api::protocol::SecretText;
using norvane_client_core::ClientEmptyRequestV1;
using norvane_product_session::failure::request_invalid;
using norvane_product_session::model_connections::envelope_data;

namespace {

// The named call of one check kind.
using NetworkCheck = norvane_client_core::TypedReply<ModelConnectionCheckViewV2> (*)(
    const norvane_client_core::Client& client, std::string_view request_id,
    const WrittenCheckRequest& request, ProtectedClientGrantV2 grant);

// One check after the caller was found to be the main window. The registration is a blocking exchange on this
// task, through the authority's own lock; no slot lock is held meanwhile.
template <class Request>
Result<ModelConnectionCheckViewV2> network_check(const CommandFrame& frame, const bridge::CommandCall& call,
                                                 const Request& request, std::string_view operation,
                                                 NetworkCheck named) {
  // Obtaining the context is a gate here: its value is not used again, but a window without a live
  // one stops before the session is copied or anything is registered.
  auto context = frame.live_client_context(call.window_label);
  if (!context) return std::unexpected(std::move(context).error());
  // The same scope serves the copy below and the comparison after the reply, which is how a
  // session change during the exchange is noticed.
  const SessionScope scope = frame.scope();
  // Works on a copy of the session's handles, so the slot can be replaced while the daemon is
  // being asked. An empty result is answered as the resident being unavailable.
  auto held = read_context::copy_session(scope);
  if (!held) return std::unexpected(DesktopFailure::from(resident_unavailable));
  // The status is read first because its revisions are part of what gets registered. Without them
  // there is nothing to bind the check to, so a failed read ends the command.
  auto status = norvane_product_session::session::query<ClientServiceStatusV1>(
      held->client, "GetClientServiceStatus", ClientEmptyRequestV1{});
  if (!status) return std::unexpected(std::move(status).error());
  // The request as received, a null edit included, written once: the digest registered and the payload sent
  // are the same tree.
  const WrittenCheckRequest written = native_network::written_check_request(request);
  // Ties the digest, the revisions just read and the operation name together. The name passed in
  // must therefore belong to the same operation that the function pointer calls; the wrappers
  // below keep the two paired.
  auto registered = held->authority->register_operation(written.digest, status->revisions, operation);
  if (!registered) return std::unexpected(DesktopFailure::from(registered.error()));
  // The command's copy of the capability; wiped when it goes out of scope, whatever follows.
  const SecretText capability = std::move(*registered);
  // This id goes with the call itself and is separate from the capability. If no random id can be
  // made, nothing is sent.
  auto request_id = norvane_product_session::random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  // The grant names the desktop as the principal and carries the capability. It is built in place
  // for this one call, with the client that belongs to the same held session as the authority that
  // registered it.
  auto reply =
      named(held->client, *request_id, written, ProtectedClientGrantV2{PrincipalKind::desktop, capability});
  // A transport failure returns here, ahead of the session test below, so it is reported as such
  // even if the session has moved on as well.
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  // Whatever the envelope holds, it describes a daemon the slot no longer holds when the session moved on.
  if (!read_context::still_current(scope, *held))
    return std::unexpected(DesktopFailure::from(resident_unavailable));
  // The call can succeed while the envelope reports a failure; this step turns the envelope into
  // either the view or that failure.
  return envelope_data(std::move(*reply));
}

// The shared body of the three checks. Request has to be named by the caller, since it appears in
// no parameter, and it selects both the argument's parser and the overload that writes the
// request.
template <class Request>
bridge::Answer check(const CommandFrame& frame, const bridge::CommandCall& call, std::string_view operation,
                     NetworkCheck named) {
  // Parsing comes before the window test, so a malformed request from another window is answered
  // with the parse error. Neither step touches the session.
  auto request = argument<Request>(call, "request");
  if (!request) return std::move(request).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, network_check(frame, call, *request, operation, named));
}

}  // namespace

// The request type, the operation name and the client call form one set; changing one of them
// means changing the others.
bridge::Answer check_saved_model_connection_v2(const CommandFrame& frame, const bridge::CommandCall& call) {
  return check<native_network::SavedModelConnectionCheckRequestV2>(
      frame, call, "CheckSavedModelConnectionV2", &norvane_client_core::check_saved_model_connection_v2);
}

bridge::Answer check_registered_model_connection_v2(const CommandFrame& frame,
                                                    const bridge::CommandCall& call) {
  return check<native_network::RegisteredModelConnectionCheckRequestV2>(
      frame, call, "CheckRegisteredModelConnectionV2",
      &norvane_client_core::check_registered_model_connection_v2);
}

// The page's name for this command lacks the word Native, while the request type, the registered
// operation and the client call all carry it.
bridge::Answer check_model_connection_v2(const CommandFrame& frame, const bridge::CommandCall& call) {
  return check<native_network::NativeModelConnectionCheckRequestV2>(
      frame, call, "CheckNativeModelConnectionV2", &norvane_client_core::check_native_model_connection_v2);
}

// Takes the query and view types as template arguments, so the reading, sending and answering are
// left to the shared sender.
bridge::Answer native_source_network(const CommandFrame& frame, const bridge::CommandCall& call) {
  return send_input<native_network::NativeSourceNetworkViewV1, native_network::NativeSourceNetworkQueryV1>(
      frame, call, "GetNativeSourceNetworkV1");
}

bridge::Answer preview_native_network_route(const CommandFrame& frame, const bridge::CommandCall& call) {
  return send_input<native_network::NativeNetworkRouteViewV1,
                    native_network::NativeNetworkRoutePreviewRequestV1>(frame, call,
                                                                        "PreviewNativeNetworkRouteV1");
}

// The lambda gathers the daemon's failure and the conversion's failure into one result, so both
// leave through the same answer call. A parse error is already an answer and returns directly.
bridge::Answer preview_native_source_network(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto input = argument<native_network::NativeSourceNetworkPreviewV1>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto preview = [&]() -> Result<web::WebNativeNetworkSavePreviewV1> {
    const ClientContext context = frame.client_context(call.window_label);
    // Input is borrowed rather than moved; it lives in the enclosing function until the lambda has
    // run.
    auto daemon = model_feed::query<native_network::NativeNetworkSavePreviewV1>(
        context, frame.scope(), "PreviewNativeSourceNetworkV1", *input);
    if (!daemon) return std::unexpected(std::move(daemon).error());
    // All or nothing: a change that does not take the page's form leaves the before and after unsent too.
    auto shown = web::to_web(std::move(*daemon));
    if (!shown) return std::unexpected(DesktopFailure::from(shown.error()));
    return std::move(*shown);
  }();
  return answer_of(call, preview);
}

// Both arguments are parsed before the window is judged, and the kind of change is judged last. A
// native network change with an unreadable language thus fails on the language, and nothing is
// saved.
bridge::Answer apply_native_source_network(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto request = argument<web::WebComputeConnectionApplyRequestV1>(call, "request");
  if (!request) return std::move(request).error();
  auto language = argument<std::string>(call, "language");
  if (!language) return std::move(language).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // Any other change is refused before the window's context or the slot is consulted.
  if (!web::is_native_network_save(*request)) return failure_answer(call, request_invalid);
  // From here the save is the ordinary confirmed one; request and language are handed over and
  // must not be used afterwards.
  return confirmed_compute_save(frame, call, std::move(*request), std::move(*language));
}

// The names are what the page calls, so renaming one here breaks its callers even though the
// functions still compile.
void bind_native_network_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"check_saved_model_connection_v2", &check_saved_model_connection_v2},
      {"check_registered_model_connection_v2", &check_registered_model_connection_v2},
      {"check_model_connection_v2", &check_model_connection_v2},
      {"native_source_network", &native_source_network},
      {"preview_native_network_route", &preview_native_network_route},
      {"preview_native_source_network", &preview_native_source_network},
      {"apply_native_source_network", &apply_native_source_network},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
