#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/application_api/observation_read/failure.hpp"
#include "norvane/domain/agents/model_budget_conflict.hpp"
#include "norvane/domain/json/codec.hpp"

// How a daemon operation ended, and the error record of a failed one. The three enumerations are closed:
// a value a newer daemon adds fails the whole reply rather than turning into a fallback.
namespace norvane_application_api::protocol {

namespace codec = norvane_domain::json::codec;

enum class MachineStatus : std::uint8_t {
  succeeded,
  accepted,
  usage_error,
  conflict,
  denied,
  not_found,
  unavailable,
  action_required,
  needs_attention,
  internal_error,
};
NORVANE_JSON_ENUM(MachineStatus, "MachineStatus", codec::EnumOptions{},
                  {MachineStatus::succeeded, "succeeded"}, {MachineStatus::accepted, "accepted"},
                  {MachineStatus::usage_error, "usage_error"}, {MachineStatus::conflict, "conflict"},
                  {MachineStatus::denied, "denied"}, {MachineStatus::not_found, "not_found"},
                  {MachineStatus::unavailable, "unavailable"},
                  {MachineStatus::action_required, "action_required"},
                  {MachineStatus::needs_attention, "needs_attention"},
                  {MachineStatus::internal_error, "internal_error"});

// Carried as the daemon sent it: no table ties a category to a code.
enum class ErrorCategory : std::uint8_t {
  usage,
  conflict,
  authorization,
  not_found,
  unavailable,
  action_required,
  recovery,
  internal,
};
NORVANE_JSON_ENUM(ErrorCategory, "ErrorCategory", codec::EnumOptions{}, {ErrorCategory::usage, "usage"},
                  {ErrorCategory::conflict, "conflict"}, {ErrorCategory::authorization, "authorization"},
                  {ErrorCategory::not_found, "not_found"}, {ErrorCategory::unavailable, "unavailable"},
                  {ErrorCategory::action_required, "action_required"}, {ErrorCategory::recovery, "recovery"},
                  {ErrorCategory::internal, "internal"});

enum class ErrorCode : std::uint8_t {
  unknown_command,
  invalid_arguments,
  schema_incompatible,
  machine_schema_incompatible,
  feature_not_enabled,
  not_implemented,
  revision_conflict,
  control_wait_capacity_exceeded,
  worker_capacity_exceeded,
  worker_execution_failed,
  change_preview_stale,
  idempotency_key_reused,
  agent_auth_precedence_conflict,
  qoder_model_budget_conflict,
  capability_denied,
  capability_unavailable,
  resource_not_found,
  snapshot_unavailable,
  daemon_unavailable,
  gateway_unavailable,
  observation_unavailable,
  scope_too_large,
  no_supported_agent,
  action_required,
  operation_needs_attention,
  internal,
};
NORVANE_JSON_ENUM(
    ErrorCode, "ErrorCode", codec::EnumOptions{}, {ErrorCode::unknown_command, "UNKNOWN_COMMAND"},
    {ErrorCode::invalid_arguments, "INVALID_ARGUMENTS"},
    {ErrorCode::schema_incompatible, "SCHEMA_INCOMPATIBLE"},
    {ErrorCode::machine_schema_incompatible, "MACHINE_SCHEMA_INCOMPATIBLE"},
    {ErrorCode::feature_not_enabled, "FEATURE_NOT_ENABLED"}, {ErrorCode::not_implemented, "NOT_IMPLEMENTED"},
    {ErrorCode::revision_conflict, "REVISION_CONFLICT"},
    {ErrorCode::control_wait_capacity_exceeded, "CONTROL_WAIT_CAPACITY_EXCEEDED"},
    {ErrorCode::worker_capacity_exceeded, "WORKER_CAPACITY_EXCEEDED"},
    {ErrorCode::worker_execution_failed, "WORKER_EXECUTION_FAILED"},
    {ErrorCode::change_preview_stale, "CHANGE_PREVIEW_STALE"},
    {ErrorCode::idempotency_key_reused, "IDEMPOTENCY_KEY_REUSED"},
    {ErrorCode::agent_auth_precedence_conflict, "AGENT_AUTH_PRECEDENCE_CONFLICT"},
    {ErrorCode::qoder_model_budget_conflict, "QODER_MODEL_BUDGET_CONFLICT"},
    {ErrorCode::capability_denied, "CAPABILITY_DENIED"},
    {ErrorCode::capability_unavailable, "CAPABILITY_UNAVAILABLE"},
    {ErrorCode::resource_not_found, "RESOURCE_NOT_FOUND"},
    {ErrorCode::snapshot_unavailable, "SNAPSHOT_UNAVAILABLE"},
    {ErrorCode::daemon_unavailable, "DAEMON_UNAVAILABLE"},
    {ErrorCode::gateway_unavailable, "GATEWAY_UNAVAILABLE"},
    {ErrorCode::observation_unavailable, "OBSERVATION_UNAVAILABLE"},
    {ErrorCode::scope_too_large, "SCOPE_TOO_LARGE"}, {ErrorCode::no_supported_agent, "NO_SUPPORTED_AGENT"},
    {ErrorCode::action_required, "ACTION_REQUIRED"},
    {ErrorCode::operation_needs_attention, "OPERATION_NEEDS_ATTENTION"}, {ErrorCode::internal, "INTERNAL"});

// The status an envelope carrying this code must have. Never succeeded or accepted.
MachineStatus implied_status(ErrorCode code);

// The daemon's record of a failed operation. Code, category, retryable flag and details are carried as
// sent; nothing relates them to one another.
struct ErrorV1 {
  ErrorCode code = ErrorCode::internal;
  ErrorCategory category = ErrorCategory::internal;
  std::string message_key;
  bool retryable = false;
  std::optional<std::string> operation_id;
  std::string details_schema;
  std::optional<norvane_domain::agents::AgentModelBudgetConflictV1> model_budget_conflict;
  std::optional<observation_read::ObservationReadFailureV1> observation_read;
  friend bool operator==(const ErrorV1&, const ErrorV1&) = default;
};
NORVANE_JSON_RECORD(
    ErrorV1, "ErrorV1", codec::lenient, codec::field("code", &ErrorV1::code),
    codec::field("category", &ErrorV1::category), codec::field("message_key", &ErrorV1::message_key),
    codec::field("retryable", &ErrorV1::retryable),
    codec::field("operation_id", &ErrorV1::operation_id).omit_none(),
    codec::field("details_schema", &ErrorV1::details_schema),
    codec::field("model_budget_conflict", &ErrorV1::model_budget_conflict).omit_none().omissible_at_end(),
    codec::field("observation_read", &ErrorV1::observation_read).omit_none().omissible_at_end());

// Whether an envelope's status is the one the error's code implies. The reader does not apply this; the
// client does where it must tell a well-formed refusal from a broken reply.
inline bool consistent(const ErrorV1& error, MachineStatus status) {
  return implied_status(error.code) == status;
}

}  // namespace norvane_application_api::protocol
