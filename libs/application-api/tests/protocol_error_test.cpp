/*
 * Pins the JSON form of protocol errors by decoding samples and comparing the outcome, either the
 * rewritten record or an "error: ..." message, character for character. The first test ties each
 * code's spelling to its place in the enumeration and to the machine status it implies. The next
 * ones cover the enumerations on their own and then the whole record with its two nested detail
 * records. Their tables go through check_value_rows, where each row pairs an input with its exact
 * outcome, so a change in member order or in the wording of a message fails a row. The last test
 * shows that agreement between a record and a status is a separate question from whether the
 * record decodes.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "norvane/application_api/protocol/error.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::protocol {
namespace {

using namespace test_support;

TEST(ProtocolError, EveryCodeImpliesItsStatus) {
  // The position of a row is part of the test: it must equal the numeric value of the enumerator,
  // so rows cannot be sorted or grouped by status. CAPABILITY_DENIED, for example, is row 14 and
  // must decode to the enumerator with value 14. A code inserted in the middle of the enumeration
  // shifts all later ones and needs its row at the same place.
  const std::vector<std::pair<std::string_view, std::string_view>> table{
      {"UNKNOWN_COMMAND", "usage_error"},
      {"INVALID_ARGUMENTS", "usage_error"},
      {"SCHEMA_INCOMPATIBLE", "usage_error"},
      {"MACHINE_SCHEMA_INCOMPATIBLE", "usage_error"},
      {"FEATURE_NOT_ENABLED", "conflict"},
      {"NOT_IMPLEMENTED", "conflict"},
      {"REVISION_CONFLICT", "conflict"},
      {"CONTROL_WAIT_CAPACITY_EXCEEDED", "unavailable"},
      {"WORKER_CAPACITY_EXCEEDED", "unavailable"},
      {"WORKER_EXECUTION_FAILED", "internal_error"},
      {"CHANGE_PREVIEW_STALE", "conflict"},
      {"IDEMPOTENCY_KEY_REUSED", "conflict"},
      {"AGENT_AUTH_PRECEDENCE_CONFLICT", "conflict"},
      {"QODER_MODEL_BUDGET_CONFLICT", "conflict"},
      {"CAPABILITY_DENIED", "denied"},
      {"CAPABILITY_UNAVAILABLE", "unavailable"},
      {"RESOURCE_NOT_FOUND", "not_found"},
      {"SNAPSHOT_UNAVAILABLE", "unavailable"},
      {"DAEMON_UNAVAILABLE", "unavailable"},
      {"GATEWAY_UNAVAILABLE", "unavailable"},
      {"OBSERVATION_UNAVAILABLE", "unavailable"},
      {"SCOPE_TOO_LARGE", "unavailable"},
      {"NO_SUPPORTED_AGENT", "conflict"},
      {"ACTION_REQUIRED", "action_required"},
      {"OPERATION_NEEDS_ATTENTION", "needs_attention"},
      {"INTERNAL", "internal_error"},
  };
  // The table walks the codes in declaration order, so every one of the 26 is covered exactly once.
  for (std::size_t index = 0; index < table.size(); ++index) {
    const auto& [code_text, status_text] = table[index];
    auto code = codec::from_value<ErrorCode>(json::Value(json::String(code_text)));
    // An assertion rather than an expectation, because the lines below dereference the result,
    // which is undefined when decoding failed. The first unreadable code therefore ends the whole
    // test, and its name is printed.
    ASSERT_TRUE(code) << code_text;
    EXPECT_EQ(static_cast<std::size_t>(*code), index) << code_text;
    // The status is written as JSON, so it comes out with its quotes; the bare table text gets the
    // same quotes added before the comparison.
    EXPECT_EQ(codec::to_compact(implied_status(*code)), "\"" + std::string(status_text) + "\"") << code_text;
  }
  // The loop alone would still pass if rows were dropped from the end of the table. This ties the
  // table's length to the last enumerator: internal has the value 25, so 26 rows are required. It
  // relies on internal staying last.
  EXPECT_EQ(table.size(), static_cast<std::size_t>(ErrorCode::internal) + 1);
}

// Names match by exact case, so "internal" is refused as a code although it is a valid category. A
// name may also arrive as an object with that name as its one key and null as the value; it is
// written back as a plain string. The refusal lists the accepted names in declaration order, so a
// new code changes this expected text too, and its twin in the record test below.
TEST(ProtocolError, ClosedEnumerationsReadExactStrings) {
  check_value_rows<ErrorCode>({
      {R"("INTERNAL")", R"("INTERNAL")"},
      {R"({"RESOURCE_NOT_FOUND":null})", R"("RESOURCE_NOT_FOUND")"},
      {R"("internal")",
       "error: unknown variant `internal`, expected one of `UNKNOWN_COMMAND`, `INVALID_ARGUMENTS`, "
       "`SCHEMA_INCOMPATIBLE`, `MACHINE_SCHEMA_INCOMPATIBLE`, `FEATURE_NOT_ENABLED`, `NOT_IMPLEMENTED`, "
       "`REVISION_CONFLICT`, `CONTROL_WAIT_CAPACITY_EXCEEDED`, `WORKER_CAPACITY_EXCEEDED`, "
       "`WORKER_EXECUTION_FAILED`, `CHANGE_PREVIEW_STALE`, `IDEMPOTENCY_KEY_REUSED`, "
       "`AGENT_AUTH_PRECEDENCE_CONFLICT`, `QODER_MODEL_BUDGET_CONFLICT`, `CAPABILITY_DENIED`, "
       "`CAPABILITY_UNAVAILABLE`, `RESOURCE_NOT_FOUND`, `SNAPSHOT_UNAVAILABLE`, `DAEMON_UNAVAILABLE`, "
       "`GATEWAY_UNAVAILABLE`, `OBSERVATION_UNAVAILABLE`, `SCOPE_TOO_LARGE`, `NO_SUPPORTED_AGENT`, "
       "`ACTION_REQUIRED`, `OPERATION_NEEDS_ATTENTION`, `INTERNAL`"},
      {"7", "error: invalid type: integer `7`, expected string or map"},
  });
  // Categories are a set of their own beside codes and statuses. "INTERNAL" is a good code but an
  // unknown category, and authorization and recovery have no status of the same name: the statuses
  // use denied and needs_attention.
  check_value_rows<ErrorCategory>({
      {R"("authorization")", R"("authorization")"},
      {R"("recovery")", R"("recovery")"},
      {R"("INTERNAL")",
       "error: unknown variant `INTERNAL`, expected one of `usage`, `conflict`, `authorization`, "
       "`not_found`, "
       "`unavailable`, `action_required`, `recovery`, `internal`"},
  });
  // One capital letter is enough for a refusal: "Succeeded" does not match succeeded.
  check_value_rows<MachineStatus>({
      {R"("needs_attention")", R"("needs_attention")"},
      {R"("Succeeded")",
       "error: unknown variant `Succeeded`, expected one of `succeeded`, `accepted`, `usage_error`, "
       "`conflict`, "
       "`denied`, `not_found`, `unavailable`, `action_required`, `needs_attention`, `internal_error`"},
  });
}

TEST(ProtocolError, ReadsAndWritesTheRecord) {
  // Already in the writer's member order and without optional members, so this text is its own
  // rewritten form. It doubles as the expected outcome for the other inputs that reduce to the
  // same record.
  constexpr std::string_view minimal =
      R"({"code":"INTERNAL","category":"internal","message_key":"x","retryable":false,"details_schema":"y"})";
  // In the array form the members are taken by place: code, category, message_key, retryable,
  // operation_id, details_schema, model_budget_conflict, observation_read. An absent operation_id
  // still needs a null to hold its place, so the shortest accepted array here has six elements;
  // with five, details_schema is missing and the message reports length 5 against the full 8. When
  // writing, absent optional members of the error record are left out, whereas a blocker without a
  // proposed budget is written with "proposed":null. Empty strings are accepted as text, but null
  // is not, and "false" in quotes is no boolean.
  check_value_rows<ErrorV1>({
      {minimal, minimal},
      // Any order, null optional members, unknown members of any shape: all gone on the way back.
      {R"({"details_schema":"y","zzz":{"a":[1,{"b":null}]},"operation_id":null,"retryable":false,)"
       R"("message_key":"x","model_budget_conflict":null,"observation_read":null,"category":"internal",)"
       R"("code":"INTERNAL"})",
       minimal},
      {R"({"code":"CAPABILITY_DENIED","category":"authorization","message_key":"","retryable":true,)"
       R"("operation_id":"op-1","details_schema":"","model_budget_conflict":{"blockers":[{"proposed":null,)"
       R"("declared":{"max_output_tokens":2,"context_window_tokens":1},"reason":"plan_missing","model_alias":"m",)"
       R"("plan_id":"p","context_id":"c","agent_kind":"qoder"}],"schema":"s"},)"
       R"("observation_read":{"action":"retry","retry_after_ms":10,"reason":"index_unavailable"}})",
       R"({"code":"CAPABILITY_DENIED","category":"authorization","message_key":"","retryable":true,)"
       R"("operation_id":"op-1","details_schema":"","model_budget_conflict":{"schema":"s","blockers":[{)"
       R"("agent_kind":"qoder","context_id":"c","plan_id":"p","model_alias":"m","reason":"plan_missing",)"
       R"("declared":{"context_window_tokens":1,"max_output_tokens":2},"proposed":null}]},)"
       R"("observation_read":{"reason":"index_unavailable","retry_after_ms":10,"action":"retry"}})"},
      {R"({"code":"QODER_MODEL_BUDGET_CONFLICT","category":"conflict","message_key":"x","retryable":false,)"
       R"("details_schema":"y","model_budget_conflict":{"schema":"norvane.agent-model-budget-conflict/v1",)"
       R"("blockers":[{"agent_kind":"qoder","context_id":"c","plan_id":"p","model_alias":"m",)"
       R"("reason":"capacity_reduced","declared":{"context_window_tokens":200000,"max_output_tokens":8192},)"
       R"("proposed":{"context_window_tokens":128000,"max_output_tokens":8192}}]}})",
       R"({"code":"QODER_MODEL_BUDGET_CONFLICT","category":"conflict","message_key":"x","retryable":false,)"
       R"("details_schema":"y","model_budget_conflict":{"schema":"norvane.agent-model-budget-conflict/v1",)"
       R"("blockers":[{"agent_kind":"qoder","context_id":"c","plan_id":"p","model_alias":"m",)"
       R"("reason":"capacity_reduced","declared":{"context_window_tokens":200000,"max_output_tokens":8192},)"
       R"("proposed":{"context_window_tokens":128000,"max_output_tokens":8192}}]}})"},
      // The error record skips members it does not know; the report inside it does not.
      {R"({"code":"QODER_MODEL_BUDGET_CONFLICT","category":"conflict","message_key":"x","retryable":false,)"
       R"("details_schema":"y","model_budget_conflict":{"schema":"s","blockers":[{"agent_kind":"qoder",)"
       R"("context_id":"c","plan_id":"p","model_alias":"m","reason":"plan_missing",)"
       R"("declared":{"context_window_tokens":1,"max_output_tokens":2},"hint":"x"}]}})",
       "error: unknown field `hint`, expected one of `agent_kind`, `context_id`, `plan_id`, `model_alias`, "
       "`reason`, `declared`, `proposed`"},
      // The positional form, trailing detail records left off.
      {R"(["INTERNAL","internal","x",false,null,"y"])", minimal},
      {R"(["INTERNAL","internal","x",false,"op","y",{"schema":"s","blockers":[]},["timeout",0,"a"]])",
       R"({"code":"INTERNAL","category":"internal","message_key":"x","retryable":false,"operation_id":"op",)"
       R"("details_schema":"y","model_budget_conflict":{"schema":"s","blockers":[]},)"
       R"("observation_read":{"reason":"timeout","retry_after_ms":0,"action":"a"}})"},
      {R"(["INTERNAL","internal","x",false,null])",
       "error: invalid length 5, expected struct ErrorV1 with 8 elements"},
      {R"({"code":"internal","category":"internal","message_key":"x","retryable":false,"details_schema":"y"})",
       "error: unknown variant `internal`, expected one of `UNKNOWN_COMMAND`, `INVALID_ARGUMENTS`, "
       "`SCHEMA_INCOMPATIBLE`, `MACHINE_SCHEMA_INCOMPATIBLE`, `FEATURE_NOT_ENABLED`, `NOT_IMPLEMENTED`, "
       "`REVISION_CONFLICT`, `CONTROL_WAIT_CAPACITY_EXCEEDED`, `WORKER_CAPACITY_EXCEEDED`, "
       "`WORKER_EXECUTION_FAILED`, `CHANGE_PREVIEW_STALE`, `IDEMPOTENCY_KEY_REUSED`, "
       "`AGENT_AUTH_PRECEDENCE_CONFLICT`, `QODER_MODEL_BUDGET_CONFLICT`, `CAPABILITY_DENIED`, "
       "`CAPABILITY_UNAVAILABLE`, `RESOURCE_NOT_FOUND`, `SNAPSHOT_UNAVAILABLE`, `DAEMON_UNAVAILABLE`, "
       "`GATEWAY_UNAVAILABLE`, `OBSERVATION_UNAVAILABLE`, `SCOPE_TOO_LARGE`, `NO_SUPPORTED_AGENT`, "
       "`ACTION_REQUIRED`, `OPERATION_NEEDS_ATTENTION`, `INTERNAL`"},
      {R"({"code":"INTERNAL","category":"INTERNAL","message_key":"x","retryable":false,"details_schema":"y"})",
       "error: unknown variant `INTERNAL`, expected one of `usage`, `conflict`, `authorization`, "
       "`not_found`, "
       "`unavailable`, `action_required`, `recovery`, `internal`"},
      {R"({"code":"INTERNAL","category":"internal","message_key":"x","retryable":"false","details_schema":"y"})",
       R"(error: invalid type: string "false", expected a boolean)"},
      {R"({"code":"INTERNAL","category":"internal","message_key":"x","retryable":false})",
       "error: missing field `details_schema`"},
      {R"({"code":"INTERNAL","category":"internal","message_key":null,"retryable":false,"details_schema":"y"})",
       "error: invalid type: null, expected a string"},
      {R"({"code":"INTERNAL","category":"internal","message_key":"x","retryable":false,"details_schema":"y",)"
       R"("observation_read":[]})",
       "error: invalid length 0, expected struct ObservationReadFailureV1 with 3 elements"},
      {R"({"code":"INTERNAL","category":"internal","message_key":"x","retryable":false,"details_schema":"y",)"
       R"("model_budget_conflict":"c"})",
       R"(error: invalid type: string "c", expected struct AgentModelBudgetConflictV1)"},
      {R"("INTERNAL")", R"(error: invalid type: string "INTERNAL", expected struct ErrorV1)"},
  });
}

// Decoding does not compare members with each other: the code INTERNAL together with the category
// usage is read without complaint. Whoever holds both the record and a status has to call
// consistent to learn whether they fit.
TEST(ProtocolError, ConsistencyIsTheCallersTest) {
  auto error = codec::from_value<ErrorV1>(parsed(
      R"({"code":"INTERNAL","category":"usage","message_key":"x","retryable":true,"details_schema":"y"})"));
  ASSERT_TRUE(error);
  // INTERNAL implies internal_error, so any claim of acceptance contradicts it. No code in the
  // first test's table implies accepted.
  EXPECT_FALSE(consistent(*error, MachineStatus::accepted));
  // The mismatched category does not count against the record here; the status that fits the code
  // is enough for a positive answer.
  EXPECT_TRUE(consistent(*error, MachineStatus::internal_error));
}

}  // namespace
}  // namespace norvane_application_api::protocol
