/*
 * Maps an error code to the machine status it implies, through a table indexed by the code's
 * numeric value, and defines the JSON codecs for errors, their categories and statuses.
 */
#include <array>
#include <cstddef>

#include "norvane/application_api/protocol/error.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::protocol {

namespace {

// Indexed by the code's declaration order.
constexpr std::array<MachineStatus, 26> implied_statuses{
    MachineStatus::usage_error,      // UNKNOWN_COMMAND
    MachineStatus::usage_error,      // INVALID_ARGUMENTS
    MachineStatus::usage_error,      // SCHEMA_INCOMPATIBLE
    MachineStatus::usage_error,      // MACHINE_SCHEMA_INCOMPATIBLE
    MachineStatus::conflict,         // FEATURE_NOT_ENABLED
    MachineStatus::conflict,         // NOT_IMPLEMENTED
    MachineStatus::conflict,         // REVISION_CONFLICT
    MachineStatus::unavailable,      // CONTROL_WAIT_CAPACITY_EXCEEDED
    MachineStatus::unavailable,      // WORKER_CAPACITY_EXCEEDED
    MachineStatus::internal_error,   // WORKER_EXECUTION_FAILED
    MachineStatus::conflict,         // CHANGE_PREVIEW_STALE
    MachineStatus::conflict,         // IDEMPOTENCY_KEY_REUSED
    MachineStatus::conflict,         // AGENT_AUTH_PRECEDENCE_CONFLICT
    MachineStatus::conflict,         // QODER_MODEL_BUDGET_CONFLICT
    MachineStatus::denied,           // CAPABILITY_DENIED
    MachineStatus::unavailable,      // CAPABILITY_UNAVAILABLE
    MachineStatus::not_found,        // RESOURCE_NOT_FOUND
    MachineStatus::unavailable,      // SNAPSHOT_UNAVAILABLE
    MachineStatus::unavailable,      // DAEMON_UNAVAILABLE
    MachineStatus::unavailable,      // GATEWAY_UNAVAILABLE
    MachineStatus::unavailable,      // OBSERVATION_UNAVAILABLE
    MachineStatus::unavailable,      // SCOPE_TOO_LARGE
    MachineStatus::conflict,         // NO_SUPPORTED_AGENT
    MachineStatus::action_required,  // ACTION_REQUIRED
    MachineStatus::needs_attention,  // OPERATION_NEEDS_ATTENTION
    MachineStatus::internal_error,   // INTERNAL
};
// Only the number of entries is checked, and only as long as `internal` stays the last enumerator.
// Swapping two codes in the enum still compiles, so their rows must be swapped too. Raising the
// array size without adding a row also compiles, because the missing entry is value-initialized.
static_assert(implied_statuses.size() == static_cast<std::size_t>(ErrorCode::internal) + 1);

}  // namespace

// REVISION_CONFLICT, for example, is the seventh code, so index 6 gives `conflict`. The code must
// be a declared enumerator: the subscript has no bounds check.
MachineStatus implied_status(ErrorCode code) {
  return implied_statuses[static_cast<std::size_t>(code)];
}

}  // namespace norvane_application_api::protocol

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(MachineStatus);
NORVANE_JSON_DEFINE(ErrorCategory);
}  // namespace norvane_application_api::protocol

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(ErrorCode);
NORVANE_JSON_DEFINE(ErrorV1);
}  // namespace norvane_application_api::protocol
