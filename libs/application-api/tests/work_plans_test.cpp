#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/work_plans/records.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::work_plans {
namespace {

using namespace test_support;

constexpr std::string_view plan_view_written =
    R"({"agent_plan_id":"plan-main","alias":"main","display_name":"Main","purpose":"p","harness":"pi",)"
    R"("protocol":"chat_completions","availability":"ready","reason":null})";

TEST(WorkPlanView, ReadsAnyTextsAndKeepsReasonApartFromAvailability) {
  check_value_rows<WorkPlanViewV1>({
      {R"({"availability":"ready","protocol":"chat_completions","harness":"pi","purpose":"p",)"
       R"("display_name":"Main","alias":"main","agent_plan_id":"plan-main"})",
       plan_view_written},
      {R"(["plan-main","main","Main","p","pi","chat_completions","ready",null])", plan_view_written},
      // The identifier rules are not applied here, nor any rule between reason and availability.
      {R"(["","a b","","","codex_cli","responses",{"unavailable":null},null])",
       R"({"agent_plan_id":"","alias":"a b","display_name":"","purpose":"","harness":"codex_cli",)"
       R"("protocol":"responses","availability":"unavailable","reason":null})"},
      {R"(["plan main","main","Main","p","opencode","messages","ready","warming up"])",
       R"({"agent_plan_id":"plan main","alias":"main","display_name":"Main","purpose":"p","harness":"opencode",)"
       R"("protocol":"messages","availability":"ready","reason":"warming up"})"},
      {R"(["plan-main","main","Main","p","pi","chat_completions","ready"])",
       "error: invalid length 7, expected struct WorkPlanViewV1 with 8 elements"},
      {R"(["plan-main","main","Main","p","pi","chat_completions","ready",null,null])",
       "error: invalid length 9, expected fewer elements in array"},
      {R"({"agent_plan_id":"plan-main","alias":"main","display_name":"Main","harness":"pi",)"
       R"("protocol":"messages","availability":"ready"})",
       "error: missing field `purpose`"},
      {R"(["plan-main","main","Main","p","pi","anthropic","ready",null])",
       "error: unknown variant `anthropic`, expected one of `responses`, `messages`, `chat_completions`"},
      {R"(["plan-main","main","Main","p","pi","messages","Ready",null])",
       "error: unknown variant `Ready`, expected one of `ready`, `unavailable`, `unknown`"},
      {R"(["plan-main","main","Main","p","Pi","messages","ready",null])",
       "error: unknown variant `Pi`, expected one of `codex_cli`, `claude_code`, `qoder_cli`, `pi`, "
       "`deepseek_harness`, `opencode`"},
      {R"({"agent_plan_id":"plan-main","alias":"main","display_name":"Main","purpose":"p","harness":"pi",)"
       R"("protocol":"messages","availability":"ready","reason":null,"revision":1})",
       "error: unknown field `revision`, expected one of `agent_plan_id`, `alias`, `display_name`, "
       "`purpose`, "
       "`harness`, `protocol`, `availability`, `reason`"},
      {"1", "error: invalid type: integer `1`, expected struct WorkPlanViewV1"},
  });
}

TEST(WorkPlanList, OneBadPlanFailsTheList) {
  const std::string plan(plan_view_written);
  check_value_rows<WorkPlanListV1>({
      {R"({"plans":[],"schema":"anything at all"})", R"({"schema":"anything at all","plans":[]})"},
      {R"(["s",[)" + plan + "," + plan + "]]", R"({"schema":"s","plans":[)" + plan + "," + plan + "]}"},
      {R"({"schema":"s","plans":[)" + plan + R"(,{"agent_plan_id":"x"}]})", "error: missing field `alias`"},
      {R"({"schema":"s"})", "error: missing field `plans`"},
      {R"({"plans":[]})", "error: missing field `schema`"},
      {R"({"schema":"s","plans":null})", "error: invalid type: null, expected a sequence"},
      {R"({"schema":null,"plans":[]})", "error: invalid type: null, expected a string"},
      {R"(["s"])", "error: invalid length 1, expected struct WorkPlanListV1 with 2 elements"},
      {R"({"schema":"s","plans":[],"next_cursor":null})",
       "error: unknown field `next_cursor`, expected `schema` or `plans`"},
      {R"("s")", "error: invalid type: string \"s\", expected struct WorkPlanListV1"},
  });
}

TEST(WorkPlanList, StandinReplyIsWellFormed) {
  expect_fixture_round_trip<WorkPlanListV1>("WorkerPlans.json");
}

}  // namespace
}  // namespace norvane_application_api::work_plans
