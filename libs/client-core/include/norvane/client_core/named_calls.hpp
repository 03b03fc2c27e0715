#pragma once

#include <string>
#include <string_view>

#include "norvane/application_api/compute_change/subscription_check.hpp"
#include "norvane/application_api/compute_read_model/management.hpp"
#include "norvane/application_api/compute_scan/check_requests.hpp"
#include "norvane/application_api/compute_scan/records.hpp"
#include "norvane/application_api/decision_connection/model_connection_check.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/application_api/subscription_login/records.hpp"
#include "norvane/application_api/worker/records.hpp"
#include "norvane/client_core/typed_call.hpp"

// One call per daemon operation for subscriptions, the compute read model and worker dependencies, and the
// builder of requests that carry a grant. Each sends its record unchanged; none checks, retries or logs
// beyond the conversation itself.
namespace norvane_client_core {

namespace compute_change = norvane_application_api::compute_change;
namespace compute_read_model = norvane_application_api::compute_read_model;
namespace compute_scan = norvane_application_api::compute_scan;
namespace subscription_login = norvane_application_api::subscription_login;
namespace worker = norvane_application_api::worker;
using norvane_application_api::protocol::ProtectedClientGrantV2;

// "ListComputeSubscriptions", with the empty payload.
TypedReply<compute_scan::ComputeSubscriptionCandidatesV2> compute_subscriptions(const Client& client,
                                                                                std::string_view request_id);

// "PreviewSubscriptionCheck": what checking the candidate would change, and its accept digest.
TypedReply<compute_change::ComputeSubscriptionCheckPreviewV2> preview_subscription_check(
    const Client& client, std::string_view request_id,
    const compute_scan::ComputeSubscriptionCheckPreviewRequestV2& request);

// "ManageSubscriptionLogin".
TypedReply<subscription_login::ComputeSubscriptionLoginResultV1> manage_subscription_login(
    const Client& client, std::string_view request_id, subscription_login::ComputeSubscriptionLoginRequestV1 request);

// "GetSubscriptionCheckResult" for a check known only by its operation id: the reference sent is the one
// made from the id alone (state "accepted", sequence 0, cancellable).
TypedReply<compute_change::ComputeSubscriptionCheckResultV2> subscription_check_result(const Client& client,
                                                                                       std::string_view request_id,
                                                                                       std::string operation_id);

// "ListComputeV3" for every saved source, "GetComputeV3" when the query names one.
TypedReply<compute_read_model::ComputeManagementSnapshotV3> compute_management_snapshot_v3(
    const Client& client, std::string_view request_id, compute_read_model::ComputeManagementQueryV2 query);

// "WorkerDependenciesDiscover".
TypedReply<worker::WorkerDependenciesViewV1> worker_dependencies_discover(
    const Client& client, std::string_view request_id, const worker::WorkerDependenciesDiscoverRequestV1& request);

// The payload of the protected request "CancelOperation". Written only; its written value is also what
// its canonical digest covers.
struct OperationCancelRequestV1 {
  std::string operation_id;
  std::string idempotency_key;
};
NORVANE_JSON_RECORD(OperationCancelRequestV1, "OperationCancelRequestV1", codec::strict,
                    codec::field("operation_id", &OperationCancelRequestV1::operation_id),
                    codec::field("idempotency_key", &OperationCancelRequestV1::idempotency_key));

// A request that carries the grant the caller obtained for this operation; sent with call_typed. The grant
// is neither checked nor changed here.
template <class Req>
LocalControlWireRequestV2 protected_request(std::string_view operation, std::string_view request_id,
                                            const Req& payload, ProtectedClientGrantV2 grant) {
  LocalControlWireRequestV2 request = build_request(request_id, operation, payload);
  request.protected_grant = std::move(grant);
  return request;
}

// "CheckSavedModelConnectionV2", "CheckRegisteredModelConnectionV2" and "CheckNativeModelConnectionV2": the
// check request as written once (its payload is the tree whose digest the grant was registered for), sent
// under that grant. Data that does not read as the view is the client's "frame_invalid".
TypedReply<norvane_application_api::decision_connection::ModelConnectionCheckViewV2>
check_saved_model_connection_v2(const Client& client, std::string_view request_id,
                                const compute_scan::WrittenCheckRequest& request,
                                ProtectedClientGrantV2 grant);
TypedReply<norvane_application_api::decision_connection::ModelConnectionCheckViewV2>
check_registered_model_connection_v2(const Client& client, std::string_view request_id,
                                     const compute_scan::WrittenCheckRequest& request,
                                     ProtectedClientGrantV2 grant);
TypedReply<norvane_application_api::decision_connection::ModelConnectionCheckViewV2>
check_native_model_connection_v2(const Client& client, std::string_view request_id,
                                 const compute_scan::WrittenCheckRequest& request,
                                 ProtectedClientGrantV2 grant);

}  // namespace norvane_client_core
