/*
 * Reads JSON texts as DelegationTaskViewV1 and compares the outcome with an expected text, which
 * is either the view written back or a message starting with `error: `. One test covers the
 * accepted shapes and the array lengths, the other covers bad members inside an object. Both build
 * on the least view from the shared support header, so a change to that text reaches both tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "delegation_test_support.hpp"
#include "norvane/application_api/delegation_tasks/task_view.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::delegation_tasks {
namespace {

using namespace test_support;

TEST(DelegationTaskView, SessionMembersDefaultOtherAbsentMembersAreNull) {
  const std::string run(least_run_view);
  // An array left open after its eleventh member, `resumable_until_ms`, so that a row can add its
  // own ending.
  const std::string head = R"(["t",5,1,null,null,"available","plan-main",4,"r",)" + run + ",null";
  // The array form needs eleven of the thirteen members. Closing `head` at once yields
  // `session_ids` [] and `session_links_complete` false, while ten elements are too few and
  // fourteen too many. Content availability may also come as `{"indeterminate":null}` and is
  // written as the bare name. Session ids keep their incoming order, s2 before s1.
  check_value_rows<DelegationTaskViewV1>({
      {least_task_view(), least_task_view_written()},
      {head + "]", least_task_view_written()},
      {head + R"(,[]])", least_task_view_written()},
      {R"(["t",5,1,"T","B",{"indeterminate":null},"",0,"r",)" + run + R"(,9,["s2","s1"],true])",
       R"({"task_id":"t","created_at_ms":5,"latest_admission_sequence":1,"title":"T","brief":"B",)"
       R"("content_availability":"indeterminate","plan_id":"","plan_revision":0,"latest_run_id":"r","run":)" +
           std::string(least_run_view_written) +
           R"(,"resumable_until_ms":9,"session_ids":["s2","s1"],"session_links_complete":true})"},
      {R"(["t",5,1,null,null,"available","plan-main",4,"r",)" + run + "]",
       "error: invalid length 10, expected struct DelegationTaskViewV1 with 13 elements"},
      {head + R"(,[],false,null])", "error: invalid length 14, expected fewer elements in array"},
      {replaced(
           least_task_view(), R"("task_id":"t",)",
           R"("session_links_complete":false,"resumable_until_ms":null,"brief":null,"title":null,"task_id":"t",)"),
       least_task_view_written()},
      {R"("t")", "error: invalid type: string \"t\", expected struct DelegationTaskViewV1"},
  });
}

TEST(DelegationTaskView, RefusesWhatItsTableDoesNotAllow) {
  // Being optional and taking null are separate rules. `session_ids` and `session_links_complete`
  // may be left out but refuse null, whereas `resumable_until_ms` takes null and refuses 1.5.
  // Several rows insert a member before `"task_id":"t",`, a text that occurs a second time inside
  // the nested run view.
  check_value_rows<DelegationTaskViewV1>({
      {replaced(least_task_view(), R"("content_availability":"available")",
                R"("content_availability":"Available")"),
       "error: unknown variant `Available`, expected one of `available`, `unavailable`, `indeterminate`"},
      {replaced(least_task_view(), R"("plan_id":"plan-main")", R"("plan_id":7)"),
       "error: invalid type: integer `7`, expected a string"},
      {replaced(least_task_view(), R"("latest_run_id":"r",)", ""), "error: missing field `latest_run_id`"},
      {replaced(least_task_view(), R"("task_id":"t",)", R"("task_id":"t","session_ids":null,)"),
       "error: invalid type: null, expected a sequence"},
      {replaced(least_task_view(), R"("task_id":"t",)", R"("task_id":"t","session_ids":[1],)"),
       "error: invalid type: integer `1`, expected a string"},
      {replaced(least_task_view(), R"("task_id":"t",)", R"("task_id":"t","session_links_complete":null,)"),
       "error: invalid type: null, expected a boolean"},
      {replaced(least_task_view(), R"("created_at_ms":5)", R"("created_at_ms":-5)"),
       "error: invalid value: integer `-5`, expected u64"},
      {replaced(least_task_view(), R"("task_id":"t",)", R"("task_id":"t","resumable_until_ms":1.5,)"),
       "error: invalid type: floating point `1.5`, expected u64"},
      {replaced(least_task_view(), R"("task_id":"t",)", R"("task_id":"t","sessions":[],)"),
       "error: unknown field `sessions`, expected one of `task_id`, `created_at_ms`, "
       "`latest_admission_sequence`, "
       "`title`, `brief`, `content_availability`, `plan_id`, `plan_revision`, `latest_run_id`, `run`, "
       "`resumable_until_ms`, `session_ids`, `session_links_complete`"},
      // The nested run view's failure fails the task view.
      {replaced(least_task_view(),
                R"(,"scope":{"canonical_cwd":"/w","permission_policy":"deny_all","deadline_ms":3})", ""),
       "error: missing field `scope`"},
  });
}

}  // namespace
}  // namespace norvane_application_api::delegation_tasks
