#include "norvane/product_session/commands/worker_dependencies.hpp"

#include <string_view>
#include <utility>

#include "norvane/client_core/named_calls.hpp"
#include "norvane/client_core/worker_calls.hpp"
#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/commands/read_context.hpp"
#include "norvane/product_session/random_id.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_product_session::session {

namespace {

namespace protocol = norvane_application_api::protocol;

constexpr std::string_view select_operation = "SelectWorkerDependencies";

// The daemon's codes that refuse the selection itself: nothing was or will be applied under its key.
bool refuses_selection(protocol::ErrorCode code) {
  using protocol::ErrorCode;
  return code == ErrorCode::invalid_arguments || code == ErrorCode::revision_conflict ||
         code == ErrorCode::change_preview_stale || code == ErrorCode::idempotency_key_reused ||
         code == ErrorCode::capability_denied;
}

}  // namespace

Result<protocol::MachineEnvelopeV2<norvane_application_api::worker::WorkerDependenciesViewV1>>
select_worker_dependencies(
    ProductSession& session,
    const norvane_application_api::worker::WorkerDependenciesSelectRequestV1& selection) {
  using norvane_application_api::worker::WorkerDependenciesViewV1;
  auto plan = norvane_application_api::worker::plan_worker_dependency_selection(selection);
  if (!plan) return std::unexpected(DesktopFailure::from(failure::request_invalid));
  const IntentEvidence intent = IntentEvidence::worker_dependency_selection(selection);

  // The same selection was sent before and its outcome may be unknown: the daemon's record decides.
  auto& pending = session.pending;
  if (pending && pending->operation_kind == select_operation &&
      pending->idempotency_key == plan->idempotency_key && pending->accepted_digest == plan->change_digest &&
      pending->intent == intent) {
    auto found = session.find_pending();
    if (!found) return std::unexpected(std::move(found).error());
    if (*found) return session.recovered_worker_dependency_selection(selection, **found);
  }

  pending = SubmittedOperation{.plan_id = plan->change.resource_id.value_or(std::string()),
                               .principal_kind = protocol::PrincipalKind::interactive_user,
                               .operation_kind = std::string(select_operation),
                               .idempotency_key = plan->idempotency_key,
                               .accepted_digest = plan->change_digest,
                               .operation_id = std::nullopt,
                               .after_sequence = 0,
                               .intent = intent,
                               .latest_edit_not_applied = false};
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  auto reply = norvane_client_core::worker_call<WorkerDependenciesViewV1>(session.client, select_operation,
                                                                          *request_id, selection);
  if (!reply) {
    // Whether the request arrived is unknown: only the daemon's record of the key can tell.
    auto found = session.find_pending();
    if (!found) return std::unexpected(std::move(found).error());
    if (*found) return session.recovered_worker_dependency_selection(selection, **found);
    return std::unexpected(DesktopFailure::transport(reply.error()));
  }
  if (reply->operation && pending) {
    pending->operation_id = reply->operation->operation_id;
    pending->after_sequence = reply->operation->sequence;
  }
  if (!reply->error && (!reply->operation || !reply->data || !reply->data->valid())) {
    return std::unexpected(DesktopFailure::from(failure::response_data_invalid));
  }
  if (reply->error && refuses_selection(reply->error->code)) pending.reset();
  session.reset_observation();
  return std::move(*reply);
}

}  // namespace norvane_product_session::session

