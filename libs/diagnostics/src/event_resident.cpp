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
NORVANE_JSON_DEFINE(WorkerStage);
}  // namespace worker

namespace cpa {
NORVANE_JSON_DEFINE(CpaStageKind);
NORVANE_JSON_DEFINE(CpaFailureCode);
NORVANE_JSON_DEFINE(CpaStageOutcome);
NORVANE_JSON_DEFINE(CpaPhase);
NORVANE_JSON_DEFINE(CpaLifecycle);
NORVANE_JSON_DEFINE(LeaseResultCode);
NORVANE_JSON_DEFINE(NativeCredentialLookupStage);
NORVANE_JSON_DEFINE(CredentialLease);
NORVANE_JSON_DEFINE(CpaStage);
}  // namespace cpa

namespace cpa_control {
NORVANE_JSON_DEFINE(CpaControlPhase);
NORVANE_JSON_DEFINE(CpaPinChecks);
NORVANE_JSON_DEFINE(CpaControl);
}  // namespace cpa_control

namespace cpa_model_discovery {
NORVANE_JSON_DEFINE(CpaDiscoveryUnavailable);
NORVANE_JSON_DEFINE(CpaDiscoveryPhase);
NORVANE_JSON_DEFINE(CpaDiscoveryOutcome);
NORVANE_JSON_DEFINE(CpaDiscoveryReason);
NORVANE_JSON_DEFINE(CpaDiscoveryTiming);
NORVANE_JSON_DEFINE(CpaDiscoveryAttempt);
NORVANE_JSON_DEFINE(CpaDiscoveryObservation);
NORVANE_JSON_DEFINE(CpaModelDiscovery);
}  // namespace cpa_model_discovery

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
