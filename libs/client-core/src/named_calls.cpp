/*
 * Binds named backend operations to their request and reply types, so that callers never spell an
 * operation name themselves. The subscription, compute and worker dependency calls go through
 * query without a grant. The second group, the V2 connection checks, takes requests that are
 * already written and sends them with a client grant through network_check. Replies and failures
 * are returned as the underlying call gives them.
 */
#include "norvane/client_core/named_calls.hpp"
#include "norvane/client_core/compute_save_calls.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_client_core {

TypedReply<compute_scan::ComputeSubscriptionCandidatesV2> compute_subscriptions(const Client& client,
                                                                                std::string_view request_id) {
  // The operation has no parameters, but query still needs a payload, so an empty record is sent.
  return query<ClientEmptyRequestV1, compute_scan::ComputeSubscriptionCandidatesV2>(
      client, request_id, "ListComputeSubscriptions", ClientEmptyRequestV1{});
}

TypedReply<compute_change::ComputeSubscriptionCheckPreviewV2> preview_subscription_check(
    const Client& client, std::string_view request_id,
    const compute_scan::ComputeSubscriptionCheckPreviewRequestV2& request) {
  // The reply type cannot be deduced from the arguments, so both types are spelled out, request
  // first and reply second. The reply type must match the operation name, which the compiler
  // cannot check.
  return query<compute_scan::ComputeSubscriptionCheckPreviewRequestV2,
               compute_change::ComputeSubscriptionCheckPreviewV2>(client, request_id,
                                                                  "PreviewSubscriptionCheck", request);
}

TypedReply<subscription_login::ComputeSubscriptionLoginResultV1> manage_subscription_login(
    const Client& client, std::string_view request_id, subscription_login::ComputeSubscriptionLoginRequestV1 request) {
  return query<subscription_login::ComputeSubscriptionLoginRequestV1,
               subscription_login::ComputeSubscriptionLoginResultV1>(client, request_id, "ManageSubscriptionLogin",
                                                                     request);
}

// The caller passes a bare operation id; it is wrapped as an accepted operation reference before
// it goes into the query record.
TypedReply<compute_change::ComputeSubscriptionCheckResultV2> subscription_check_result(const Client& client,
                                                                                       std::string_view request_id,
                                                                                       std::string operation_id) {
  compute_scan::ComputeSubscriptionCheckResultQueryV2 payload{
      norvane_application_api::protocol::OperationReferenceV1::accepted(std::move(operation_id))};
  return query<compute_scan::ComputeSubscriptionCheckResultQueryV2, compute_change::ComputeSubscriptionCheckResultV2>(
      client, request_id, "GetSubscriptionCheckResult", payload);
}

TypedReply<compute_read_model::ComputeManagementSnapshotV3> compute_management_snapshot_v3(
    const Client& client, std::string_view request_id, compute_read_model::ComputeManagementQueryV2 query_record) {
  // One function serves two operations: a query with source_id set goes out as GetComputeV3, one
  // without it as ListComputeV3. Payload and reply type are the same for both, so callers handle
  // one snapshot type either way.
  std::string_view operation = query_record.source_id ? "GetComputeV3" : "ListComputeV3";
  return query<compute_read_model::ComputeManagementQueryV2, compute_read_model::ComputeManagementSnapshotV3>(
      client, request_id, operation, query_record);
}

TypedReply<compute_change::ComputeSavePreviewV2> preview_compute_save(
    const Client& client, std::string_view request_id, const compute_scan::ComputeSavePreviewRequestV2& request) {
  return query<compute_scan::ComputeSavePreviewRequestV2, compute_change::ComputeSavePreviewV2>(
      client, request_id, "PreviewComputeSave", request);
}

// Takes a complete query record, whereas subscription_check_result builds its own from an
// operation id.
TypedReply<compute_change::ComputeSaveResultV2> get_compute_save_result(
    const Client& client, std::string_view request_id, const compute_scan::ComputeSaveResultQueryV2& query_record) {
  return query<compute_scan::ComputeSaveResultQueryV2, compute_change::ComputeSaveResultV2>(
      client, request_id, "GetComputeSaveResult", query_record);
}

TypedReply<worker::WorkerDependenciesViewV1> worker_dependencies_discover(
    const Client& client, std::string_view request_id, const worker::WorkerDependenciesDiscoverRequestV1& request) {
  return query<worker::WorkerDependenciesDiscoverRequestV1, worker::WorkerDependenciesViewV1>(
      client, request_id, "WorkerDependenciesDiscover", request);
}

}  // namespace norvane_client_core

namespace norvane_client_core {
NORVANE_JSON_DEFINE(OperationCancelRequestV1);
namespace {

using ModelConnectionCheckViewV2 = norvane_application_api::decision_connection::ModelConnectionCheckViewV2;

// The payload is already written, so no conversion happens here, unlike in the V1 checks. The
// request is const and its payload is not moved from, so the caller still has it afterwards; only
// the grant is consumed.
TypedReply<ModelConnectionCheckViewV2> network_check(const Client& client, std::string_view operation,
                                                     std::string_view request_id,
                                                     const compute_scan::WrittenCheckRequest& request,
                                                     ProtectedClientGrantV2 grant) {
  return call_typed<ModelConnectionCheckViewV2>(
      client, protected_request(operation, request_id, request.payload, std::move(grant)));
}

}  // namespace

// The three V2 checks have identical parameter and reply types. The operation name alone tells
// them apart, so calling the wrong one still compiles and sends the payload under another
// operation.
TypedReply<ModelConnectionCheckViewV2> check_saved_model_connection_v2(
    const Client& client, std::string_view request_id, const compute_scan::WrittenCheckRequest& request,
    ProtectedClientGrantV2 grant) {
  return network_check(client, "CheckSavedModelConnectionV2", request_id, request, std::move(grant));
}

TypedReply<ModelConnectionCheckViewV2> check_registered_model_connection_v2(
    const Client& client, std::string_view request_id, const compute_scan::WrittenCheckRequest& request,
    ProtectedClientGrantV2 grant) {
  // The operation comes before the request id here, the reverse of the query calls above; both are
  // string views, so a swap would go unnoticed by the compiler.
  return network_check(client, "CheckRegisteredModelConnectionV2", request_id, request, std::move(grant));
}

TypedReply<ModelConnectionCheckViewV2> check_native_model_connection_v2(
    const Client& client, std::string_view request_id, const compute_scan::WrittenCheckRequest& request,
    ProtectedClientGrantV2 grant) {
  return network_check(client, "CheckNativeModelConnectionV2", request_id, request, std::move(grant));
}

}  // namespace norvane_client_core
