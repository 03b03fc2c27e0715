#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/application_api/delegation_tasks/submission.hpp"
#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The requests with which the page lists, follows, reads, cancels and continues delegated worker tasks.
// Each is read from a command's "input", tested with its `valid` (false answers "REQUEST_INVALID" and
// nothing is sent) and passed on to the daemon unchanged. Absent members are left out when written, never
// written as null.
namespace norvane_application_api::worker {

namespace codec = norvane_domain::json::codec;
using delegation_tasks::DelegationSubmissionOperationV1;
using delegation_tasks::DelegationTaskInputV1;
using norvane_domain::delegation::WorkerPermissionPolicyV1;

// A page of tasks, optionally narrowed by title.
struct WorkerListRequestV1 {
  std::optional<std::string> title;
  std::optional<std::string> cursor;
  std::optional<std::uint16_t> limit;
  friend bool operator==(const WorkerListRequestV1&, const WorkerListRequestV1&) = default;
};
NORVANE_JSON_RECORD(WorkerListRequestV1, "WorkerListRequestV1", codec::strict,
                    codec::field("title", &WorkerListRequestV1::title).omit_none().omissible_at_end(),
                    codec::field("cursor", &WorkerListRequestV1::cursor).omit_none().omissible_at_end(),
                    codec::field("limit", &WorkerListRequestV1::limit).omit_none().omissible_at_end());

// One task's status: by task (and maybe one of its runs), by run, or by submission key.
struct WorkerStatusRequestV1 {
  std::optional<std::string> task_id;
  std::optional<std::string> run_id;
  std::optional<std::string> submission_key;
  std::optional<DelegationSubmissionOperationV1> submission_operation;
  friend bool operator==(const WorkerStatusRequestV1&, const WorkerStatusRequestV1&) = default;
};
NORVANE_JSON_RECORD(
    WorkerStatusRequestV1, "WorkerStatusRequestV1", codec::strict,
    codec::field("task_id", &WorkerStatusRequestV1::task_id).omit_none().omissible_at_end(),
    codec::field("run_id", &WorkerStatusRequestV1::run_id).omit_none().omissible_at_end(),
    codec::field("submission_key", &WorkerStatusRequestV1::submission_key).omit_none().omissible_at_end(),
    codec::field("submission_operation", &WorkerStatusRequestV1::submission_operation)
        .omit_none()
        .omissible_at_end());

// Holds the request at the daemon until the run changes past `after_revision` or the time-out ends.
struct WorkerWaitRequestV1 {
  std::string run_id;
  std::optional<std::uint64_t> after_revision;
  std::uint32_t wait_timeout_secs = 0;
  friend bool operator==(const WorkerWaitRequestV1&, const WorkerWaitRequestV1&) = default;
};
NORVANE_JSON_RECORD(WorkerWaitRequestV1, "WorkerWaitRequestV1", codec::strict,
                    codec::field("run_id", &WorkerWaitRequestV1::run_id),
                    codec::field("after_revision", &WorkerWaitRequestV1::after_revision).omit_none(),
                    codec::field("wait_timeout_secs", &WorkerWaitRequestV1::wait_timeout_secs));

// A window of a run's output.
struct WorkerReadRequestV1 {
  std::string run_id;
  std::optional<std::string> cursor;
  std::optional<std::uint32_t> max_bytes;
  friend bool operator==(const WorkerReadRequestV1&, const WorkerReadRequestV1&) = default;
};
NORVANE_JSON_RECORD(
    WorkerReadRequestV1, "WorkerReadRequestV1", codec::strict,
    codec::field("run_id", &WorkerReadRequestV1::run_id),
    codec::field("cursor", &WorkerReadRequestV1::cursor).omit_none().omissible_at_end(),
    codec::field("max_bytes", &WorkerReadRequestV1::max_bytes).omit_none().omissible_at_end());

// A page of a run's result text.
struct WorkerResultRequestV1 {
  std::string run_id;
  std::optional<std::uint32_t> offset;
  std::optional<std::uint32_t> max_bytes;
  friend bool operator==(const WorkerResultRequestV1&, const WorkerResultRequestV1&) = default;
};
NORVANE_JSON_RECORD(
    WorkerResultRequestV1, "WorkerResultRequestV1", codec::strict,
    codec::field("run_id", &WorkerResultRequestV1::run_id),
    codec::field("offset", &WorkerResultRequestV1::offset).omit_none().omissible_at_end(),
    codec::field("max_bytes", &WorkerResultRequestV1::max_bytes).omit_none().omissible_at_end());

// Cancels a run; the same key names the same cancellation when it is sent again. The reason is written
// also when empty.
struct WorkerCancelRequestV1 {
  std::string run_id;
  std::string idempotency_key;
  std::string reason;
  friend bool operator==(const WorkerCancelRequestV1&, const WorkerCancelRequestV1&) = default;
};
NORVANE_JSON_RECORD(WorkerCancelRequestV1, "WorkerCancelRequestV1", codec::strict,
                    codec::field("run_id", &WorkerCancelRequestV1::run_id),
                    codec::field("idempotency_key", &WorkerCancelRequestV1::idempotency_key),
                    codec::field("reason", &WorkerCancelRequestV1::reason).or_default());

// The work plans a worker may use: no members, so only {} or [] reads. It has no `valid`.
struct WorkerPlansRequestV1 {
  friend bool operator==(const WorkerPlansRequestV1&, const WorkerPlansRequestV1&) = default;
};
NORVANE_JSON_RECORD(WorkerPlansRequestV1, "WorkerPlansRequestV1", codec::strict);

// Continues a task with a new run that carries a new task input. The schema is plain text here; only
// `valid` compares it.
struct WorkerContinueRequestV1 {
  std::string schema;
  std::string task_id;
  std::string expected_latest_run_id;
  std::optional<std::string> cwd;
  WorkerPermissionPolicyV1 permission_policy = WorkerPermissionPolicyV1::approve_all;
  std::uint32_t run_timeout_secs = 0;
  DelegationTaskInputV1 input;
  std::string submission_key;
  friend bool operator==(const WorkerContinueRequestV1&, const WorkerContinueRequestV1&) = default;
};
NORVANE_JSON_RECORD(
    WorkerContinueRequestV1, "WorkerContinueRequestV1", codec::strict,
    codec::field("schema", &WorkerContinueRequestV1::schema),
    codec::field("task_id", &WorkerContinueRequestV1::task_id),
    codec::field("expected_latest_run_id", &WorkerContinueRequestV1::expected_latest_run_id),
    codec::field("cwd", &WorkerContinueRequestV1::cwd).omit_none(),
    codec::field("permission_policy", &WorkerContinueRequestV1::permission_policy).or_default(),
    codec::field("run_timeout_secs", &WorkerContinueRequestV1::run_timeout_secs),
    codec::field("input", &WorkerContinueRequestV1::input),
    codec::field("submission_key", &WorkerContinueRequestV1::submission_key));

inline constexpr std::string_view worker_continue_request_schema = "norvane.worker-continue-request/v1";

bool valid(const WorkerListRequestV1& request);
// Exactly one of the three forms, every identifier present a worker reference.
bool valid(const WorkerStatusRequestV1& request);
bool valid(const WorkerWaitRequestV1& request);
bool valid(const WorkerReadRequestV1& request);
bool valid(const WorkerResultRequestV1& request);
bool valid(const WorkerCancelRequestV1& request);
// Tested in a fixed order, the first failure ending the test; the composed prompt, headings included, must
// fit in 256 KiB, which leaves the texts 55 bytes less than the input's own bound.
bool valid(const WorkerContinueRequestV1& request);

}  // namespace norvane_application_api::worker
