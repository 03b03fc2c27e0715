/*
 * Checks the worker request records in two stages, as a command meets them. Reading turns JSON
 * into a record or an error text and settles types, integer widths and missing or unknown members;
 * `valid` then applies the rules on content, such as ranges, blank texts and size.
 * check_value_rows covers the first stage and the written form, and check_worker_verdicts runs
 * both stages and expects `valid`, `invalid` or the error. Continue requests are built from a
 * default with one member swapped, and the prompt composed from a task input sets their size
 * limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/delegation_tasks/submission.hpp"
#include "norvane/application_api/worker/task_requests.hpp"
#include "norvane/application_api/worker_cleanup/residual_confirm.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::worker {
namespace {

using namespace test_support;
using delegation_tasks::prompt;
using worker_cleanup::WorkerResidualConfirmRequestV1;

// A request read from the page's argument and tested as its command does: the reader's error text, or
// whether `valid` lets it through.
template <class T>
std::string worker_verdict(std::string_view text) {
  // The text must itself be JSON, since parsed() comes first. What is tested from here on is how
  // the value fits the record.
  auto request = codec::from_value<T>(parsed(text));
  if (!request) return "error: " + request.error().message;
  // Found by the argument's type, so each request record brings its own overload of `valid`.
  return valid(*request) ? "valid" : "invalid";
}

template <class T>
void check_worker_verdicts(std::initializer_list<Row> rows) {
  for (const auto& row : rows) EXPECT_EQ(worker_verdict<T>(row.input), row.expected) << row.input;
}

std::string worker_json_text(std::string_view text) {
  // Adds quotes without escaping, so the text must hold no quote, backslash or control character.
  return "\"" + std::string(text) + "\"";
}

TEST(WorkerListRequest, ReadsOptionalMembersAndLeavesAbsentOnesOut) {
  // Every member is optional, so a short array is enough and missing positions count as absent;
  // only a fourth element is too many. A null is dropped on writing. 65536 is one above the u16
  // range and fails while reading, before any rule on the limit is asked.
  check_value_rows<WorkerListRequestV1>({
      {"{}", "{}"},
      {"[]", "{}"},
      {R"({"title":null,"limit":5})", R"({"limit":5})"},
      {R"({"limit":7,"cursor":"c","title":"t"})", R"({"title":"t","cursor":"c","limit":7})"},
      {R"(["t"])", R"({"title":"t"})"},
      {R"([null,"c",7])", R"({"cursor":"c","limit":7})"},
      {R"([null,null,null,null])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"limit":65536})", "error: invalid value: integer `65536`, expected u16"},
      {R"({"page":1})", "error: unknown field `page`, expected one of `title`, `cursor`, `limit`"},
      {R"("t")", R"(error: invalid type: string "t", expected struct WorkerListRequestV1)"},
  });
}

TEST(WorkerListRequest, BoundsTheTitleBeforeAndAfterNormalisingAndTheLimit) {
  const std::string letters = repeated("a", 1024);
  // The escapes stand in raw strings, so the JSON reader decodes them and `valid` sees the real
  // characters. A title that is blank after folding is refused, although an absent one is fine.
  // The limit runs from 1 to 200; 201 still fits u16 and so reads, but is invalid.
  check_worker_verdicts<WorkerListRequestV1>({
      {"{}", "valid"},
      {R"({"title":"  Fix\t\tthe   build\n"})", "valid"},
      {R"({"title":" \t "})", "invalid"},
      {R"({"title":"A\u200eB"})", "invalid"},
      {R"({"title":"A\u000bB"})", "invalid"},
      {R"({"limit":200})", "valid"},
      {R"({"limit":1})", "valid"},
      {R"({"limit":0})", "invalid"},
      {R"({"limit":201})", "invalid"},
      {R"({"cursor":""})", "invalid"},
      {R"({"cursor":"a\nb"})", "invalid"},
      {R"({"cursor":"abc def"})", "valid"},
  });
  const std::string spaces = repeated(" ", 3072);
  // The title has two bounds. Its raw text may hold 4096 bytes: 1024 letters and 3072 spaces just
  // fit, and trim down to 1024.
  EXPECT_EQ(worker_verdict<WorkerListRequestV1>(R"({"title":)" + worker_json_text(letters + spaces) + "}"),
            "valid");
  // One more space makes 4097, which is refused even though the trimmed title would be the same as
  // before.
  EXPECT_EQ(
      worker_verdict<WorkerListRequestV1>(R"({"title":)" + worker_json_text(letters + spaces + " ") + "}"),
      "invalid");
  // Well under the raw bound, but 1025 letters remain after folding, one over the second bound.
  EXPECT_EQ(worker_verdict<WorkerListRequestV1>(R"({"title":)" + worker_json_text(letters + "a") + "}"),
            "invalid");
  EXPECT_EQ(
      worker_verdict<WorkerListRequestV1>(R"({"cursor":)" + worker_json_text(repeated("c", 4097)) + "}"),
      "invalid");
}

TEST(WorkerStatusRequest, AddressesExactlyOneTaskRunOrSubmission) {
  // There are two ways to address a run: by task_id, run_id or both, or by submission_key and
  // submission_operation together. Half of the second pair is refused, and so is a mix of the two
  // ways. Null members count as absent, so the row with one id and three nulls is valid.
  check_worker_verdicts<WorkerStatusRequestV1>({
      {"{}", "invalid"},
      {R"({"task_id":"t1"})", "valid"},
      {R"({"task_id":"t1","run_id":"r1"})", "valid"},
      {R"({"run_id":"r1"})", "valid"},
      {R"({"submission_key":"k1","submission_operation":"continue"})", "valid"},
      {R"({"submission_key":"k1","submission_operation":{"start":null}})", "valid"},
      {R"({"submission_key":"k1"})", "invalid"},
      {R"({"submission_operation":"start"})", "invalid"},
      {R"({"task_id":"t1","submission_key":"k1","submission_operation":"start"})", "invalid"},
      {R"({"run_id":"r1","submission_operation":"start"})", "invalid"},
      {R"({"task_id":"t1","run_id":null,"submission_key":null,"submission_operation":null})", "valid"},
      {R"({"task_id":"/t1"})", "invalid"},
      {R"({"task_id":"t1","run_id":"r..1"})", "invalid"},
      {R"({"submission_key":"k 1","submission_operation":"start"})", "invalid"},
      {R"(["t1","r1"])", "valid"},
      {R"([null,null,"k1","continue"])", "valid"},
      {R"({"submission_key":"k1","submission_operation":"restart"})",
       "error: unknown variant `restart`, expected `start` or `continue`"},
      {R"({"submission_key":"k1","submission_operation":"Start"})",
       "error: unknown variant `Start`, expected `start` or `continue`"},
  });
  // An operation given as a map with a null value reads the same as the plain name and is written
  // back as the plain name.
  check_value_rows<WorkerStatusRequestV1>({
      {R"({"submission_operation":{"continue":null},"submission_key":"k"})",
       R"({"submission_key":"k","submission_operation":"continue"})"},
      {R"({"run_id":"r","task_id":"t"})", R"({"task_id":"t","run_id":"r"})"},
      {"[null,null,null,null,null]", "error: invalid length 5, expected fewer elements in array"},
  });
}

TEST(WorkerWaitReadAndResultRequests, ReadTheirRequiredRunAndBoundTheirNumbers) {
  // The last member, wait_timeout_secs, is required, so the array form needs all three positions
  // and an unused after_revision must be given as null. 4294967296 is 2^32, one above what u32
  // holds.
  check_value_rows<WorkerWaitRequestV1>({
      {R"({"wait_timeout_secs":5,"run_id":"r1"})", R"({"run_id":"r1","wait_timeout_secs":5})"},
      {R"(["r1",3,5])", R"({"run_id":"r1","after_revision":3,"wait_timeout_secs":5})"},
      {R"(["r1",null,5])", R"({"run_id":"r1","wait_timeout_secs":5})"},
      {R"(["r1",3])", "error: invalid length 2, expected struct WorkerWaitRequestV1 with 3 elements"},
      {R"({"run_id":"r1"})", "error: missing field `wait_timeout_secs`"},
      {R"({"run_id":"r1","wait_timeout_secs":4294967296})",
       "error: invalid value: integer `4294967296`, expected u32"},
  });
  // The timeout runs from 1 to 30. A revision of 0 is a real value here and not a sign for absent.
  check_worker_verdicts<WorkerWaitRequestV1>({
      {R"({"run_id":"r1","wait_timeout_secs":1})", "valid"},
      {R"({"run_id":"r1","wait_timeout_secs":30,"after_revision":0})", "valid"},
      {R"({"run_id":"r1","wait_timeout_secs":0})", "invalid"},
      {R"({"run_id":"r1","wait_timeout_secs":31})", "invalid"},
      {R"({"run_id":"","wait_timeout_secs":5})", "invalid"},
  });
  // Only the leading run_id is required, so `["r1"]` reads while `[]` does not. The error still
  // counts three elements, the optional ones included.
  check_value_rows<WorkerReadRequestV1>({
      {R"(["r1"])", R"({"run_id":"r1"})"},
      {R"(["r1",null,10])", R"({"run_id":"r1","max_bytes":10})"},
      {"[]", "error: invalid length 0, expected struct WorkerReadRequestV1 with 3 elements"},
      {"[\"r1\",null,1,2]", "error: invalid length 4, expected fewer elements in array"},
  });
  // max_bytes runs from 1 to 32768; leaving it out is valid, zero is not.
  check_worker_verdicts<WorkerReadRequestV1>({
      {R"({"run_id":"r1","max_bytes":32768,"cursor":"c"})", "valid"},
      {R"({"run_id":"r1","max_bytes":0})", "invalid"},
      {R"({"run_id":"r1","max_bytes":32769})", "invalid"},
      {R"({"run_id":"r1","cursor":"a\nb"})", "invalid"},
  });
  check_value_rows<WorkerResultRequestV1>({
      {R"({"run_id":"r1"})", R"({"run_id":"r1"})"},
      {R"({"run_id":"r1","offset":4294967295,"max_bytes":null})", R"({"run_id":"r1","offset":4294967295})"},
      {R"({"run_id":"r1","offset":4294967296})", "error: invalid value: integer `4294967296`, expected u32"},
      {"7", "error: invalid type: integer `7`, expected struct WorkerResultRequestV1"},
  });
  // The upper bound is 1048576 here, 32 times that of a read request, so the two limits must not
  // be mixed up.
  check_worker_verdicts<WorkerResultRequestV1>({
      {R"({"run_id":"r1","max_bytes":1048576,"offset":0})", "valid"},
      {R"({"run_id":"r1","max_bytes":1048577})", "invalid"},
      {R"({"run_id":"r1","max_bytes":0})", "invalid"},
  });
}

TEST(WorkerCancelRequest, WritesTheReasonAlwaysAndTakesAnEmptyOrReferenceReason) {
  // The reason has a default instead of being optional: left out, it becomes an empty string and
  // is written as such, but an explicit null is an error. This differs from the optional members
  // of the other requests, where null means absent.
  check_value_rows<WorkerCancelRequestV1>({
      {R"({"run_id":"r1","idempotency_key":"k1"})", R"({"run_id":"r1","idempotency_key":"k1","reason":""})"},
      {R"(["r1","k1"])", R"({"run_id":"r1","idempotency_key":"k1","reason":""})"},
      {R"(["r1"])", "error: invalid length 1, expected struct WorkerCancelRequestV1 with 3 elements"},
      {R"({"run_id":"r1","idempotency_key":"k1","reason":null})",
       "error: invalid type: null, expected a string"},
  });
  const std::string long_key = repeated("k", 201);
  // A reason that isn't empty follows the reference rule, so underscores pass and spaces do not.
  // The key follows the stricter key rule, which refuses the slash.
  check_worker_verdicts<WorkerCancelRequestV1>({
      {R"({"run_id":"r1","idempotency_key":"k1"})", "valid"},
      {R"({"run_id":"r1","idempotency_key":"k1","reason":"user_asked_to_stop"})", "valid"},
      {R"({"run_id":"r1","idempotency_key":"k1","reason":"user asked to stop"})", "invalid"},
      {R"({"run_id":"r1","idempotency_key":"k/1"})", "invalid"},
      {R"({"run_id":"/r1","idempotency_key":"k1"})", "invalid"},
  });
  // 201 characters are one over the key limit, though a reference of that length would pass.
  EXPECT_EQ(worker_verdict<WorkerCancelRequestV1>(R"({"run_id":"r1","idempotency_key":)" +
                                                  worker_json_text(long_key) + "}"),
            "invalid");
}

TEST(WorkerPlansRequest, ReadsOnlyAnEmptyObjectOrArray) {
  // With no members to read, anything inside the object or array is an error, and null does not
  // stand for an empty request.
  check_value_rows<WorkerPlansRequestV1>({
      {"{}", "{}"},
      {"[]", "{}"},
      {R"({"x":1})", "error: unknown field `x`, there are no fields"},
      {"[1]", "error: invalid length 1, expected fewer elements in array"},
      {"null", "error: invalid type: null, expected struct WorkerPlansRequestV1"},
  });
}

// A continue request whose members the rows replace one at a time.
struct ContinueMembers {
  // Each field holds raw JSON, so strings carry their own quotes; this lets a row put in a value
  // of the wrong type.
  std::string schema = R"("norvane.worker-continue-request/v1")";
  // An empty field leaves the member out of the request. To send an empty path, the field must
  // hold the two quote characters.
  std::string cwd;
  std::string timeout = "600";
  std::string input = R"({"goal":"G"})";
  std::string expected_run = R"("r1")";
  std::string key = R"("s1")";
};

std::string continue_text(const ContinueMembers& members) {
  // permission_policy is not written at all, so requests built here take the record's default.
  return R"({"schema":)" + members.schema + R"(,"task_id":"t1","expected_latest_run_id":)" +
         members.expected_run + (members.cwd.empty() ? "" : R"(,"cwd":)" + members.cwd) +
         R"(,"run_timeout_secs":)" + members.timeout + R"(,"input":)" + members.input +
         R"(,"submission_key":)" + members.key + "}";
}

// The default request with one member's JSON replaced.
std::string continue_with(std::string_view member, std::string value) {
  ContinueMembers members;
  // The pairs hold pointers into `members`, so writing through `slot` changes the local request.
  // The names are distinct, so `value` is moved at most once; a name that matches none leaves the
  // default request untouched.
  for (auto [name, slot] :
       {std::pair{"schema", &members.schema}, std::pair{"cwd", &members.cwd},
        std::pair{"timeout", &members.timeout}, std::pair{"input", &members.input},
        std::pair{"expected_run", &members.expected_run}, std::pair{"key", &members.key}}) {
    if (member == name) *slot = std::move(value);
  }
  return continue_text(members);
}

std::string continue_goal_input(std::size_t goal_bytes) {
  // The goal is the only text given, so the prompt's size is goal_bytes plus the fixed headings.
  return R"({"goal":")" + repeated("g", goal_bytes) + R"("})";
}

TEST(WorkerContinueRequest, ReadsWithItsDefaultsAndWritesEveryMemberButAnAbsentDirectory) {
  // The first row shows the defaults: approve_all for the policy, empty strings for the input's
  // three other texts, and no cwd in the output. In array form all eight positions are needed, and
  // null is fine for cwd but not for the policy, which has a default and is not optional. `input`
  // may be an array too, with just the goal required.
  check_value_rows<WorkerContinueRequestV1>({
      {continue_text({}),
       R"({"schema":"norvane.worker-continue-request/v1","task_id":"t1","expected_latest_run_id":"r1",)"
       R"("permission_policy":"approve_all","run_timeout_secs":600,)"
       R"("input":{"goal":"G","context":"","constraints":"","acceptance_criteria":""},"submission_key":"s1"})"},
      {R"(["s","t","r","/w","deny_all",1,["G"],"k"])",
       R"({"schema":"s","task_id":"t","expected_latest_run_id":"r","cwd":"/w","permission_policy":"deny_all",)"
       R"("run_timeout_secs":1,"input":{"goal":"G","context":"","constraints":"","acceptance_criteria":""},)"
       R"("submission_key":"k"})"},
      {R"(["s","t","r",null,"approve_reads",1,["G","c","x","a"],"k"])",
       R"({"schema":"s","task_id":"t","expected_latest_run_id":"r","permission_policy":"approve_reads",)"
       R"("run_timeout_secs":1,"input":{"goal":"G","context":"c","constraints":"x","acceptance_criteria":"a"},)"
       R"("submission_key":"k"})"},
      {R"(["s","t","r",null,"approve_all",1,["G"]])",
       "error: invalid length 7, expected struct WorkerContinueRequestV1 with 8 elements"},
      {continue_with("timeout", "4294967296"), "error: invalid value: integer `4294967296`, expected u32"},
      {continue_with("input", "[]"),
       "error: invalid length 0, expected struct DelegationTaskInputV1 with 4 elements"},
      {continue_with("input", R"({"context":"c"})"), "error: missing field `goal`"},
      {continue_with("input", R"({"goal":"G","context":null})"),
       "error: invalid type: null, expected a string"},
      {continue_with("input", R"({"goal":"G","notes":""})"),
       "error: unknown field `notes`, expected one of `goal`, `context`, `constraints`, "
       "`acceptance_criteria`"},
      {R"({"schema":"s"})", "error: missing field `task_id`"},
      {R"(["s","t","r",null,null,1,["G"],"k"])", "error: invalid type: null, expected a string"},
      {R"(["s","t","r",null,"ask",1,["G"],"k"])",
       "error: unknown variant `ask`, expected one of `approve_all`, `approve_reads`, `deny_all`"},
      {"\"x\"", R"(error: invalid type: string "x", expected struct WorkerContinueRequestV1)"},
  });
}

TEST(WorkerContinueRequest, RunsItsChecksOnEveryMember) {
  // The schema must match exactly, down to a trailing space, and the timeout runs from 1 to 86400.
  // A goal of blanks alone is refused, vertical tab and ideographic space included, while a
  // zero-width space counts as content. A NUL is refused in the goal's companion texts as well,
  // but those may be blank. The last two rows meet the prompt limit: 55 bytes of headings and
  // 262089 of goal make exactly 262144.
  check_worker_verdicts<WorkerContinueRequestV1>({
      {continue_text({}), "valid"},
      {continue_with("cwd", R"("/")"), "valid"},
      {continue_with("cwd", R"("/tmp/../x/")"), "valid"},
      {continue_with("cwd", R"("tmp")"), "invalid"},
      {continue_with("cwd", R"("")"), "invalid"},
      {continue_with("cwd", R"("/a\nb")"), "invalid"},
      {continue_with("schema", R"("norvane.worker-continue-request/v2")"), "invalid"},
      {continue_with("schema", R"("norvane.worker-continue-request/v1 ")"), "invalid"},
      {continue_with("timeout", "1"), "valid"},
      {continue_with("timeout", "86400"), "valid"},
      {continue_with("timeout", "0"), "invalid"},
      {continue_with("timeout", "86401"), "invalid"},
      {continue_with("input", R"({"goal":" x "})"), "valid"},
      {continue_with("input", R"({"goal":"   "})"), "invalid"},
      {continue_with("input", R"({"goal":"\t\n"})"), "invalid"},
      {continue_with("input", R"({"goal":"\u000b"})"), "invalid"},
      {continue_with("input", R"({"goal":"\u3000"})"), "invalid"},
      {continue_with("input", R"({"goal":"\u200b"})"), "valid"},
      {continue_with("input", R"({"goal":"G","context":"a\u0000b"})"), "invalid"},
      {continue_with("input", R"({"goal":"G","acceptance_criteria":"\u0000"})"), "invalid"},
      {continue_with("input", R"({"goal":"G","constraints":"\t\n"})"), "valid"},
      {continue_with("expected_run", R"("../r1")"), "invalid"},
      {continue_with("key", R"("s 1")"), "invalid"},
      {continue_with("input", continue_goal_input(262089)), "valid"},
      {continue_with("input", continue_goal_input(262090)), "invalid"},
  });
}

DelegationTaskInputV1 task_input(std::string goal, std::string context = "", std::string constraints = "",
                                 std::string criteria = "") {
  DelegationTaskInputV1 input;
  input.goal = std::move(goal);
  input.context = std::move(context);
  input.constraints = std::move(constraints);
  input.acceptance_criteria = std::move(criteria);
  return input;
}

TEST(DelegationTaskInput, ComposesThePromptExactlyAndBoundsTheTextsApartFromIt) {
  // The headings stay even when their texts are empty, and no newline follows the last text. A
  // changed heading moves the size limit tested further down.
  EXPECT_EQ(prompt(task_input("G")), "Goal:\nG\n\nContext:\n\n\nConstraints:\n\n\nAcceptance criteria:\n");
  // The fixed parts take 6 + 11 + 15 + 23 = 55 bytes, and the goal adds one.
  EXPECT_EQ(prompt(task_input("G")).size(), 56u);
  // The texts go in as they are, without trimming: the spaces round `x` and the newline after `c`
  // survive.
  EXPECT_EQ(prompt(task_input(" x ", "c\n", "\tk", "a ")),
            "Goal:\n x \n\nContext:\nc\n\n\nConstraints:\n\tk\n\nAcceptance criteria:\na ");
  // The size must agree with the composed prompt: 55 + 2 + 1 = 58.
  EXPECT_EQ(delegation_tasks::prompt_size(task_input("GG", "c")), 58u);

  // The input's own bound counts the texts only; a continue request bounds the whole prompt.
  EXPECT_TRUE(valid(task_input(repeated("g", 262144))));
  // The sum counts, not each text alone: 262140 + 5 = 262145, one over.
  EXPECT_FALSE(valid(task_input(repeated("g", 262140), repeated("c", 5))));
  // Filled in member by member, without the reader; cwd and permission_policy keep the values the
  // record starts with. The other members are valid, so that the input alone decides the outcome.
  WorkerContinueRequestV1 request;
  request.schema = worker_continue_request_schema;
  request.task_id = "t1";
  request.expected_latest_run_id = "r1";
  request.run_timeout_secs = 60;
  request.submission_key = "s1";
  request.input = task_input(repeated("g", 262144));
  // The same input passed on its own above, but with the headings the prompt comes to 262199
  // bytes.
  EXPECT_FALSE(valid(request));
  request.input = task_input("G", repeated("c", 262088));
  // 55 + 1 + 262088 = 262144, exactly at the limit; the one byte added next breaks it.
  EXPECT_TRUE(valid(request));
  request.input.acceptance_criteria = "a";
  EXPECT_FALSE(valid(request));

  // Shows the input record apart from the request around it: a single element is enough, and a
  // missing goal is an error even when nothing else is given.
  check_value_rows<DelegationTaskInputV1>({
      {R"(["G"])", R"({"goal":"G","context":"","constraints":"","acceptance_criteria":""})"},
      {R"(["G","c","x","a","e"])", "error: invalid length 5, expected fewer elements in array"},
      {"{}", "error: missing field `goal`"},
      {"null", "error: invalid type: null, expected struct DelegationTaskInputV1"},
  });
}

TEST(WorkerResidualConfirmRequest, NeedsEveryMemberAndTheUsersConfirmation) {
  // All four members are required, so neither a short object nor a short array reads. A
  // user_confirmed of false reads without error and is turned down only by `valid`, so reading
  // alone is no proof of consent. The number 1 is not taken for true.
  check_value_rows<WorkerResidualConfirmRequestV1>({
      {R"({"user_confirmed":true,"idempotency_key":"k1","expected_revision":1,"run_id":"r1"})",
       R"({"run_id":"r1","expected_revision":1,"idempotency_key":"k1","user_confirmed":true})"},
      {R"(["r1",18446744073709551615,"k1",false])",
       R"({"run_id":"r1","expected_revision":18446744073709551615,"idempotency_key":"k1","user_confirmed":false})"},
      {R"({"run_id":"r1","expected_revision":1,"idempotency_key":"k1"})",
       "error: missing field `user_confirmed`"},
      {R"({"run_id":"r1","expected_revision":-1,"idempotency_key":"k1","user_confirmed":true})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"run_id":"r1","expected_revision":1,"idempotency_key":"k1","user_confirmed":1})",
       "error: invalid type: integer `1`, expected a boolean"},
      {R"({"run_id":"r1","expected_revision":1,"idempotency_key":"k1","user_confirmed":true,"note":""})",
       "error: unknown field `note`, expected one of `run_id`, `expected_revision`, `idempotency_key`, "
       "`user_confirmed`"},
      {R"(["r1",1,"k1"])",
       "error: invalid length 3, expected struct WorkerResidualConfirmRequestV1 with 4 elements"},
      {R"(["r1",1,"k1",true,null])", "error: invalid length 5, expected fewer elements in array"},
      {"true", "error: invalid type: boolean `true`, expected struct WorkerResidualConfirmRequestV1"},
  });
  // The revision must be at least 1 and may go up to the largest u64. The slash shows which rule
  // applies where: `r/1` is a valid run_id, being a reference, while `k/1` is refused as a key.
  check_worker_verdicts<WorkerResidualConfirmRequestV1>({
      {R"({"run_id":"r1","expected_revision":1,"idempotency_key":"k1","user_confirmed":true})", "valid"},
      {R"({"run_id":"r/1","expected_revision":18446744073709551615,"idempotency_key":"k1","user_confirmed":true})",
       "valid"},
      {R"({"run_id":"r1","expected_revision":1,"idempotency_key":"k1","user_confirmed":false})", "invalid"},
      {R"({"run_id":"r1","expected_revision":0,"idempotency_key":"k1","user_confirmed":true})", "invalid"},
      {R"({"run_id":"r..1","expected_revision":1,"idempotency_key":"k1","user_confirmed":true})", "invalid"},
      {R"({"run_id":"r1","expected_revision":1,"idempotency_key":"k/1","user_confirmed":true})", "invalid"},
  });
}

}  // namespace
}  // namespace norvane_application_api::worker
