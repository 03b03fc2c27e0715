#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "norvane/diagnostics/event/common.hpp"
#include "norvane/diagnostics/event/model.hpp"
#include "norvane/diagnostics/event/native_completion.hpp"
#include "norvane/domain/json/codec.hpp"

// The payloads of the resident daemon's events, by family. The desktop reads them from the daemon's log
// and writes two of them itself ("worker_stage" and "cpa_stage"), which are complete here, as are the
// model request's events (model.hpp, native_completion.hpp). Of the others only the members their event's
// level depends on are declared so far; their readers skip the rest of a daemon body, so the daemon's
// lines still read.
namespace norvane_diagnostics::event {

namespace codec = norvane_domain::json::codec;
using codec::field;

#define NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(Name)                      \
  struct Name {                                                       \
    friend bool operator==(const Name&, const Name&) = default;       \
  };                                                                  \
  NORVANE_JSON_RECORD(Name, #Name, codec::lenient)

namespace request_timing {
NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(RequestTimingSummary);
}  // namespace request_timing

namespace native_routing {
NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(NativeRoutingEvidence);
}  // namespace native_routing

namespace request_failure {
// Carried by both "request_execution_failure" and "attempt_preparation_failure".
NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(RequestExecutionFailure);
}  // namespace request_failure

namespace request_projection {
NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(RequestProjection);
}  // namespace request_projection

namespace content {

enum class CaptureOutcome : std::uint8_t { success, abort };
NORVANE_JSON_ENUM(CaptureOutcome, "CaptureOutcome", codec::EnumOptions{}, {CaptureOutcome::success, "success"},
                  {CaptureOutcome::abort, "abort"});

struct ContentCaptureEnd {
  CaptureOutcome outcome{};
  friend bool operator==(const ContentCaptureEnd&, const ContentCaptureEnd&) = default;
};
NORVANE_JSON_RECORD(ContentCaptureEnd, "ContentCaptureEnd", codec::lenient,
                    field("outcome", &ContentCaptureEnd::outcome));

NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(SpillBegin);
NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(IntegrityFailure);

}  // namespace content

namespace worker {

enum class HarnessKind : std::uint8_t { claude, codex, unknown };
NORVANE_JSON_ENUM(HarnessKind, "HarnessKind", codec::EnumOptions{}, {HarnessKind::claude, "claude"},
                  {HarnessKind::codex, "codex"}, {HarnessKind::unknown, "unknown"});

enum class WorkerStageKind : std::uint8_t { artifact_measure, probe_load, probe_session, probe_prompt, loopback, verify };
NORVANE_JSON_ENUM(WorkerStageKind, "WorkerStageKind", codec::EnumOptions{},
                  {WorkerStageKind::artifact_measure, "artifact_measure"},
                  {WorkerStageKind::probe_load, "probe_load"}, {WorkerStageKind::probe_session, "probe_session"},
                  {WorkerStageKind::probe_prompt, "probe_prompt"}, {WorkerStageKind::loopback, "loopback"},
                  {WorkerStageKind::verify, "verify"});

enum class WorkerStageFailureCode : std::uint8_t {
  artifact_unavailable,
  contract_failed,
  deadline_exceeded,
  capability_unavailable,
  evidence_rejected,
  unknown,
};
NORVANE_JSON_ENUM(WorkerStageFailureCode, "WorkerStageFailureCode", codec::EnumOptions{},
                  {WorkerStageFailureCode::artifact_unavailable, "artifact_unavailable"},
                  {WorkerStageFailureCode::contract_failed, "contract_failed"},
                  {WorkerStageFailureCode::deadline_exceeded, "deadline_exceeded"},
                  {WorkerStageFailureCode::capability_unavailable, "capability_unavailable"},
                  {WorkerStageFailureCode::evidence_rejected, "evidence_rejected"},
                  {WorkerStageFailureCode::unknown, "unknown"});

struct WorkerStageEntered {
  friend bool operator==(WorkerStageEntered, WorkerStageEntered) = default;
};
struct WorkerStageCompleted {
  friend bool operator==(WorkerStageCompleted, WorkerStageCompleted) = default;
};
struct WorkerStageObserved {
  friend bool operator==(WorkerStageObserved, WorkerStageObserved) = default;
};
struct WorkerStageFailed {
  WorkerStageFailureCode code{};
  friend bool operator==(WorkerStageFailed, WorkerStageFailed) = default;
};

struct WorkerStageOutcome
    : std::variant<WorkerStageEntered, WorkerStageCompleted, WorkerStageObserved, WorkerStageFailed> {
  using variant::variant;
};
NORVANE_JSON_UNION(WorkerStageOutcome, "WorkerStageOutcome", codec::externally_tagged,
                   codec::unit<WorkerStageEntered>("entered"), codec::unit<WorkerStageCompleted>("completed"),
                   codec::unit<WorkerStageObserved>("observed"),
                   codec::fields<WorkerStageFailed>("failed", field("code", &WorkerStageFailed::code))
                       .with_texts({.unknown = codec::Unknown::skip}));

enum class AdmissionOutcome : std::uint8_t { admitted, rejected, deferred };
NORVANE_JSON_ENUM(AdmissionOutcome, "AdmissionOutcome", codec::EnumOptions{},
                  {AdmissionOutcome::admitted, "admitted"}, {AdmissionOutcome::rejected, "rejected"},
                  {AdmissionOutcome::deferred, "deferred"});

struct InstallCheckEnd {
  common::OutcomeKind outcome{};
  friend bool operator==(const InstallCheckEnd&, const InstallCheckEnd&) = default;
};
NORVANE_JSON_RECORD(InstallCheckEnd, "InstallCheckEnd", codec::lenient, field("outcome", &InstallCheckEnd::outcome));

struct RunAdmission {
  AdmissionOutcome outcome{};
  friend bool operator==(const RunAdmission&, const RunAdmission&) = default;
};
NORVANE_JSON_RECORD(RunAdmission, "RunAdmission", codec::lenient, field("outcome", &RunAdmission::outcome));

NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(WorkerLifecycle);
NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(TaskLifecycle);

// One stage of a worker harness. The desktop's reporter writes it with the outcome "entered".
struct WorkerStage {
  HarnessKind harness{};
  WorkerStageKind stage{};
  WorkerStageOutcome outcome;
  std::uint64_t elapsed_ms = 0;
  friend bool operator==(const WorkerStage&, const WorkerStage&) = default;
};
NORVANE_JSON_RECORD(WorkerStage, "WorkerStage", codec::strict, field("harness", &WorkerStage::harness),
                    field("stage", &WorkerStage::stage), field("outcome", &WorkerStage::outcome),
                    field("elapsed_ms", &WorkerStage::elapsed_ms));

}  // namespace worker

namespace cpa {

enum class CpaStageKind : std::uint8_t {
  subscription_maintenance,
  native_credential_read,
  managed_credential_read,
  artifact_locate,
  artifact_validate,
  process_spawn,
  ready_wait,
  control_call,
};
NORVANE_JSON_ENUM(CpaStageKind, "CpaStageKind", codec::EnumOptions{},
                  {CpaStageKind::subscription_maintenance, "subscription_maintenance"},
                  {CpaStageKind::native_credential_read, "native_credential_read"},
                  {CpaStageKind::managed_credential_read, "managed_credential_read"},
                  {CpaStageKind::artifact_locate, "artifact_locate"},
                  {CpaStageKind::artifact_validate, "artifact_validate"},
                  {CpaStageKind::process_spawn, "process_spawn"}, {CpaStageKind::ready_wait, "ready_wait"},
                  {CpaStageKind::control_call, "control_call"});

enum class CpaFailureCode : std::uint8_t {
  credential_source_missing,
  credential_read_failed,
  credential_store_unsupported,
  credential_login_unsupported,
  credential_account_missing,
  credential_invalid,
  managed_login_required,
  artifact_unavailable,
  artifact_rejected,
  spawn_failed,
  already_owned,
  ready_timeout,
  ready_rejected,
  control_timeout,
  control_transport,
  control_authentication,
  control_pin_not_applied,
  native_client_version_unavailable,
  control_rejected,
  unknown,
};
NORVANE_JSON_ENUM(CpaFailureCode, "CpaFailureCode", codec::EnumOptions{},
                  {CpaFailureCode::credential_source_missing, "credential_source_missing"},
                  {CpaFailureCode::credential_read_failed, "credential_read_failed"},
                  {CpaFailureCode::credential_store_unsupported, "credential_store_unsupported"},
                  {CpaFailureCode::credential_login_unsupported, "credential_login_unsupported"},
                  {CpaFailureCode::credential_account_missing, "credential_account_missing"},
                  {CpaFailureCode::credential_invalid, "credential_invalid"},
                  {CpaFailureCode::managed_login_required, "managed_login_required"},
                  {CpaFailureCode::artifact_unavailable, "artifact_unavailable"},
                  {CpaFailureCode::artifact_rejected, "artifact_rejected"},
                  {CpaFailureCode::spawn_failed, "spawn_failed"}, {CpaFailureCode::already_owned, "already_owned"},
                  {CpaFailureCode::ready_timeout, "ready_timeout"},
                  {CpaFailureCode::ready_rejected, "ready_rejected"},
                  {CpaFailureCode::control_timeout, "control_timeout"},
                  {CpaFailureCode::control_transport, "control_transport"},
                  {CpaFailureCode::control_authentication, "control_authentication"},
                  {CpaFailureCode::control_pin_not_applied, "control_pin_not_applied"},
                  {CpaFailureCode::native_client_version_unavailable, "native_client_version_unavailable"},
                  {CpaFailureCode::control_rejected, "control_rejected"}, {CpaFailureCode::unknown, "unknown"});

struct CpaStageEntered {
  friend bool operator==(CpaStageEntered, CpaStageEntered) = default;
};
struct CpaStageCompleted {
  friend bool operator==(CpaStageCompleted, CpaStageCompleted) = default;
};
struct CpaStageFailed {
  CpaFailureCode code{};
  friend bool operator==(CpaStageFailed, CpaStageFailed) = default;
};

struct CpaStageOutcome : std::variant<CpaStageEntered, CpaStageCompleted, CpaStageFailed> {
  using variant::variant;
};
NORVANE_JSON_UNION(CpaStageOutcome, "CpaStageOutcome", codec::externally_tagged,
                   codec::unit<CpaStageEntered>("entered"), codec::unit<CpaStageCompleted>("completed"),
                   codec::fields<CpaStageFailed>("failed", field("code", &CpaStageFailed::code))
                       .with_texts({.unknown = codec::Unknown::skip}));

NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(CpaLifecycle);
NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD(CredentialLease);

// One stage of the sidecar's operation; the desktop writes one while it opens the daemon. A body without
// "outcome" reads as completed.
struct CpaStage {
  CpaStageKind stage{};
  std::uint64_t elapsed_ms = 0;
  std::uint64_t restart_generation = 0;
  CpaStageOutcome outcome = CpaStageCompleted{};
  friend bool operator==(const CpaStage&, const CpaStage&) = default;
};
NORVANE_JSON_RECORD(CpaStage, "CpaStage", codec::strict, field("stage", &CpaStage::stage),
                    field("elapsed_ms", &CpaStage::elapsed_ms),
                    field("restart_generation", &CpaStage::restart_generation),
                    field("outcome", &CpaStage::outcome).or_default(+[] { return CpaStageOutcome(CpaStageCompleted{}); }));

}  // namespace cpa

namespace cpa_control {

struct CpaControl {
  cpa::CpaStageOutcome outcome;
  friend bool operator==(const CpaControl&, const CpaControl&) = default;
};
NORVANE_JSON_RECORD(CpaControl, "CpaControl", codec::lenient, field("outcome", &CpaControl::outcome));

}  // namespace cpa_control

namespace cpa_model_discovery {

enum class CpaDiscoveryUnavailable : std::uint8_t { metadata_absent, invalid_metadata, no_attempt, observation_limit };
NORVANE_JSON_ENUM(CpaDiscoveryUnavailable, "CpaDiscoveryUnavailable", codec::EnumOptions{},
                  {CpaDiscoveryUnavailable::metadata_absent, "metadata_absent"},
                  {CpaDiscoveryUnavailable::invalid_metadata, "invalid_metadata"},
                  {CpaDiscoveryUnavailable::no_attempt, "no_attempt"},
                  {CpaDiscoveryUnavailable::observation_limit, "observation_limit"});

enum class CpaDiscoveryOutcome : std::uint8_t { entered, completed, failed, discarded };
NORVANE_JSON_ENUM(CpaDiscoveryOutcome, "CpaDiscoveryOutcome", codec::EnumOptions{},
                  {CpaDiscoveryOutcome::entered, "entered"}, {CpaDiscoveryOutcome::completed, "completed"},
                  {CpaDiscoveryOutcome::failed, "failed"}, {CpaDiscoveryOutcome::discarded, "discarded"});

enum class CpaDiscoveryReason : std::uint8_t {
  missing_access_token,
  client_version_unavailable,
  cancelled,
  timeout,
  dns_failure,
  connect_failure,
  proxy_failure,
  proxy_rejected,
  tls_failure,
  transport_failure,
  http_rejected,
  body_read_failure,
  response_too_large,
  invalid_catalog,
  invalid_model_id,
  duplicate_model_id,
  empty_catalog,
  empty_after_filtering,
  account_missing,
  account_disabled,
  account_changed,
};
NORVANE_JSON_ENUM(CpaDiscoveryReason, "CpaDiscoveryReason", codec::EnumOptions{},
                  {CpaDiscoveryReason::missing_access_token, "missing_access_token"},
                  {CpaDiscoveryReason::client_version_unavailable, "client_version_unavailable"},
                  {CpaDiscoveryReason::cancelled, "cancelled"}, {CpaDiscoveryReason::timeout, "timeout"},
                  {CpaDiscoveryReason::dns_failure, "dns_failure"},
                  {CpaDiscoveryReason::connect_failure, "connect_failure"},
                  {CpaDiscoveryReason::proxy_failure, "proxy_failure"},
                  {CpaDiscoveryReason::proxy_rejected, "proxy_rejected"},
                  {CpaDiscoveryReason::tls_failure, "tls_failure"},
                  {CpaDiscoveryReason::transport_failure, "transport_failure"},
                  {CpaDiscoveryReason::http_rejected, "http_rejected"},
                  {CpaDiscoveryReason::body_read_failure, "body_read_failure"},
                  {CpaDiscoveryReason::response_too_large, "response_too_large"},
                  {CpaDiscoveryReason::invalid_catalog, "invalid_catalog"},
                  {CpaDiscoveryReason::invalid_model_id, "invalid_model_id"},
                  {CpaDiscoveryReason::duplicate_model_id, "duplicate_model_id"},
                  {CpaDiscoveryReason::empty_catalog, "empty_catalog"},
                  {CpaDiscoveryReason::empty_after_filtering, "empty_after_filtering"},
                  {CpaDiscoveryReason::account_missing, "account_missing"},
                  {CpaDiscoveryReason::account_disabled, "account_disabled"},
                  {CpaDiscoveryReason::account_changed, "account_changed"});

struct CpaDiscoveryAttempt {
  CpaDiscoveryOutcome outcome{};
  std::optional<CpaDiscoveryReason> reason;
  friend bool operator==(const CpaDiscoveryAttempt&, const CpaDiscoveryAttempt&) = default;
};
NORVANE_JSON_RECORD(CpaDiscoveryAttempt, "CpaDiscoveryAttempt", codec::lenient,
                    field("outcome", &CpaDiscoveryAttempt::outcome),
                    field("reason", &CpaDiscoveryAttempt::reason).omit_none().omissible_at_end());

struct DiscoveryUnavailable {
  CpaDiscoveryUnavailable reason{};
  friend bool operator==(const DiscoveryUnavailable&, const DiscoveryUnavailable&) = default;
};
struct DiscoveryObserved {
  CpaDiscoveryAttempt attempt;
  friend bool operator==(const DiscoveryObserved&, const DiscoveryObserved&) = default;
};

struct CpaDiscoveryObservation : std::variant<DiscoveryUnavailable, DiscoveryObserved> {
  using variant::variant;
};
NORVANE_JSON_UNION(CpaDiscoveryObservation, "CpaDiscoveryObservation", codec::internally_tagged("status"),
                   codec::fields<DiscoveryUnavailable>("unavailable", field("reason", &DiscoveryUnavailable::reason))
                       .with_texts({.unknown = codec::Unknown::skip}),
                   codec::fields<DiscoveryObserved>("observed", field("attempt", &DiscoveryObserved::attempt))
                       .with_texts({.unknown = codec::Unknown::skip}));

struct CpaModelDiscovery {
  CpaDiscoveryObservation observation;
  friend bool operator==(const CpaModelDiscovery&, const CpaModelDiscovery&) = default;
};
NORVANE_JSON_RECORD(CpaModelDiscovery, "CpaModelDiscovery", codec::lenient,
                    field("observation", &CpaModelDiscovery::observation));

}  // namespace cpa_model_discovery

#undef NORVANE_DIAGNOSTICS_OPAQUE_PAYLOAD

}  // namespace norvane_diagnostics::event
