#pragma once

#include <chrono>
#include <string_view>
#include <type_traits>

#include "norvane/application_api/delegation_tasks/replies.hpp"
#include "norvane/application_api/delegation_tasks/run_view.hpp"
#include "norvane/application_api/worker/read_data.hpp"
#include "norvane/application_api/worker/task_requests.hpp"
#include "norvane/application_api/worker_cleanup/residual_confirm.hpp"
#include "norvane/client_core/typed_call.hpp"

// The calls with which the page follows and steers delegated worker tasks. Each sends the page's record
// unchanged as its payload, over a connection of its own, and hands back the daemon's whole envelope with its
// data read strictly as the operation's reply record; a refusal by the daemon is such an envelope, not a
// failure. Nothing is checked, retried or looked up here.
namespace norvane_client_core {

namespace delegation_tasks = norvane_application_api::delegation_tasks;
namespace worker = norvane_application_api::worker;
namespace worker_cleanup = norvane_application_api::worker_cleanup;

// How much longer than the wait it asks for a "WorkerWait" call may take: the daemon answers when the wait
// ends, and the answer still has to travel.
inline constexpr std::chrono::seconds worker_wait_margin{10};

// One worker operation: `record` as the payload, the reply's data read as Data. Data that does not read
// fails as a frame the daemon may have acted on.
template <class Data, class Request>
TypedReply<Data> worker_call(const Client& client, std::string_view operation, std::string_view request_id,
                             const Request& record) {
  return query<Request, Data>(client, request_id, operation, record);
}

// "WorkerList".
TypedReply<delegation_tasks::DelegationListV1> worker_list(const Client& client, std::string_view request_id,
                                                           const worker::WorkerListRequestV1& request);
// "WorkerStatus".
TypedReply<delegation_tasks::DelegationGetV1> worker_status(const Client& client, std::string_view request_id,
                                                            const worker::WorkerStatusRequestV1& request);
// "WorkerWait", on `worker_wait_client`: a wait of up to 30 seconds must not lose its answer to the ordinary
// 30-second deadline.
TypedReply<delegation_tasks::DelegationWaitV1> worker_wait(const Client& client, std::string_view request_id,
                                                           const worker::WorkerWaitRequestV1& request);
// "WorkerRead".
TypedReply<worker::WorkerReadDataV1> worker_read(const Client& client, std::string_view request_id,
                                                 const worker::WorkerReadRequestV1& request);
// "WorkerResult".
TypedReply<delegation_tasks::DelegationResultV1> worker_result(const Client& client, std::string_view request_id,
                                                               const worker::WorkerResultRequestV1& request);
// "WorkerCancel".
TypedReply<delegation_tasks::DelegationCancelV1> worker_cancel(const Client& client, std::string_view request_id,
                                                               const worker::WorkerCancelRequestV1& request);
// "WorkerContinue".
TypedReply<delegation_tasks::DelegationAcceptedV1> worker_continue(const Client& client,
                                                                   std::string_view request_id,
                                                                   const worker::WorkerContinueRequestV1& request);
// "WorkerConfirmResidual".
TypedReply<delegation_tasks::DelegationRunViewV1> worker_confirm_residual(
    const Client& client, std::string_view request_id,
    const worker_cleanup::WorkerResidualConfirmRequestV1& request);

// The copy of `client` a wait is sent on: its deadline is the wait's own time-out plus `worker_wait_margin`.
Client worker_wait_client(const Client& client, const worker::WorkerWaitRequestV1& request);

}  // namespace norvane_client_core

// The typed envelopes of the worker replies are written in one place, the worker calls' source.
namespace norvane_application_api::protocol {
extern template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationListV1>>);
extern template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationGetV1>>);
extern template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationWaitV1>>);
extern template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<worker::WorkerReadDataV1>>);
extern template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationResultV1>>);
extern template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationCancelV1>>);
extern template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationAcceptedV1>>);
extern template const codec::RecordTable& norvane_json_codec(
    std::type_identity<MachineEnvelopeV2<delegation_tasks::DelegationRunViewV1>>);
}  // namespace norvane_application_api::protocol
