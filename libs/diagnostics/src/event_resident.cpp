/*
 * Expands the JSON definition macro for event types spread over several nested namespaces. There
 * is no run-time logic of its own here. The macro gets unqualified names, so an invocation belongs
 * in the block of the namespace that declares its type; moved to another block, the name would no
 * longer refer to that type.
 */
#include "norvane/diagnostics/event/resident.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event {

namespace content {
NORVANE_JSON_DEFINE(StorageMode);
NORVANE_JSON_DEFINE(ContentRole);
NORVANE_JSON_DEFINE(CaptureOutcome);
NORVANE_JSON_DEFINE(CaptureAbortReason);
NORVANE_JSON_DEFINE(IntegrityReason);
NORVANE_JSON_DEFINE(SpillBegin);
NORVANE_JSON_DEFINE(ContentCaptureEnd);
NORVANE_JSON_DEFINE(IntegrityFailure);
}  // namespace content

namespace worker {
NORVANE_JSON_DEFINE(HarnessKind);
NORVANE_JSON_DEFINE(WorkerStageKind);
NORVANE_JSON_DEFINE(WorkerStageFailureCode);
NORVANE_JSON_DEFINE(WorkerStageOutcome);
NORVANE_JSON_DEFINE(AdmissionOutcome);
NORVANE_JSON_DEFINE(PermissionOutcome);
NORVANE_JSON_DEFINE(WorkerLifecyclePhase);
NORVANE_JSON_DEFINE(TaskLifecyclePhase);
NORVANE_JSON_DEFINE(TaskState);
NORVANE_JSON_DEFINE(InstallCheckEnd);
NORVANE_JSON_DEFINE(RunAdmission);
NORVANE_JSON_DEFINE(WorkerLifecycle);
NORVANE_JSON_DEFINE(TaskLifecycle);
// WorkerStageReporter::progress() emits this type for the worker stage that is open, with the
// harness, the stage, an "entered" marker and the milliseconds since it began.
NORVANE_JSON_DEFINE(WorkerStage);
}  // namespace worker

namespace sidecar {
NORVANE_JSON_DEFINE(SidecarStageKind);
NORVANE_JSON_DEFINE(SidecarFailureCode);
NORVANE_JSON_DEFINE(SidecarStageOutcome);
NORVANE_JSON_DEFINE(SidecarPhase);
NORVANE_JSON_DEFINE(SidecarLifecycle);
NORVANE_JSON_DEFINE(LeaseResultCode);
NORVANE_JSON_DEFINE(NativeCredentialLookupStage);
NORVANE_JSON_DEFINE(CredentialLease);
NORVANE_JSON_DEFINE(SidecarStage);
}  // namespace sidecar

namespace sidecar_control {
NORVANE_JSON_DEFINE(SidecarControlPhase);
NORVANE_JSON_DEFINE(SidecarPinChecks);
NORVANE_JSON_DEFINE(SidecarControl);
}  // namespace sidecar_control

namespace sidecar_model_discovery {
NORVANE_JSON_DEFINE(SidecarDiscoveryUnavailable);
NORVANE_JSON_DEFINE(SidecarDiscoveryPhase);
NORVANE_JSON_DEFINE(SidecarDiscoveryOutcome);
NORVANE_JSON_DEFINE(SidecarDiscoveryReason);
NORVANE_JSON_DEFINE(SidecarDiscoveryTiming);
NORVANE_JSON_DEFINE(SidecarDiscoveryAttempt);
NORVANE_JSON_DEFINE(SidecarDiscoveryObservation);
NORVANE_JSON_DEFINE(SidecarModelDiscovery);
}  // namespace sidecar_model_discovery

namespace request_timing {
NORVANE_JSON_DEFINE(RequestLocalTiming);
NORVANE_JSON_DEFINE(RequestWaitTiming);
NORVANE_JSON_DEFINE(RequestAsyncTiming);
NORVANE_JSON_DEFINE(RequestTimingSummary);
}  // namespace request_timing

namespace native_routing {
NORVANE_JSON_DEFINE(NativeRoutingHeader);
NORVANE_JSON_DEFINE(NativeRoutingAgent);
NORVANE_JSON_DEFINE(NativeRoutingPurpose);
NORVANE_JSON_DEFINE(NativeAdapterDisposition);
NORVANE_JSON_DEFINE(NativeRoutingOrigin);
NORVANE_JSON_DEFINE(NativeInputProjection);
NORVANE_JSON_DEFINE(NativeAdapterEvidence);
NORVANE_JSON_DEFINE(NativeRoutingEvidence);
}  // namespace native_routing

namespace request_failure {
NORVANE_JSON_DEFINE(ExecutionFailureSource);
NORVANE_JSON_DEFINE(ExecutionFailureReason);
NORVANE_JSON_DEFINE(ExecutionMemoryRole);
NORVANE_JSON_DEFINE(ExecutionRequestShape);
NORVANE_JSON_DEFINE(ExecutionBudgetRejection);
NORVANE_JSON_DEFINE(RequestExecutionFailure);
}  // namespace request_failure

namespace request_projection {
NORVANE_JSON_DEFINE(RequestProjectionStage);
NORVANE_JSON_DEFINE(RequestProjectionOutcome);
NORVANE_JSON_DEFINE(RequestProjectionReason);
NORVANE_JSON_DEFINE(RequestProjection);
}  // namespace request_projection

}  // namespace norvane_diagnostics::event
