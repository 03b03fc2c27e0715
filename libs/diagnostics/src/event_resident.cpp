#include "norvane/diagnostics/event/resident.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event {
namespace content {
NORVANE_JSON_DEFINE(CaptureOutcome);
NORVANE_JSON_DEFINE(ContentCaptureEnd);
}  // namespace content
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace worker {
NORVANE_JSON_DEFINE(HarnessKind);
NORVANE_JSON_DEFINE(WorkerStageKind);
NORVANE_JSON_DEFINE(WorkerStageFailureCode);
NORVANE_JSON_DEFINE(WorkerStageOutcome);
NORVANE_JSON_DEFINE(AdmissionOutcome);
NORVANE_JSON_DEFINE(InstallCheckEnd);
NORVANE_JSON_DEFINE(RunAdmission);
NORVANE_JSON_DEFINE(WorkerStage);
}  // namespace worker
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace cpa {
NORVANE_JSON_DEFINE(CpaStageKind);
NORVANE_JSON_DEFINE(CpaFailureCode);
NORVANE_JSON_DEFINE(CpaStageOutcome);
NORVANE_JSON_DEFINE(CpaStage);
}  // namespace cpa
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace cpa_control {
NORVANE_JSON_DEFINE(CpaControl);
}  // namespace cpa_control
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace cpa_model_discovery {
NORVANE_JSON_DEFINE(CpaDiscoveryUnavailable);
NORVANE_JSON_DEFINE(CpaDiscoveryOutcome);
NORVANE_JSON_DEFINE(CpaDiscoveryReason);
NORVANE_JSON_DEFINE(CpaDiscoveryAttempt);
NORVANE_JSON_DEFINE(CpaDiscoveryObservation);
NORVANE_JSON_DEFINE(CpaModelDiscovery);
}  // namespace cpa_model_discovery
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace request_timing {
NORVANE_JSON_DEFINE(RequestTimingSummary);
}  // namespace request_timing
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace native_routing {
NORVANE_JSON_DEFINE(NativeRoutingEvidence);
}  // namespace native_routing
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace request_failure {
NORVANE_JSON_DEFINE(RequestExecutionFailure);
}  // namespace request_failure
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace request_projection {
NORVANE_JSON_DEFINE(RequestProjection);
}  // namespace request_projection
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace content {
NORVANE_JSON_DEFINE(SpillBegin);
NORVANE_JSON_DEFINE(IntegrityFailure);
}  // namespace content
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace worker {
NORVANE_JSON_DEFINE(WorkerLifecycle);
NORVANE_JSON_DEFINE(TaskLifecycle);
}  // namespace worker
}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
namespace cpa {
NORVANE_JSON_DEFINE(CpaLifecycle);
NORVANE_JSON_DEFINE(CredentialLease);
}  // namespace cpa
}  // namespace norvane_diagnostics::event
