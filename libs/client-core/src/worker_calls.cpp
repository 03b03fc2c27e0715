/*
 * Sends the worker operations through worker_call, each with its operation name and reply type
 * fixed here. The calls use the caller's client as it is, except the wait, which runs on a client
 * whose deadline is derived from the requested wait time. The end of the file instantiates the
 * JSON codec of the reply envelope for each reply type used by these calls.
 */
#include "norvane/client_core/worker_calls.hpp"

namespace norvane_client_core {

TypedReply<delegation_tasks::DelegationListV1> worker_list(const Client& client, std::string_view request_id,
                                                           const worker::WorkerListRequestV1& request) {
  // Only the reply type is given; the request type follows from the argument. A wrong reply type
  // would still compile, so it must be kept in step with the operation name.
  return worker_call<delegation_tasks::DelegationListV1>(client, "WorkerList", request_id, request);
}

TypedReply<delegation_tasks::DelegationGetV1> worker_status(const Client& client, std::string_view request_id,
                                                            const worker::WorkerStatusRequestV1& request) {
  return worker_call<delegation_tasks::DelegationGetV1>(client, "WorkerStatus", request_id, request);
}

TypedReply<delegation_tasks::DelegationWaitV1> worker_wait(const Client& client, std::string_view request_id,
                                                           const worker::WorkerWaitRequestV1& request) {
  // The derived client is a temporary that lives until the end of this full expression, so it is
  // valid for the whole call. With the caller's own deadline, a long wait could be cut off before
  // the backend answers.
  return worker_call<delegation_tasks::DelegationWaitV1>(worker_wait_client(client, request), "WorkerWait",
                                                         request_id, request);
}

TypedReply<worker::WorkerReadDataV1> worker_read(const Client& client, std::string_view request_id,
                                                 const worker::WorkerReadRequestV1& request) {
  return worker_call<worker::WorkerReadDataV1>(client, "WorkerRead", request_id, request);
}

TypedReply<delegation_tasks::DelegationResultV1> worker_result(const Client& client, std::string_view request_id,
                                                               const worker::WorkerResultRequestV1& request) {
  return worker_call<delegation_tasks::DelegationResultV1>(client, "WorkerResult", request_id, request);
}

TypedReply<delegation_tasks::DelegationCancelV1> worker_cancel(const Client& client, std::string_view request_id,
                                                               const worker::WorkerCancelRequestV1& request) {
  return worker_call<delegation_tasks::DelegationCancelV1>(client, "WorkerCancel", request_id, request);
}

// Answers with an accepted record, not with the result type that worker_result returns.
TypedReply<delegation_tasks::DelegationAcceptedV1> worker_continue(const Client& client,
                                                                   std::string_view request_id,
                                                                   const worker::WorkerContinueRequestV1& request) {
  return worker_call<delegation_tasks::DelegationAcceptedV1>(client, "WorkerContinue", request_id, request);
}

// The request type comes from worker_cleanup, unlike those of the other calls, but it takes the
// same path through worker_call.
TypedReply<delegation_tasks::DelegationRunViewV1> worker_confirm_residual(
    const Client& client, std::string_view request_id,
    const worker_cleanup::WorkerResidualConfirmRequestV1& request) {
  return worker_call<delegation_tasks::DelegationRunViewV1>(client, "WorkerConfirmResidual", request_id, request);
}

// Adds the margin on top of the wait the backend was asked for, leaving time for the answer to
// arrive: a wait of 30 seconds gives 30 seconds plus worker_wait_margin, and a wait of 0 gives the
// margin alone.
Client worker_wait_client(const Client& client, const worker::WorkerWaitRequestV1& request) {
  return client.with_deadline(std::chrono::seconds(request.wait_timeout_secs) + worker_wait_margin);
}

}  // namespace norvane_client_core

namespace norvane_application_api::protocol {
// These explicit instantiations emit the codec functions in this translation unit even if nothing
// here calls them. They must stand in the namespace that declares the template, because its name
// is unqualified. std::type_identity carries the envelope type as a tag, so no envelope has to be
// built to select a codec.
template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationListV1>>);
template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationGetV1>>);
template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationWaitV1>>);
template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<worker::WorkerReadDataV1>>);
template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationResultV1>>);
template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationCancelV1>>);
template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationAcceptedV1>>);
// The last of eight, in the same order as the calls above; a reply type that is replaced above
// needs its line here replaced too.
template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationRunViewV1>>);
}  // namespace norvane_application_api::protocol
