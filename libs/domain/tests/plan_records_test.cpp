/*
 * Checks how plan drafts, plan heads, plan versions and the records around publication are read
 * from JSON and written back. Most tests pass rows to check_rows, which reads an input as the
 * named type and compares either the rewritten text or the error message. Nested records are
 * covered through their parents, so a bad editor, configuration or compiled plan must surface with
 * the message of its own reader. The plan version test also ties the stored form to the plan built
 * from it, and a separate table compares the reference rule with the identifier rule.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"
#include "norvane/domain/testing/stored_plan.hpp"

#include <initializer_list>
#include <string>

#include "norvane/domain/agent_plan/draft.hpp"
#include "norvane/domain/agent_plan/version.hpp"
#include "norvane/domain/agents/settings.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/operation/publication_checkpoint.hpp"
#include "norvane/domain/publication/plan_head.hpp"
#include "norvane/domain/publication/projection.hpp"
#include "norvane/domain/publication/revision.hpp"
#include "norvane/domain/routing/materialized.hpp"

namespace norvane_domain {
namespace {

namespace codec = json::codec;
using agent_plan::AgentPlanId;

// Holds views, not copies. Rows built from joined strings are valid only until the end of the full
// expression that makes them, so they are passed straight to check_rows; kept in a local array,
// they would dangle.
struct Row {
  std::string_view input;
  std::string_view expected;
};

// T cannot be deduced from the rows, so each caller names the record type to read.
template <class T>
void check_rows(std::initializer_list<Row> rows) {
  // The input is printed on failure because all rows share this one assertion.
  for (const auto& row : rows) EXPECT_EQ(testing::from_value_written<T>(row.input), row.expected) << row.input;
}

// A digest of full length for the ordinary rows. The reference reader does not insist on this
// shape, as the row with "not a digest" shows.
constexpr std::string_view digest = "sha256:0000000000000000000000000000000000000000000000000000000000000000";

TEST(PlanDraft, ObjectAndArrayForms) {
  const std::string editor(testing::sample_plan_editor);
  // The canonical form of a draft without a plan: plan_id and base_head_revision are left out, not
  // written as null. Object input with explicit nulls and the array form must both come back as
  // this text.
  const std::string written =
      R"({"schema":"s","workspace_id":"w","draft_id":"d","revision":2,"editor":)" + editor + "}";
  // Stops just before the editor value, so each row that uses it adds an editor and the closing
  // brace.
  const std::string head = R"({"schema":"s","workspace_id":"w","draft_id":"d","revision":1,"editor":)";
  // The draft id "a..b" is read without complaint although valid_identifier refuses that text, so
  // reading does not apply the identifier rule. In the array form the fifth element is plan_id,
  // which is why {} there is reported as a map where a string was expected. With only four
  // elements the two optional positions are passed over, and the failure comes at the editor,
  // index 6, hence "invalid length 6". The missing schema reported for {} is the editor's, since
  // the draft has one.
  check_rows<agent_plan::PlanDraftV1>({
      {written, written},
      {R"({"editor":)" + editor + R"(,"plan_id":null,"base_head_revision":null,"revision":2,"draft_id":"d",)"
       R"("workspace_id":"w","schema":"s"})",
       written},
      {R"({"schema":"s","workspace_id":"w","draft_id":"a..b","revision":2,"plan_id":"p","base_head_revision":7,)"
       R"("editor":)" + editor + "}",
       R"({"schema":"s","workspace_id":"w","draft_id":"a..b","revision":2,"plan_id":"p","base_head_revision":7,)"
       R"("editor":)" + editor + "}"},
      {R"(["s","w","d",2,null,null,)" + editor + "]", written},
      {R"(["s","w","d",1,{}])", "error: invalid type: map, expected a string"},
      {R"(["s","w","d",1])", "error: invalid length 6, expected struct PlanDraftV1 with 7 elements"},
      {R"({"schema":"s","workspace_id":"w","draft_id":"d","revision":1})", "error: missing field `editor`"},
      // The editor is read as an editor state, with that reader's own messages.
      {head + R"("e"})", "error: invalid type: string \"e\", expected struct PlanEditorStateV2"},
      {head + "{}}", "error: missing field `schema`"},
      {head + R"({"mode":"x"}})",
       "error: unknown variant `x`, expected one of `fixed_model`, `smart_saving`, `free_first`, "
       "`custom_branches`"},
      {head + "[1]}", "error: invalid type: integer `1`, expected a string"},
      {head + R"(["s"]})", "error: invalid length 1, expected struct PlanEditorStateV2 with 14 elements"},
      {R"({"schema":"s","workspace_id":"w","draft_id":"d","revision":-1,"editor":)" + editor + "}",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"schema":"s","workspace_id":"w","draft_id":"d","revision":1,"editor":)" + editor + R"(,"owner":1})",
       "error: unknown field `owner`, expected one of `schema`, `workspace_id`, `draft_id`, `revision`, `plan_id`, "
       "`base_head_revision`, `editor`"},
      {"7", "error: invalid type: integer `7`, expected struct PlanDraftV1"},
  });
  // Revisions 1 and 2 are both valid numbers, so it is the repetition alone that is refused.
  auto repeated = codec::from_text<agent_plan::PlanDraftV1>(
      R"({"schema":"s","workspace_id":"w","draft_id":"d","revision":1,"revision":2,"editor":)" + editor + "}");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().message, "duplicate field `revision`");
}

TEST(PlanDraft, ChangesWriteTheirActionAndANullExpectedRevision) {
  // Schema and workspace are not set here; the expected text shows the defaults that the record
  // supplies.
  agent_plan::PlanDraftV1 draft;
  draft.draft_id = "d";
  draft.revision = 1;
  // Read from the sample text so that the expected output can embed the same text again.
  draft.editor = *codec::from_value<routing::PlanEditorStateV2>(testing::parsed(testing::sample_plan_editor));
  agent_plan::PlanDraftChangeV1 save;
  save.draft_id = "d";
  save.action = agent_plan::SavePlanDraft{draft};
  // The change writes its absent expected_revision as null, while the draft inside it leaves out
  // its absent plan_id and base_head_revision. The kind member names the action and sits beside
  // the action's own data.
  EXPECT_EQ(json::to_compact(codec::to_value(save)),
            R"({"schema":"norvane.plan-draft-change/v1","workspace_id":"personal/default","draft_id":"d",)"
            R"("expected_revision":null,"action":{"kind":"save","draft":{"schema":"norvane.plan-draft/v1",)"
            R"("workspace_id":"personal/default","draft_id":"d","revision":1,"editor":)" +
                std::string(testing::sample_plan_editor) + "}}}");
  agent_plan::PlanDraftChangeV1 discard;
  discard.draft_id = "d";
  discard.expected_revision = 3;
  // Discarding carries no data, so the action is written with its kind alone.
  discard.action = agent_plan::DiscardPlanDraft{};
  EXPECT_EQ(codec::to_compact(discard),
            R"({"schema":"norvane.plan-draft-change/v1","workspace_id":"personal/default","draft_id":"d",)"
            R"("expected_revision":3,"action":{"kind":"discard"}})");
}

TEST(PlanHead, ReferenceLifecycleAndHead) {
  // Used as a complete record of its own and then nested in the head rows, where it must be
  // written back unchanged.
  const std::string reference =
      R"({"workspace_id":"w","plan_id":"p","content_revision":4,"content_digest":")" + std::string(digest) + "\"}";
  // The number 18446744073709551616 is one more than the largest u64. It therefore arrives as a
  // floating point value, and the message complains about the type and not the range, whereas -1
  // is reported as an invalid value.
  check_rows<publication::PlanExecutionRef>({
      {reference, reference},
      {R"(["w","p",4,"not a digest"])",
       R"({"workspace_id":"w","plan_id":"p","content_revision":4,"content_digest":"not a digest"})"},
      {R"({"workspace_id":"w","plan_id":"p","content_revision":-1,"content_digest":"d"})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"workspace_id":"w","plan_id":"p","content_revision":1.5,"content_digest":"d"})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"workspace_id":"w","plan_id":"p","content_revision":18446744073709551616,"content_digest":"d"})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"(["w","p",4])", "error: invalid length 3, expected struct PlanExecutionRef with 4 elements"},
  });
  // A status may also come as an object with a null, {"disabled":null}, and is written back as the
  // plain string. Names are matched by exact case, so "Enabled" is refused.
  check_rows<publication::PlanHeadV1>({
      {R"({"reference":)" + reference + R"(,"head_revision":9,"model_alias":"m","status":"enabled"})",
       R"({"reference":)" + reference + R"(,"head_revision":9,"model_alias":"m","status":"enabled"})"},
      {R"({"status":{"disabled":null},"model_alias":"m","head_revision":9,"reference":)" + reference + "}",
       R"({"reference":)" + reference + R"(,"head_revision":9,"model_alias":"m","status":"disabled"})"},
      {R"({"reference":)" + reference + R"(,"head_revision":9,"model_alias":"m","status":"Enabled"})",
       "error: unknown variant `Enabled`, expected one of `enabled`, `disabled`, `deleted`"},
      {R"([)" + reference + R"(,9,"m","deleted"])",
       R"({"reference":)" + reference + R"(,"head_revision":9,"model_alias":"m","status":"deleted"})"},
      {R"({"reference":)" + reference + R"(,"head_revision":9,"model_alias":"m"})", "error: missing field `status`"},
  });
}

TEST(PlanVersion, ReadsItsCompiledPlanThroughTheStoredForm) {
  const std::string reference = R"({"workspace_id":"w","plan_id":"p","content_revision":4,"content_digest":"d"})";
  // Already in written form, since the test later expects the configuration to come back as this
  // exact text.
  const std::string configuration(testing::sample_plan_authoring);
  const auto stored = testing::stored_classified_plan(1);
  // The stored form is what goes into the JSON, while the version holds the plan built from it.
  const std::string compiled = codec::to_compact(stored);
  // The outer schema "any" is accepted as it stands, so reading a version does not check that
  // text.
  auto version = codec::from_value<agent_plan::PlanVersionV1>(testing::parsed(
      R"({"schema":"any","reference":)" + reference + R"(,"configuration":)" + configuration +
      R"(,"compiled":)" + compiled + "}"));
  ASSERT_TRUE(version) << version.error().message;
  // The reader must give the same plan as calling build() on the stored form directly.
  EXPECT_EQ(version->compiled, *stored.build());
  // This schema belongs to the compiled plan and is independent of the outer "any".
  EXPECT_EQ(version->compiled.body().schema, "norvane.compiled-agent-plan/v3");
  EXPECT_EQ(version->reference.content_revision, 4u);
  EXPECT_EQ(codec::to_compact(version->configuration), configuration);
  // The array form reads the compiled plan the same way.
  auto positional = codec::from_value<agent_plan::PlanVersionV1>(
      testing::parsed(R"(["s",)" + reference + "," + configuration + "," + compiled + "]"));
  ASSERT_TRUE(positional) << positional.error().message;
  // Equality with the plan from the object form shows that both input shapes go through the same
  // rebuild.
  EXPECT_EQ(positional->compiled, version->compiled);
  // A stored plan that is not whole fails the read of the plan version.
  EXPECT_EQ(testing::from_value_written<agent_plan::PlanVersionV1>(R"({"schema":"s","reference":)" + reference +
                                                 R"(,"configuration":)" + configuration + R"(,"compiled":{"groups":[]}})"),
            "error: missing field `schema`");
  // The message names StoredPlanV1, which shows that the member is read as the stored form before
  // any plan is built.
  EXPECT_EQ(testing::from_value_written<agent_plan::PlanVersionV1>(R"({"schema":"s","reference":)" + reference +
                                                 R"(,"configuration":)" + configuration + R"(,"compiled":"x"})"),
            "error: invalid type: string \"x\", expected struct StoredPlanV1");
  // The compiled plan is required, so null is a type error here and does not stand for an absent
  // plan.
  auto not_stored = codec::from_value<agent_plan::PlanVersionV1>(
      testing::parsed(R"(["s",)" + reference + "," + configuration + ",null]"));
  ASSERT_FALSE(not_stored);
  EXPECT_EQ(not_stored.error().message, "invalid type: null, expected struct StoredPlanV1");
  // All four known members are whole, so the extra one is the only possible cause of the failure.
  auto unknown = codec::from_value<agent_plan::PlanVersionV1>(testing::parsed(
      R"({"schema":"s","reference":)" + reference + R"(,"configuration":)" + configuration +
      R"(,"compiled":)" + compiled + R"(,"extra":1})"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message,
            "unknown field `extra`, expected one of `schema`, `reference`, `configuration`, `compiled`");
  // The configuration is an authoring record and fails to read as one.
  EXPECT_EQ(testing::from_value_written<agent_plan::PlanVersionV1>(R"({"schema":"s","reference":)" + reference +
                                                 R"(,"configuration":{"x":1},"compiled":{}})"),
            "error: unknown field `x`, expected one of `schema`, `display_name`, `purpose`, `mode`, "
            "`follow_request_reasoning`, `requirements`, `limits`, `strategy`, `delegation_enabled`, `work`");
  // The compiled plan is {} and would fail too, but the configuration comes first and its error is
  // the one reported.
  EXPECT_EQ(testing::from_value_written<agent_plan::PlanVersionV1>(R"({"schema":"s","reference":)" + reference +
                                                 R"(,"configuration":1,"compiled":{}})"),
            "error: invalid type: integer `1`, expected struct AgentPlanAuthoringV2");
}

// The errors are made directly, without reading a plan, and their texts are compared in full.
// Changing the wording of a message therefore breaks this test.
TEST(PlanVersion, ARebuildFailureBecomesTheReadFailureWithItsText) {
  using routing::CompiledPlanError;
  EXPECT_EQ(CompiledPlanError(CompiledPlanError::Kind::ordering_unjustified).to_read_error().message,
            "compiled AgentPlan ordering facts do not justify the materialized order");
  EXPECT_EQ(CompiledPlanError(CompiledPlanError::Kind::strict_free_non_free_attempt).display(),
            "strict-free compiled route contains a non-free attempt");
  EXPECT_EQ(CompiledPlanError(CompiledPlanError::Kind::route_digest_mismatch).display(),
            "compiled AgentPlan materialized route digest does not match executable semantics");
  // This error wraps one from the native protocol, and the text shown must still name the inner
  // failure.
  EXPECT_EQ(CompiledPlanError::native_protocol(
                routing::NativeProtocolError(routing::NativeProtocolError::Kind::encoding_failed))
                .display(),
            "native protocol encoding failed");
}

// Runs both rules over the same texts to show where they part. In this table every identifier is
// also a valid reference, but not the other way round.
TEST(PublicationProjection, ReferenceRuleAgainstIdentifierRule) {
  struct Case {
    std::string text;
    bool reference;
    bool identifier;
  };
  // Slash and colon separate the two rules: a reference may contain them, even at the start or
  // end, and an identifier may not. Both stop at 256 characters and refuse the empty text, a
  // double dot, a space and the non-ASCII letter in the last row. A double slash is refused even
  // as a reference.
  const Case cases[] = {
      {"a", true, true},
      {"/team:plan_1/v-2.x", true, false},
      {"trailing/", true, false},
      {"a:b", true, false},
      {std::string(256, 'r'), true, true},
      {std::string(257, 'r'), false, false},
      {"", false, false},
      {"a//b", false, false},
      {"a..b", false, false},
      {"a b", false, false},
      {"caf\xC3\xA9", false, false},
  };
  for (const auto& [text, reference, identifier] : cases) {
    EXPECT_EQ(publication::valid_reference(text), reference) << text;
    EXPECT_EQ(agent_plan::valid_identifier(text), identifier) << text;
  }
}

TEST(PublicationRecords, RevisionCheckpointAndPlanKeyedContainers) {
  // The revision is written as a bare number, so an object around it is refused. The first row is
  // the largest u64, which must survive without passing through a floating point value.
  check_rows<std::optional<publication::GatewayPublicationRevision>>({
      {"18446744073709551615", "18446744073709551615"},
      {"null", "null"},
      {"-1", "error: invalid value: integer `-1`, expected u64"},
      {R"({"value":1})", "error: invalid type: map, expected u64"},
  });
  // A change with nothing set writes only its schema; its other parts are left out, not written as
  // null.
  EXPECT_EQ(codec::to_compact(operation::PublicationCheckpointChangeV1{}),
            R"({"schema":"norvane.publication-checkpoint-change/v1"})");

  agents::PlanProtocolMap protocols;
  // The ids are made without validation, which suits a test of order and JSON form alone.
  protocols.emplace(AgentPlanId::from_unchecked_text("b"), agents::AgentIngressProtocolV1::messages);
  protocols.emplace(AgentPlanId::from_unchecked_text("a"), agents::AgentIngressProtocolV1::chat_completions);
  // The entry for b was inserted first, yet a is written first, so the output follows the order of
  // the keys.
  EXPECT_EQ(codec::to_compact(protocols), R"({"a":"chat_completions","b":"messages"})");
  EXPECT_EQ(json::to_compact(codec::to_value(protocols)), R"({"a":"chat_completions","b":"messages"})");
  // The key "z/.." is accepted although it holds a slash and a double dot, so keys are not checked
  // as identifiers while reading. A protocol must be a plain string: unlike a plan status, it may
  // not be given as an object with a null.
  check_rows<agents::PlanProtocolMap>({
      {R"({"z/..":"responses","a":"messages"})", R"({"a":"messages","z/..":"responses"})"},
      {R"({"z/..":"responses","a":{"messages":null}})", "error: invalid type: map, expected a string"},
      {R"({"a":"Responses"})",
       "error: unknown variant `Responses`, expected one of `responses`, `messages`, `chat_completions`"},
  });
  // Reading removes duplicates and sorts: b, a, b becomes a, b. A repeated id is not an error.
  check_rows<agents::AllowedPlanIds>({
      {R"(["b","a","b"])", R"(["a","b"])"},
      {R"([1])", "error: invalid type: integer `1`, expected a string"},
  });
}

}  // namespace
}  // namespace norvane_domain
