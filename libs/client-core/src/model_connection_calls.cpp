/*
 * Sends the model connection calls: checks, their cancellation, the compute scan and the
 * preparation of a discovered connection. Calls that carry a client grant build a
 * protected_request and pass it to call_typed, while the cancellation and the scan go through
 * query without a grant. The three checks share granted_check, which differs between them only in
 * operation name and request type.
 */
#include "norvane/client_core/model_connection_calls.hpp"

#include <utility>

#include "norvane/client_core/named_calls.hpp"

namespace norvane_client_core {

namespace compute_scan = norvane_application_api::compute_scan;
using norvane_application_api::compute_change::ComputeCandidateViewV2;
using norvane_application_api::protocol::ProtectedClientGrantV2;

namespace {

// Nothing here ties the operation name to the request type, so each caller must pair them
// correctly. Operation and request id are both string views, so swapping them would still compile;
// query takes the same two in the opposite order.
template <class Request>
TypedReply<compute_scan::ModelConnectionCheckViewV1> granted_check(const Client& client,
                                                                   std::string_view operation,
                                                                   std::string_view request_id,
                                                                   const Request& request,
                                                                   ProtectedClientGrantV2 grant) {
  // Kept in a local so that the payload stays alive until call_typed has returned.
  auto written = compute_scan::written_check_request(request);
  return call_typed<compute_scan::ModelConnectionCheckViewV1>(
      client, protected_request(operation, request_id, written.payload, std::move(grant)));
}

}  // namespace

TypedReply<compute_scan::ModelConnectionCheckViewV1> check_native_model_connection(
    const Client& client, std::string_view request_id,
    const compute_scan::NativeModelConnectionCheckRequestV1& request, ProtectedClientGrantV2 grant) {
  // The grant was taken by value and is moved on, so one grant object serves one call.
  return granted_check(client, "CheckNativeModelConnection", request_id, request, std::move(grant));
}

TypedReply<compute_scan::ModelConnectionCheckViewV1> check_registered_model_connection(
    const Client& client, std::string_view request_id,
    const compute_scan::RegisteredModelConnectionCheckRequestV1& request, ProtectedClientGrantV2 grant) {
  return granted_check(client, "CheckRegisteredModelConnection", request_id, request, std::move(grant));
}

TypedReply<compute_scan::ModelConnectionCheckViewV1> check_saved_model_connection(
    const Client& client, std::string_view request_id,
    const compute_scan::SavedModelConnectionCheckRequestV1& request, ProtectedClientGrantV2 grant) {
  return granted_check(client, "CheckSavedModelConnection", request_id, request, std::move(grant));
}

// Needs the check id but no grant. The std::monostate reply type means that success brings no
// record back, only the fact that the call succeeded.
TypedReply<std::monostate> cancel_native_model_connection_check(const Client& client,
                                                                std::string_view request_id,
                                                                std::string check_id) {
  return query<compute_scan::NativeModelConnectionCancelRequestV1, std::monostate>(
      client, request_id, "CancelNativeModelConnectionCheck",
      compute_scan::NativeModelConnectionCancelRequestV1{std::move(check_id)});
}

TypedReply<compute_scan::ComputeScanResultV2> scan_compute_points(
    const Client& client, std::string_view request_id, const compute_scan::ComputeScanRequestV2& request) {
  return query<compute_scan::ComputeScanRequestV2, compute_scan::ComputeScanResultV2>(client, request_id,
                                                                                      "ScanCompute", request);
}

// Unlike the checks, this passes the request itself as payload, without written_check_request, and
// is answered with a compute candidate instead of a check view.
TypedReply<ComputeCandidateViewV2> prepare_discovered_model_connection(
    const Client& client, std::string_view request_id,
    const compute_scan::PrepareDiscoveredModelConnectionRequestV1& request, ProtectedClientGrantV2 grant) {
  return call_typed<ComputeCandidateViewV2>(
      client, protected_request("PrepareDiscoveredModelConnection", request_id, request, std::move(grant)));
}

}  // namespace norvane_client_core
