/*
 * Carries out the desktop's model connection commands: checks, their cancellation, compute scans,
 * preparing a discovered connection, and reads of options, key masks and the management snapshot.
 * Each body reads its argument if it has one, refuses other windows, then runs a lambda whose
 * result or failure answer_of turns into the reply. Plain calls go out on a client copied from the
 * session slot. Checks and preparation go through granted_call, which reads the service status,
 * registers the request's digest for a capability and sends that capability with the call.
 */
#include "norvane/desktop/commands/model_connection_commands.hpp"

#include <string>
#include <type_traits>
#include <utility>

#include "norvane/application_api/compute_read_model/key_masks.hpp"
#include "norvane/application_api/compute_read_model/management.hpp"
#include "norvane/application_api/compute_scan/check_requests.hpp"
#include "norvane/application_api/compute_scan/connection_options.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/client_core/model_connection_calls.hpp"
#include "norvane/client_core/named_calls.hpp"
#include "norvane/domain/agents/native_target.hpp"
#include "norvane/product_session/model_connection_web.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/random_id.hpp"

namespace norvane_desktop::commands {

namespace compute_read_model = norvane_application_api::compute_read_model;
namespace scan_records = norvane_application_api::compute_scan;
namespace session = norvane_product_session::session;
namespace web = norvane_product_session::model_connection_web;
using norvane_application_api::client_access::ClientServiceStatusV1;
using norvane_application_api::protocol::PrincipalKind;
using norvane_application_api::protocol::ProtectedClientGrantV2;
using norvane_application_api::protocol::SecretText;
using norvane_client_core::Client;
using norvane_client_core::ClientEmptyRequestV1;
using norvane_domain::agents::AgentNativeTargetV1;
using norvane_domain::change::CanonicalDigest;
using norvane_product_session::failure::request_invalid;
using norvane_product_session::model_connections::envelope_data;

namespace {

// What a named call's envelope gives: its data, nothing for an empty result, or the failure.
template <class Data>
using CallOutcome =
    decltype(envelope_data(std::declval<norvane_application_api::protocol::MachineEnvelopeV2<Data>>()));

// A fresh request id, then the named call; its reply's data, or the failure.
template <class Data, class Call>
CallOutcome<Data> model_connection_call(Call&& named) {
  // The id lives in this frame and the callback gets only a view of it, so the callback must
  // finish with it before returning. If no id can be made, nothing is sent.
  auto request_id = norvane_product_session::random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  auto reply = named(std::string_view(*request_id));
  // Two kinds of failure stay apart: a call that brought no reply becomes a transport failure
  // here, while a failure inside the reply comes out of envelope_data.
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  return envelope_data(std::move(*reply));
}

// The daemon's service status, read on the copied client with the slot free; its revisions are what a
// registration expects.
Result<ClientServiceStatusV1> service_status(const Client& client) {
  return session::query<ClientServiceStatusV1>(client, "GetClientServiceStatus", ClientEmptyRequestV1{});
}

// Registers `kind` for the request of `digest` with the session that holds the slot now, the slot held
// across the protected channel's exchange; the capability it answers.
Result<SecretText> register_grant(const CommandFrame& frame, const CanonicalDigest& digest,
                                  const ClientServiceStatusV1& status, std::string_view kind) {
  // The slot is locked again here, after the client was copied and the status read, so the session
  // may have gone or changed since; a missing one ends the command with lock_session's failure.
  // The lock ends on return, before the named call starts.
  auto lock = frame.lock_session();
  if (!lock) return std::unexpected(std::move(lock).error());
  // The registration ties together the request's digest, the revisions from the status just read
  // and the operation kind. A caller must therefore pass the digest of the very request it is
  // about to send.
  auto capability = lock->session()->authority->register_operation(digest, status.revisions, kind);
  if (!capability) return std::unexpected(DesktopFailure::from(capability.error()));
  return std::move(*capability);
}

// The status read, the registration of `digest` under `kind`, then the named call with the slot free under
// a copy of the capability. The command's own copy is wiped when it goes out of scope, whatever the call did.
template <class Data, class Call>
CallOutcome<Data> granted_call(const CommandFrame& frame, const Client& client, const CanonicalDigest& digest,
                               std::string_view kind, Call&& named) {
  // The order is fixed by the data: registration needs the status's revisions, and the call needs
  // the registration's capability. A failure at either step returns before the named call, so
  // nothing is sent without a grant.
  auto status = service_status(client);
  if (!status) return std::unexpected(std::move(status).error());
  auto capability = register_grant(frame, digest, *status, kind);
  if (!capability) return std::unexpected(std::move(capability).error());
  const SecretText held = std::move(*capability);
  // The request id is made only now, after registration; it belongs to this call alone, and the
  // status read and the registration don't use it.
  return model_connection_call<Data>([&](std::string_view request_id) {
    return named(request_id, ProtectedClientGrantV2{PrincipalKind::desktop, held});
  });
}

template <class Request, class Named>
bridge::Answer check_connection(const CommandFrame& frame, const bridge::CommandCall& call,
                                std::string_view kind, Named named) {
  // The argument is read before the window is tested, so a malformed request from another window
  // gets the argument's failure and not the window refusal.
  auto request = argument<Request>(call, "request");
  if (!request) return std::move(request).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // The lambda runs at once. It lets each step leave early with a failure while the command keeps
  // a single exit through answer_of.
  auto view = [&]() -> Result<scan_records::ModelConnectionCheckViewV1> {
    // The context serves only as a gate here. It is tested apart from session_client, instead of
    // through live_session_client, so that the request's own test can sit between the two.
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    // The branch is compiled for the registered request alone, so the other request types need no
    // optional display_name member.
    if constexpr (std::is_same_v<Request, scan_records::RegisteredModelConnectionCheckRequestV1>) {
      // The daemon names the checked connection by it: a request without one is refused before the slot.
      if (!request->display_name) return std::unexpected(DesktopFailure::from(request_invalid));
    }
    // This takes the slot briefly and gives it back. The status read and the check itself then run
    // on the copy, and only the registration locks the slot again.
    auto client = frame.session_client();
    if (!client) return std::unexpected(std::move(client).error());
    // The digest covers the tree the named call sends: both are the request's one written form.
    const auto written = scan_records::written_check_request(*request);
    return granted_call<scan_records::ModelConnectionCheckViewV1>(
        frame, *client, written.digest, kind, [&](std::string_view request_id, ProtectedClientGrantV2 grant) {
          return named(*client, request_id, *request, std::move(grant));
        });
  }();
  return answer_of(call, view);
}

}  // namespace

// The kind text goes to the registration and the function makes the call. Nothing in
// check_connection ties the two together, so they must be kept matching here, as in the two
// commands below.
bridge::Answer check_model_connection(const CommandFrame& frame, const bridge::CommandCall& call) {
  return check_connection<scan_records::NativeModelConnectionCheckRequestV1>(
      frame, call, "CheckNativeModelConnection", &norvane_client_core::check_native_model_connection);
}

// The one check with an extra condition: a request whose display_name is empty as an optional ends
// as request_invalid, with no client copied and no capability registered. A name that is present
// passes whatever its text.
bridge::Answer check_registered_model_connection(const CommandFrame& frame, const bridge::CommandCall& call) {
  return check_connection<scan_records::RegisteredModelConnectionCheckRequestV1>(
      frame, call, "CheckRegisteredModelConnection", &norvane_client_core::check_registered_model_connection);
}

// The saved form adds no test of its own; past the window and context checks, the request goes to
// the daemon as it was read.
bridge::Answer check_saved_model_connection(const CommandFrame& frame, const bridge::CommandCall& call) {
  return check_connection<scan_records::SavedModelConnectionCheckRequestV1>(
      frame, call, "CheckSavedModelConnection", &norvane_client_core::check_saved_model_connection);
}

// Cancelling needs no capability: there is no status read and no registration, only a copied
// client and one named call. Success answers null, since the reply carries no data.
bridge::Answer cancel_model_connection_check(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto check_id = argument<std::string>(call, "checkId");
  if (!check_id) return std::move(check_id).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto cancelled = [&]() -> Result<void> {
    auto client = frame.live_session_client(call.window_label);
    if (!client) return std::unexpected(std::move(client).error());
    // Any id is sent as given, the empty one included: the daemon knows which checks run.
    return model_connection_call<std::monostate>([&](std::string_view request_id) {
      return norvane_client_core::cancel_native_model_connection_check(*client, request_id,
                                                                       std::move(*check_id));
    });
  }();
  return answer_of(call, cancelled);
}

bridge::Answer compute_scan(const CommandFrame& frame, const bridge::CommandCall& call) {
  // Two layers again: the outer result tells whether the argument could be read, the inner
  // optional whether a target was given. An empty target is a valid scan and is passed on as
  // empty.
  auto target = argument<std::optional<AgentNativeTargetV1>>(call, "nativeTarget");
  if (!target) return std::move(target).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto scanned = [&]() -> Result<web::WebComputeScanResultV2> {
    auto client = frame.live_session_client(call.window_label);
    if (!client) return std::unexpected(std::move(client).error());
    // The daemon's record and the web record are different types, so the reply is unwrapped here,
    // its failure passed on, and only a success converted. The target is moved into the request,
    // which relies on the callback running once.
    auto result = model_connection_call<scan_records::ComputeScanResultV2>([&](std::string_view request_id) {
      return norvane_client_core::scan_compute_points(
          *client, request_id, scan_records::ComputeScanRequestV2{.native_target = std::move(*target)});
    });
    if (!result) return std::unexpected(std::move(result).error());
    return web::to_web(std::move(*result));
  }();
  return answer_of(call, scanned);
}

// The web reference passes through two conversions before any session work: to the native
// reference, then to a prepared request that carries its own digest. A failure of either is
// reported as request_invalid, without the reason.
bridge::Answer prepare_discovered_model_connection(const CommandFrame& frame,
                                                   const bridge::CommandCall& call) {
  auto discovery = argument<web::WebComputeDiscoveryRefV1>(call, "discovery");
  if (!discovery) return std::move(discovery).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto prepared = [&]() -> Result<web::WebComputeCandidateViewV2> {
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    // A reference that is not canonical or not valid never reaches the slot.
    auto reference = web::to_native(std::move(*discovery));
    if (!reference) return std::unexpected(DesktopFailure::from(request_invalid));
    auto request = scan_records::PrepareDiscoveredModelConnectionRequestV1::prepare(std::move(*reference));
    if (!request) return std::unexpected(DesktopFailure::from(request_invalid));
    auto client = frame.session_client();
    if (!client) return std::unexpected(std::move(client).error());
    // The digest registered and the request sent come from the same prepared object, so they can't
    // drift apart. The request stays in this lambda's frame and outlives the callback that refers
    // to it.
    auto view = granted_call<norvane_application_api::compute_change::ComputeCandidateViewV2>(
        frame, *client, request->digest(), "PrepareDiscoveredModelConnection",
        [&](std::string_view request_id, ProtectedClientGrantV2 grant) {
          return norvane_client_core::prepare_discovered_model_connection(*client, request_id, *request,
                                                                          std::move(grant));
        });
    if (!view) return std::unexpected(std::move(view).error());
    // The candidate is answered in its web form; the native view doesn't leave this function.
    return web::to_web(std::move(*view));
  }();
  return answer_of(call, prepared);
}

bridge::Answer compute_connection_options(const CommandFrame& frame, const bridge::CommandCall& call) {
  // An empty optional is accepted and counts as false further down, so request model ids are
  // included only when the caller passes true.
  auto include = argument<std::optional<bool>>(call, "includeRequestModelIds");
  if (!include) return std::move(include).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto options = [&]() -> Result<scan_records::ComputeConnectionOptionsResultV1> {
    auto client = frame.live_session_client(call.window_label);
    if (!client) return std::unexpected(std::move(client).error());
    // Never a candidate: the options of the whole catalogue.
    return session::query<scan_records::ComputeConnectionOptionsResultV1>(
        *client, "ListConnectionOptions",
        scan_records::ComputeConnectionOptionsRequestV1{
            .candidate = std::nullopt, .include_request_model_ids = include->value_or(false)});
  }();
  return answer_of(call, options);
}

// The query is passed on unchanged. As a plain read it takes the slot only for copying the client
// and registers no capability.
bridge::Answer compute_key_masks(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto query = argument<compute_read_model::ComputeKeyMasksQueryV1>(call, "query");
  if (!query) return std::move(query).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto masks = [&]() -> Result<compute_read_model::ComputeKeyMasksViewV1> {
    auto client = frame.live_session_client(call.window_label);
    if (!client) return std::unexpected(std::move(client).error());
    // Neither member is checked here: a stale revision or an unknown source is the daemon's to refuse.
    return session::query<compute_read_model::ComputeKeyMasksViewV1>(*client, "GetComputeKeyMasksV1", *query);
  }();
  return answer_of(call, masks);
}

// With no argument to read, the window test comes first. The page can't narrow this read: the
// query is fixed, with no source id and with the subscription API links asked for.
bridge::Answer compute_management_snapshot(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto snapshot = [&]() -> Result<compute_read_model::ComputeManagementSnapshotV3> {
    auto client = frame.live_session_client(call.window_label);
    if (!client) return std::unexpected(std::move(client).error());
    // This read goes through a named call with its own request id, unlike the two reads above,
    // which use session::query.
    return model_connection_call<compute_read_model::ComputeManagementSnapshotV3>(
        [&](std::string_view request_id) {
          return norvane_client_core::compute_management_snapshot_v3(
              *client, request_id,
              compute_read_model::ComputeManagementQueryV2{.source_id = std::nullopt,
                                                           .include_subscription_api_links = true});
        });
  }();
  return answer_of(call, snapshot);
}

void bind_model_connection_commands(bridge::Dispatcher& dispatcher,
                                    std::shared_ptr<const CommandFrame> frame) {
  // The first text is the name the dispatcher binds, so changing it changes what the page must
  // call. The table can be local because bind_bodies copies each function pointer and the names
  // are literals. A new command needs its row here to be reachable.
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"check_model_connection", &check_model_connection},
      {"check_registered_model_connection", &check_registered_model_connection},
      {"check_saved_model_connection", &check_saved_model_connection},
      {"cancel_model_connection_check", &cancel_model_connection_check},
      {"compute_scan", &compute_scan},
      {"prepare_discovered_model_connection", &prepare_discovered_model_connection},
      {"compute_connection_options", &compute_connection_options},
      {"compute_key_masks", &compute_key_masks},
      {"compute_management_snapshot", &compute_management_snapshot},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
