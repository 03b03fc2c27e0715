/*
 * Pins down how the record WorkerReadDataV1 is read from JSON and written back, by comparing text
 * with text. Rows pair an input with its expected outcome, either the written form or a line
 * starting with `error: `, and go through check_value_rows. One test covers what reads, one what
 * is refused, and the last takes a sample reply through the same record. The two constants are the
 * base the rows build on.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/worker/read_data.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::worker {
namespace {

using namespace test_support;

// Holds the six members that must be there; the other six may be absent. The refusal rows cut or
// swap fragments of this exact text, so a change of spelling here must be carried into their
// `from` strings.
constexpr std::string_view read_data_required =
    R"({"task_id":"t","run_id":"r","run_state":"running","state_revision":0,"content_state":"pending",)"
    R"("has_more":false})";
constexpr std::string_view read_data_required_written =
    R"({"task_id":"t","run_id":"r","run_state":"running","state_revision":0,"content_state":"pending",)"
    R"("segment":null,"window_start":null,"window_end":null,"text":null,"next_cursor":null,"has_more":false,)"
    R"("truncated":null})";

TEST(WorkerReadData, WritesEveryMemberAbsentOnesAsNull) {
  // The second row gives the members backwards with some nulls spelled out and must still yield
  // the text of the first. The third uses 18446744073709551615, the largest u64, which would be
  // rounded if it passed through a double, and the map form of a variant, which is written back as
  // a plain string.
  check_value_rows<WorkerReadDataV1>({
      {read_data_required, read_data_required_written},
      {R"({"truncated":null,"has_more":false,"content_state":"pending","state_revision":0,"run_state":"running",)"
       R"("run_id":"r","task_id":"t","next_cursor":null})",
       read_data_required_written},
      {R"({"truncated":false,"has_more":true,"next_cursor":"c","text":"","window_end":"9","window_start":"0",)"
       R"("segment":"output","content_state":{"available":null},"state_revision":18446744073709551615,)"
       R"("run_state":"succeeded","run_id":"r","task_id":"t"})",
       R"({"task_id":"t","run_id":"r","run_state":"succeeded","state_revision":18446744073709551615,)"
       R"("content_state":"available","segment":"output","window_start":"0","window_end":"9","text":"",)"
       R"("next_cursor":"c","has_more":true,"truncated":false})"},
      {R"(["t","r","cancelled",3,"expired",null,null,null,null,null,false,true])",
       R"({"task_id":"t","run_id":"r","run_state":"cancelled","state_revision":3,"content_state":"expired",)"
       R"("segment":null,"window_start":null,"window_end":null,"text":null,"next_cursor":null,"has_more":false,)"
       R"("truncated":true})"},
      // Every position is needed, the last optional one too.
      {R"(["t","r","cancelled",3,"deleted",null,null,null,null,null,false])",
       "error: invalid length 11, expected struct WorkerReadDataV1 with 12 elements"},
      {R"(["t","r","cancelled",3,"deleted",null,null,null,null,null,false,null,null])",
       "error: invalid length 13, expected fewer elements in array"},
  });
}

TEST(WorkerReadData, RefusesWhatItsTableDoesNotAllow) {
  // Swaps one fragment of the good input, so the error can only come from that fragment. An empty
  // `to` removes it: the first row drops has_more together with its leading comma, which keeps the
  // rest valid JSON.
  const auto with = [](std::string_view from, std::string_view to) {
    return replaced(read_data_required, from, to);
  };
  // The wording tells two failures apart: -1 is an integer outside u64 and gives `invalid value`,
  // while 1.5 is the wrong kind of number and gives `invalid type`. The name lists belong to the
  // expected text, so a new variant or member changes these rows.
  check_value_rows<WorkerReadDataV1>({
      {with(R"(,"has_more":false)", ""), "error: missing field `has_more`"},
      {with(R"("content_state":"pending")", R"("content_state":"gone")"),
       "error: unknown variant `gone`, expected one of `pending`, `available`, `deleted`, `expired`"},
      {with(R"("content_state":"pending")", R"("content_state":"Pending")"),
       "error: unknown variant `Pending`, expected one of `pending`, `available`, `deleted`, `expired`"},
      {with(R"("content_state":"pending")", R"("content_state":1)"),
       "error: invalid type: integer `1`, expected string or map"},
      {with(R"("run_state":"running")", R"("run_state":"paused")"),
       "error: unknown variant `paused`, expected one of `accepted`, `preparing`, `running`, `cancelling`, "
       "`succeeded`, `failed`, `cancelled`, `unknown`"},
      {with(R"("state_revision":0)", R"("state_revision":-1)"),
       "error: invalid value: integer `-1`, expected u64"},
      {with(R"("state_revision":0)", R"("state_revision":1.5)"),
       "error: invalid type: floating point `1.5`, expected u64"},
      {with(R"("has_more":false)", R"("has_more":0)"),
       "error: invalid type: integer `0`, expected a boolean"},
      {with(R"("has_more":false)", R"("has_more":false,"truncated":"no")"),
       "error: invalid type: string \"no\", expected a boolean"},
      {with(R"("has_more":false)", R"("has_more":false,"offset":0)"),
       "error: unknown field `offset`, expected one of `task_id`, `run_id`, `run_state`, `state_revision`, "
       "`content_state`, `segment`, `window_start`, `window_end`, `text`, `next_cursor`, `has_more`, "
       "`truncated`"},
      {R"("t")", "error: invalid type: string \"t\", expected struct WorkerReadDataV1"},
  });
}

TEST(WorkerReadData, StandinReplyIsWellFormed) {
  expect_fixture_round_trip<WorkerReadDataV1>("WorkerRead.json");
}

}  // namespace
}  // namespace norvane_application_api::worker
