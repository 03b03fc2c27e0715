/*
 * Checks the operation records and the rules attached to them, mostly by running small tables of
 * inputs through one loop per test. JSON rows are read into a record and written out again, so an
 * accepted row expects the canonical text and a refused row expects the reader's message after
 * "error: ". Rows for validate methods go through kind_of, which turns an outcome into an optional
 * failure number that a table can hold. The small service builders supply decision services that
 * differ only in id, revision and connection, so each change row isolates one rule.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <initializer_list>
#include <limits>
#include <optional>
#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/operation/agent_access_grant.hpp"
#include "norvane/domain/operation/decision_service.hpp"
#include "norvane/domain/operation/decision_service_inputs.hpp"
#include "norvane/domain/operation/failure.hpp"
#include "norvane/domain/operation/operation.hpp"
#include "norvane/domain/operation/worker_dependency_selection.hpp"

namespace norvane_domain::operation {
namespace {

namespace codec = json::codec;
using delegation::WorkerHarnessV1;
using delegation::WorkerLaunchFormV1;

// Success becomes nullopt and a failure becomes its number, so one comparison covers both. error()
// is read only after the success case has returned.
std::optional<int> kind_of(const Validated<>& outcome) {
  if (outcome) return std::nullopt;
  return failure_kind(outcome.error());
}

TEST(IdempotencyKey, Rule) {
  // The length limit is 200, so 200 letters pass and 201 fail. Colon, dot, dash and underscore are
  // allowed inside a key, while slash and space are not.
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {std::string(200, 'k'), true},
      {std::string(201, 'k'), false},
      {"req:2024-01-01.a_B9", true},
      {"a/b", false},
      {"a b", false},
  };
  for (const auto& [key, valid] : cases) {
    auto outcome = validate_idempotency_key(key);
    // A refused key must fail with kind 2, so a refusal of another kind also breaks the test.
    EXPECT_EQ(kind_of(outcome), valid ? std::nullopt : std::optional<int>(2)) << key;
  }
}

TEST(UserAgentToken, Rule) {
  // Lengths 16 to 128 are accepted, both ends included. The mixed texts are 19 characters long, so
  // their results depend on the characters alone: a tilde passes, while a colon or slash is
  // refused, although an idempotency key may hold a colon.
  const std::pair<std::string, bool> cases[] = {
      {std::string(15, 't'), false},      {std::string(16, 't'), true},
      {std::string(128, 't'), true},      {std::string(129, 't'), false},
      {"abc~def-ghi.jkl_mno", true},      {"abc:def-ghi.jkl_mno", false},
      {"abc/def-ghi.jkl_mno", false},
  };
  for (const auto& [token, valid] : cases) EXPECT_EQ(valid_user_agent_token(token), valid) << token;
}

TEST(OperationFailure, Json) {
  // Both constants are already in canonical member order, so they serve as input and as expected
  // output.
  const char* full = R"({"schema":"s","step":"apply_secrets","code":"c","cause":"permission_denied","adapter_context":"a"})";
  const char* bare = R"({"schema":"s","step":"activate","code":"c","cause":"rejected"})";
  // An absent adapter_context and a null one are the same: both are written back without the
  // member. The array form may drop only that last element, so four elements pass and three fail
  // against an expected five. In the last row the step given as {"prepare":null} draws no
  // complaint; the extra member is what fails.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {full, full},
      {bare, bare},
      {R"({"schema":"s","step":"activate","code":"c","cause":"rejected","adapter_context":null})", bare},
      {R"(["s","activate","c","rejected"])", bare},
      {R"(["s","activate","c","rejected",null])", bare},
      {R"(["s","activate","c"])", "error: invalid length 3, expected struct OperationFailureV1 with 5 elements"},
      {R"({"schema":"s","step":"Activate","code":"c","cause":"rejected"})",
       "error: unknown variant `Activate`, expected one of `prepare`, `apply_secrets`, `materialize_sources`, "
       "`compile_publication`, `apply_agent_artifacts`, `activate`"},
      {R"({"schema":"s","step":"activate","code":"c","cause":"timeout"})",
       "error: unknown variant `timeout`, expected one of `conflict`, `corrupt`, `crypto`, `invalid_data`, "
       "`not_found`, `permission_denied`, `unavailable`, `rejected`"},
      {R"({"schema":"s","step":{"prepare":null},"code":"c","cause":"crypto","retry":true})",
       "error: unknown field `retry`, expected one of `schema`, `step`, `code`, `cause`, `adapter_context`"},
  };
  for (const auto& [input, expected] : rows) EXPECT_EQ(testing::from_value_written<OperationFailureV1>(input), expected) << input;
  // The two code values differ, "c" and "d", and the reader refuses instead of picking one. The
  // message is taken from the error itself, so it has no "error: " in front.
  auto repeated = codec::from_text<OperationFailureV1>(
      R"({"schema":"s","step":"activate","code":"c","cause":"rejected","code":"d"})");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().message, "duplicate field `code`");
  // Inserted as b then a but written as a then b, so the output order does not depend on
  // insertion. The ids appear as bare strings.
  EXPECT_EQ(codec::to_compact(OperationsByName{{"b", OperationId::from_text("op-2")},
                                               {"a", OperationId::from_text("op-1")}}),
            R"({"a":"op-1","b":"op-2"})");
}

routing::DecisionServiceV1 service(std::string id, std::uint64_t revision, routing::DecisionConnectionV1 connection) {
  return routing::DecisionServiceV1{std::move(id), revision, "Judge", std::move(connection)};
}
// The missing header matters: a change that also names an input slot is refused for this
// connection and accepted without the slot.
routing::DecisionConnectionV1 custom_without_header() {
  return routing::CustomConnection{"https://judge.example/v1", 5000, std::nullopt};
}
// This connection carries an auth header, so a change may name an input slot with it.
routing::DecisionConnectionV1 kestrion() {
  return routing::KestrionConnection{"provider", "model", "https://kestrion.example", 5000, {"authorization", "ref"}};
}

// Two failure numbers are kept apart here: 1 for an id or slot whose text is malformed, and 11 for
// well-formed parts that do not fit together.
TEST(DecisionServiceChange, ValidateFailureKinds) {
  struct Row {
    std::string_view label;
    DecisionServiceChangeV1 change;
    // nullopt means that the change must pass validation.
    std::optional<int> kind;
  };
  // The first row breaks several rules at once, since the service has another id and revision 9
  // does not follow 5, yet it expects 1, so the text of the id is judged first. A save must carry
  // the next revision: 4 takes 5, and 5 with 5 fails. At the largest u64 a plain addition would
  // wrap to 0 and appear to match the service's revision 0, so that row must fail. A removal needs
  // a revision of at least 1 and no slot.
  const Row rows[] = {
      {"id with //, wrong service too", {"a//b", 5, service("other", 9, kestrion()), std::nullopt}, 1},
      {"malformed slot", {"judge", 4, service("judge", 5, kestrion()), "slot one"}, 1},
      {"save 4 -> 5", {"judge", 4, service("judge", 5, kestrion()), std::nullopt}, std::nullopt},
      {"save 5 -> 5", {"judge", 5, service("judge", 5, kestrion()), std::nullopt}, 11},
      {"save at the last revision",
       {"judge", std::numeric_limits<std::uint64_t>::max(), service("judge", 0, kestrion()), std::nullopt}, 11},
      {"service id differs", {"judge", 4, service("judge2", 5, kestrion()), std::nullopt}, 11},
      {"service fails its own check", {"judge", 0, service("judge", 0, kestrion()), std::nullopt}, 11},
      {"slot, custom without header", {"judge", 4, service("judge", 5, custom_without_header()), "slot"}, 11},
      {"slot, kestrion", {"judge", 4, service("judge", 5, kestrion()), "slots/judge:1"}, std::nullopt},
      {"no slot, custom without header",
       {"judge", 4, service("judge", 5, custom_without_header()), std::nullopt}, std::nullopt},
      {"removal at 0", {"judge", 0, std::nullopt, std::nullopt}, 11},
      {"removal with slot", {"judge", 1, std::nullopt, "slot"}, 11},
      {"removal at 1", {"judge", 1, std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(kind_of(row.change.validate()), row.kind) << row.label;
}

TEST(DecisionServiceChange, Json) {
  // A change without a service is a removal.
  DecisionServiceChangeV1 removal{"judge", 3, std::nullopt, std::nullopt};
  // The two absent members are treated differently: service is written as null, while input_slot
  // is left out. The direct writer and the route through a JSON value must agree on this.
  EXPECT_EQ(codec::to_compact(removal), R"({"id":"judge","expected_revision":3,"service":null})");
  EXPECT_EQ(json::to_compact(codec::to_value(removal)), R"({"id":"judge","expected_revision":3,"service":null})");
  // Compact and in written member order, so the same text can stand inside an input and inside its
  // expected output.
  const std::string kestrion_service =
      R"({"id":"judge","revision":5,"name":"Judge","connection":{"kind":"kestrion","provider":"p","model":"m",)"
      R"("endpoint":"e","timeout_ms":1,"auth_header":{"name":"n","value_secret_ref":"r"}}})";
  // The pairs own their strings because some rows are joined at run time and the array outlives
  // those temporaries. An object may omit service, but an array may not: two elements fail, while
  // three with a null pass. A custom connection without auth_header gets an explicit null on
  // output, unlike input_slot, which disappears.
  const std::pair<std::string, std::string> rows[] = {
      {R"({"id":"judge","expected_revision":3})", R"({"id":"judge","expected_revision":3,"service":null})"},
      {R"(["judge",3,null])", R"({"id":"judge","expected_revision":3,"service":null})"},
      {R"(["judge",3])", "error: invalid length 2, expected struct DecisionServiceChangeV1 with 4 elements"},
      {R"({"input_slot":"s","service":)" + kestrion_service + R"(,"expected_revision":4,"id":"judge"})",
       R"({"id":"judge","expected_revision":4,"service":)" + kestrion_service + R"(,"input_slot":"s"})"},
      {R"({"id":"judge","expected_revision":3,"service":{"id":"judge","revision":4,"name":"n",)"
       R"("connection":{"kind":"custom","endpoint":"e","timeout_ms":1}}})",
       R"({"id":"judge","expected_revision":3,"service":{"id":"judge","revision":4,"name":"n",)"
       R"("connection":{"kind":"custom","endpoint":"e","timeout_ms":1,"auth_header":null}}})"},
      {R"({"id":"judge","expected_revision":3,"service":{"id":"judge","revision":4,"name":"n",)"
       R"("connection":{"kind":"Custom"}}})",
       "error: unknown variant `Custom`, expected `kestrion` or `custom`"},
      {R"({"id":"judge","expected_revision":3,"slot":"s"})",
       "error: unknown field `slot`, expected one of `id`, `expected_revision`, `service`, `input_slot`"},
      {R"({"expected_revision":3})", "error: missing field `id`"},
  };
  for (const auto& [input, expected] : rows) EXPECT_EQ(testing::from_value_written<DecisionServiceChangeV1>(input), expected) << input;
}

TEST(DecisionServiceInputs, WriteTheChangeAndCheckTheExactSchema) {
  // The V2 input writes no schema member of its own, and its unset slot leaves no trace in the
  // output.
  DecisionServiceOperationInputV2 v2{routing::DecisionServiceChangeV2{"x", 2, std::nullopt, {{"s", 1}}}, std::nullopt};
  EXPECT_EQ(json::to_compact(codec::to_value(v2)),
            R"({"change":{"id":"x","expected_revision":2,"service":null,)"
            R"("expected_source_revisions":[{"source_id":"s","revision":1}]}})");
  // The schema is not assigned here, so the text expected below is the record's default.
  DecisionServiceOperationInputV3 v3;
  v3.change = routing::DecisionServiceChangeV3{"x", 2, std::nullopt, {{"s", 1}}};
  v3.input_slot = "slot";
  EXPECT_EQ(codec::to_compact(v3),
            R"({"schema":"norvane.decision-service-operation-input/v3","change":{"id":"x","expected_revision":2,)"
            R"("service":null,"expected_source_revisions":[{"source_id":"s","revision":1}]},"input_slot":"slot"})");
  EXPECT_TRUE(v3.validate());
  v3.change.expected_revision = 0;  // a deletion of no revision: the change's own check refuses it
  EXPECT_FALSE(v3.validate());
  // Puts back a valid revision, so that the failures in the loop can come only from the schema
  // text.
  v3.change.expected_revision = 2;
  // One text differs by a capital letter and the other by a trailing space, so the schema is
  // compared exactly, without folding case or trimming.
  for (std::string schema : {"Norvane.decision-service-operation-input/v3",
                             "norvane.decision-service-operation-input/v3 "}) {
    v3.schema = schema;
    EXPECT_FALSE(v3.validate()) << schema;
  }
}

TEST(WorkerDependencySelection, ChangeRefusesOnlyTheLastRevision) {
  WorkerDependencySelectionRecordV1 record{WorkerHarnessV1::pi, std::nullopt, "/usr/bin/pi", "/usr/bin/node"};
  // Both ends of the accepted range are covered: 0 passes, and so does the largest u64 less one.
  // Only the maximum, which has no successor in the type, is refused below.
  for (std::uint64_t revision : {std::uint64_t{0}, std::uint64_t{1}, std::numeric_limits<std::uint64_t>::max() - 1}) {
    auto change = WorkerDependencySelectionChangeV1::make(record, revision);
    ASSERT_TRUE(change) << revision;
    EXPECT_EQ(change->expected_revision(), revision);
    EXPECT_EQ(change->record().cli_path, "/usr/bin/pi");
  }
  // The record is the one accepted above, so the revision alone causes this refusal.
  auto last = WorkerDependencySelectionChangeV1::make(record, std::numeric_limits<std::uint64_t>::max());
  ASSERT_FALSE(last);
  EXPECT_EQ(failure_kind(last.error()), 11);
  // The record has no adapter path, and the member is left out instead of being written as null.
  EXPECT_EQ(json::to_compact(codec::to_value(record)),
            R"({"harness":"pi","cli_path":"/usr/bin/pi","node_path":"/usr/bin/node"})");
}

// The harness decides which paths must be present. In these rows codex_cli and claude_code launch
// through an adapter with an optional node path, pi needs a node path and no adapter, and opencode
// and qoder_cli take the command path alone. A path that the harness does not use is refused, not
// ignored.
TEST(WorkerDependencySelection, LaunchForms) {
  using Adapter = WorkerLaunchFormV1::Adapter;
  using Cli = WorkerLaunchFormV1::Cli;
  using NodeCli = WorkerLaunchFormV1::NodeCli;
  // The slash brings this to 4096 bytes, the longest path accepted; one more letter is refused.
  const std::string long_path = "/" + std::string(4095, 'p');
  // Also 4096 bytes, but only 1366 characters. Adding one letter makes 4097 bytes and is refused,
  // which shows that the limit counts bytes and not characters.
  const std::string three_byte_path = "/" + [] {
    std::string text;
    for (int i = 0; i < 1365; ++i) text += "\xE8\xAA\x9E";  // 4095 bytes of 1365 characters
    return text;
  }();
  struct Row {
    WorkerDependencySelectionRecordV1 record;
    std::optional<WorkerLaunchFormV1> form;
  };
  // Paths must be absolute, so "relative/c" and "~/c" fail. Tab, DEL and the two-byte control
  // character U+0085 are refused, while a plain space, U+00A0 and U+200B are accepted and kept
  // unchanged. An adapter path that is present but empty fails just as a missing one does.
  const Row rows[] = {
      {{WorkerHarnessV1::codex_cli, "/a", "/c", std::nullopt}, WorkerLaunchFormV1{Adapter{"/a", "/c", std::nullopt}}},
      {{WorkerHarnessV1::claude_code, "/a", "/c", "/n"}, WorkerLaunchFormV1{Adapter{"/a", "/c", "/n"}}},
      {{WorkerHarnessV1::codex_cli, std::nullopt, "/c", "/n"}, std::nullopt},
      {{WorkerHarnessV1::codex_cli, "", "/c", std::nullopt}, std::nullopt},
      {{WorkerHarnessV1::pi, std::nullopt, "/c", "/n"}, WorkerLaunchFormV1{NodeCli{"/c", "/n"}}},
      {{WorkerHarnessV1::pi, std::nullopt, "/c", std::nullopt}, std::nullopt},
      {{WorkerHarnessV1::pi, "/a", "/c", "/n"}, std::nullopt},
      {{WorkerHarnessV1::opencode, std::nullopt, "/c", "/n"}, std::nullopt},
      {{WorkerHarnessV1::qoder_cli, std::nullopt, "/", std::nullopt}, WorkerLaunchFormV1{Cli{"/"}}},
      {{WorkerHarnessV1::deepseek_harness, "/a", "/c", std::nullopt}, std::nullopt},
      {{WorkerHarnessV1::opencode, std::nullopt, long_path, std::nullopt}, WorkerLaunchFormV1{Cli{long_path}}},
      {{WorkerHarnessV1::opencode, std::nullopt, long_path + "p", std::nullopt}, std::nullopt},
      {{WorkerHarnessV1::opencode, std::nullopt, three_byte_path, std::nullopt},
       WorkerLaunchFormV1{Cli{three_byte_path}}},
      {{WorkerHarnessV1::opencode, std::nullopt, three_byte_path + "p", std::nullopt}, std::nullopt},
      {{WorkerHarnessV1::opencode, std::nullopt, "relative/c", std::nullopt}, std::nullopt},
      {{WorkerHarnessV1::opencode, std::nullopt, "~/c", std::nullopt}, std::nullopt},
      {{WorkerHarnessV1::opencode, std::nullopt, "/a\tb", std::nullopt}, std::nullopt},
      {{WorkerHarnessV1::opencode, std::nullopt, "/a\x7F", std::nullopt}, std::nullopt},
      {{WorkerHarnessV1::opencode, std::nullopt, "/a\xC2\x85", std::nullopt}, std::nullopt},
      {{WorkerHarnessV1::opencode, std::nullopt, "/a b\xC2\xA0\xE2\x80\x8B", std::nullopt},
       WorkerLaunchFormV1{Cli{"/a b\xC2\xA0\xE2\x80\x8B"}}},
  };
  for (const auto& row : rows) {
    auto form = row.record.validated_launch();
    // Cut to 80 bytes so that a failing row with a 4096-byte path does not flood the test output.
    const std::string label = codec::to_compact(row.record).substr(0, 80);
    if (!row.form) {
      // The fatal check comes first because error() may be read only on a failed result. It ends
      // the whole test, so later rows do not run after it fails.
      ASSERT_FALSE(form) << label;
      EXPECT_EQ(failure_kind(form.error()), 11) << label;
      continue;
    }
    ASSERT_TRUE(form) << label;
    // Compares the chosen form as well as its paths, so the right paths under the wrong form would
    // still fail.
    EXPECT_EQ(*form, *row.form) << label;
  }
}

}  // namespace
}  // namespace norvane_domain::operation
