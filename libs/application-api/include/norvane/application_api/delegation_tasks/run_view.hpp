#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/application_api/delegation_tasks/executor_presentation.hpp"
#include "norvane/domain/delegation/execution_failure.hpp"
#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/delegation/progress.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// One delegated run as the daemon reports it. The desktop never makes one up and relates no member to
// another: a legacy acceptance state beside an acceptance time, or a failure beside a running state, reads
// and is written back as it came. Instants are milliseconds since the Unix epoch.
namespace norvane_application_api::delegation_tasks {

namespace codec = norvane_domain::json::codec;

enum class DelegationAcceptedTimeStateV1 { recorded, legacy_unavailable };
NORVANE_JSON_ENUM(DelegationAcceptedTimeStateV1, "DelegationAcceptedTimeStateV1", codec::EnumOptions{},
                  {DelegationAcceptedTimeStateV1::recorded, "recorded"},
                  {DelegationAcceptedTimeStateV1::legacy_unavailable, "legacy_unavailable"});

// Where and under which permissions a run works. What the deadline counts is the daemon's.
struct DelegationRunScopeV1 {
  std::string canonical_cwd;
  norvane_domain::delegation::WorkerPermissionPolicyV1 permission_policy =
      norvane_domain::delegation::WorkerPermissionPolicyV1::approve_all;
  std::uint64_t deadline_ms = 0;
  friend bool operator==(const DelegationRunScopeV1&, const DelegationRunScopeV1&) = default;
};
NORVANE_JSON_RECORD(DelegationRunScopeV1, "DelegationRunScopeV1", codec::strict,
                    codec::field("canonical_cwd", &DelegationRunScopeV1::canonical_cwd),
                    codec::field("permission_policy", &DelegationRunScopeV1::permission_policy),
                    codec::field("deadline_ms", &DelegationRunScopeV1::deadline_ms));

// `failure` comes first and is left out, not written as null, for a run that has not failed.
struct DelegationRunViewV1 {
  std::optional<norvane_domain::delegation::WorkerExecutionFailureV1> failure;
  std::string task_id;
  std::string run_id;
  std::uint64_t ordinal = 0;
  std::optional<std::string> continued_from;
  std::uint64_t admission_sequence = 0;
  std::optional<std::uint64_t> accepted_at_ms;
  DelegationAcceptedTimeStateV1 accepted_time_state = DelegationAcceptedTimeStateV1::recorded;
  WorkerExecutorPresentationV1 executor;
  norvane_domain::delegation::RunStateV1 state = norvane_domain::delegation::RunStateV1::accepted;
  std::uint64_t state_revision = 0;
  norvane_domain::delegation::RunCleanupV1 cleanup = norvane_domain::delegation::RunCleanupV1::pending;
  bool result_available = false;
  DelegationRunScopeV1 scope;
  friend bool operator==(const DelegationRunViewV1&, const DelegationRunViewV1&) = default;
};
NORVANE_JSON_RECORD(DelegationRunViewV1, "DelegationRunViewV1", codec::strict,
                    codec::field("failure", &DelegationRunViewV1::failure).omit_none().or_default(),
                    codec::field("task_id", &DelegationRunViewV1::task_id),
                    codec::field("run_id", &DelegationRunViewV1::run_id),
                    codec::field("ordinal", &DelegationRunViewV1::ordinal),
                    codec::field("continued_from", &DelegationRunViewV1::continued_from).write_null(),
                    codec::field("admission_sequence", &DelegationRunViewV1::admission_sequence),
                    codec::field("accepted_at_ms", &DelegationRunViewV1::accepted_at_ms).write_null(),
                    codec::field("accepted_time_state", &DelegationRunViewV1::accepted_time_state),
                    codec::field("executor", &DelegationRunViewV1::executor),
                    codec::field("state", &DelegationRunViewV1::state),
                    codec::field("state_revision", &DelegationRunViewV1::state_revision),
                    codec::field("cleanup", &DelegationRunViewV1::cleanup),
                    codec::field("result_available", &DelegationRunViewV1::result_available),
                    codec::field("scope", &DelegationRunViewV1::scope));

}  // namespace norvane_application_api::delegation_tasks
