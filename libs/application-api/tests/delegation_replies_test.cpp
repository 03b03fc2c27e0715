/*
 * Checks how the replies about delegated tasks are read from JSON and written back. Tables of rows
 * pair an input with its written form or with the exact error, covering objects in mixed member
 * order, arrays by position, and missing, unknown or mistyped members. Replies that carry a task
 * or a run embed a shared smallest view, and its written twin supplies the expected text. An error
 * inside such a view becomes the error of the whole reply. The last test sends one sample of each
 * reply through a round trip, and no test depends on another.
 */
#include <gtest/gtest.h>

#include <string>

#include "delegation_test_support.hpp"
#include "norvane/application_api/delegation_tasks/replies.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::delegation_tasks {
namespace {

using namespace test_support;

// Failure and title vanish from the output when none, instead of being written as null. An empty
// title is a value and stays: null gives no title member, "" gives "title":"".
TEST(DelegationAccepted, LeavesFailureAndTitleOutWhenNone) {
  const std::string bare =
      R"({"schema":"x","task_id":"t","run_id":"r","state":"accepted","state_revision":1,)"
      R"("replayed":false})";
  // Failure comes first in the table and title fifth, and the array form keeps a slot for both, so
  // it has 8 elements although the bare object shows six members. The schema is free text here:
  // "x" and even "" are accepted, so a reader that cares about the version must compare it itself.
  // The state revision is tried at 2^64 - 1.
  check_value_rows<DelegationAcceptedV1>({
      {bare, bare},
      {R"({"replayed":false,"state_revision":1,"state":"accepted","title":null,"run_id":"r","task_id":"t",)"
       R"("schema":"x","failure":null})",
       bare},
      {R"({"replayed":true,"title":"","state":"failed","state_revision":18446744073709551615,"run_id":"r",)"
       R"("task_id":"t","schema":"","failure":{"error":"resume_unavailable","stage":"session_resume"}})",
       R"({"failure":{"stage":"session_resume","error":"resume_unavailable"},"schema":"","task_id":"t",)"
       R"("run_id":"r","title":"","state":"failed","state_revision":18446744073709551615,"replayed":true})"},
      {R"([null,"x","t","r",null,"accepted",1,false])", bare},
      {R"([null,"x","t","r","Title","accepted",1,false])",
       R"({"schema":"x","task_id":"t","run_id":"r","title":"Title","state":"accepted","state_revision":1,)"
       R"("replayed":false})"},
      {R"([null,"x","t","r","Title"])",
       "error: invalid length 5, expected struct DelegationAcceptedV1 with 8 elements"},
      {R"({"task_id":"t","run_id":"r","state":"accepted","state_revision":1,"replayed":false})",
       "error: missing field `schema`"},
      {R"({"schema":"x","task_id":"t","run_id":"r","state":"accepted","state_revision":1})",
       "error: missing field `replayed`"},
      {R"({"schema":"x","task_id":"t","run_id":"r","state":"waiting","state_revision":1,"replayed":false})",
       "error: unknown variant `waiting`, expected one of `accepted`, `preparing`, `running`, `cancelling`, "
       "`succeeded`, `failed`, `cancelled`, `unknown`"},
      {R"({"schema":"x","task_id":"t","run_id":"r","state":"accepted","state_revision":1,"replayed":false,)"
       R"("brief":""})",
       "error: unknown field `brief`, expected one of `failure`, `schema`, `task_id`, `run_id`, `title`, "
       "`state`, "
       "`state_revision`, `replayed`"},
      {"true", "error: invalid type: boolean `true`, expected struct DelegationAcceptedV1"},
  });
}

TEST(DelegationGet, CarriesOneTaskView) {
  // The input view and its written form are separate texts, because writing may add members the
  // input left out. Expected output has to use the written one.
  const std::string task = least_task_view();
  const std::string written = R"({"schema":"s","task":)" + least_task_view_written() + "}";
  // The schema is written first even when it arrives after the task. A null task is refused with
  // the name of the nested struct, while an absent one is a missing field of the reply.
  check_value_rows<DelegationGetV1>({
      {R"({"task":)" + task + R"(,"schema":"s"})", written},
      {R"(["s",)" + task + "]", written},
      {R"(["s"])", "error: invalid length 1, expected struct DelegationGetV1 with 2 elements"},
      {R"({"task":)" + task + "}", "error: missing field `schema`"},
      {R"({"schema":"s"})", "error: missing field `task`"},
      {R"({"schema":"s","task":null})", "error: invalid type: null, expected struct DelegationTaskViewV1"},
      {R"({"schema":"s","task":)" + task + R"(,"tasks":[]})",
       "error: unknown field `tasks`, expected `schema` or `task`"},
      {"[]", "error: invalid length 0, expected struct DelegationGetV1 with 2 elements"},
  });
}

TEST(DelegationList, OneBadTaskFailsThePage) {
  const std::string task = least_task_view();
  const std::string task_written = least_task_view_written();
  // An empty list is valid but an absent or null one is not, whereas an absent cursor is written
  // as null. The two-task row renames the second task from "t" to "u", so it would notice if the
  // order were not kept. In the bad-page row the first task is sound and the second lacks its
  // executor; the reply fails as a whole, and the error does not say which task caused it.
  check_value_rows<DelegationListV1>({
      {R"({"schema":"s","tasks":[]})", R"({"schema":"s","tasks":[],"next_cursor":null})"},
      {R"({"next_cursor":"c","tasks":[)" + task + "," +
           replaced(task, R"("task_id":"t")", R"("task_id":"u")") + R"(],"schema":"s"})",
       R"({"schema":"s","tasks":[)" + task_written + "," +
           replaced(task_written, R"("task_id":"t")", R"("task_id":"u")") + R"(],"next_cursor":"c"})"},
      {R"(["s",[],null])", R"({"schema":"s","tasks":[],"next_cursor":null})"},
      {R"(["s",[]])", "error: invalid length 2, expected struct DelegationListV1 with 3 elements"},
      {R"({"schema":"s","tasks":null})", "error: invalid type: null, expected a sequence"},
      {R"({"schema":"s"})", "error: missing field `tasks`"},
      {R"({"schema":"s","tasks":[)" + task + "," +
           replaced(task, R"("executor":{"basis":"unavailable"},)", "") + "]}",
       "error: missing field `executor`"},
      {R"({"tasks":[]})", "error: missing field `schema`"},
      {R"({"schema":"s","tasks":[],"next_cursor":1})", "error: invalid type: integer `1`, expected a string"},
  });
}

TEST(DelegationWaitAndCancel, CarryTheRunView) {
  // Held as std::string so that the pieces of JSON can be joined to it with +.
  const std::string run(least_run_view);
  const std::string run_written(least_run_view_written);
  // The two flags sit side by side in the array form, so the rows give them opposite values:
  // true,false must become changed true and timed_out false, and a swap would show. Text such as
  // "true" is not converted to a boolean.
  check_value_rows<DelegationWaitV1>({
      {R"({"timed_out":true,"changed":false,"run":)" + run + R"(,"schema":"s"})",
       R"({"schema":"s","run":)" + run_written + R"(,"changed":false,"timed_out":true})"},
      {R"(["s",)" + run + ",true,false]",
       R"({"schema":"s","run":)" + run_written + R"(,"changed":true,"timed_out":false})"},
      {R"({"schema":"s","run":)" + run + R"(,"changed":"true","timed_out":false})",
       "error: invalid type: string \"true\", expected a boolean"},
      {R"({"schema":"s","run":)" + run + R"(,"changed":true})", "error: missing field `timed_out`"},
      {R"(["s",)" + run + ",true]",
       "error: invalid length 3, expected struct DelegationWaitV1 with 4 elements"},
      {R"({"run":)" + run + R"(,"changed":true,"timed_out":false})", "error: missing field `schema`"},
      {R"({"schema":"s","run":)" + replaced(run, R"("state":"running")", R"("state":"RUNNING")") +
           R"(,"changed":true,"timed_out":false})",
       "error: unknown variant `RUNNING`, expected one of `accepted`, `preparing`, `running`, `cancelling`, "
       "`succeeded`, `failed`, `cancelled`, `unknown`"},
  });
  // The operation id is written before the run, and it is required along with the schema.
  // `changed`, a member of the wait reply, is unknown here and refused.
  check_value_rows<DelegationCancelV1>({
      {R"({"run":)" + run + R"(,"operation_id":"op","schema":"s"})",
       R"({"schema":"s","operation_id":"op","run":)" + run_written + "}"},
      {R"(["s","op",)" + run + "]", R"({"schema":"s","operation_id":"op","run":)" + run_written + "}"},
      {R"({"schema":"s","run":)" + run + "}", "error: missing field `operation_id`"},
      {R"(["s","op"])", "error: invalid length 2, expected struct DelegationCancelV1 with 3 elements"},
      {R"({"operation_id":"op","run":)" + run + "}", "error: missing field `schema`"},
      {R"({"schema":"s","operation_id":"op","run":)" + run + R"(,"changed":true})",
       "error: unknown field `changed`, expected one of `schema`, `operation_id`, `run`"},
  });
}

TEST(DelegationResult, NextOffsetIs32Bits) {
  const std::string run(least_run_view);
  const std::string run_written(least_run_view_written);
  // Both helpers leave the object open after the run. Each argument must therefore start with a
  // comma and bring the closing brace; `result` builds inputs and `written` the matching output.
  const auto result = [&](std::string_view members) {
    return R"({"schema":"s","run":)" + run + std::string(members);
  };
  const auto written = [&](std::string_view members) {
    return R"({"schema":"s","run":)" + run_written + std::string(members);
  };
  // The offset is limited to 32 bits: 4294967295 reads, one more is an invalid value, and so is
  // -1. A fraction is a type error instead. Offset 0 and null stay distinct, as do empty text and
  // null text, so callers can tell "nothing given" from "given but empty". The row with offset 7
  // and incomplete false shows that the two are not checked against each other.
  check_value_rows<DelegationResultV1>({
      {result(R"(,"incomplete":false})"), written(R"(,"text":null,"next_offset":null,"incomplete":false})")},
      {result(R"(,"next_offset":4294967295,"text":"","incomplete":true})"),
       written(R"(,"text":"","next_offset":4294967295,"incomplete":true})")},
      {result(R"(,"next_offset":0,"text":null,"incomplete":true})"),
       written(R"(,"text":null,"next_offset":0,"incomplete":true})")},
      {result(R"(,"next_offset":4294967296,"incomplete":true})"),
       "error: invalid value: integer `4294967296`, expected u32"},
      {result(R"(,"next_offset":-1,"incomplete":true})"), "error: invalid value: integer `-1`, expected u32"},
      {result(R"(,"next_offset":1.5,"incomplete":true})"),
       "error: invalid type: floating point `1.5`, expected u32"},
      {result(R"(,"text":"a"})"), "error: missing field `incomplete`"},
      {R"(["s",)" + run + R"(,"a",7,false])", written(R"(,"text":"a","next_offset":7,"incomplete":false})")},
      {R"(["s",)" + run + R"(,"a",7])",
       "error: invalid length 4, expected struct DelegationResultV1 with 5 elements"},
      {R"({"run":)" + run + R"(,"incomplete":false})", "error: missing field `schema`"},
      {"null", "error: invalid type: null, expected struct DelegationResultV1"},
  });
}

TEST(DelegationReplies, StandinRepliesAreWellFormed) {
  expect_fixture_round_trip<DelegationListV1>("WorkerList.json");
  expect_fixture_round_trip<DelegationGetV1>("WorkerStatus.json");
  expect_fixture_round_trip<DelegationWaitV1>("WorkerWait.json");
  expect_fixture_round_trip<DelegationResultV1>("WorkerResult.json");
  expect_fixture_round_trip<DelegationCancelV1>("WorkerCancel.json");
  // The sample for continuing a task is read as the accepted record, so it shares the rules of the
  // first test.
  expect_fixture_round_trip<DelegationAcceptedV1>("WorkerContinue.json");
}

}  // namespace
}  // namespace norvane_application_api::delegation_tasks
