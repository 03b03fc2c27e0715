/*
 * Exercises the editable form of a routing plan: its JSON shapes, the lenient check a draft must
 * pass, and the conversions between the stored record and the editor state. A record becomes a
 * state through `editor`, and `effective` turns the state back into a record, checking the draft
 * first and then applying the stricter rules of the record. The native protocol is not kept in the
 * branch editor but derived again from the classifier, so several tests go both ways to show what
 * survives. Most draft and conversion cases start from a fresh sample and change one thing, so the
 * label names the cause of a failure.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/routing/branch_editor.hpp"
#include "norvane/domain/routing/decision_v3.hpp"
#include "norvane/domain/testing/frozen_protocol.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain {
namespace {

namespace codec = json::codec;
using routing::AgentPlanAuthoringV2;
using routing::BranchRoutingEditorV1;
using routing::BranchRoutingV1;
using routing::ComplexityClassifierModeV1;
using routing::JudgmentSettingsV1;
using routing::NativeProtocolSelectionV1;
using routing::PlanAuthoringError;
using routing::PlanEditorMode;
using routing::PlanEditorStateV2;
using routing::RouteBranchV1;
using routing::strategy::CandidateSelectionV1;
using EditorCase = PlanAuthoringError::Case;

// A native connection of the second version that speaks the openai decisions protocol.
const std::string editor_native_openai =
    R"({"kind":"decision_service_v2","service":{"schema":"norvane.decision-service/v2","id":"judge",)"
    R"("revision":1,"name":"Judge","connection":{"kind":"native","provider":"p","wire_protocol":)"
    R"("openai_decisions","model":"m","endpoint":"https://judge.example/v1","timeout_ms":5000,)"
    R"("authentication":{"kind":"shared_source","source_id":"s","source_lineage_digest":"sha256:)" +
    testing::repeated("ab", 32) + R"("}}}})";

// The same kind of connection held by a third-version service, with the context its judge was resolved for.
std::string editor_v3_native_openai() {
  // Built as a typed record and then serialized, unlike the second-version text above, so that
  // both reach the tests as classifier text.
  const routing::DecisionServiceV3 service{
      routing::DecisionServiceSchemaV3::v3,
      "judge",
      1,
      "Judge",
      routing::NativeConnectionV2{"p", routing::DecisionWireProtocolV2::openai_decisions, "m",
                                  "https://judge.example/v1", 5000,
                                  routing::SharedSourceAuthenticationV2{"s", change::CanonicalDigest::of_bytes("s")}},
      routing::DecisionContextConfigurationV1{{}, testing::frozen_budget()}};
  // A failure here is reported in the test that calls the helper and does not stop it, so the text
  // is still returned.
  EXPECT_TRUE(service.validate());
  return codec::to_compact(
      ComplexityClassifierModeV1{routing::ServiceClassifier<routing::DecisionServiceV3>{service}});
}

// The selection the editor hands out for a native service: the schema and the maximum number of
// prior context turns. The conversions are expected to arrive at this pair whatever an older
// record held.
const NativeProtocolSelectionV1 editor_current{"norvane.kestrion-c/v4", 8};

// ----- The branch routing editor -----

const std::string editor_judgment_text = codec::to_compact(JudgmentSettingsV1::standard());

// `reselect_on_user_message` may be left out on reading, in the object and as the last array
// element, but it is written back as false. Leaving it out is not the same as null, which is
// refused. The protocol is no member of this form, so a stored routing that carries one cannot be
// read as an editor unchanged.
TEST(BranchRoutingEditor, ObjectAndArrayForms) {
  // Has no braces and no last member, so each row can close it or add one more member.
  const std::string body = R"("classifier":{"kind":"local_rules"},"branches":[],"default_branch_id":"",)"
                           R"("judgment":)" +
                           editor_judgment_text;
  const std::string written = "{" + body + R"(,"reselect_on_user_message":false})";
  const std::string reselecting = "{" + body + R"(,"reselect_on_user_message":true})";
  // The first four positions with the bracket left open. Closing it gives the shortest accepted
  // array, one more element gives the full one, and two more give the refused length 6.
  const std::string four = R"([{"kind":"local_rules"},[],"",)" + editor_judgment_text;
  testing::check_value_rows<BranchRoutingEditorV1>({
      {written, written},
      {reselecting, reselecting},
      {"{" + body + "}", written},
      {four + "]", written},
      {four + ",true]", reselecting},
      {"{" + body + R"(,"reselect_on_user_message":null})", "error: invalid type: null, expected a boolean"},
      {"{}", "error: missing field `classifier`"},
      {R"({"branches":[],"default_branch_id":""})", "error: missing field `classifier`"},
      {"{" + body + R"(,"native_protocol":{"schema":"norvane.kestrion-c/v4","prior_context_max_turns":8}})",
       "error: unknown field `native_protocol`, expected one of `classifier`, `branches`, "
       "`default_branch_id`, "
       "`judgment`, `reselect_on_user_message`"},
      {R"([{"kind":"local_rules"},[],""])",
       "error: invalid length 3, expected struct BranchRoutingEditorV1 with 5 elements"},
      {four + ",true,1]", "error: invalid length 6, expected fewer elements in array"},
      {R"("x")", "error: invalid type: string \"x\", expected struct BranchRoutingEditorV1"},
  });
}

// The expected protocol depends on the classifier's connection alone. A custom connection gets
// none although it is a service too, while native connections of both later versions get the
// current selection.
TEST(BranchRoutingEditor, ConfigurationTakesItsProtocolFromTheClassifier) {
  struct ProtocolCase {
    std::string_view label;
    std::string classifier;
    bool protocol;
  };
  const std::vector<ProtocolCase> cases = {
      {"local rules", R"({"kind":"local_rules"})", false},
      {"kestrion connection", std::string(testing::sample_native_classifier), true},
      {"custom connection", std::string(testing::sample_extension_classifier), false},
      {"native connection, openai decisions", editor_native_openai, true},
      {"version-3 native connection, openai decisions", editor_v3_native_openai(), true},
  };
  for (const ProtocolCase& protocol_case : cases) {
    // Each member gets a value of its own, including the reselect flag, so that a member lost on
    // the way through `configuration` and `from` would break the equality below.
    BranchRoutingEditorV1 editor;
    editor.classifier = testing::read_value_record<ComplexityClassifierModeV1>(protocol_case.classifier);
    editor.branches = {testing::route_branch("code")};
    editor.default_branch_id = "code";
    editor.judgment = JudgmentSettingsV1::standard();
    editor.reselect_on_user_message = true;
    const BranchRoutingV1 routing = editor.configuration();
    // Both sides of the conditional need one type, hence the explicit std::optional around the
    // current selection.
    EXPECT_EQ(routing.native_protocol, protocol_case.protocol ? std::optional(editor_current) : std::nullopt)
        << protocol_case.label;
    // Everything else is carried, and back again.
    BranchRoutingV1 without_protocol = routing;
    // With the protocol removed, the trip through the editor must still give the full routing
    // back. That proves the protocol is derived from the classifier and not remembered.
    without_protocol.native_protocol.reset();
    EXPECT_EQ(BranchRoutingEditorV1::from(routing), editor) << protocol_case.label;
    EXPECT_EQ(BranchRoutingEditorV1::from(without_protocol).configuration(), routing) << protocol_case.label;
  }
}

// Converting a routing is also how it moves to the current protocol: `norvane.kestrion-c/v2` with
// 3 turns goes in and v4 with 8 comes out. The conversion does not validate, so it can also be run
// on a default routing.
TEST(BranchRoutingEditor, AnOlderProtocolComesBackCurrentAndEmptySettingsPassThrough) {
  // This local shares its name with the namespace. `routing::` still works further down because a
  // name before `::` is looked up among namespaces, types and templates only, not variables.
  BranchRoutingV1 routing;
  routing.classifier =
      testing::read_value_record<ComplexityClassifierModeV1>(testing::sample_native_classifier);
  routing.native_protocol = NativeProtocolSelectionV1{"norvane.kestrion-c/v2", 3};
  EXPECT_EQ(BranchRoutingEditorV1::from(routing).configuration().native_protocol, editor_current);
  // The copies are deep: changing the editor's service leaves the routing's alone.
  BranchRoutingEditorV1 editor = BranchRoutingEditorV1::from(routing);
  // The service sits behind an indirection, so a copy that shared it would rename the routing's
  // judge as well. std::get throws if the sample ever holds another kind of classifier or service
  // version.
  std::get<routing::ServiceClassifier<routing::DecisionServiceV1>>(editor.classifier).service->name = "Other";
  EXPECT_EQ(
      std::get<routing::ServiceClassifier<routing::DecisionServiceV1>>(routing.classifier).service->name,
      "Judge");
  // Zero thresholds and empty texts come out as they went in. They are not replaced by the
  // standard settings, whose competence floor is 500.
  EXPECT_EQ(codec::to_compact(BranchRoutingEditorV1::from(BranchRoutingV1{}).configuration()),
            R"({"classifier":{"kind":"local_rules"},"branches":[],"default_branch_id":"","judgment":)"
            R"({"degree":{"simple_threshold_millis":0,"instructions":"","simple":"","complex":""},)"
            R"("competence":{"floor_millis":0,"instructions":"","criteria":["","",""]}},)"
            R"("reselect_on_user_message":false})");
}

// ----- The editor state and its sub-forms -----

TEST(PlanEditorState, ObjectAndArrayForms) {
  // The four sections below are taken from the sample as text and reused, so the rows test the
  // outer shape and do not depend on what the sections contain.
  const std::string sample(testing::sample_plan_editor);
  auto state = testing::read_value_record<PlanEditorStateV2>(sample);
  const std::string smart = codec::to_compact(state.smart);
  const std::string free = codec::to_compact(state.free);
  const std::string requirements = codec::to_compact(state.requirements);
  const std::string limits = codec::to_compact(state.limits);
  // Written with the reselect flag in place, because the row using it expects its own text back
  // unchanged.
  const std::string branch = R"({"classifier":{"kind":"local_rules"},"branches":[],"default_branch_id":"",)"
                             R"("judgment":)" +
                             editor_judgment_text + R"(,"reselect_on_user_message":false})";
  // Every member set: the four optional ones stand where the order puts them.
  const std::string full =
      R"({"schema":"norvane.plan-editor/v2","display_name":"Plan","purpose":"","custom_alias":"a",)"
      R"("mode":"custom_branches","follow_request_reasoning":true,"candidates":[],"smart":)" +
      smart + R"(,"free":)" + free + R"(,"branch_routing":)" + branch +
      R"(,"delegation_enabled":true,"work":{"harness":"pi","protocol":"messages"},"requirements":)" +
      requirements + R"(,"limits":)" + limits + "}";
  // Holds the last eight of the fourteen positions, from the candidates to the limits, and begins
  // with a comma so that it can follow the first six. The nulls stand for an absent branch routing
  // and absent work.
  const std::string array_tail =
      R"(,[],)" + smart + "," + free + ",null,false,null," + requirements + "," + limits;
  // Spells out null for the alias, the branch routing and the work. They read as absent, so the
  // row expects the shorter text below.
  const std::string nulls =
      R"({"schema":"norvane.plan-editor/v2","display_name":"Plan","purpose":"",)"
      R"("custom_alias":null,"mode":"custom_branches","candidates":[],"smart":)" +
      smart + R"(,"free":)" + free +
      R"(,"branch_routing":null,"delegation_enabled":false,"work":null,"requirements":)" + requirements +
      R"(,"limits":)" + limits + "}";
  // The form written when the alias, the request reasoning flag, the branch routing and the work
  // are unset or false. Each of the four is left out, not written as null or false.
  const std::string without_four =
      R"({"schema":"norvane.plan-editor/v2","display_name":"Plan","purpose":"","mode":"custom_branches",)"
      R"("candidates":[],"smart":)" +
      smart + R"(,"free":)" + free +
      R"(,"delegation_enabled":false,)"
      R"("requirements":)" +
      requirements + R"(,"limits":)" + limits + "}";
  // The erased member is 27 bytes long: 20 for the quoted name, 1 for the colon, 5 for false and 1
  // for the comma. If the text were not found, erase would throw and not quietly leave the row
  // unchanged.
  std::string without_delegation = without_four;
  without_delegation.erase(without_delegation.find(R"("delegation_enabled":false,)"), 27);
  // Drops the closing brace so that a row can append one more member.
  const std::string prefix = without_four.substr(0, without_four.size() - 1);
  // In an array every position must be filled, even those an object may omit, so 13 elements fail.
  // That row cuts the limits together with the comma before them. The second `smart` is reported
  // as a duplicate although its value is null, so the repeated name is noticed before the value is
  // read.
  testing::check_text_rows<PlanEditorStateV2>({
      {sample, sample},
      {full, full},
      {nulls, without_four},
      {R"(["norvane.plan-editor/v2","Plan","",null,"custom_branches",false)" + array_tail + "]",
       without_four},
      {R"(["norvane.plan-editor/v2","Plan","",null,"custom_branches",false)" +
           array_tail.substr(0, array_tail.size() - limits.size() - 1) + "]",
       "error: invalid length 13, expected struct PlanEditorStateV2 with 14 elements"},
      {R"(["norvane.plan-editor/v2","Plan","",null,"custom_branches",false)" + array_tail + ",1]",
       "error: invalid length 15, expected fewer elements in array"},
      {without_delegation, "error: missing field `delegation_enabled`"},
      {prefix + R"(,"follow_request_reasoning":false})", without_four},
      {prefix + R"(,"follow_request_reasoning":null})", "error: invalid type: null, expected a boolean"},
      {prefix + R"(,"smart":null})", "error: duplicate field `smart`"},
      {prefix + R"(,"strategy":{}})",
       "error: unknown field `strategy`, expected one of `schema`, `display_name`, `purpose`, "
       "`custom_alias`, "
       "`mode`, `follow_request_reasoning`, `candidates`, `smart`, `free`, `branch_routing`, "
       "`delegation_enabled`, `work`, `requirements`, `limits`"},
      {"{}", "error: missing field `schema`"},
      {"1", "error: invalid type: integer `1`, expected struct PlanEditorStateV2"},
  });
  // The schema `s` causes no error on reading; the null section does. The schema text is judged
  // later, by `validate_draft`.
  EXPECT_EQ(testing::from_value_written<PlanEditorStateV2>(
                R"({"schema":"s","display_name":"","purpose":"","mode":"smart_saving","candidates":[],)"
                R"("smart":null})"),
            "error: invalid type: null, expected struct SmartEditorV2");
}

// A candidate may itself be an array, so ["p"] reads as {"binding_id":"p"}. The smart section may
// omit its reselect flag as an object, but needs all six positions as an array. The free section
// has no optional member.
TEST(PlanEditorState, SubForms) {
  const std::string smart_body =
      R"("economy":[],"primary":[{"binding_id":"p"}],"judgment":)" + editor_judgment_text;
  // Split from the body because the reselect flag is written between the judgment and the
  // classifier. One row joins the two parts without it and expects it back as false.
  const std::string smart_tail = R"("classifier":{"kind":"local_rules"},"complex_keywords":["Refactor"])";
  const std::string smart_written =
      "{" + smart_body + R"(,"reselect_on_user_message":false,)" + smart_tail + "}";
  testing::check_value_rows<routing::SmartEditorV2>({
      {smart_written, smart_written},
      {"{" + smart_body + "," + smart_tail + "}", smart_written},
      {R"([[],[["p"]],)" + editor_judgment_text + R"(,false,{"kind":"local_rules"},["Refactor"]])",
       smart_written},
      {R"([[],[["p"]],)" + editor_judgment_text + R"(,false,{"kind":"local_rules"}])",
       "error: invalid length 5, expected struct SmartEditorV2 with 6 elements"},
      {"{}", "error: missing field `economy`"},
      {"null", "error: invalid type: null, expected struct SmartEditorV2"},
  });
  // Keeps a primary candidate while the fallback is off. The form stores both as they are;
  // dropping the unused candidates is left to the conversion into a record.
  const std::string free_written =
      R"({"candidates":[],"primary":[{"binding_id":"p"}],"primary_fallback":false})";
  testing::check_value_rows<routing::FreeEditorV2>({
      {free_written, free_written},
      {R"([[],[["p"]],false])", free_written},
      {R"([[],[["p"]]])", "error: invalid length 2, expected struct FreeEditorV2 with 3 elements"},
      {R"([[],[],false,1])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"candidates":[],"primary":[]})", "error: missing field `primary_fallback`"},
      {"{}", "error: missing field `candidates`"},
      {R"("free")", "error: invalid type: string \"free\", expected struct FreeEditorV2"},
  });
}

// ----- The draft check -----

PlanEditorStateV2 editor_sample() {
  return testing::read_value_record<PlanEditorStateV2>(testing::sample_plan_editor);
}

// Counts bytes, not characters, of the same compact text that the size bound of a draft is about.
std::size_t editor_compact_size(const PlanEditorStateV2& state) {
  return codec::to_compact(state).size();
}

// A draft may be incomplete but not malformed: an empty name, no candidates and a missing branch
// routing pass, while control characters and overlong lists do not. Each refusal gives the same
// DraftInvalid, so the label is the only clue to the rule concerned.
TEST(PlanEditorDraft, RulesInOrder) {
  // `change` is applied to a fresh copy of a valid sample, so `valid` tells whether that one
  // change is tolerated.
  struct DraftCase {
    std::string_view label;
    std::function<void(PlanEditorStateV2&)> change;
    bool valid;
  };
  auto extension =
      testing::read_value_record<ComplexityClassifierModeV1>(testing::sample_extension_classifier);
  // Tells characters from bytes: 128 of these are 512 bytes long and still fit a name, while 129
  // do not.
  auto four_byte = [](std::size_t count) { return testing::repeated("\xF0\x9F\x98\x80", count); };
  // Sits exactly at the limit and holds an empty keyword and many equal ones, which shows that a
  // draft bounds the number of keywords without asking for distinct or filled ones.
  std::vector<std::string> keywords_64(64, "k");
  keywords_64.front() = "";
  const std::vector<DraftCase> cases = {
      {"the sample", [](auto&) {}, true},
      {"empty name and purpose, no candidates",
       [](auto& s) {
         // Emptiness is accepted in a draft, but a name made of spaces alone is not. For a purpose
         // both are accepted.
         s.display_name = "";
         s.candidates.clear();
       },
       true},
      {"schema one byte short", [](auto& s) { s.schema = "norvane.plan-editor/v"; }, false},
      {"schema one byte long", [](auto& s) { s.schema = "norvane.plan-editor/v22"; }, false},
      {"schema of another case", [](auto& s) { s.schema = "Norvane.plan-editor/v2"; }, false},
      {"name of 128 four-byte characters", [&](auto& s) { s.display_name = four_byte(128); }, true},
      {"name of 129 four-byte characters", [&](auto& s) { s.display_name = four_byte(129); }, false},
      {"name of 128 characters and outer spaces",
       [](auto& s) { s.display_name = " " + testing::repeated("n", 127) + " "; }, false},
      {"name with a space at each end", [](auto& s) { s.display_name = " Plan "; }, true},
      {"name of spaces only", [](auto& s) { s.display_name = "   "; }, false},
      {"name ending in a tab", [](auto& s) { s.display_name = "x\t"; }, false},
      {"credential-like name", [](auto& s) { s.display_name = "see https://x"; }, false},
      {"purpose of 512 characters", [](auto& s) { s.purpose = testing::repeated("p", 512); }, true},
      {"purpose of 513 characters", [](auto& s) { s.purpose = testing::repeated("p", 513); }, false},
      {"purpose of spaces only", [](auto& s) { s.purpose = "   "; }, true},
      {"purpose with a line feed", [](auto& s) { s.purpose = "a\nb"; }, false},
      {"credential-like purpose", [](auto& s) { s.purpose = "uses api_key=1"; }, false},
      {"alias of 64 bytes", [](auto& s) { s.custom_alias = testing::repeated("a", 64); }, true},
      {"alias of 65 bytes", [](auto& s) { s.custom_alias = testing::repeated("a", 65); }, false},
      {"empty alias", [](auto& s) { s.custom_alias = ""; }, true},
      {"64 keywords, empty and repeated", [&](auto& s) { s.smart.complex_keywords = keywords_64; }, true},
      {"65 keywords",
       [&](auto& s) {
         // Adds one keyword to the accepted list of 64, so the count is the only difference from
         // the row above.
         s.smart.complex_keywords = keywords_64;
         s.smart.complex_keywords.push_back("k");
       },
       false},
      {"keyword of 64 characters", [](auto& s) { s.smart.complex_keywords = {testing::repeated("é", 64)}; },
       true},
      {"keyword of 65 characters", [](auto& s) { s.smart.complex_keywords = {testing::repeated("k", 65)}; },
       false},
      {"blank judgment text, local rules", [](auto& s) { s.smart.judgment.degree.instructions = " "; },
       false},
      {"blank judgment text, extension",
       [&](auto& s) {
         // Whether a blank judgment text is refused depends on the classifier: the same text fails
         // with local rules and passes with an extension.
         s.smart.classifier = extension;
         s.smart.judgment.degree.instructions = " ";
       },
       true},
      {"threshold past 1000, extension",
       [&](auto& s) {
         // The extension relaxes the texts but not the numbers, so a threshold of 1001 is still
         // out of range.
         s.smart.classifier = extension;
         s.smart.judgment.degree.simple_threshold_millis = 1001;
       },
       false},
      {"custom branches without branch routing", [](auto& s) { s.mode = PlanEditorMode::custom_branches; },
       true},
      {"smart mode, branch routing invalid as a draft",
       [](auto& s) {
         // The mode does not use the branch section, yet the draft check looks at it. An entirely
         // empty one passes in the next row, while two branches built from the same `a` do not.
         s.mode = PlanEditorMode::smart_saving;
         s.branch_routing = BranchRoutingEditorV1{};
         s.branch_routing->branches = {testing::route_branch("a"), testing::route_branch("a")};
       },
       false},
      {"empty branch routing", [](auto& s) { s.branch_routing = BranchRoutingEditorV1{}; }, true},
      {"128 candidates", [](auto& s) { s.free.primary = testing::candidate_list(128); }, true},
      {"129 fixed candidates", [](auto& s) { s.candidates = testing::candidate_list(129); }, false},
      {"129 economy candidates", [](auto& s) { s.smart.economy = testing::candidate_list(129); }, false},
      {"129 smart primary candidates", [](auto& s) { s.smart.primary = testing::candidate_list(129); },
       false},
      {"129 free candidates", [](auto& s) { s.free.candidates = testing::candidate_list(129); }, false},
      {"129 free primary candidates", [](auto& s) { s.free.primary = testing::candidate_list(129); }, false},
      {"binding id of 256 bytes",
       [](auto& s) { s.candidates = {testing::candidate_selection(testing::repeated("b", 256))}; }, true},
      {"binding id of 257 bytes",
       [](auto& s) { s.candidates = {testing::candidate_selection(testing::repeated("b", 257))}; }, false},
      {"empty, double-slash and repeated binding ids",
       [](auto& s) {
         // The draft accepts these ids although they are empty, oddly shaped or repeated. What it
         // does bound is their length, 256 bytes, and control characters.
         s.candidates = {testing::candidate_selection(""), testing::candidate_selection("a//b"),
                         testing::candidate_selection("a//b")};
       },
       true},
      {"binding id with a control",
       [](auto& s) { s.smart.economy = {testing::candidate_selection("a\x7f")}; }, false},
  };
  for (const DraftCase& draft_case : cases) {
    // Taken anew for each row, since the changes would otherwise pile up.
    PlanEditorStateV2 state = editor_sample();
    draft_case.change(state);
    auto checked = state.validate_draft();
    EXPECT_EQ(checked.has_value(), draft_case.valid) << draft_case.label;
    if (!checked) {
      // Reading the error is only allowed when the check has failed, which is why this stands
      // inside the condition.
      EXPECT_EQ(checked.error(), PlanAuthoringError::of(EditorCase::DraftInvalid)) << draft_case.label;
    }
  }
}

// A state whose compact text is exactly `bytes` long, grown through a judgment text (which a draft does not
// bound) on top of full candidate lists.
PlanEditorStateV2 editor_of_size(std::size_t bytes) {
  PlanEditorStateV2 state = editor_sample();
  // The prefix and an index of up to three digits give ids of at most 203 bytes, below the limit
  // of 256, so these candidates add bulk without breaking a rule of their own.
  state.free.candidates = testing::candidate_list(128, testing::repeated("f", 200));
  // Emptied before measuring, so that the base holds just the quotes of this text and each added
  // `i` makes the result exactly one byte longer. The requested size must not be below the base,
  // or the unsigned subtraction would wrap to a huge count.
  state.smart.judgment.degree.instructions = "";
  const std::size_t base = editor_compact_size(state);
  state.smart.judgment.degree.instructions = testing::repeated("i", bytes - base);
  return state;
}

// The bound is 256 * 1024 = 262,144 bytes of compact text and is inclusive: that size passes and
// one more byte fails.
TEST(PlanEditorDraft, CompactTextBound) {
  const PlanEditorStateV2 at_bound = editor_of_size(262'144);
  // Confirms the helper's arithmetic first. Without it, a wrong size could make the following
  // check pass or fail for another reason.
  ASSERT_EQ(editor_compact_size(at_bound), 262'144u);
  EXPECT_TRUE(at_bound.validate_draft());
  const PlanEditorStateV2 past_bound = editor_of_size(262'145);
  ASSERT_EQ(editor_compact_size(past_bound), 262'145u);
  EXPECT_EQ(past_bound.validate_draft(), std::unexpected(PlanAuthoringError::of(EditorCase::DraftInvalid)));
  // Escapes count as written: a tab in a judgment text is two bytes.
  PlanEditorStateV2 escaped = editor_of_size(262'143);
  // Replaces one written byte by the two of the escape, so 262,143 becomes 262,144, which is just
  // within the bound.
  escaped.smart.judgment.degree.instructions.back() = '\t';
  ASSERT_EQ(editor_compact_size(escaped), 262'144u);
  EXPECT_TRUE(escaped.validate_draft());
  // A second escape brings the text to 262,145 bytes although the string in memory has kept its
  // length. Measuring the raw text would miss this.
  escaped.smart.judgment.degree.instructions.front() = '\t';
  EXPECT_FALSE(escaped.validate_draft());
}

// ----- The conversions -----

AgentPlanAuthoringV2 editor_authoring() {
  return testing::read_value_record<AgentPlanAuthoringV2>(testing::sample_plan_authoring);
}

// A record holds the strategy of one mode, while the editor shows sections for all of them. The
// sections the record says nothing about are filled with defaults.
TEST(PlanEditorConversion, EditorFillsTheOtherSectionsWithDefaults) {
  const AgentPlanAuthoringV2 record = editor_authoring();
  // The alias is passed in separately because the record does not carry one.
  auto state = record.editor(std::string("alias"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->schema, "norvane.plan-editor/v2");
  EXPECT_EQ(state->custom_alias, "alias");
  EXPECT_EQ(state->candidates, std::get<routing::CustomStrategy>(record.strategy).candidates);
  // Default constructed except for the judgment, which is the standard one. The lines after the
  // comparison pin some of its values directly, so a change to the shared default would not go
  // unnoticed.
  routing::SmartEditorV2 default_smart;
  default_smart.judgment = JudgmentSettingsV1::standard();
  EXPECT_EQ(state->smart, default_smart);
  EXPECT_EQ(state->smart.judgment.competence.floor_millis, 500);
  EXPECT_FALSE(state->smart.judgment.competence.standard);
  EXPECT_TRUE(std::holds_alternative<routing::LocalRulesClassifier>(state->smart.classifier));
  EXPECT_EQ(state->free, routing::FreeEditorV2{});
  EXPECT_FALSE(state->branch_routing);
  // Back again: the same record, without the alias.
  EXPECT_EQ(state->effective(), record);

  // An older schema is refused as unsupported and not converted, even though the rest of the
  // record is unchanged.
  AgentPlanAuthoringV2 wrong_schema = record;
  wrong_schema.schema = "norvane.plan-authoring/v1";
  EXPECT_EQ(wrong_schema.editor(std::string("alias")),
            std::unexpected(PlanAuthoringError::of(EditorCase::SchemaUnsupported)));
}

// Opening a record rewrites its judgment for a native service. With local rules or an extension
// the judgment reaches the editor as stored.
TEST(PlanEditorConversion, EditorResolvesJudgmentsOfANativeServiceOnly) {
  struct EditorResolveCase {
    std::string_view label;
    std::string classifier;
    bool resolved;
  };
  const std::vector<EditorResolveCase> cases = {
      {"native service", std::string(testing::sample_native_classifier), true},
      {"local rules", R"({"kind":"local_rules"})", false},
      {"extension", std::string(testing::sample_extension_classifier), false},
  };
  const JudgmentSettingsV1 judgment = JudgmentSettingsV1::standard();
  // Computed with the function the library offers for this, so the test compares against its
  // result and not a copied text.
  const auto resolved = routing::resolve_assessment(judgment, editor_current);
  ASSERT_TRUE(resolved);
  // If resolving changed nothing, the rows could not tell a resolved judgment from an untouched
  // one, and the test would prove nothing.
  ASSERT_NE(*resolved, judgment);
  for (const EditorResolveCase& resolve_case : cases) {
    AgentPlanAuthoringV2 record = editor_authoring();
    // Set together with the strategy below, so that mode and strategy of the record agree.
    record.mode = PlanEditorMode::smart_saving;
    const auto classifier = testing::read_value_record<ComplexityClassifierModeV1>(resolve_case.classifier);
    const bool native = classifier.uses_native_service();
    // A native service gets an older selection, v3 with 2 turns, on purpose. The other classifiers
    // get none. The way back must end at v4 with 8 turns or at no protocol.
    record.strategy = routing::SmartSavingStrategy{
        native ? std::optional(NativeProtocolSelectionV1{"norvane.kestrion-c/v3", 2}) : std::nullopt,
        testing::candidate_list(1, "e"),
        testing::candidate_list(1, "p"),
        judgment,
        true,
        classifier,
        {"Refactor"}};
    auto state = record.editor(std::nullopt);
    ASSERT_TRUE(state) << resolve_case.label;
    EXPECT_EQ(state->smart.judgment, resolve_case.resolved ? *resolved : judgment) << resolve_case.label;
    EXPECT_EQ(state->smart.economy, testing::candidate_list(1, "e")) << resolve_case.label;
    EXPECT_TRUE(state->smart.reselect_on_user_message) << resolve_case.label;
    EXPECT_FALSE(state->custom_alias) << resolve_case.label;
    // The protocol is chosen anew: the current one for a native service, whatever the record had.
    auto back = state->effective();
    // Stops the test here, because the next line reads through the result.
    ASSERT_TRUE(back) << resolve_case.label;
    EXPECT_EQ(std::get<routing::SmartSavingStrategy>(back->strategy).native_protocol,
              native ? std::optional(editor_current) : std::nullopt)
        << resolve_case.label;
  }
}

// Only the section belonging to the mode reaches the record. The failing rows also separate what a
// draft tolerates from what a record demands: an empty name passes the first and fails the second
// with IdentityInvalid.
TEST(PlanEditorConversion, EffectiveBuildsTheStrategyOfTheModeAlone) {
  // An empty `failure` means the conversion succeeds and `check` inspects the record. Otherwise
  // the error must match and `check` is not called, so those rows pass `no_check`.
  struct EffectiveCase {
    std::string_view label;
    std::function<void(PlanEditorStateV2&)> change;
    std::optional<EditorCase> failure;
    std::function<void(const AgentPlanAuthoringV2&)> check;
  };
  auto native = testing::read_value_record<ComplexityClassifierModeV1>(testing::sample_native_classifier);
  // The returned function captures the classifier by value, since it runs long after this call and
  // its parameter are gone.
  auto smart_mode = [](ComplexityClassifierModeV1 classifier) {
    return [classifier](PlanEditorStateV2& s) {
      s.mode = PlanEditorMode::smart_saving;
      s.smart.economy = testing::candidate_list(1, "e");
      s.smart.primary = testing::candidate_list(1, "p");
      s.smart.judgment = JudgmentSettingsV1::standard();
      s.smart.classifier = classifier;
    };
  };
  auto no_check = [](const AgentPlanAuthoringV2&) {};
  const std::vector<EffectiveCase> cases = {
      {"free first, primary left in a disabled fallback",
       [](auto& s) {
         // Two primary candidates are left in place while the fallback is off. The record keeps
         // the flag as false and writes an empty primary list, so they are dropped.
         s.mode = PlanEditorMode::free_first;
         s.free =
             routing::FreeEditorV2{testing::candidate_list(1, "c"), testing::candidate_list(2, "p"), false};
       },
       std::nullopt,
       [](const auto& a) {
         EXPECT_EQ(codec::to_compact(a.strategy),
                   R"({"mode":"free_first","candidates":[{"binding_id":"c0"}],"primary_fallback":false,)"
                   R"("primary":[]})");
       }},
      {"smart saving with a native service", smart_mode(native), std::nullopt,
       [](const auto& a) {
         EXPECT_EQ(codec::to_compact(*std::get<routing::SmartSavingStrategy>(a.strategy).native_protocol),
                   R"({"schema":"norvane.kestrion-c/v4","prior_context_max_turns":8})");
       }},
      {"smart saving with local rules", smart_mode(ComplexityClassifierModeV1{}), std::nullopt,
       [](const auto& a) {
         EXPECT_FALSE(std::get<routing::SmartSavingStrategy>(a.strategy).native_protocol);
       }},
      {"other sections and the alias dropped",
       [](auto& s) {
         // Fills parts this mode does not use. The record must still match the sample text byte
         // for byte.
         s.custom_alias = "alias";
         s.smart.economy = testing::candidate_list(3, "e");
         s.branch_routing = BranchRoutingEditorV1{};
       },
       std::nullopt, [](const auto& a) { EXPECT_EQ(codec::to_compact(a), testing::sample_plan_authoring); }},
      {"purpose of spaces only", [](auto& s) { s.purpose = "   "; }, std::nullopt,
       [](const auto& a) { EXPECT_EQ(a.purpose, ""); }},
      {"purpose of spaces only, delegation on",
       [](auto& s) {
         // The same spaces that become an empty purpose in the row above are refused once
         // delegation is on.
         s.purpose = "   ";
         s.delegation_enabled = true;
         s.work = routing::WorkerPlanV1{};
       },
       EditorCase::IdentityInvalid, no_check},
      {"name with a leading space", [](auto& s) { s.display_name = " x"; }, EditorCase::IdentityInvalid,
       no_check},
      {"empty name passes the draft, not the record", [](auto& s) { s.display_name = ""; },
       EditorCase::IdentityInvalid, no_check},
      {"draft failure first", [](auto& s) { s.display_name = "x\t"; }, EditorCase::DraftInvalid, no_check},
      {"custom branches without branch routing", [](auto& s) { s.mode = PlanEditorMode::custom_branches; },
       EditorCase::ContentInvalid, no_check},
      {"fixed model without candidates", [](auto& s) { s.candidates.clear(); }, EditorCase::ContentInvalid,
       no_check},
  };
  for (const EffectiveCase& effective_case : cases) {
    PlanEditorStateV2 state = editor_sample();
    effective_case.change(state);
    // A row that expects a later failure must pass the draft check first. Otherwise the conversion
    // would stop at DraftInvalid and never reach the rule the row is about.
    ASSERT_TRUE(state.validate_draft() || effective_case.failure == EditorCase::DraftInvalid)
        << effective_case.label;
    auto record = state.effective();
    // An optional converts to bool by presence, so this asks whether a failure is expected, not
    // which one.
    if (effective_case.failure) {
      ASSERT_FALSE(record) << effective_case.label;
      EXPECT_EQ(record.error(), PlanAuthoringError::of(*effective_case.failure)) << effective_case.label;
    } else {
      ASSERT_TRUE(record) << effective_case.label;
      effective_case.check(*record);
    }
  }
}

// Converting with an earlier record keeps the judgment that was frozen for a branch of the same
// id; without one, judgments are resolved anew. Both results come from the same state, so the
// earlier record is the only difference.
TEST(PlanEditorConversion, BranchesTakeTheCurrentProtocolAndEarlierFrozenJudgments) {
  // An earlier record whose branch "code" was frozen with a stated default standard and texts of its own.
  JudgmentSettingsV1 frozen = JudgmentSettingsV1::standard();
  frozen.competence.standard = routing::AssessmentStandardV1::default_;
  // A text the standard settings do not contain, which makes it a marker: finding it in the result
  // shows where the judgment came from.
  frozen.competence.instructions = "Frozen instructions.";
  BranchRoutingEditorV1 branches;
  branches.classifier =
      testing::read_value_record<ComplexityClassifierModeV1>(testing::sample_native_classifier);
  branches.branches = {testing::route_branch("code"), testing::route_branch("chat")};
  // Just the first branch gets a judgment of its own. `chat` has none and must stay without one.
  branches.branches[0].judgment = JudgmentSettingsV1::standard();
  branches.default_branch_id = "chat";
  branches.judgment = JudgmentSettingsV1::standard();
  PlanEditorStateV2 state = editor_sample();
  state.mode = PlanEditorMode::custom_branches;
  state.branch_routing = branches;

  AgentPlanAuthoringV2 earlier = editor_authoring();
  earlier.mode = PlanEditorMode::custom_branches;
  // Starts from the same configuration, so the earlier routing differs in its branches only.
  BranchRoutingV1 earlier_routing = branches.configuration();
  earlier_routing.branches = {testing::route_branch("code"), testing::route_branch("code")};
  earlier_routing.branches[0].judgment = frozen;  // the first of the two "code" branches counts
  earlier_routing.branches[1].judgment = JudgmentSettingsV1::standard();
  earlier.strategy = routing::BranchesStrategy{earlier_routing};

  // The earlier record is passed by pointer, and a null pointer, as used further down, means there
  // is none.
  auto record = state.effective_with_native(editor_current, &earlier);
  // The streamed part is evaluated only when the assertion fails, so reading the error of a
  // successful result does not happen.
  ASSERT_TRUE(record) << static_cast<int>(record.error().failure);
  const BranchRoutingV1& routing = std::get<routing::BranchesStrategy>(record->strategy).routing;
  EXPECT_EQ(routing.native_protocol, editor_current);
  ASSERT_TRUE(routing.branches[0].judgment);
  EXPECT_EQ(routing.branches[0].judgment->competence.instructions, "Frozen instructions.");
  // Leaving it unset keeps the branch on the routing's common judgment; copying that judgment in
  // would turn it into one of the branch's own.
  EXPECT_EQ(routing.branches[1].judgment, std::nullopt);
  // Without the earlier record the judgments take the protocol's current assessment.
  auto fresh = state.effective();
  ASSERT_TRUE(fresh);
  const BranchRoutingV1& fresh_routing = std::get<routing::BranchesStrategy>(fresh->strategy).routing;
  EXPECT_EQ(fresh_routing.judgment,
            *routing::resolve_assessment(JudgmentSettingsV1::standard(), editor_current));
  // The branch and the routing both started from the standard settings, so resolving each of them
  // must give equal results.
  EXPECT_EQ(fresh_routing.branches[0].judgment, fresh_routing.judgment);
  // Editor then effective gives the routing back.
  auto reopened = fresh->editor(std::nullopt);
  ASSERT_TRUE(reopened);
  // The judgments are already resolved by now. Equality shows that opening and converting a second
  // time does not alter them again.
  EXPECT_EQ(reopened->effective(), fresh);
  // A selection that does not resolve is a protocol failure.
  auto unsupported =
      state.effective_with_native(NativeProtocolSelectionV1{"norvane.kestrion-c/v9", 8}, nullptr);
  // The unknown schema v9 cannot be resolved for a native classifier, and the failure is reported
  // as its own case, not as invalid content.
  ASSERT_FALSE(unsupported);
  // Compares the case alone and leaves out whatever else the error may carry.
  EXPECT_EQ(unsupported.error().failure, EditorCase::NativeProtocol);
}

}  // namespace
}  // namespace norvane_domain
