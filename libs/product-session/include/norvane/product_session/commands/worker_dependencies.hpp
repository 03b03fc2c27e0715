#pragma once

#include <expected>

#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/work_plans/records.hpp"
#include "norvane/application_api/worker/records.hpp"
#include "norvane/application_api/worker/select_request.hpp"
#include "norvane/application_api/worker/task_requests.hpp"
#include "norvane/diagnostics/clock.hpp"
#include "norvane/product_session/commands/context.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"
#include "norvane/product_session/failure.hpp"
#include "norvane/product_session/worker_dependencies.hpp"

namespace norvane_product_session::session {

class ProductSession;

// Sends a confirmed selection as "SelectWorkerDependencies", remembered in the session's `pending` first; an
// earlier submission of the same selection, or a lost answer, is looked up by its key instead of being sent
// blind. The daemon's envelope is the result, a refusal included; a refusal of the selection itself forgets
// the submission, and every answer restarts the session's observation.
std::expected<norvane_application_api::protocol::MachineEnvelopeV2<
                  norvane_application_api::worker::WorkerDependenciesViewV1>,
              failure::DesktopFailure>
select_worker_dependencies(
    ProductSession& session,
    const norvane_application_api::worker::WorkerDependenciesSelectRequestV1& selection);

}  // namespace norvane_product_session::session

// The session's side of the worker configuration commands: choosing a harness's programs through a
// confirmation the page asks for twice, and the dependency view, executor availability, work plans and
// worker settings. Each checks the caller's context first.
//
// The selection's prepare and confirm hold the session slot from the confirmation-epoch check to their end
// (prepare looks at the files, confirm talks to the daemon); the other commands hold it only to copy the
// session's client.
namespace norvane_product_session::commands::worker_dependencies {

namespace worker = norvane_application_api::worker;
namespace work_plans = norvane_application_api::work_plans;
using confirmation::SessionScope;
using context::ClientContext;
using failure::DesktopFailure;
using norvane_application_api::protocol::MachineEnvelopeV2;
using session::worker_dependencies::WorkerDependencyConfirmationInput;
using session::worker_dependencies::WorkerDependencyConfirmationState;
using session::worker_dependencies::WorkerDependencyConfirmationV1;

template <class T>
using Result = std::expected<T, DesktopFailure>;

// Checks the files on disk with the slot held and keeps the resolved selection for the caller's window for a
// minute, in place of that window's earlier one.
Result<WorkerDependencyConfirmationV1> worker_dependencies_select_prepare(
    const ClientContext& context, const SessionScope& scope, WorkerDependencyConfirmationState& confirmations,
    const worker::WorkerDependenciesSelectRequestV1& request, const norvane_diagnostics::clock::Clock& clock);

// Takes the window's kept selection (gone whatever follows) and submits it through the session.
Result<MachineEnvelopeV2<worker::WorkerDependenciesViewV1>> worker_dependencies_select_confirm(
    const ClientContext& context, const SessionScope& scope, WorkerDependencyConfirmationState& confirmations,
    const WorkerDependencyConfirmationInput& input, const norvane_diagnostics::clock::Clock& clock);

// Forgets the window's kept selection; neither the session nor the daemon is involved.
Result<void> worker_dependencies_select_cancel(const ClientContext& context,
                                               WorkerDependencyConfirmationState& confirmations,
                                               const WorkerDependencyConfirmationInput& input);

// The daemon's envelope as it came, an error included.
Result<MachineEnvelopeV2<worker::WorkerDependenciesViewV1>> worker_dependencies_discover(
    const ClientContext& context, const SessionScope& scope,
    const worker::WorkerDependenciesDiscoverRequestV1& request);
Result<MachineEnvelopeV2<work_plans::WorkPlanListV1>> worker_task_plans(
    const ClientContext& context, const SessionScope& scope, const worker::WorkerPlansRequestV1& request);

// The reply's data alone: an error is the backend failure, no data "RESPONSE_DATA_MISSING", a record that
// breaks its rules "RESPONSE_DATA_INVALID".
Result<worker::WorkerExecutorAvailabilityListV1> worker_executor_availability(const ClientContext& context,
                                                                              const SessionScope& scope);
Result<worker::WorkerSettingsV1> worker_settings_get(const ClientContext& context, const SessionScope& scope);
// Settings outside their rules are "REQUEST_INVALID" before the slot is looked at.
Result<worker::WorkerSettingsV1> worker_settings_set(const ClientContext& context, const SessionScope& scope,
                                                     const worker::WorkerSettingsV1& settings);

}  // namespace norvane_product_session::commands::worker_dependencies
