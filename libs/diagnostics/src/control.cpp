/*
 * Maps operation names from the wire to the ControlOperation values used in control events, and
 * holds the JSON codec definitions of the control event types. A name that is not in the table
 * becomes other, so an unknown operation can still be recorded, though its name is not kept.
 */
#include "norvane/diagnostics/event/control.hpp"

#include <array>
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event::control {

namespace {

struct OperationName {
  std::string_view name;
  ControlOperation operation;
};

// More rows than the stated size do not compile, but fewer do: the spare rows would then hold an
// empty name, which an empty input would match. Change the size together with the rows. Two names
// share desktop_snapshot, so an operation cannot always be turned back into the name that was
// sent.
constexpr std::array<OperationName, 27> operation_names = {{
    {"DesktopSnapshot", ControlOperation::desktop_snapshot},
    {"GetDesktopSnapshot", ControlOperation::desktop_snapshot},
    {"ObservationRead", ControlOperation::observation_read},
    {"ObservationDelete", ControlOperation::observation_delete},
    {"ShowModel", ControlOperation::show_model},
    {"GetEffectivePrices", ControlOperation::get_effective_prices},
    {"GetPlanEditorOptions", ControlOperation::get_plan_editor_options},
    {"GetClientServiceStatus", ControlOperation::get_client_service_status},
    {"ListAgentPlanCatalog", ControlOperation::list_agent_plan_catalog},
    {"GetAgentPlanStatus", ControlOperation::get_agent_plan_status},
    {"FindOperationByIdempotency", ControlOperation::find_operation_by_idempotency},
    {"ComputeSnapshot", ControlOperation::compute_snapshot},
    {"ComputeScan", ControlOperation::compute_scan},
    {"ComputeConnectionOptions", ControlOperation::compute_connection_options},
    {"CheckModelConnection", ControlOperation::check_model_connection},
    {"ComputeSubscriptions", ControlOperation::compute_subscriptions},
    {"CheckSubscription", ControlOperation::check_subscription},
    {"WorkerSettingsGet", ControlOperation::worker_settings_get},
    {"WorkerSettingsSet", ControlOperation::worker_settings_set},
    {"WorkerTaskPlans", ControlOperation::worker_task_plans},
    {"WorkerExecutorAvailability", ControlOperation::worker_executor_availability},
    {"WorkerTaskList", ControlOperation::worker_task_list},
    {"WorkerTaskStatus", ControlOperation::worker_task_status},
    {"WorkerTaskResult", ControlOperation::worker_task_result},
    {"WorkerTaskWait", ControlOperation::worker_task_wait},
    {"WorkerTaskCancel", ControlOperation::worker_task_cancel},
    {"WorkerTaskContinue", ControlOperation::worker_task_continue},
}};

}  // namespace

// Compares whole names, case included: "ShowModel" gives show_model, while "showmodel" gives
// other. The scan stops at the first match, so if a name were listed twice, the later row would
// have no effect.
ControlOperation operation_from_wire(std::string_view operation_name) {
  for (const auto& entry : operation_names) {
    if (entry.name == operation_name) return entry.operation;
  }
  return ControlOperation::other;
}

}  // namespace norvane_diagnostics::event::control

namespace norvane_diagnostics::event::control {
NORVANE_JSON_DEFINE(ControlOperation);
NORVANE_JSON_DEFINE(ControlStageKind);
NORVANE_JSON_DEFINE(SubmissionState);
NORVANE_JSON_DEFINE(ControlClientName);
NORVANE_JSON_DEFINE(ControlCallEnd);
NORVANE_JSON_DEFINE(ProductReadEnd);
NORVANE_JSON_DEFINE(ControlStage);
NORVANE_JSON_DEFINE(ActionOperation);
NORVANE_JSON_DEFINE(PreviewPhase);
NORVANE_JSON_DEFINE(ApplyPhase);
NORVANE_JSON_DEFINE(ConfirmationPhase);
NORVANE_JSON_DEFINE(ActionResult);
NORVANE_JSON_DEFINE(ActionEnd);
NORVANE_JSON_DEFINE(ConfirmationEvent);
NORVANE_JSON_DEFINE(PreviewEvent);
NORVANE_JSON_DEFINE(ApplyEvent);
}  // namespace norvane_diagnostics::event::control