namespace norvane_product_session::commands::worker_dependencies {

namespace {

namespace state = session::worker_dependencies;
using norvane_client_core::Client;
using norvane_client_core::ClientEmptyRequestV1;

DesktopFailure native(std::string_view code) {
  return DesktopFailure::from(code);
}

// The slot's session for one confirmation step: the epoch checked while waiting, then a session present.
Result<confirmation::SessionLock> held_session(const SessionScope& scope) {
  const std::uint64_t captured = scope.generation();
  auto lock = confirmation_session(scope, captured);
  if (!lock) return std::unexpected(std::move(lock).error());
  if (lock->session() == nullptr) return std::unexpected(native(confirmation::resident_unavailable));
  return lock;
}

// One daemon call for a live caller on a copy of the session's client, the slot held only for the copy.
template <class Data, class Call>
Result<MachineEnvelopeV2<Data>> send(const ClientContext& context, const SessionScope& scope, bool checked,
                                     Call&& call) {
  if (!checked) {
    if (auto live = context::main_window(context); !live) return std::unexpected(native(live.error()));
  }
  auto session = read_context::copy_session(scope);
  if (!session) return std::unexpected(native(confirmation::resident_unavailable));
  auto request_id = random_id();
  if (!request_id) return std::unexpected(native(request_id.error()));
  auto reply = call(session->client, std::string_view(*request_id));
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  return std::move(*reply);
}

// The reply's record, which must keep its own rules.
template <class Data>
Result<Data> valid_data(Result<MachineEnvelopeV2<Data>> reply) {
  if (!reply) return std::unexpected(std::move(reply).error());
  auto data = state::data(std::move(*reply));
  if (!data) return std::unexpected(std::move(data).error());
  if (!data->valid()) return std::unexpected(native(failure::response_data_invalid));
  return std::move(*data);
}

template <class Data>
Result<MachineEnvelopeV2<Data>> send_empty(const ClientContext& context, const SessionScope& scope,
                                           std::string_view operation) {
  return send<Data>(context, scope, false, [operation](const Client& client, std::string_view request_id) {
    return norvane_client_core::worker_call<Data>(client, operation, request_id, ClientEmptyRequestV1{});
  });
}

}  // namespace

Result<WorkerDependencyConfirmationV1> worker_dependencies_select_prepare(
    const ClientContext& context, const SessionScope& scope, WorkerDependencyConfirmationState& confirmations,
    const worker::WorkerDependenciesSelectRequestV1& request,
    const norvane_diagnostics::clock::Clock& clock) {
  if (auto live = context::main_window(context); !live) return std::unexpected(native(live.error()));
  auto lock = held_session(scope);
  if (!lock) return std::unexpected(std::move(lock).error());
  auto normalized = state::normalize_worker_dependency_selection(request);
  if (!normalized) return std::unexpected(std::move(normalized).error());
  auto now = state::now_ms(clock);
  if (!now) return std::unexpected(native(now.error()));
  return confirmations.prepare(context.label(), *normalized, *now);
}

Result<MachineEnvelopeV2<worker::WorkerDependenciesViewV1>> worker_dependencies_select_confirm(
    const ClientContext& context, const SessionScope& scope, WorkerDependencyConfirmationState& confirmations,
    const WorkerDependencyConfirmationInput& input, const norvane_diagnostics::clock::Clock& clock) {
  if (auto live = context::main_window(context); !live) return std::unexpected(native(live.error()));
  const std::uint64_t captured = scope.generation();
  auto lock = confirmation_session(scope, captured);
  if (!lock) return std::unexpected(std::move(lock).error());
  auto now = state::now_ms(clock);
  if (!now) return std::unexpected(native(now.error()));
  auto selection = confirmations.take(context.label(), input.confirmation_id, *now);
  if (!selection) return std::unexpected(native(selection.error()));
  if (lock->session() == nullptr) return std::unexpected(native(confirmation::resident_unavailable));
  return session::select_worker_dependencies(*lock->session(), *selection);
}

Result<void> worker_dependencies_select_cancel(const ClientContext& context,
                                               WorkerDependencyConfirmationState& confirmations,
                                               const WorkerDependencyConfirmationInput& input) {
  if (auto live = context::main_window(context); !live) return std::unexpected(native(live.error()));
  auto cancelled = confirmations.cancel(context.label(), input.confirmation_id);
  if (!cancelled) return std::unexpected(native(cancelled.error()));
  return {};
}

Result<MachineEnvelopeV2<worker::WorkerDependenciesViewV1>> worker_dependencies_discover(
    const ClientContext& context, const SessionScope& scope,
    const worker::WorkerDependenciesDiscoverRequestV1& request) {
  return send<worker::WorkerDependenciesViewV1>(
      context, scope, false, [&request](const Client& client, std::string_view request_id) {
        return norvane_client_core::worker_dependencies_discover(client, request_id, request);
      });
}

Result<MachineEnvelopeV2<work_plans::WorkPlanListV1>> worker_task_plans(const ClientContext& context,
                                                                        const SessionScope& scope,
                                                                        const worker::WorkerPlansRequestV1&) {
  return send_empty<work_plans::WorkPlanListV1>(context, scope, "WorkerPlans");
}

Result<worker::WorkerExecutorAvailabilityListV1> worker_executor_availability(const ClientContext& context,
                                                                              const SessionScope& scope) {
  return valid_data(
      send_empty<worker::WorkerExecutorAvailabilityListV1>(context, scope, "WorkerExecutorAvailability"));
}

Result<worker::WorkerSettingsV1> worker_settings_get(const ClientContext& context,
                                                     const SessionScope& scope) {
  return valid_data(send_empty<worker::WorkerSettingsV1>(context, scope, "WorkerSettingsGet"));
}

Result<worker::WorkerSettingsV1> worker_settings_set(const ClientContext& context, const SessionScope& scope,
                                                     const worker::WorkerSettingsV1& settings) {
  if (auto live = context::main_window(context); !live) return std::unexpected(native(live.error()));
  if (!settings.valid()) return std::unexpected(native(failure::request_invalid));
  return valid_data(send<worker::WorkerSettingsV1>(
      context, scope, true, [&settings](const Client& client, std::string_view request_id) {
        return norvane_client_core::worker_call<worker::WorkerSettingsV1>(client, "WorkerSettingsSet",
                                                                          request_id, settings);
      }));
}

}  // namespace norvane_product_session::commands::worker_dependencies
