/*
 * Checks the JSON form of a delegated run's view and of the executor and scope records nested in
 * it. Most tests start from one shared smallest run view, change a single fragment of its text,
 * and compare the result with the same change made to its written twin, or with an exact error.
 * The changes are plain text edits, so the fragments must match the shared view letter for letter.
 * Together the tests fix the member order, which absent members are written as null, and that
 * members are checked one at a time and not against each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "delegation_test_support.hpp"
#include "norvane/application_api/delegation_tasks/executor_presentation.hpp"
#include "norvane/application_api/delegation_tasks/run_view.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::delegation_tasks {
namespace {

using namespace test_support;

// Basis is the one required member. The names are kept whatever it says, so "unavailable" may come
// with a harness, and "frozen_plan" without any name.
TEST(WorkerExecutorPresentation, KeepsAnyCombinationOfBasisAndNames) {
  // Empty text is treated differently by the two names: an empty display name is kept, while an
  // empty harness is an unknown variant, since the harness must be one of the listed ids. Null
  // stands for "none" in both names but is a type error for basis. The one-key map
  // {"frozen_plan":null} is accepted and written back as a plain string.
  check_value_rows<WorkerExecutorPresentationV1>({
      {R"({"basis":"unavailable"})", R"({"harness":null,"display_name":null,"basis":"unavailable"})"},
      {R"({"basis":"frozen_plan","harness":null})",
       R"({"harness":null,"display_name":null,"basis":"frozen_plan"})"},
      {R"({"display_name":"","basis":"unavailable","harness":"opencode"})",
       R"({"harness":"opencode","display_name":"","basis":"unavailable"})"},
      {R"(["deepseek_harness","DeepSeek",{"frozen_plan":null}])",
       R"({"harness":"deepseek_harness","display_name":"DeepSeek","basis":"frozen_plan"})"},
      {R"([null,null,"unavailable"])", R"({"harness":null,"display_name":null,"basis":"unavailable"})"},
      {R"({"harness":"pi","display_name":"Pi"})", "error: missing field `basis`"},
      {R"({"harness":"","basis":"unavailable"})",
       "error: unknown variant ``, expected one of `codex_cli`, `claude_code`, `qoder_cli`, `pi`, "
       "`deepseek_harness`, `opencode`"},
      {R"({"harness":"codex","basis":"unavailable"})",
       "error: unknown variant `codex`, expected one of `codex_cli`, `claude_code`, `qoder_cli`, `pi`, "
       "`deepseek_harness`, `opencode`"},
      {R"({"basis":"Unavailable"})",
       "error: unknown variant `Unavailable`, expected `frozen_plan` or `unavailable`"},
      {R"({"basis":null})", "error: invalid type: null, expected string or map"},
      {R"({"basis":"unavailable","order":1})",
       "error: unknown field `order`, expected one of `harness`, `display_name`, `basis`"},
      {R"([null,null])",
       "error: invalid length 2, expected struct WorkerExecutorPresentationV1 with 3 elements"},
      {R"([null,null,"unavailable",null])", "error: invalid length 4, expected fewer elements in array"},
      {R"("unavailable")",
       "error: invalid type: string \"unavailable\", expected struct WorkerExecutorPresentationV1"},
  });
}

TEST(DelegationRunScope, ReadsEveryMemberAndNoOther) {
  // The path is carried as given, including the space in "/srv/a b". The scope has no optional
  // members, so a missing deadline is an error and does not mean "no limit". Near misses such as
  // `cwd` or the policy `ask` are refused by name.
  check_value_rows<DelegationRunScopeV1>({
      {R"({"deadline_ms":3,"permission_policy":"approve_all","canonical_cwd":"/w"})",
       R"({"canonical_cwd":"/w","permission_policy":"approve_all","deadline_ms":3})"},
      {R"(["/srv/a b","approve_reads",18446744073709551615])",
       R"({"canonical_cwd":"/srv/a b","permission_policy":"approve_reads","deadline_ms":18446744073709551615})"},
      {R"({"canonical_cwd":"/w","permission_policy":"deny_all"})", "error: missing field `deadline_ms`"},
      {R"({"canonical_cwd":"/w","permission_policy":"deny_all","deadline_ms":3,"cwd":"/w"})",
       "error: unknown field `cwd`, expected one of `canonical_cwd`, `permission_policy`, `deadline_ms`"},
      {R"({"canonical_cwd":"/w","permission_policy":"ask","deadline_ms":3})",
       "error: unknown variant `ask`, expected one of `approve_all`, `approve_reads`, `deny_all`"},
      {R"(["/w","deny_all"])",
       "error: invalid length 2, expected struct DelegationRunScopeV1 with 3 elements"},
      {"7", "error: invalid type: integer `7`, expected struct DelegationRunScopeV1"},
  });
}

TEST(DelegationRunView, FailureIsLeftOutOtherAbsentMembersAreNull) {
  // Puts a failure at the front by dropping the view's opening brace and supplying a new one. This
  // needs the shared text to start with "{" and to have at least one member after it.
  const std::string failed =
      R"({"failure":{"stage":"spawn","error":"busy"},)" + std::string(least_run_view.substr(1));
  // Failure is the first of fourteen slots. In an array it must be present as null, yet the
  // written object leaves it out; continued_from and accepted_at_ms are written as null instead.
  // The nested scope may itself be an array, as in ["/w","deny_all",3], and is written back as an
  // object. Without that last slot the length is 13 and the read fails. The edits on "{" work
  // because just the first brace of the text is replaced; the nested objects have braces too.
  check_value_rows<DelegationRunViewV1>({
      {least_run_view, least_run_view_written},
      {replaced(least_run_view, "{", R"({"failure":null,"continued_from":null,"accepted_at_ms":null,)"),
       least_run_view_written},
      {failed,
       R"({"failure":{"stage":"spawn","error":"busy"},)" + std::string(least_run_view_written.substr(1))},
      // Written in table order whatever order the members came in.
      {R"({"scope":{"deadline_ms":3,"canonical_cwd":"/w","permission_policy":"deny_all"},"result_available":false,)"
       R"("cleanup":"pending","state_revision":2,"state":"running","executor":{"basis":"unavailable"},)"
       R"("accepted_time_state":"recorded","admission_sequence":1,"ordinal":0,"run_id":"r","task_id":"t"})",
       least_run_view_written},
      {R"([null,"t","r",0,null,1,null,"recorded",{"basis":"unavailable"},"running",2,"pending",false,)"
       R"(["/w","deny_all",3]])",
       least_run_view_written},
      {R"([null,"t","r",0,null,1,null,"recorded",{"basis":"unavailable"},"running",2,"pending",false])",
       "error: invalid length 13, expected struct DelegationRunViewV1 with 14 elements"},
      {R"([null,"t","r",0,null,1,null,"recorded",{"basis":"unavailable"},"running",2,"pending",false,)"
       R"(["/w","deny_all",3],null])",
       "error: invalid length 15, expected fewer elements in array"},
      {R"("running")", "error: invalid type: string \"running\", expected struct DelegationRunViewV1"},
  });
}

TEST(DelegationRunView, RelatesNoMemberToAnother) {
  // The rows hold combinations that a consumer might take to be impossible: a run continued from
  // its own id "r", an acceptance time next to "legacy_unavailable", and a failure on a run that
  // is still "running". All are read and written back, so code using the view must not assume that
  // such members agree. In the first row the output edit covers two neighbouring members at once,
  // because the written form already has accepted_at_ms as null where the input has nothing.
  check_value_rows<DelegationRunViewV1>({
      {replaced(replaced(least_run_view, R"("accepted_time_state":"recorded")",
                         R"("accepted_at_ms":1765432100000,"accepted_time_state":"legacy_unavailable")"),
                R"("ordinal":0)", R"("ordinal":0,"continued_from":"r")"),
       replaced(replaced(least_run_view_written, R"("accepted_at_ms":null,"accepted_time_state":"recorded")",
                         R"("accepted_at_ms":1765432100000,"accepted_time_state":"legacy_unavailable")"),
                R"("continued_from":null)", R"("continued_from":"r")")},
      {replaced(least_run_view, R"("accepted_time_state":"recorded")",
                R"("accepted_time_state":{"legacy_unavailable":null})"),
       replaced(least_run_view_written, R"("accepted_time_state":"recorded")",
                R"("accepted_time_state":"legacy_unavailable")")},
      {replaced(replaced(least_run_view, "{", R"({"failure":{"stage":"prompt","error":"prompt_failed"},)"),
                R"("cleanup":"pending")", R"("cleanup":"residual_acknowledged")"),
       replaced(
           replaced(least_run_view_written, "{", R"({"failure":{"stage":"prompt","error":"prompt_failed"},)"),
           R"("cleanup":"pending")", R"("cleanup":"residual_acknowledged")")},
  });
}

TEST(DelegationRunView, RefusesWhatItsTablesDoNotAllow) {
  // Cutting a member out has to take one comma with it to leave valid JSON: the comma after
  // run_id, but the one before scope, which is last. An error from a nested record names the
  // member without its parent, so "missing field `basis`" comes from the executor and "missing
  // field `error`" from the failure.
  check_value_rows<DelegationRunViewV1>({
      {replaced(least_run_view, R"("state":"running")", R"("state":"Running")"),
       "error: unknown variant `Running`, expected one of `accepted`, `preparing`, `running`, `cancelling`, "
       "`succeeded`, `failed`, `cancelled`, `unknown`"},
      {replaced(least_run_view, R"("cleanup":"pending")", R"("cleanup":"done")"),
       "error: unknown variant `done`, expected one of `pending`, `complete`, `unknown`, "
       "`residual_acknowledged`"},
      {replaced(least_run_view, R"("accepted_time_state":"recorded")", R"("accepted_time_state":"legacy")"),
       "error: unknown variant `legacy`, expected `recorded` or `legacy_unavailable`"},
      {replaced(least_run_view, R"("run_id":"r",)", ""), "error: missing field `run_id`"},
      {replaced(least_run_view, R"("result_available":false)", R"("result_available":"false")"),
       "error: invalid type: string \"false\", expected a boolean"},
      {replaced(least_run_view, R"("result_available":false)", R"("result_available":false,"note":"")"),
       "error: unknown field `note`, expected one of `failure`, `task_id`, `run_id`, `ordinal`, "
       "`continued_from`, "
       "`admission_sequence`, `accepted_at_ms`, `accepted_time_state`, `executor`, `state`, "
       "`state_revision`, "
       "`cleanup`, `result_available`, `scope`"},
      // A nested record's failure fails the run view.
      {replaced(least_run_view, R"("deadline_ms":3)", R"("deadline_ms":3,"x":1)"),
       "error: unknown field `x`, expected one of `canonical_cwd`, `permission_policy`, `deadline_ms`"},
      {replaced(least_run_view,
                R"(,"scope":{"canonical_cwd":"/w","permission_policy":"deny_all","deadline_ms":3})", ""),
       "error: missing field `scope`"},
      {replaced(least_run_view, R"({"basis":"unavailable"})", "{}"), "error: missing field `basis`"},
      {replaced(least_run_view, "{", R"({"failure":{"stage":"spawn"},)"), "error: missing field `error`"},
      {replaced(least_run_view, "{", R"({"failure":{"stage":"spawn","error":"busy","at":1},)"),
       "error: unknown field `at`, expected `stage` or `error`"},
  });
}

TEST(DelegationRunView, NumbersAreUnsigned64Bit) {
  // Each entry is the exact text of a member in both the shared view and its written twin. The
  // last one lies inside the scope, so the nested record is covered by the same cases.
  const std::string_view members[] = {R"("ordinal":0)", R"("admission_sequence":1)", R"("state_revision":2)",
                                      R"("deadline_ms":3)"};
  struct NumberCase {
    std::string_view value;
    std::string expected;  // empty: reads and is written back with the value
  };
  // The kind of error depends on how the number was parsed. -1 is an integer out of range, so it
  // is an invalid value. 2^64 is one past the largest u64 and arrives as a floating point number,
  // so it is reported as a wrong type, in rounded form. 1.0 is refused although it is whole.
  const NumberCase cases[] = {
      {"18446744073709551615", ""},
      {"-1", "error: invalid value: integer `-1`, expected u64"},
      {"1.5", "error: invalid type: floating point `1.5`, expected u64"},
      {"1.0", "error: invalid type: floating point `1.0`, expected u64"},
      {R"("1")", "error: invalid type: string \"1\", expected u64"},
      {"18446744073709551616", "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
  };
  for (std::string_view member : members) {
    // Keeps the part up to and including the colon, so "ordinal":0 gives "ordinal": and a new
    // value can be appended.
    const std::string name(member.substr(0, member.find(':') + 1));
    for (const auto& c : cases) {
      const std::string input = replaced(least_run_view, member, name + std::string(c.value));
      // An empty expectation stands for success, and the written text then takes the same edit as
      // the input. The four members and six values make 24 checks.
      const std::string expected = c.expected.empty()
                                       ? replaced(least_run_view_written, member, name + std::string(c.value))
                                       : c.expected;
      // The input is printed on failure because the same expected error serves four members, and
      // the error text does not say which one was being tried.
      EXPECT_EQ(from_value_written<DelegationRunViewV1>(input), expected) << input;
    }
  }
  // This number is optional and absent from the shared view, so there is no text to replace and
  // the loop cannot cover it. It is put in at the front instead. Being optional does not loosen
  // the range: null is accepted elsewhere, but -1 is still an error.
  EXPECT_EQ(
      from_value_written<DelegationRunViewV1>(replaced(least_run_view, "{", R"({"accepted_at_ms":-1,)")),
      "error: invalid value: integer `-1`, expected u64");
}

TEST(DelegationRunView, StandinReplyIsWellFormed) {
  // This reply is the run view itself, with no surrounding object and no schema member, unlike the
  // wait and cancel replies that carry a run.
  expect_fixture_round_trip<DelegationRunViewV1>("WorkerConfirmResidual.json");
}

}  // namespace
}  // namespace norvane_application_api::delegation_tasks
