/*
 * Holds the JSON definitions of the worker task requests and the rules that decide whether a
 * decoded request may be acted on. Each valid overload answers yes or no without saying which rule
 * failed. The small helpers give optional members one meaning throughout: absent passes, present
 * must satisfy its rule.
 */
#include "norvane/application_api/worker/rules.hpp"
#include "norvane/application_api/worker/task_requests.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/operation/operation.hpp"

namespace norvane_application_api::worker {

NORVANE_JSON_DEFINE(WorkerListRequestV1);
NORVANE_JSON_DEFINE(WorkerStatusRequestV1);
NORVANE_JSON_DEFINE(WorkerWaitRequestV1);
NORVANE_JSON_DEFINE(WorkerReadRequestV1);
NORVANE_JSON_DEFINE(WorkerResultRequestV1);
NORVANE_JSON_DEFINE(WorkerCancelRequestV1);
NORVANE_JSON_DEFINE(WorkerPlansRequestV1);
NORVANE_JSON_DEFINE(WorkerContinueRequestV1);

namespace {

constexpr std::size_t title_max_raw_bytes = 4096;
constexpr std::size_t title_max_bytes = 1024;
constexpr std::uint16_t list_max_limit = 200;
constexpr std::uint32_t wait_max_secs = 30;
constexpr std::uint32_t read_max_bytes = 32768;
constexpr std::uint32_t result_max_bytes = 1048576;
constexpr std::uint32_t run_max_secs = 86400;
constexpr std::size_t prompt_max_bytes = 262144;

// Zero is refused as well as anything above the maximum, so a limit of 0 fails while 1 and 200
// pass for a list.
bool in_range(std::uint64_t value, std::uint64_t maximum) {
  return value >= 1 && value <= maximum;
}

bool absent_or(const std::optional<std::string>& text, bool (*rule)(std::string_view)) {
  return !text || rule(*text);
}

bool absent_or_at_most(const std::optional<std::uint32_t>& value, std::uint32_t maximum) {
  return !value || in_range(*value, maximum);
}

}  // namespace

bool valid(const WorkerListRequestV1& request) {
  // The raw size is checked first, which bounds the text handed to normalization. A 5000-byte
  // title fails even if it would shrink below 1024 bytes, and one that normalizes to nothing fails
  // too.
  if (request.title) {
    if (request.title->size() > title_max_raw_bytes) return false;
    const auto normalized = normalize_title_chars(*request.title, false);
    if (!normalized || !in_range(normalized->size(), title_max_bytes)) return false;
  }
  return absent_or(request.cursor, valid_cursor) &&
         (!request.limit || in_range(*request.limit, list_max_limit));
}

// A run is found either by task id, run id or both, or by submission key and operation together.
// Mixing the ways fails: a task id with a submission key satisfies neither condition, and so does
// a key without its operation.
bool valid(const WorkerStatusRequestV1& request) {
  const bool by_task_or_run =
      (request.task_id || request.run_id) && !request.submission_key && !request.submission_operation;
  const bool by_submission =
      !request.task_id && !request.run_id && request.submission_key && request.submission_operation;
  return (by_task_or_run || by_submission) && absent_or(request.task_id, reference) &&
         absent_or(request.run_id, reference) && absent_or(request.submission_key, reference);
}

bool valid(const WorkerWaitRequestV1& request) {
  return reference(request.run_id) && in_range(request.wait_timeout_secs, wait_max_secs);
}

bool valid(const WorkerReadRequestV1& request) {
  return reference(request.run_id) && absent_or(request.cursor, valid_cursor) &&
         absent_or_at_most(request.max_bytes, read_max_bytes);
}

bool valid(const WorkerResultRequestV1& request) {
  return reference(request.run_id) && absent_or_at_most(request.max_bytes, result_max_bytes);
}

bool valid(const WorkerCancelRequestV1& request) {
  // An empty reason counts as none given; any other must pass the reference rule.
  return reference(request.run_id) &&
         norvane_domain::operation::validate_idempotency_key(request.idempotency_key).has_value() &&
         (request.reason.empty() || reference(request.reason));
}

// The input's own rules run before its prompt is measured. A prompt of exactly 262144 bytes
// passes, one byte more fails.
bool valid(const WorkerContinueRequestV1& request) {
  if (request.schema != worker_continue_request_schema) return false;
  if (!reference(request.task_id) || !reference(request.expected_latest_run_id)) return false;
  if (!absent_or(request.cwd, valid_working_directory)) return false;
  if (!in_range(request.run_timeout_secs, run_max_secs)) return false;
  if (!valid(request.input)) return false;
  if (delegation_tasks::prompt_size(request.input) > prompt_max_bytes) return false;
  return reference(request.submission_key);
}

}  // namespace norvane_application_api::worker
