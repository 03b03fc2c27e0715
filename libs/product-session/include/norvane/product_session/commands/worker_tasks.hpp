#pragma once

#include <expected>

#include "norvane/client_core/worker_calls.hpp"
#include "norvane/product_session/commands/context.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"
#include "norvane/product_session/failure.hpp"

// The session's side of the worker task commands. Each checks the caller's context, then the page's record
// ("REQUEST_INVALID" before the session slot is touched), copies the session's client under a short hold of
// the slot ("RESIDENT_UNAVAILABLE" when it is empty), draws a fresh request id and sends the record unchanged
// as one worker operation. The daemon's whole envelope is the result, a refusal included; the failures are
// the desktop's own codes and the transport's.
namespace norvane_product_session::commands::worker_tasks {

namespace delegation_tasks = norvane_application_api::delegation_tasks;
namespace worker = norvane_application_api::worker;
namespace worker_cleanup = norvane_application_api::worker_cleanup;
using confirmation::SessionScope;
using context::ClientContext;
using failure::DesktopFailure;
using norvane_application_api::protocol::MachineEnvelopeV2;

template <class Data>
using WorkerReply = std::expected<MachineEnvelopeV2<Data>, DesktopFailure>;

WorkerReply<delegation_tasks::DelegationListV1> worker_task_list(const ClientContext& context,
                                                                 const SessionScope& scope,
                                                                 const worker::WorkerListRequestV1& request);
WorkerReply<delegation_tasks::DelegationGetV1> worker_task_status(const ClientContext& context,
                                                                  const SessionScope& scope,
                                                                  const worker::WorkerStatusRequestV1& request);
WorkerReply<delegation_tasks::DelegationWaitV1> worker_task_wait(const ClientContext& context,
                                                                 const SessionScope& scope,
                                                                 const worker::WorkerWaitRequestV1& request);
WorkerReply<worker::WorkerReadDataV1> worker_task_read(const ClientContext& context, const SessionScope& scope,
                                                       const worker::WorkerReadRequestV1& request);
WorkerReply<delegation_tasks::DelegationResultV1> worker_task_result(const ClientContext& context,
                                                                     const SessionScope& scope,
                                                                     const worker::WorkerResultRequestV1& request);
WorkerReply<delegation_tasks::DelegationCancelV1> worker_task_cancel(const ClientContext& context,
                                                                     const SessionScope& scope,
                                                                     const worker::WorkerCancelRequestV1& request);
WorkerReply<delegation_tasks::DelegationAcceptedV1> worker_task_continue(
    const ClientContext& context, const SessionScope& scope, const worker::WorkerContinueRequestV1& request);
WorkerReply<delegation_tasks::DelegationRunViewV1> worker_task_confirm_residual(
    const ClientContext& context, const SessionScope& scope,
    const worker_cleanup::WorkerResidualConfirmRequestV1& request);

}  // namespace norvane_product_session::commands::worker_tasks
