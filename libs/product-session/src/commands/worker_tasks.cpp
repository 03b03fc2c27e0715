#include "norvane/product_session/commands/worker_tasks.hpp"

#include <optional>
#include <utility>

#include "norvane/product_session/commands/read_context.hpp"
#include "norvane/product_session/random_id.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_product_session::commands::worker_tasks {

namespace {

using norvane_client_core::Client;
using norvane_client_core::TypedReply;

// The order every member follows: the caller's window, the record, the slot, the request id, the call.
template <class Data, class Request>
WorkerReply<Data> run(const ClientContext& caller, const SessionScope& scope, const Request& request,
                      TypedReply<Data> (*call)(const Client&, std::string_view, const Request&)) {
  if (auto live = context::main_window(caller); !live) return std::unexpected(DesktopFailure::from(live.error()));
  if (!valid(request)) return std::unexpected(DesktopFailure::from(failure::request_invalid));
  auto session = read_context::copy_session(scope);
  if (!session) return std::unexpected(DesktopFailure::from(confirmation::resident_unavailable));
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  auto reply = call(session->client, *request_id, request);
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  return std::move(*reply);
}

}  // namespace

WorkerReply<delegation_tasks::DelegationListV1> worker_task_list(const ClientContext& context,
                                                                 const SessionScope& scope,
                                                                 const worker::WorkerListRequestV1& request) {
  return run(context, scope, request, &norvane_client_core::worker_list);
}

WorkerReply<delegation_tasks::DelegationGetV1> worker_task_status(const ClientContext& context,
                                                                  const SessionScope& scope,
                                                                  const worker::WorkerStatusRequestV1& request) {
  return run(context, scope, request, &norvane_client_core::worker_status);
}

WorkerReply<delegation_tasks::DelegationWaitV1> worker_task_wait(const ClientContext& context,
                                                                 const SessionScope& scope,
                                                                 const worker::WorkerWaitRequestV1& request) {
  return run(context, scope, request, &norvane_client_core::worker_wait);
}

WorkerReply<worker::WorkerReadDataV1> worker_task_read(const ClientContext& context, const SessionScope& scope,
                                                       const worker::WorkerReadRequestV1& request) {
  return run(context, scope, request, &norvane_client_core::worker_read);
}

WorkerReply<delegation_tasks::DelegationResultV1> worker_task_result(const ClientContext& context,
                                                                     const SessionScope& scope,
                                                                     const worker::WorkerResultRequestV1& request) {
  return run(context, scope, request, &norvane_client_core::worker_result);
}

WorkerReply<delegation_tasks::DelegationCancelV1> worker_task_cancel(const ClientContext& context,
                                                                     const SessionScope& scope,
                                                                     const worker::WorkerCancelRequestV1& request) {
  return run(context, scope, request, &norvane_client_core::worker_cancel);
}

WorkerReply<delegation_tasks::DelegationAcceptedV1> worker_task_continue(
    const ClientContext& context, const SessionScope& scope, const worker::WorkerContinueRequestV1& request) {
  return run(context, scope, request, &norvane_client_core::worker_continue);
}

WorkerReply<delegation_tasks::DelegationRunViewV1> worker_task_confirm_residual(
    const ClientContext& context, const SessionScope& scope,
    const worker_cleanup::WorkerResidualConfirmRequestV1& request) {
  return run(context, scope, request, &norvane_client_core::worker_confirm_residual);
}

}  // namespace norvane_product_session::commands::worker_tasks
