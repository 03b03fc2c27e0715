/*
 * Defines the JSON form of each event body as a C++ type followed by its table, grouped in one
 * namespace per family. Enums map to strings, records to objects and variants to a tagged form,
 * and a nested value is read by the table of its own type. Families stand alone, except that
 * sidecar_control reuses the stage outcome from sidecar. Members held by value need complete
 * types, so inner records come before the ones that hold them. The tables do not check one member
 * against another, so code that builds or reads a body must keep such rules itself.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "norvane/diagnostics/event/common.hpp"
#include "norvane/diagnostics/event/model.hpp"
#include "norvane/diagnostics/event/native_completion.hpp"
#include "norvane/diagnostics/identity.hpp"
#include "norvane/domain/json/codec.hpp"

// The payloads of the resident daemon's events, by family. The desktop reads them from the daemon's log
// and writes them back unchanged; it writes two of them itself ("worker_stage" and "cpa_stage"). Every
// body is strict: a key outside its table, a key given twice or a missing required key rejects it. Per key,
// an absent value is either left out or written as null, as each body declares; the reader takes a missing
// key and null alike as absent.
namespace norvane_diagnostics::event {

namespace codec = norvane_domain::json::codec;
using codec::field;

using identity::CorrelationToken;
using model::IngressProtocol;

namespace content {

// memory has the value 0, so a SpillBegin built without a mode says memory rather than nothing.
// The reader leaves no such gap: the key is required, and a body without it is rejected.
enum class StorageMode : std::uint8_t { memory, disk };
NORVANE_JSON_ENUM(StorageMode, "StorageMode", codec::EnumOptions{}, {StorageMode::memory, "memory"},
                  {StorageMode::disk, "disk"});

enum class ContentRole : std::uint8_t { request, response, stream, backing };
NORVANE_JSON_ENUM(ContentRole, "ContentRole", codec::EnumOptions{}, {ContentRole::request, "request"},
                  {ContentRole::response, "response"}, {ContentRole::stream, "stream"},
                  {ContentRole::backing, "backing"});

enum class CaptureOutcome : std::uint8_t { success, abort };
NORVANE_JSON_ENUM(CaptureOutcome, "CaptureOutcome", codec::EnumOptions{},
                  {CaptureOutcome::success, "success"}, {CaptureOutcome::abort, "abort"});

// Carries the cause without figures. integrity_failure here gives no byte counts; those belong to
// the IntegrityFailure record, which has its own IntegrityReason.
enum class CaptureAbortReason : std::uint8_t {
  canonical_content_unavailable,
  canonical_capture_not_bound,
  canonical_capture_state_unavailable,
  response_serialization_failed,
  integrity_failure,
  other
};
NORVANE_JSON_ENUM(CaptureAbortReason, "CaptureAbortReason", codec::EnumOptions{},
                  {CaptureAbortReason::canonical_content_unavailable, "canonical_content_unavailable"},
                  {CaptureAbortReason::canonical_capture_not_bound, "canonical_capture_not_bound"},
                  {CaptureAbortReason::canonical_capture_state_unavailable,
                   "canonical_capture_state_unavailable"},
                  {CaptureAbortReason::response_serialization_failed, "response_serialization_failed"},
                  {CaptureAbortReason::integrity_failure, "integrity_failure"},
                  {CaptureAbortReason::other, "other"});

// Each of these travels with the same two byte counts, so the counts alone do not identify the
// cause: two contents of 64 bytes each can still have different digests.
enum class IntegrityReason : std::uint8_t {
  backing_missing,
  backing_shorter_than_declared,
  digest_mismatch,
  io
};
NORVANE_JSON_ENUM(IntegrityReason, "IntegrityReason", codec::EnumOptions{},
                  {IntegrityReason::backing_missing, "backing_missing"},
                  {IntegrityReason::backing_shorter_than_declared, "backing_shorter_than_declared"},
                  {IntegrityReason::digest_mismatch, "digest_mismatch"}, {IntegrityReason::io, "io"});

struct SpillBegin {
  StorageMode mode{};
  friend bool operator==(const SpillBegin&, const SpillBegin&) = default;
};
NORVANE_JSON_RECORD(SpillBegin, "SpillBegin", codec::strict, field("mode", &SpillBegin::mode));

// The reader ties "abort" to no outcome: a success may carry a reason and an abort may lack one.
struct ContentCaptureEnd {
  ContentRole role{};
  CaptureOutcome outcome{};
  // The five counters from here on are read as they come, with no check between them, and a zero
  // is still written. A capture that saw nothing has "bytes":0 and not a missing key.
  std::uint64_t bytes = 0;
  std::uint64_t chunks = 0;
  std::uint64_t read_calls = 0;
  std::uint64_t short_reads = 0;
  // Cannot be worked out from the totals: 300 bytes in 3 chunks fits a largest chunk of 100 as
  // well as one of 200. It has to be tracked while the chunks pass.
  std::uint64_t max_chunk_bytes = 0;
  std::optional<CaptureAbortReason> abort;
  friend bool operator==(const ContentCaptureEnd&, const ContentCaptureEnd&) = default;
};
NORVANE_JSON_RECORD(ContentCaptureEnd, "ContentCaptureEnd", codec::strict,
                    field("role", &ContentCaptureEnd::role), field("outcome", &ContentCaptureEnd::outcome),
                    field("bytes", &ContentCaptureEnd::bytes), field("chunks", &ContentCaptureEnd::chunks),
                    field("read_calls", &ContentCaptureEnd::read_calls),
                    field("short_reads", &ContentCaptureEnd::short_reads),
                    field("max_chunk_bytes", &ContentCaptureEnd::max_chunk_bytes),
                    field("abort", &ContentCaptureEnd::abort).omit_none().omissible_at_end());

struct IntegrityFailure {
  IntegrityReason reason{};
  std::uint64_t expected_bytes = 0;
  std::uint64_t actual_bytes = 0;
  friend bool operator==(const IntegrityFailure&, const IntegrityFailure&) = default;
};
NORVANE_JSON_RECORD(IntegrityFailure, "IntegrityFailure", codec::strict,
                    field("reason", &IntegrityFailure::reason),
                    field("expected_bytes", &IntegrityFailure::expected_bytes),
                    field("actual_bytes", &IntegrityFailure::actual_bytes));

}  // namespace content

namespace worker {

// The first enumerator, not unknown, is the default of the records that hold a harness. A builder
// that cannot tell the harness has to set unknown explicitly.
enum class HarnessKind : std::uint8_t { claude, codex, unknown };
NORVANE_JSON_ENUM(HarnessKind, "HarnessKind", codec::EnumOptions{}, {HarnessKind::claude, "claude"},
                  {HarnessKind::codex, "codex"}, {HarnessKind::unknown, "unknown"});

enum class WorkerStageKind : std::uint8_t {
  artifact_measure,
  probe_load,
  probe_session,
  probe_prompt,
  loopback,
  verify
};
NORVANE_JSON_ENUM(WorkerStageKind, "WorkerStageKind", codec::EnumOptions{},
                  {WorkerStageKind::artifact_measure, "artifact_measure"},
                  {WorkerStageKind::probe_load, "probe_load"},
                  {WorkerStageKind::probe_session, "probe_session"},
                  {WorkerStageKind::probe_prompt, "probe_prompt"}, {WorkerStageKind::loopback, "loopback"},
                  {WorkerStageKind::verify, "verify"});

// Some texts, such as artifact_unavailable, also occur in SidecarFailureCode, yet the two are
// separate enums with separate tables; a code added to one is not known to the other.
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

// Has no members but still declares equality, because comparing two variants compares the
// alternatives they hold. Without it, comparing two WorkerStage values would not compile.
struct WorkerStageEntered {
  friend bool operator==(WorkerStageEntered, WorkerStageEntered) = default;
};
// Being empty does not make it equal to the other empty alternatives: the variant first compares
// which alternative is held, so completed and observed differ although neither has data.
struct WorkerStageCompleted {
  friend bool operator==(WorkerStageCompleted, WorkerStageCompleted) = default;
};
struct WorkerStageObserved {
  friend bool operator==(WorkerStageObserved, WorkerStageObserved) = default;
};
// The one alternative with data. Two failures are equal only when their codes match, and the code
// has no default in the table below, so a failure has to name one.
struct WorkerStageFailed {
  WorkerStageFailureCode code{};
  friend bool operator==(WorkerStageFailed, WorkerStageFailed) = default;
};

// A type of its own over std::variant, so it can have its own table while std::get still works on
// it. The inherited constructors let it be built straight from an alternative. A
// default-constructed one holds the first alternative, entered, so the order of this list matters.
struct WorkerStageOutcome
    : std::variant<WorkerStageEntered, WorkerStageCompleted, WorkerStageObserved, WorkerStageFailed> {
  using variant::variant;
};
// Externally tagged: an alternative without data is written as its bare name, "entered", and a
// failure as an object keyed by the name, {"failed":{"code":"deadline_exceeded"}}. The failed
// entry sets its unknown handling to skip, where the records around it are codec::strict, so do
// not assume that both treat an extra key alike.
NORVANE_JSON_UNION(WorkerStageOutcome, "WorkerStageOutcome", codec::externally_tagged,
                   codec::unit<WorkerStageEntered>("entered"), codec::unit<WorkerStageCompleted>("completed"),
                   codec::unit<WorkerStageObserved>("observed"),
                   codec::fields<WorkerStageFailed>("failed", field("code", &WorkerStageFailed::code))
                       .with_texts({.unknown = codec::Unknown::skip}));

// deferred is neither of the other two: code that tests only for admitted lumps a deferred run
// with the rejected ones unless it handles this value on its own.
enum class AdmissionOutcome : std::uint8_t { admitted, rejected, deferred };
NORVANE_JSON_ENUM(AdmissionOutcome, "AdmissionOutcome", codec::EnumOptions{},
                  {AdmissionOutcome::admitted, "admitted"}, {AdmissionOutcome::rejected, "rejected"},
                  {AdmissionOutcome::deferred, "deferred"});

// not_required and unknown say different things, and folding either into granted or denied would
// lose that. granted is the value-initialized default, so a builder must set the member whatever
// the result.
enum class PermissionOutcome : std::uint8_t { granted, denied, not_required, unknown };
NORVANE_JSON_ENUM(PermissionOutcome, "PermissionOutcome", codec::EnumOptions{},
                  {PermissionOutcome::granted, "granted"}, {PermissionOutcome::denied, "denied"},
                  {PermissionOutcome::not_required, "not_required"}, {PermissionOutcome::unknown, "unknown"});

enum class WorkerLifecyclePhase : std::uint8_t { spawn, exit };
NORVANE_JSON_ENUM(WorkerLifecyclePhase, "WorkerLifecyclePhase", codec::EnumOptions{},
                  {WorkerLifecyclePhase::spawn, "spawn"}, {WorkerLifecyclePhase::exit, "exit"});

// cancel as a phase is not cancelled as a state: TaskLifecycle carries both members and nothing
// makes them agree, so a body with phase cancel and state running is read without complaint.
enum class TaskLifecyclePhase : std::uint8_t { cancel, end };
NORVANE_JSON_ENUM(TaskLifecyclePhase, "TaskLifecyclePhase", codec::EnumOptions{},
                  {TaskLifecyclePhase::cancel, "cancel"}, {TaskLifecyclePhase::end, "end"});

enum class TaskState : std::uint8_t { pending, running, completed, failed, cancelled, unknown };
NORVANE_JSON_ENUM(TaskState, "TaskState", codec::EnumOptions{}, {TaskState::pending, "pending"},
                  {TaskState::running, "running"}, {TaskState::completed, "completed"},
                  {TaskState::failed, "failed"}, {TaskState::cancelled, "cancelled"},
                  {TaskState::unknown, "unknown"});

struct InstallCheckEnd {
  HarnessKind harness{};
  common::OutcomeKind outcome{};
  PermissionOutcome permission{};
  std::uint64_t elapsed_ms = 0;
  friend bool operator==(const InstallCheckEnd&, const InstallCheckEnd&) = default;
};
NORVANE_JSON_RECORD(InstallCheckEnd, "InstallCheckEnd", codec::strict,
                    field("harness", &InstallCheckEnd::harness), field("outcome", &InstallCheckEnd::outcome),
                    field("permission", &InstallCheckEnd::permission),
                    field("elapsed_ms", &InstallCheckEnd::elapsed_ms));

struct RunAdmission {
  AdmissionOutcome outcome{};
  // The two tokens are independent: a body may have both, one or neither, whatever the outcome.
  // Test each before use, since * on an empty optional is undefined and value() throws.
  std::optional<CorrelationToken> task;
  std::optional<CorrelationToken> run;
  friend bool operator==(const RunAdmission&, const RunAdmission&) = default;
};
NORVANE_JSON_RECORD(RunAdmission, "RunAdmission", codec::strict, field("outcome", &RunAdmission::outcome),
                    field("task", &RunAdmission::task).omit_none().omissible_at_end(),
                    field("run", &RunAdmission::run).omit_none().omissible_at_end());

// Exit codes and signals are signed: a worker killed before it could report reads as a negative code.
struct WorkerLifecycle {
  WorkerLifecyclePhase phase{};
  // An exit code of 0 is a real result, so it must stay distinct from none. The table writes
  // "exit_code":0 for the first and leaves the key out for the second.
  std::optional<std::int32_t> exit_code;
  // Optional apart from the exit code, so a body may carry either, both or neither. They are not
  // tied to the phase: a spawn with an exit code is still read.
  std::optional<std::int32_t> signal;
  std::optional<CorrelationToken> task;
  std::optional<CorrelationToken> run;
  friend bool operator==(const WorkerLifecycle&, const WorkerLifecycle&) = default;
};
NORVANE_JSON_RECORD(WorkerLifecycle, "WorkerLifecycle", codec::strict,
                    field("phase", &WorkerLifecycle::phase),
                    field("exit_code", &WorkerLifecycle::exit_code).omit_none().omissible_at_end(),
                    field("signal", &WorkerLifecycle::signal).omit_none().omissible_at_end(),
                    field("task", &WorkerLifecycle::task).omit_none().omissible_at_end(),
                    field("run", &WorkerLifecycle::run).omit_none().omissible_at_end());

struct TaskLifecycle {
  TaskLifecyclePhase phase{};
  TaskState state{};
  std::optional<CorrelationToken> task;
  std::optional<CorrelationToken> run;
  friend bool operator==(const TaskLifecycle&, const TaskLifecycle&) = default;
};
NORVANE_JSON_RECORD(TaskLifecycle, "TaskLifecycle", codec::strict, field("phase", &TaskLifecycle::phase),
                    field("state", &TaskLifecycle::state),
                    field("task", &TaskLifecycle::task).omit_none().omissible_at_end(),
                    field("run", &TaskLifecycle::run).omit_none().omissible_at_end());

// One stage of a worker harness. The desktop's reporter writes it with the outcome "entered".
struct WorkerStage {
  HarnessKind harness{};
  WorkerStageKind stage{};
  // No initializer is given, so the variant's default constructor picks entered. On reading this
  // does not help: the outcome key has no default here, and a body without it is rejected, unlike
  // in SidecarStage.
  WorkerStageOutcome outcome;
  std::uint64_t elapsed_ms = 0;
  friend bool operator==(const WorkerStage&, const WorkerStage&) = default;
};
NORVANE_JSON_RECORD(WorkerStage, "WorkerStage", codec::strict, field("harness", &WorkerStage::harness),
                    field("stage", &WorkerStage::stage), field("outcome", &WorkerStage::outcome),
                    field("elapsed_ms", &WorkerStage::elapsed_ms));

}  // namespace worker

namespace sidecar {

enum class SidecarStageKind : std::uint8_t {
  subscription_maintenance,
  native_credential_read,
  managed_credential_read,
  artifact_locate,
  artifact_validate,
  process_spawn,
  ready_wait,
  control_call,
};
// The C++ name says Sidecar while the name handed to the codec begins with Cpa, as it does for
// most types of the sidecar families. The two are separate, so renaming the C++ type does not call
// for a new string here.
NORVANE_JSON_ENUM(SidecarStageKind, "CpaStageKind", codec::EnumOptions{},
                  {SidecarStageKind::subscription_maintenance, "subscription_maintenance"},
                  {SidecarStageKind::native_credential_read, "native_credential_read"},
                  {SidecarStageKind::managed_credential_read, "managed_credential_read"},
                  {SidecarStageKind::artifact_locate, "artifact_locate"},
                  {SidecarStageKind::artifact_validate, "artifact_validate"},
                  {SidecarStageKind::process_spawn, "process_spawn"},
                  {SidecarStageKind::ready_wait, "ready_wait"},
                  {SidecarStageKind::control_call, "control_call"});

// Shared by SidecarStage and SidecarControl through SidecarStageOutcome, so one list serves
// credentials, artifacts, start-up and control calls. Nothing limits a code to its own stage:
// ready_timeout can be read with process_spawn.
enum class SidecarFailureCode : std::uint8_t {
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
NORVANE_JSON_ENUM(
    SidecarFailureCode, "CpaFailureCode", codec::EnumOptions{},
    {SidecarFailureCode::credential_source_missing, "credential_source_missing"},
    {SidecarFailureCode::credential_read_failed, "credential_read_failed"},
    {SidecarFailureCode::credential_store_unsupported, "credential_store_unsupported"},
    {SidecarFailureCode::credential_login_unsupported, "credential_login_unsupported"},
    {SidecarFailureCode::credential_account_missing, "credential_account_missing"},
    {SidecarFailureCode::credential_invalid, "credential_invalid"},
    {SidecarFailureCode::managed_login_required, "managed_login_required"},
    {SidecarFailureCode::artifact_unavailable, "artifact_unavailable"},
    {SidecarFailureCode::artifact_rejected, "artifact_rejected"},
    {SidecarFailureCode::spawn_failed, "spawn_failed"}, {SidecarFailureCode::already_owned, "already_owned"},
    {SidecarFailureCode::ready_timeout, "ready_timeout"},
    {SidecarFailureCode::ready_rejected, "ready_rejected"},
    {SidecarFailureCode::control_timeout, "control_timeout"},
    {SidecarFailureCode::control_transport, "control_transport"},
    {SidecarFailureCode::control_authentication, "control_authentication"},
    {SidecarFailureCode::control_pin_not_applied, "control_pin_not_applied"},
    {SidecarFailureCode::native_client_version_unavailable, "native_client_version_unavailable"},
    {SidecarFailureCode::control_rejected, "control_rejected"}, {SidecarFailureCode::unknown, "unknown"});

struct SidecarStageEntered {
  friend bool operator==(SidecarStageEntered, SidecarStageEntered) = default;
};
struct SidecarStageCompleted {
  friend bool operator==(SidecarStageCompleted, SidecarStageCompleted) = default;
};
struct SidecarStageFailed {
  SidecarFailureCode code{};
  friend bool operator==(SidecarStageFailed, SidecarStageFailed) = default;
};

// There is no observed alternative here, unlike in WorkerStageOutcome. The first one, entered, is
// what default construction gives; SidecarStage overrides that with completed, while
// SidecarControl keeps it.
struct SidecarStageOutcome : std::variant<SidecarStageEntered, SidecarStageCompleted, SidecarStageFailed> {
  using variant::variant;
};
// Same form as the worker's: "completed" as a bare string, a failure as
// {"failed":{"code":"spawn_failed"}}. Stages and control phases both use it, so a change here
// alters two bodies.
NORVANE_JSON_UNION(SidecarStageOutcome, "CpaStageOutcome", codec::externally_tagged,
                   codec::unit<SidecarStageEntered>("entered"),
                   codec::unit<SidecarStageCompleted>("completed"),
                   codec::fields<SidecarStageFailed>("failed", field("code", &SidecarStageFailed::code))
                       .with_texts({.unknown = codec::Unknown::skip}));

enum class SidecarPhase : std::uint8_t { start, ready, exit };
NORVANE_JSON_ENUM(SidecarPhase, "CpaPhase", codec::EnumOptions{}, {SidecarPhase::start, "start"},
                  {SidecarPhase::ready, "ready"}, {SidecarPhase::exit, "exit"});

struct SidecarLifecycle {
  SidecarPhase phase{};
  std::uint64_t elapsed_ms = 0;
  std::optional<std::int32_t> exit_code;
  std::optional<std::int32_t> signal;
  friend bool operator==(const SidecarLifecycle&, const SidecarLifecycle&) = default;
};
NORVANE_JSON_RECORD(SidecarLifecycle, "CpaLifecycle", codec::strict, field("phase", &SidecarLifecycle::phase),
                    field("elapsed_ms", &SidecarLifecycle::elapsed_ms),
                    field("exit_code", &SidecarLifecycle::exit_code).omit_none().omissible_at_end(),
                    field("signal", &SidecarLifecycle::signal).omit_none().omissible_at_end());

// granted is the first value and thus the default, so a CredentialLease left unset claims success.
// Set the result on each path that builds one.
enum class LeaseResultCode : std::uint8_t { granted, denied, expired, unavailable, unknown };
NORVANE_JSON_ENUM(LeaseResultCode, "LeaseResultCode", codec::EnumOptions{},
                  {LeaseResultCode::granted, "granted"}, {LeaseResultCode::denied, "denied"},
                  {LeaseResultCode::expired, "expired"}, {LeaseResultCode::unavailable, "unavailable"},
                  {LeaseResultCode::unknown, "unknown"});

// Three values concern the pool and four the lease. The enum serves as the optional detail of a
// CredentialLease and does not settle the result by itself.
enum class NativeCredentialLookupStage : std::uint8_t {
  pool_binding_missing,
  pool_source_not_ready,
  pool_empty,
  lease_owner_invalid,
  lease_source_missing,
  lease_source_not_ready,
  lease_reference_missing
};
NORVANE_JSON_ENUM(NativeCredentialLookupStage, "NativeCredentialLookupStage", codec::EnumOptions{},
                  {NativeCredentialLookupStage::pool_binding_missing, "pool_binding_missing"},
                  {NativeCredentialLookupStage::pool_source_not_ready, "pool_source_not_ready"},
                  {NativeCredentialLookupStage::pool_empty, "pool_empty"},
                  {NativeCredentialLookupStage::lease_owner_invalid, "lease_owner_invalid"},
                  {NativeCredentialLookupStage::lease_source_missing, "lease_source_missing"},
                  {NativeCredentialLookupStage::lease_source_not_ready, "lease_source_not_ready"},
                  {NativeCredentialLookupStage::lease_reference_missing, "lease_reference_missing"});

struct CredentialLease {
  LeaseResultCode result{};
  // Can stand beside any result. An empty stage is left out, giving {"result":"denied"}, so a
  // reader must not take a refusal as a promise that a stage is there.
  std::optional<NativeCredentialLookupStage> stage;
  friend bool operator==(const CredentialLease&, const CredentialLease&) = default;
};
NORVANE_JSON_RECORD(CredentialLease, "CredentialLease", codec::strict,
                    field("result", &CredentialLease::result),
                    field("stage", &CredentialLease::stage).omit_none().omissible_at_end());

// One stage of the sidecar's operation; the desktop writes one while it opens the daemon. A body without
// "outcome" reads as completed.
struct SidecarStage {
  SidecarStageKind stage{};
  std::uint64_t elapsed_ms = 0;
  std::uint64_t restart_generation = 0;
  // Replaces the variant's own default, entered, so that a SidecarStage built in C++ agrees with
  // one read from a body without an outcome. Keep it in step with the function in the table.
  SidecarStageOutcome outcome = SidecarStageCompleted{};
  friend bool operator==(const SidecarStage&, const SidecarStage&) = default;
};
NORVANE_JSON_RECORD(SidecarStage, "CpaStage", codec::strict, field("stage", &SidecarStage::stage),
                    field("elapsed_ms", &SidecarStage::elapsed_ms),
                    field("restart_generation", &SidecarStage::restart_generation),
                    field("outcome", &SidecarStage::outcome).or_default(+[] {
                      // The lambda has no captures, so the unary plus turns it into a plain
                      // function pointer. It has to name completed itself: a default-constructed
                      // SidecarStageOutcome would hold entered, and a body without the key would
                      // then read as a stage only begun.
                      return SidecarStageOutcome(SidecarStageCompleted{});
                    }));

}  // namespace sidecar

namespace sidecar_control {

// Two of the six are pins, and the results of a pin's checks go into SidecarPinChecks. The other
// phases still need that member in their body, where an empty record will do.
enum class SidecarControlPhase : std::uint8_t {
  inventory_read,
  account_read,
  controls_read,
  controls_patch,
  account_pin,
  catalog_pin
};
NORVANE_JSON_ENUM(SidecarControlPhase, "CpaControlPhase", codec::EnumOptions{},
                  {SidecarControlPhase::inventory_read, "inventory_read"},
                  {SidecarControlPhase::account_read, "account_read"},
                  {SidecarControlPhase::controls_read, "controls_read"},
                  {SidecarControlPhase::controls_patch, "controls_patch"},
                  {SidecarControlPhase::account_pin, "account_pin"},
                  {SidecarControlPhase::catalog_pin, "catalog_pin"});

// Which checks of a pin ran, each only when it did; an empty record is written as {}.
struct SidecarPinChecks {
  // Three states, not two: true, false, and empty for a check that did not run. An if on the
  // optional alone asks only whether it ran, so it also passes when the check ran and failed; look
  // at the value inside as well.
  std::optional<bool> account_index_matches;
  std::optional<bool> account_retry_zero;
  std::optional<bool> persisted_prefix_matches;
  std::optional<bool> persisted_retry_zero;
  std::optional<bool> persisted_cooling_disabled;
  std::optional<bool> account_models_nonempty;
  std::optional<bool> account_models_prefixed;
  std::optional<bool> account_model_ids_valid;
  // A count of 0 is written, since it was counted; only an empty optional drops the key. The
  // reader does not compare it with account_models_nonempty.
  std::optional<std::uint32_t> account_model_count;
  // Counts what is missing, so 0 is the good result here, and an absent count must not be read as
  // 0.
  std::optional<std::uint32_t> catalog_missing_count;
  friend bool operator==(const SidecarPinChecks&, const SidecarPinChecks&) = default;
};
// Each field may be left out, so the body ranges from no keys to ten. A failed check shows as a
// key with false, for example {"account_retry_zero":false}.
NORVANE_JSON_RECORD(
    SidecarPinChecks, "CpaPinChecks", codec::strict,
    field("account_index_matches", &SidecarPinChecks::account_index_matches).omit_none().omissible_at_end(),
    field("account_retry_zero", &SidecarPinChecks::account_retry_zero).omit_none().omissible_at_end(),
    field("persisted_prefix_matches", &SidecarPinChecks::persisted_prefix_matches)
        .omit_none()
        .omissible_at_end(),
    field("persisted_retry_zero", &SidecarPinChecks::persisted_retry_zero).omit_none().omissible_at_end(),
    field("persisted_cooling_disabled", &SidecarPinChecks::persisted_cooling_disabled)
        .omit_none()
        .omissible_at_end(),
    field("account_models_nonempty", &SidecarPinChecks::account_models_nonempty)
        .omit_none()
        .omissible_at_end(),
    field("account_models_prefixed", &SidecarPinChecks::account_models_prefixed)
        .omit_none()
        .omissible_at_end(),
    field("account_model_ids_valid", &SidecarPinChecks::account_model_ids_valid)
        .omit_none()
        .omissible_at_end(),
    field("account_model_count", &SidecarPinChecks::account_model_count).omit_none().omissible_at_end(),
    field("catalog_missing_count", &SidecarPinChecks::catalog_missing_count).omit_none().omissible_at_end());

// Unlike a stage, a control phase must name its outcome: a missing "outcome" rejects the body.
struct SidecarControl {
  SidecarControlPhase phase{};
  // Borrowed from sidecar, so its table and failure codes apply here too. A value built in C++
  // starts as entered, since no initializer replaces the variant's first alternative.
  sidecar::SidecarStageOutcome outcome;
  std::uint64_t elapsed_ms = 0;
  // Stands beside elapsed_ms as a second figure. Neither is derived from the other or checked
  // against budget_ms, so a total above the budget is read as it is.
  std::uint64_t total_elapsed_ms = 0;
  std::uint64_t budget_ms = 0;
  bool refresh_models = false;
  std::optional<std::uint32_t> account_ordinal;
  std::uint32_t polls = 0;
  // Not optional: a phase with no checks still writes "checks":{}, and a body without the key is
  // rejected.
  SidecarPinChecks checks;
  friend bool operator==(const SidecarControl&, const SidecarControl&) = default;
};
NORVANE_JSON_RECORD(SidecarControl, "CpaControl", codec::strict, field("phase", &SidecarControl::phase),
                    field("outcome", &SidecarControl::outcome),
                    field("elapsed_ms", &SidecarControl::elapsed_ms),
                    field("total_elapsed_ms", &SidecarControl::total_elapsed_ms),
                    field("budget_ms", &SidecarControl::budget_ms),
                    field("refresh_models", &SidecarControl::refresh_models),
                    field("account_ordinal", &SidecarControl::account_ordinal).omit_none(),
                    field("polls", &SidecarControl::polls), field("checks", &SidecarControl::checks));

}  // namespace sidecar_control

namespace sidecar_model_discovery {

enum class SidecarDiscoveryUnavailable : std::uint8_t {
  metadata_absent,
  invalid_metadata,
  no_attempt,
  observation_limit
};
NORVANE_JSON_ENUM(SidecarDiscoveryUnavailable, "CpaDiscoveryUnavailable", codec::EnumOptions{},
                  {SidecarDiscoveryUnavailable::metadata_absent, "metadata_absent"},
                  {SidecarDiscoveryUnavailable::invalid_metadata, "invalid_metadata"},
                  {SidecarDiscoveryUnavailable::no_attempt, "no_attempt"},
                  {SidecarDiscoveryUnavailable::observation_limit, "observation_limit"});

enum class SidecarDiscoveryPhase : std::uint8_t {
  credentials,
  client_version,
  request,
  response,
  catalog,
  registration
};
NORVANE_JSON_ENUM(SidecarDiscoveryPhase, "CpaDiscoveryPhase", codec::EnumOptions{},
                  {SidecarDiscoveryPhase::credentials, "credentials"},
                  {SidecarDiscoveryPhase::client_version, "client_version"},
                  {SidecarDiscoveryPhase::request, "request"}, {SidecarDiscoveryPhase::response, "response"},
                  {SidecarDiscoveryPhase::catalog, "catalog"},
                  {SidecarDiscoveryPhase::registration, "registration"});

// A flat enum, unlike SidecarStageOutcome: failed holds no code, and the cause sits in a separate
// optional reason. So a completed outcome with a reason, or a failure without one, is readable.
enum class SidecarDiscoveryOutcome : std::uint8_t { entered, completed, failed, discarded };
NORVANE_JSON_ENUM(SidecarDiscoveryOutcome, "CpaDiscoveryOutcome", codec::EnumOptions{},
                  {SidecarDiscoveryOutcome::entered, "entered"},
                  {SidecarDiscoveryOutcome::completed, "completed"},
                  {SidecarDiscoveryOutcome::failed, "failed"},
                  {SidecarDiscoveryOutcome::discarded, "discarded"});

// One list for the whole discovery, with no tie between a reason and a phase. empty_catalog and
// empty_after_filtering are two values, so code that treats an empty result as one case must test
// for both.
enum class SidecarDiscoveryReason : std::uint8_t {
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
NORVANE_JSON_ENUM(SidecarDiscoveryReason, "CpaDiscoveryReason", codec::EnumOptions{},
                  {SidecarDiscoveryReason::missing_access_token, "missing_access_token"},
                  {SidecarDiscoveryReason::client_version_unavailable, "client_version_unavailable"},
                  {SidecarDiscoveryReason::cancelled, "cancelled"},
                  {SidecarDiscoveryReason::timeout, "timeout"},
                  {SidecarDiscoveryReason::dns_failure, "dns_failure"},
                  {SidecarDiscoveryReason::connect_failure, "connect_failure"},
                  {SidecarDiscoveryReason::proxy_failure, "proxy_failure"},
                  {SidecarDiscoveryReason::proxy_rejected, "proxy_rejected"},
                  {SidecarDiscoveryReason::tls_failure, "tls_failure"},
                  {SidecarDiscoveryReason::transport_failure, "transport_failure"},
                  {SidecarDiscoveryReason::http_rejected, "http_rejected"},
                  {SidecarDiscoveryReason::body_read_failure, "body_read_failure"},
                  {SidecarDiscoveryReason::response_too_large, "response_too_large"},
                  {SidecarDiscoveryReason::invalid_catalog, "invalid_catalog"},
                  {SidecarDiscoveryReason::invalid_model_id, "invalid_model_id"},
                  {SidecarDiscoveryReason::duplicate_model_id, "duplicate_model_id"},
                  {SidecarDiscoveryReason::empty_catalog, "empty_catalog"},
                  {SidecarDiscoveryReason::empty_after_filtering, "empty_after_filtering"},
                  {SidecarDiscoveryReason::account_missing, "account_missing"},
                  {SidecarDiscoveryReason::account_disabled, "account_disabled"},
                  {SidecarDiscoveryReason::account_changed, "account_changed"});

struct SidecarDiscoveryTiming {
  SidecarDiscoveryPhase phase{};
  SidecarDiscoveryOutcome outcome{};
  std::uint64_t elapsed_ms = 0;
  std::optional<SidecarDiscoveryReason> reason;
  std::optional<std::uint64_t> model_count;
  friend bool operator==(const SidecarDiscoveryTiming&, const SidecarDiscoveryTiming&) = default;
};
NORVANE_JSON_RECORD(
    SidecarDiscoveryTiming, "CpaDiscoveryTiming", codec::strict,
    field("phase", &SidecarDiscoveryTiming::phase), field("outcome", &SidecarDiscoveryTiming::outcome),
    field("elapsed_ms", &SidecarDiscoveryTiming::elapsed_ms),
    field("reason", &SidecarDiscoveryTiming::reason).omit_none().omissible_at_end(),
    field("model_count", &SidecarDiscoveryTiming::model_count).omit_none().omissible_at_end());

// One discovery attempt; its timings are always written, an empty list as [].
struct SidecarDiscoveryAttempt {
  // A plain number whose default 0 is not reserved here, so it cannot serve as a sign that there
  // was no attempt. That case belongs to DiscoveryUnavailable.
  std::uint64_t attempt_id = 0;
  SidecarDiscoveryPhase phase{};
  SidecarDiscoveryOutcome outcome{};
  std::optional<SidecarDiscoveryReason> reason;
  std::uint64_t elapsed_ms = 0;
  // A second figure beside elapsed_ms. Neither is computed from the timings here, so a sum over
  // those entries may differ from both.
  std::uint64_t phase_elapsed_ms = 0;
  std::optional<std::uint16_t> http_status;
  std::optional<std::uint16_t> proxy_status;
  std::optional<std::uint64_t> model_count;
  // An empty value says that the comparison has no result, which is not the same as false.
  // Comparing the optional with false finds a known mismatch; negating the optional finds the
  // empty case instead. The same goes for registration_epoch_matches.
  std::optional<bool> generation_matches;
  std::optional<bool> registration_epoch_matches;
  // Starts empty. Comparing two attempts compares this list in order, so the same entries in
  // another order make the attempts unequal.
  std::vector<SidecarDiscoveryTiming> timings;
  friend bool operator==(const SidecarDiscoveryAttempt&, const SidecarDiscoveryAttempt&) = default;
};
// The timings have no option, so their key is required on reading. Each optional value is left out
// when empty, which lets a written attempt shrink to six keys.
NORVANE_JSON_RECORD(
    SidecarDiscoveryAttempt, "CpaDiscoveryAttempt", codec::strict,
    field("attempt_id", &SidecarDiscoveryAttempt::attempt_id),
    field("phase", &SidecarDiscoveryAttempt::phase), field("outcome", &SidecarDiscoveryAttempt::outcome),
    field("reason", &SidecarDiscoveryAttempt::reason).omit_none(),
    field("elapsed_ms", &SidecarDiscoveryAttempt::elapsed_ms),
    field("phase_elapsed_ms", &SidecarDiscoveryAttempt::phase_elapsed_ms),
    field("http_status", &SidecarDiscoveryAttempt::http_status).omit_none(),
    field("proxy_status", &SidecarDiscoveryAttempt::proxy_status).omit_none(),
    field("model_count", &SidecarDiscoveryAttempt::model_count).omit_none(),
    field("generation_matches", &SidecarDiscoveryAttempt::generation_matches).omit_none(),
    field("registration_epoch_matches", &SidecarDiscoveryAttempt::registration_epoch_matches).omit_none(),
    field("timings", &SidecarDiscoveryAttempt::timings));

struct DiscoveryObserved {
  std::uint32_t process_id = 0;
  std::uint64_t evicted_accounts = 0;
  bool retained_first_failure = false;
  SidecarDiscoveryAttempt attempt;
  friend bool operator==(const DiscoveryObserved&, const DiscoveryObserved&) = default;
};
// Together with DiscoveryObserved it makes an either-or: an observation has an attempt or a reason
// for being unavailable, not both. The variant holds to that without any check.
struct DiscoveryUnavailable {
  SidecarDiscoveryUnavailable reason{};
  friend bool operator==(const DiscoveryUnavailable&, const DiscoveryUnavailable&) = default;
};

// Tagged by "status" inside the object; the tag may stand anywhere in it and is written first.
struct SidecarDiscoveryObservation : std::variant<DiscoveryObserved, DiscoveryUnavailable> {
  using variant::variant;
};
// The alternative's fields sit next to the tag instead of under it:
// {"status":"unavailable","reason":"no_attempt"}. For that reason no field of an alternative may
// itself be called status. The reason of an unavailable observation is at this level, while that
// of an attempt lies inside "attempt".
NORVANE_JSON_UNION(SidecarDiscoveryObservation, "CpaDiscoveryObservation", codec::internally_tagged("status"),
                   codec::fields<DiscoveryObserved>(
                       "observed", field("process_id", &DiscoveryObserved::process_id),
                       field("evicted_accounts", &DiscoveryObserved::evicted_accounts),
                       field("retained_first_failure", &DiscoveryObserved::retained_first_failure),
                       field("attempt", &DiscoveryObserved::attempt)),
                   codec::fields<DiscoveryUnavailable>("unavailable",
                                                       field("reason", &DiscoveryUnavailable::reason)));

struct SidecarModelDiscovery {
  std::optional<std::uint32_t> account_ordinal;
  // Default construction gives the first alternative, an observed attempt with zeros and no
  // timings, not an unavailable one. Assign the alternative that is meant, even when there is
  // nothing to report.
  SidecarDiscoveryObservation observation;
  friend bool operator==(const SidecarModelDiscovery&, const SidecarModelDiscovery&) = default;
};
NORVANE_JSON_RECORD(SidecarModelDiscovery, "CpaModelDiscovery", codec::strict,
                    field("account_ordinal", &SidecarModelDiscovery::account_ordinal).omit_none(),
                    field("observation", &SidecarModelDiscovery::observation));

}  // namespace sidecar_model_discovery

namespace request_timing {

// Splits local time into ten named parts and other_us. Nothing here adds them up or compares the
// sum with elapsed_us in RequestTimingSummary, so code that moves time between parts must keep any
// total right itself.
struct RequestLocalTiming {
  std::uint64_t ingress_us = 0;
  std::uint64_t replay_us = 0;
  std::uint64_t parse_us = 0;
  std::uint64_t externalize_us = 0;
  std::uint64_t prevalidate_us = 0;
  std::uint64_t history_us = 0;
  // RequestWaitTiming has a member of the same name. The two are told apart only by their parent,
  // local.decision_us against wait.decision_us, so a flattened view must keep the prefix; the same
  // holds for other_us.
  std::uint64_t decision_us = 0;
  std::uint64_t plan_us = 0;
  std::uint64_t prepare_us = 0;
  std::uint64_t stream_us = 0;
  std::uint64_t other_us = 0;
  friend bool operator==(const RequestLocalTiming&, const RequestLocalTiming&) = default;
};
// All eleven keys are required and zeros are written. A further part would make older bodies
// unreadable unless it gets or_default(), as the capture counters in RequestAsyncTiming have.
NORVANE_JSON_RECORD(RequestLocalTiming, "RequestLocalTiming", codec::strict,
                    field("ingress_us", &RequestLocalTiming::ingress_us),
                    field("replay_us", &RequestLocalTiming::replay_us),
                    field("parse_us", &RequestLocalTiming::parse_us),
                    field("externalize_us", &RequestLocalTiming::externalize_us),
                    field("prevalidate_us", &RequestLocalTiming::prevalidate_us),
                    field("history_us", &RequestLocalTiming::history_us),
                    field("decision_us", &RequestLocalTiming::decision_us),
                    field("plan_us", &RequestLocalTiming::plan_us),
                    field("prepare_us", &RequestLocalTiming::prepare_us),
                    field("stream_us", &RequestLocalTiming::stream_us),
                    field("other_us", &RequestLocalTiming::other_us));

struct RequestWaitTiming {
  std::uint64_t client_read_us = 0;
  std::uint64_t decision_us = 0;
  std::uint64_t connect_us = 0;
  std::uint64_t upstream_write_us = 0;
  std::uint64_t upstream_read_us = 0;
  std::uint64_t downstream_write_us = 0;
  // Sits among the waits although RequestLocalTiming has parts of its own. No code here links the
  // two, so do not assume that adding both records counts each microsecond once.
  std::uint64_t local_work_us = 0;
  std::uint64_t other_us = 0;
  friend bool operator==(const RequestWaitTiming&, const RequestWaitTiming&) = default;
};
NORVANE_JSON_RECORD(RequestWaitTiming, "RequestWaitTiming", codec::strict,
                    field("client_read_us", &RequestWaitTiming::client_read_us),
                    field("decision_us", &RequestWaitTiming::decision_us),
                    field("connect_us", &RequestWaitTiming::connect_us),
                    field("upstream_write_us", &RequestWaitTiming::upstream_write_us),
                    field("upstream_read_us", &RequestWaitTiming::upstream_read_us),
                    field("downstream_write_us", &RequestWaitTiming::downstream_write_us),
                    field("local_work_us", &RequestWaitTiming::local_work_us),
                    field("other_us", &RequestWaitTiming::other_us));

// The capture counters came later than the others, so a summary from before them reads them as 0.
struct RequestAsyncTiming {
  std::uint64_t capture_jobs = 0;
  std::uint64_t capture_dropped_jobs = 0;
  // A maximum and not a sum, so combining two summaries takes the larger: 40 and 70 give 70, not
  // 110. The same goes for queue_wait_max_us, while counts such as records are added.
  std::uint64_t capture_queue_wait_max_us = 0;
  std::uint64_t capture_work_us = 0;
  std::uint64_t records = 0;
  std::uint64_t delivered = 0;
  // Counted apart from delivered, with no check that the two add up to records; 10 records with 7
  // delivered and 2 dropped is read as it stands.
  std::uint64_t dropped = 0;
  std::uint64_t queue_wait_max_us = 0;
  std::uint64_t sink_work_us = 0;
  std::uint64_t after_response_us = 0;
  friend bool operator==(const RequestAsyncTiming&, const RequestAsyncTiming&) = default;
};
// The four keys with or_default() may be missing; the other six are required. After reading, a 0
// in one of the four does not show whether the key was missing or was given as 0.
NORVANE_JSON_RECORD(
    RequestAsyncTiming, "RequestAsyncTiming", codec::strict,
    field("capture_jobs", &RequestAsyncTiming::capture_jobs).or_default(),
    field("capture_dropped_jobs", &RequestAsyncTiming::capture_dropped_jobs).or_default(),
    field("capture_queue_wait_max_us", &RequestAsyncTiming::capture_queue_wait_max_us).or_default(),
    field("capture_work_us", &RequestAsyncTiming::capture_work_us).or_default(),
    field("records", &RequestAsyncTiming::records), field("delivered", &RequestAsyncTiming::delivered),
    field("dropped", &RequestAsyncTiming::dropped),
    field("queue_wait_max_us", &RequestAsyncTiming::queue_wait_max_us),
    field("sink_work_us", &RequestAsyncTiming::sink_work_us),
    field("after_response_us", &RequestAsyncTiming::after_response_us));

// Every time of a request, in microseconds.
struct RequestTimingSummary {
  std::optional<CorrelationToken> request_token;
  std::optional<IngressProtocol> protocol;
  model::RequestOutcome outcome{};
  // Empty is written as null, not 0, so a request that ended without a status is not mistaken for
  // one with a strange code.
  std::optional<std::uint16_t> http_status;
  // Kept next to the three breakdowns but not computed from them. Mind the unit when comparing
  // with the _ms members of other families: 1500 here is 1.5 ms.
  std::uint64_t elapsed_us = 0;
  RequestLocalTiming local;
  RequestWaitTiming wait;
  RequestAsyncTiming asynchronous;
  friend bool operator==(const RequestTimingSummary&, const RequestTimingSummary&) = default;
};
// All eight keys appear in each written body, the three optional ones as null when empty. Each
// breakdown is required on reading, and a part missing inside one is judged by that breakdown's
// own table.
NORVANE_JSON_RECORD(RequestTimingSummary, "RequestTimingSummary", codec::strict,
                    field("request_token", &RequestTimingSummary::request_token).write_null(),
                    field("protocol", &RequestTimingSummary::protocol).write_null(),
                    field("outcome", &RequestTimingSummary::outcome),
                    field("http_status", &RequestTimingSummary::http_status).write_null(),
                    field("elapsed_us", &RequestTimingSummary::elapsed_us),
                    field("local", &RequestTimingSummary::local), field("wait", &RequestTimingSummary::wait),
                    field("asynchronous", &RequestTimingSummary::asynchronous));

}  // namespace request_timing

namespace native_routing {

// missing is the default and is kept apart from invalid, so a header that could not be used
// differs from none at all. Code that asks only for present treats both alike.
enum class NativeRoutingHeader : std::uint8_t { missing, invalid, present };
NORVANE_JSON_ENUM(NativeRoutingHeader, "NativeRoutingHeader", codec::EnumOptions{},
                  {NativeRoutingHeader::missing, "missing"}, {NativeRoutingHeader::invalid, "invalid"},
                  {NativeRoutingHeader::present, "present"});

// An agent that is not listed has to be mapped to other by the code that fills the evidence in;
// the table itself turns only the string "other" into it.
enum class NativeRoutingAgent : std::uint8_t { pi, dsh, open_code, hermes, other };
NORVANE_JSON_ENUM(NativeRoutingAgent, "NativeRoutingAgent", codec::EnumOptions{},
                  {NativeRoutingAgent::pi, "pi"}, {NativeRoutingAgent::dsh, "dsh"},
                  {NativeRoutingAgent::open_code, "open_code"}, {NativeRoutingAgent::hermes, "hermes"},
                  {NativeRoutingAgent::other, "other"});

// Has both unknown and other. They are separate strings and compare unequal, so a test for an
// unrecognised purpose has to name both. main is the default, not unknown.
enum class NativeRoutingPurpose : std::uint8_t { main, unknown, title, summary, compaction, other };
NORVANE_JSON_ENUM(NativeRoutingPurpose, "NativeRoutingPurpose", codec::EnumOptions{},
                  {NativeRoutingPurpose::main, "main"}, {NativeRoutingPurpose::unknown, "unknown"},
                  {NativeRoutingPurpose::title, "title"}, {NativeRoutingPurpose::summary, "summary"},
                  {NativeRoutingPurpose::compaction, "compaction"}, {NativeRoutingPurpose::other, "other"});

// applied is the default, so a NativeAdapterEvidence left unset claims that the adapter was
// applied. A builder must store the real disposition before the record is written.
enum class NativeAdapterDisposition : std::uint8_t {
  applied,
  auxiliary,
  agent_mismatch,
  unsupported_purpose,
  invalid_session,
  session_mismatch
};
NORVANE_JSON_ENUM(NativeAdapterDisposition, "NativeAdapterDisposition", codec::EnumOptions{},
                  {NativeAdapterDisposition::applied, "applied"},
                  {NativeAdapterDisposition::auxiliary, "auxiliary"},
                  {NativeAdapterDisposition::agent_mismatch, "agent_mismatch"},
                  {NativeAdapterDisposition::unsupported_purpose, "unsupported_purpose"},
                  {NativeAdapterDisposition::invalid_session, "invalid_session"},
                  {NativeAdapterDisposition::session_mismatch, "session_mismatch"});

// wire is also a value of NativeInputProjection with the same text. Both may appear in one body
// under different keys, origin and projection, so a search of the log for the bare word does not
// tell which is meant.
enum class NativeRoutingOrigin : std::uint8_t { wire, native_turn, current_user, existing_turn, observed };
NORVANE_JSON_ENUM(NativeRoutingOrigin, "NativeRoutingOrigin", codec::EnumOptions{},
                  {NativeRoutingOrigin::wire, "wire"}, {NativeRoutingOrigin::native_turn, "native_turn"},
                  {NativeRoutingOrigin::current_user, "current_user"},
                  {NativeRoutingOrigin::existing_turn, "existing_turn"},
                  {NativeRoutingOrigin::observed, "observed"});

// Applied results come in three forms, window_applied, legacy_window_applied and peer_applied, so
// a test for one of them misses the others. unobserved comes first and is the default, which keeps
// an unset projection from claiming a result.
enum class NativeInputProjection : std::uint8_t {
  unobserved,
  wire,
  correlation_only,
  invalid_input,
  window_applied,
  window_rejected,
  legacy_hint_observed,
  legacy_window_applied,
  legacy_window_rejected,
  peer_applied,
  peer_unavailable
};
NORVANE_JSON_ENUM(NativeInputProjection, "NativeInputProjection", codec::EnumOptions{},
                  {NativeInputProjection::unobserved, "unobserved"}, {NativeInputProjection::wire, "wire"},
                  {NativeInputProjection::correlation_only, "correlation_only"},
                  {NativeInputProjection::invalid_input, "invalid_input"},
                  {NativeInputProjection::window_applied, "window_applied"},
                  {NativeInputProjection::window_rejected, "window_rejected"},
                  {NativeInputProjection::legacy_hint_observed, "legacy_hint_observed"},
                  {NativeInputProjection::legacy_window_applied, "legacy_window_applied"},
                  {NativeInputProjection::legacy_window_rejected, "legacy_window_rejected"},
                  {NativeInputProjection::peer_applied, "peer_applied"},
                  {NativeInputProjection::peer_unavailable, "peer_unavailable"});

struct NativeAdapterEvidence {
  // Eight bits hold 0 to 255. Streaming the member as it is prints a character, because iostreams
  // treat std::uint8_t as a character type; convert it to int first.
  std::uint8_t version = 0;
  NativeRoutingAgent agent{};
  NativeRoutingPurpose purpose{};
  NativeAdapterDisposition disposition{};
  friend bool operator==(const NativeAdapterEvidence&, const NativeAdapterEvidence&) = default;
};
NORVANE_JSON_RECORD(NativeAdapterEvidence, "NativeAdapterEvidence", codec::strict,
                    field("version", &NativeAdapterEvidence::version),
                    field("agent", &NativeAdapterEvidence::agent),
                    field("purpose", &NativeAdapterEvidence::purpose),
                    field("disposition", &NativeAdapterEvidence::disposition));

struct NativeRoutingEvidence {
  std::optional<CorrelationToken> request_token;
  std::optional<CorrelationToken> context_token;
  NativeRoutingHeader header{};
  std::optional<NativeAdapterEvidence> adapter;
  bool track_history = false;
  NativeRoutingOrigin origin{};
  // The four flags from here on are independent and written each time. false is also the default,
  // so it cannot show whether the step was tried.
  bool turn_applied = false;
  bool checkpoint_applied = false;
  bool compression_applied = false;
  bool identity_conflict = false;
  NativeInputProjection projection{};
  friend bool operator==(const NativeRoutingEvidence&, const NativeRoutingEvidence&) = default;
};
// Writes eleven keys every time, with null for an absent token or adapter, so two written bodies
// differ in their values and not in their set of top-level keys.
NORVANE_JSON_RECORD(NativeRoutingEvidence, "NativeRoutingEvidence", codec::strict,
                    field("request_token", &NativeRoutingEvidence::request_token).write_null(),
                    field("context_token", &NativeRoutingEvidence::context_token).write_null(),
                    field("header", &NativeRoutingEvidence::header),
                    field("adapter", &NativeRoutingEvidence::adapter).write_null(),
                    field("track_history", &NativeRoutingEvidence::track_history),
                    field("origin", &NativeRoutingEvidence::origin),
                    field("turn_applied", &NativeRoutingEvidence::turn_applied),
                    field("checkpoint_applied", &NativeRoutingEvidence::checkpoint_applied),
                    field("compression_applied", &NativeRoutingEvidence::compression_applied),
                    field("identity_conflict", &NativeRoutingEvidence::identity_conflict),
                    field("projection", &NativeRoutingEvidence::projection));

}  // namespace native_routing

namespace request_failure {

// Says where, while ExecutionFailureReason says what. The table pairs them freely, so transport
// may come with provider_dns or with deadline, and a test for one kind of failure usually needs
// both members.
enum class ExecutionFailureSource : std::uint8_t {
  body,
  attempt,
  provider,
  transport,
  selection,
  filter,
  lifecycle
};
NORVANE_JSON_ENUM(ExecutionFailureSource, "ExecutionFailureSource", codec::EnumOptions{},
                  {ExecutionFailureSource::body, "body"}, {ExecutionFailureSource::attempt, "attempt"},
                  {ExecutionFailureSource::provider, "provider"},
                  {ExecutionFailureSource::transport, "transport"},
                  {ExecutionFailureSource::selection, "selection"},
                  {ExecutionFailureSource::filter, "filter"},
                  {ExecutionFailureSource::lifecycle, "lifecycle"});

// Four values start with provider_, yet the source is still its own member and need not be
// provider. A failure outside this list has to be stored as other by the code that builds the
// record.
enum class ExecutionFailureReason : std::uint8_t {
  memory_budget_exceeded,
  body_limit_exceeded,
  invalid_body_state,
  invalid_metadata,
  unsupported,
  deadline,
  cancelled,
  cleanup_timeout,
  operation_panic,
  provider_protocol,
  provider_authority,
  provider_runtime_state,
  provider_dns,
  other
};
NORVANE_JSON_ENUM(ExecutionFailureReason, "ExecutionFailureReason", codec::EnumOptions{},
                  {ExecutionFailureReason::memory_budget_exceeded, "memory_budget_exceeded"},
                  {ExecutionFailureReason::body_limit_exceeded, "body_limit_exceeded"},
                  {ExecutionFailureReason::invalid_body_state, "invalid_body_state"},
                  {ExecutionFailureReason::invalid_metadata, "invalid_metadata"},
                  {ExecutionFailureReason::unsupported, "unsupported"},
                  {ExecutionFailureReason::deadline, "deadline"},
                  {ExecutionFailureReason::cancelled, "cancelled"},
                  {ExecutionFailureReason::cleanup_timeout, "cleanup_timeout"},
                  {ExecutionFailureReason::operation_panic, "operation_panic"},
                  {ExecutionFailureReason::provider_protocol, "provider_protocol"},
                  {ExecutionFailureReason::provider_authority, "provider_authority"},
                  {ExecutionFailureReason::provider_runtime_state, "provider_runtime_state"},
                  {ExecutionFailureReason::provider_dns, "provider_dns"},
                  {ExecutionFailureReason::other, "other"});

// raw_request is the default and so appears in a rejection whose role was never set. The role
// tells what the memory was for, not which limit stopped it.
enum class ExecutionMemoryRole : std::uint8_t {
  raw_request,
  model_ir_backing,
  attempt_wire,
  retry,
  response_prefix,
  sse_frame,
  semantic_state,
  output_queue,
  transport_inflight
};
NORVANE_JSON_ENUM(ExecutionMemoryRole, "ExecutionMemoryRole", codec::EnumOptions{},
                  {ExecutionMemoryRole::raw_request, "raw_request"},
                  {ExecutionMemoryRole::model_ir_backing, "model_ir_backing"},
                  {ExecutionMemoryRole::attempt_wire, "attempt_wire"}, {ExecutionMemoryRole::retry, "retry"},
                  {ExecutionMemoryRole::response_prefix, "response_prefix"},
                  {ExecutionMemoryRole::sse_frame, "sse_frame"},
                  {ExecutionMemoryRole::semantic_state, "semantic_state"},
                  {ExecutionMemoryRole::output_queue, "output_queue"},
                  {ExecutionMemoryRole::transport_inflight, "transport_inflight"});

struct ExecutionRequestShape {
  std::uint64_t raw_body_bytes = 0;
  std::uint64_t canonical_messages = 0;
  std::uint64_t tools = 0;
  bool replay_disk_backed = false;
  friend bool operator==(const ExecutionRequestShape&, const ExecutionRequestShape&) = default;
};
NORVANE_JSON_RECORD(ExecutionRequestShape, "ExecutionRequestShape", codec::strict,
                    field("raw_body_bytes", &ExecutionRequestShape::raw_body_bytes),
                    field("canonical_messages", &ExecutionRequestShape::canonical_messages),
                    field("tools", &ExecutionRequestShape::tools),
                    field("replay_disk_backed", &ExecutionRequestShape::replay_disk_backed));

// Gives a live figure and a limit for stream, worker and process, but no member says which limit
// refused the request. That has to be worked out by going through the three pairs.
struct ExecutionBudgetRejection {
  ExecutionMemoryRole role{};
  // If the live figure does not yet count the request, a limit of 64 with 60 live leaves 4, too
  // little for a request of 8. Check that live is not above the limit before subtracting, since
  // the unsigned difference would wrap.
  std::uint64_t requested_bytes = 0;
  std::uint64_t stream_live_bytes = 0;
  std::uint64_t stream_limit_bytes = 0;
  std::uint64_t worker_live_bytes = 0;
  std::uint64_t worker_limit_bytes = 0;
  std::uint64_t process_live_bytes = 0;
  std::uint64_t process_limit_bytes = 0;
  friend bool operator==(const ExecutionBudgetRejection&, const ExecutionBudgetRejection&) = default;
};
NORVANE_JSON_RECORD(ExecutionBudgetRejection, "ExecutionBudgetRejection", codec::strict,
                    field("role", &ExecutionBudgetRejection::role),
                    field("requested_bytes", &ExecutionBudgetRejection::requested_bytes),
                    field("stream_live_bytes", &ExecutionBudgetRejection::stream_live_bytes),
                    field("stream_limit_bytes", &ExecutionBudgetRejection::stream_limit_bytes),
                    field("worker_live_bytes", &ExecutionBudgetRejection::worker_live_bytes),
                    field("worker_limit_bytes", &ExecutionBudgetRejection::worker_limit_bytes),
                    field("process_live_bytes", &ExecutionBudgetRejection::process_live_bytes),
                    field("process_limit_bytes", &ExecutionBudgetRejection::process_limit_bytes));

// Carried by both "request_execution_failure" and "attempt_preparation_failure".
struct RequestExecutionFailure {
  std::optional<CorrelationToken> request_token;
  ExecutionFailureSource source{};
  ExecutionFailureReason reason{};
  ExecutionRequestShape request;
  // This flag and response_started are not linked, so a body with a response started but no
  // attempt is still read. Code that relies on their order has to check both.
  bool attempt_started = false;
  bool response_started = false;
  // Can accompany any reason, and memory_budget_exceeded can come without it, so test the optional
  // before use. Null stands for no rejection, which is not the same as one with all figures at 0.
  std::optional<ExecutionBudgetRejection> last_budget_rejection;
  friend bool operator==(const RequestExecutionFailure&, const RequestExecutionFailure&) = default;
};
// All seven keys are written each time. None of them says which of the two events the body belongs
// to, since the same type serves both; that must come from the event around it.
NORVANE_JSON_RECORD(
    RequestExecutionFailure, "RequestExecutionFailure", codec::strict,
    field("request_token", &RequestExecutionFailure::request_token).write_null(),
    field("source", &RequestExecutionFailure::source), field("reason", &RequestExecutionFailure::reason),
    field("request", &RequestExecutionFailure::request),
    field("attempt_started", &RequestExecutionFailure::attempt_started),
    field("response_started", &RequestExecutionFailure::response_started),
    field("last_budget_rejection", &RequestExecutionFailure::last_budget_rejection).write_null());

}  // namespace request_failure

namespace request_projection {

enum class RequestProjectionStage : std::uint8_t { candidate_preflight, attempt_materialization };
NORVANE_JSON_ENUM(RequestProjectionStage, "RequestProjectionStage", codec::EnumOptions{},
                  {RequestProjectionStage::candidate_preflight, "candidate_preflight"},
                  {RequestProjectionStage::attempt_materialization, "attempt_materialization"});

// There is no value for success, so a body of this type reports either a declared loss or
// something unsupported.
enum class RequestProjectionOutcome : std::uint8_t { declared_loss, unsupported };
NORVANE_JSON_ENUM(RequestProjectionOutcome, "RequestProjectionOutcome", codec::EnumOptions{},
                  {RequestProjectionOutcome::declared_loss, "declared_loss"},
                  {RequestProjectionOutcome::unsupported, "unsupported"});

// The names hint at an outcome but do not set it: message_phase_omitted with unsupported is read
// as readily as with declared_loss. Decide on the outcome, and use the reason as detail.
enum class RequestProjectionReason : std::uint8_t {
  message_phase_omitted,
  message_phase_unsupported,
  item_lifecycle_unsupported,
  native_semantics_unsupported
};
NORVANE_JSON_ENUM(RequestProjectionReason, "RequestProjectionReason", codec::EnumOptions{},
                  {RequestProjectionReason::message_phase_omitted, "message_phase_omitted"},
                  {RequestProjectionReason::message_phase_unsupported, "message_phase_unsupported"},
                  {RequestProjectionReason::item_lifecycle_unsupported, "item_lifecycle_unsupported"},
                  {RequestProjectionReason::native_semantics_unsupported, "native_semantics_unsupported"});

struct RequestProjection {
  std::optional<CorrelationToken> request_token;
  std::optional<CorrelationToken> binding_token;
  IngressProtocol ingress_protocol{};
  IngressProtocol upstream_protocol{};
  RequestProjectionStage stage{};
  RequestProjectionOutcome outcome{};
  RequestProjectionReason reason{};
  // An index of 0 is distinct from null. Use has_value() and not a test for zero to find out
  // whether a message was named.
  std::optional<std::uint64_t> first_message_index;
  std::optional<std::uint64_t> affected_items;
  friend bool operator==(const RequestProjection&, const RequestProjection&) = default;
};
// Nine keys in each written body; the two tokens, the index and the count are the ones that may be
// null. Reading takes null or a missing key for these four and rejects a body that lacks one of
// the other five.
NORVANE_JSON_RECORD(RequestProjection, "RequestProjection", codec::strict,
                    field("request_token", &RequestProjection::request_token).write_null(),
                    field("binding_token", &RequestProjection::binding_token).write_null(),
                    field("ingress_protocol", &RequestProjection::ingress_protocol),
                    field("upstream_protocol", &RequestProjection::upstream_protocol),
                    field("stage", &RequestProjection::stage), field("outcome", &RequestProjection::outcome),
                    field("reason", &RequestProjection::reason),
                    field("first_message_index", &RequestProjection::first_message_index).write_null(),
                    field("affected_items", &RequestProjection::affected_items).write_null());

}  // namespace request_projection

}  // namespace norvane_diagnostics::event
