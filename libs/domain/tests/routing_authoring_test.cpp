/*
 * Checks the limits, JSON forms, equality and validation of plan authoring records and of the
 * lists and strategies inside them. Most tests are tables whose rows pair an input or an edit with
 * the expected code, text or error. The JSON tables hand their rows to testing::check_value_rows
 * or testing::check_text_rows, with the input first and the expected rewritten text or error
 * message second. The strings built at namespace scope are shared by the strategy and validation
 * tests, so an edit to one of them reaches several tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain {
namespace {

namespace codec = json::codec;
using routing::AgentPlanAuthoringV2;
using routing::AgentPlanStrategyV2;
using routing::PlanAuthoringError;
using routing::PlanEditorMode;
using routing::strategy::CandidateSelectionV1;
using AuthoringCase = PlanAuthoringError::Case;

// The table pins the size limits apart from the id rules: 0 and 129 entries expect 4, while a list
// of allowed size with a malformed or repeated id expects 5. Ids are compared with case, so
// "Model" and "model" may stand together, and the length limit falls between 256 and 257 bytes.
TEST(StrategyLists, Candidates) {
  struct CandidatesCase {
    std::string_view label;
    std::vector<CandidateSelectionV1> list;
    std::uint8_t expected;
  };
  // Wraps one id in a list of one entry, a size that is accepted, so the expected result depends
  // on the id alone.
  auto with_id = [](std::string id) {
    return std::vector<CandidateSelectionV1>{testing::candidate_selection(std::move(id))};
  };
  const std::vector<CandidatesCase> cases = {
      {"128 entries", testing::candidate_list(128), 255},
      {"none", {}, 4},
      {"129 entries", testing::candidate_list(129), 4},
      {"single dots and slashes", with_id("openai/gpt-5.1:fast_b"), 255},
      {"ids differing in case",
       {testing::candidate_selection("Model"), testing::candidate_selection("model")},
       255},
      {"256 bytes", with_id(testing::repeated("a", 256)), 255},
      {"257 bytes", with_id(testing::repeated("a", 257)), 5},
      {"empty id", with_id(""), 5},
      {"double slash", with_id("a//b"), 5},
      {"two dots", with_id("a..b"), 5},
      {"space", with_id("a b"), 5},
      {"non-ASCII", with_id("modèle"), 5},
      {"repeated id",
       {testing::candidate_selection("a"), testing::candidate_selection("b"),
        testing::candidate_selection("a")},
       5},
  };
  for (const CandidatesCase& candidates_case : cases) {
    // The rows share this one expectation, so the label is what identifies a failing row. EXPECT
    // rather than ASSERT lets the later rows still run.
    EXPECT_EQ(routing::strategy::validate_candidates(candidates_case.list), candidates_case.expected)
        << candidates_case.label;
  }
}

// Unlike candidates, an empty keyword list is accepted, and two keywords that differ only in case
// count as a repeat, Greek letters included. Length is counted in characters: 64 times "é" is 128
// bytes in UTF-8 and passes, while 65 times "k" is only 65 bytes and fails. A space is allowed
// inside a keyword but not in front of it.
TEST(StrategyLists, Keywords) {
  struct KeywordsCase {
    std::string_view label;
    std::vector<std::string> keywords;
    std::uint8_t expected;
  };
  // Holds k0 to k63, which are distinct, so the rows built from it test the count and not the rule
  // against repeats.
  std::vector<std::string> sixty_four;
  for (int i = 0; i < 64; ++i) sixty_four.push_back("k" + std::to_string(i));
  std::vector<std::string> sixty_five = sixty_four;
  // "last" matches none of the numbered keywords, which leaves the 65th entry as the one reason
  // for the expected 8.
  sixty_five.push_back("last");
  const std::vector<KeywordsCase> cases = {
      {"none", {}, 255},
      {"64 keywords", sixty_four, 255},
      {"65 keywords", sixty_five, 8},
      {"differing only in case", {"Refactor", "REFACTOR"}, 8},
      {"non-ASCII case", {"ΣΟΦΊΑ", "σοφία"}, 8},
      {"leading space", {" refactor"}, 8},
      {"empty", {""}, 8},
      {"tab inside", {"a\tb"}, 8},
      {"inner space", {"deep review"}, 255},
      {"65 characters", {testing::repeated("k", 65)}, 8},
      {"64 non-ASCII characters", {testing::repeated("é", 64)}, 255},
  };
  for (const KeywordsCase& keywords_case : cases) {
    EXPECT_EQ(routing::strategy::validate_keywords(keywords_case.keywords), keywords_case.expected)
        << keywords_case.label;
  }
}

// A mode may be read as a plain string or as an object with one null member, but it is written
// back as the string. The name `branches` is refused here although it is a valid strategy tag; the
// editor mode is called `custom_branches`.
TEST(PlanEditorMode, StringsAndTheOneMemberObject) {
  testing::check_value_rows<PlanEditorMode>({
      {R"("fixed_model")", R"("fixed_model")"},
      {R"({"fixed_model":null})", R"("fixed_model")"},
      {R"("custom_branches")", R"("custom_branches")"},
      {R"("branches")",
       "error: unknown variant `branches`, expected one of `fixed_model`, `smart_saving`, `free_first`, "
       "`custom_branches`"},
  });
}

// Taken from the codec instead of typed out, so the expected texts follow the standard settings
// when these change. It must stay above the strings that use it, because namespace-scope objects
// in one source file are initialized in the order of their definitions.
const std::string judgment_text = codec::to_compact(routing::JudgmentSettingsV1::standard());
// The members of a smart saving strategy without the braces and the mode, so that tests can put
// the tag before or after them or insert a protocol. They stand in the order in which they are
// written back.
const std::string smart_body =
    R"("economy":[{"binding_id":"e"}],"primary":[{"binding_id":"p"}],"judgment":)" + judgment_text +
    R"(,"reselect_on_user_message":false,"classifier":{"kind":"local_rules"},)"
    R"("complex_keywords":["Refactor"])";
// The written form of a strategy without a native protocol: the absent protocol leaves no member
// behind. Several inputs below must come back as exactly this text.
const std::string smart_written = R"({"mode":"smart_saving",)" + smart_body + "}";
// This routing has no branches and an empty default id. That is enough here, since reading a
// strategy does not apply the validation rules.
const std::string routing_text =
    R"({"classifier":{"kind":"local_rules"},"branches":[],"default_branch_id":"",)"
    R"("judgment":)" +
    judgment_text + R"(,"reselect_on_user_message":false})";

// A strategy is read as an object with a `mode` member or as an array whose first element is the
// tag. Array length errors count the elements after the tag, so ["custom"] reports length 0 and
// ["smart_saving",null] reports length 1 of 7. Reading checks form, not sense: a free first
// strategy with the fallback on and no primary is read here, though validation refuses that pair.
TEST(PlanStrategy, ObjectAndArrayForms) {
  const std::string branches_written = R"({"mode":"branches","routing":)" + routing_text + "}";
  // A protocol that is set is written directly after the mode and ahead of the lists.
  const std::string smart_protocol = R"({"mode":"smart_saving","native_protocol":{"schema":"s",)"
                                     R"("prior_context_max_turns":1},)" +
                                     smart_body + "}";
  // With the tag at the end, the reader meets the other members before it knows the variant. The
  // result is still written with the mode first.
  const std::string smart_tag_last = "{" + smart_body + R"(,"mode":"smart_saving"})";
  // Seven values follow the tag: null for the protocol, two lists with entries in array form, the
  // judgment, the flag, the classifier and the keywords. Written back, ["e"] becomes
  // {"binding_id":"e"}.
  const std::string smart_array = R"(["smart_saving",null,[["e"]],[["p"]],)" + judgment_text +
                                  R"(,false,{"kind":"local_rules"},["Refactor"]])";
  // A missing `reselect_on_user_message` is read as false and then written out. By contrast, the
  // table below expects an error when free first lacks `primary_fallback`.
  const std::string smart_without_flag =
      R"({"mode":"smart_saving","economy":[{"binding_id":"e"}],"primary":[{"binding_id":"p"}],"judgment":)" +
      judgment_text + R"(,"classifier":{"kind":"local_rules"},"complex_keywords":["Refactor"]})";
  const std::string branches_array = R"(["branches",)" + routing_text + "]";
  testing::check_value_rows<AgentPlanStrategyV2>({
      {branches_written, branches_written},
      {branches_array, branches_written},
      {smart_written, smart_written},
      {smart_protocol, smart_protocol},
      {smart_tag_last, smart_written},
      {smart_array, smart_written},
      {smart_without_flag, smart_written},
      {R"({"candidates":[],"primary":[],"primary_fallback":true,"mode":"free_first"})",
       R"({"mode":"free_first","candidates":[],"primary_fallback":true,"primary":[]})"},
      {R"(["free_first",[],false,[]])",
       R"({"mode":"free_first","candidates":[],"primary_fallback":false,"primary":[]})"},
      {R"(["custom",[["b"]]])", R"({"mode":"custom","candidates":[{"binding_id":"b"}]})"},
      {R"(["custom"])",
       "error: invalid length 0, expected struct variant AgentPlanStrategyV2::Custom with 1 element"},
      {R"(["branches"])",
       "error: invalid length 0, expected struct variant AgentPlanStrategyV2::Branches with 1 element"},
      {R"(["smart_saving",null])",
       "error: invalid length 1, expected struct variant AgentPlanStrategyV2::SmartSaving with 7 elements"},
      {R"(["free_first",[]])",
       "error: invalid length 1, expected struct variant AgentPlanStrategyV2::FreeFirst with 3 elements"},
      {R"({"mode":"custom"})", "error: missing field `candidates`"},
      {R"({"mode":"free_first","candidates":[],"primary":[]})", "error: missing field `primary_fallback`"},
      {R"({"mode":"custom","candidates":[],"primary":[]})",
       "error: unknown field `primary`, expected `candidates`"},
      {R"({"mode":"fixed_model","candidates":[]})",
       "error: unknown variant `fixed_model`, expected one of `branches`, `smart_saving`, `free_first`, "
       "`custom`"},
      {R"("custom")",
       "error: invalid type: string \"custom\", expected internally tagged enum AgentPlanStrategyV2"},
      {"{}", "error: missing field `mode`"},
  });
}

// Equality is stricter than the validation rules. Keywords differing only in case make two
// strategies unequal, although one list could not hold both, and the order of candidates counts as
// content.
TEST(PlanStrategy, EqualityIsExact) {
  auto smart = testing::read_value_record<AgentPlanStrategyV2>(smart_written);
  auto keyword_case = smart;
  std::get<routing::SmartSavingStrategy>(keyword_case).complex_keywords = {"refactor"};
  auto two = testing::read_value_record<AgentPlanStrategyV2>(R"({"mode":"custom","candidates":[["a"],["b"]]})");
  auto swapped = testing::read_value_record<AgentPlanStrategyV2>(R"({"mode":"custom","candidates":[["b"],["a"]]})");
  EXPECT_EQ(smart, testing::read_value_record<AgentPlanStrategyV2>(smart_written));
  EXPECT_NE(smart, keyword_case);
  EXPECT_NE(two, swapped);
}

TEST(PlanAuthoring, ReadAndWrittenBack) {
  const std::string sample(testing::sample_plan_authoring);
  // Cuts off the closing brace so that a row can append a member and close the object itself.
  const std::string prefix = sample.substr(0, sample.size() - 1);
  const std::string with_options = prefix + R"(,"work":{"harness":"pi","protocol":"messages"}})";
  std::string followed = sample;
  // The member goes in front of `requirements`, where the writer places it, since this text is
  // also the expected output. The sample must contain that member: if find fails, insert throws
  // std::out_of_range.
  followed.insert(followed.find(R"(,"requirements")"), R"(,"follow_request_reasoning":true)");
  std::string not_followed = sample;
  // An explicit false is accepted on reading but left out on writing, so this input comes back as
  // the plain sample.
  not_followed.insert(not_followed.find(R"(,"requirements")"), R"(,"follow_request_reasoning":false)");
  // Builds the positional form of the sample. The first argument fills the fifth place, the
  // request reasoning flag, and the second adds an optional tenth element with its own leading
  // comma.
  auto as_array = [&](std::string_view follow, std::string_view work_tail) {
    return R"(["norvane.plan-authoring/v2","Plan","","fixed_model",)" + std::string(follow) +
           R"(,{},[null,null,3,60000,30000],["custom",[["b"]]],false)" + std::string(work_tail) + "]";
  };
  // The last element, `work`, may be left off and then reads as absent, just as a null `work` does
  // in the object form.
  const std::string nine = as_array("false", "");
  const std::string ten = as_array("false", R"(,["pi","messages"])");
  // Also leaves off `delegation_enabled`, the ninth element, which an array must have. The error
  // still speaks of 10 elements although nine are enough.
  const std::string eight =
      R"(["norvane.plan-authoring/v2","Plan","","fixed_model",false,{},[null,null,3,60000,30000],)"
      R"(["custom",[["b"]]]])";
  testing::check_text_rows<AgentPlanAuthoringV2>({
      {sample, sample},
      {not_followed, sample},
      {followed, followed},
      {prefix + R"(,"work":null})", sample},
      {with_options, with_options},
      {nine, sample},
      {ten, with_options},
      {eight, "error: invalid length 8, expected struct AgentPlanAuthoringV2 with 10 elements"},
      {prefix + R"(,"owner":1})",
       "error: unknown field `owner`, expected one of `schema`, `display_name`, `purpose`, `mode`, "
       "`follow_request_reasoning`, `requirements`, `limits`, `strategy`, `delegation_enabled`, `work`"},
      {prefix + R"(,"mode":"fixed_model"})", "error: duplicate field `mode`"},
      {R"("plan")", "error: invalid type: string \"plan\", expected struct AgentPlanAuthoringV2"},
  });
}

// Reads the sample again on each call, so a caller can edit the result without touching another
// row. The sample must itself pass validation, since rows that expect a failure rely on their edit
// being the cause.
AgentPlanAuthoringV2 valid_authoring() {
  return testing::read_value_record<AgentPlanAuthoringV2>(testing::sample_plan_authoring);
}

// The order of the checks is part of what is tested: schema, then identity, then content. Where a
// row breaks two rules, the expected case is the one that must win.
TEST(PlanAuthoring, CheckReportsTheFirstFailure) {
  struct AuthoringCheckCase {
    std::string_view label;
    std::function<void(AgentPlanAuthoringV2&)> change;
    // An empty value means that the changed record must pass.
    std::optional<AuthoringCase> expected;
  };
  auto smart = testing::read_value_record<AgentPlanStrategyV2>(smart_written);
  auto native_classifier =
      testing::read_value_record<routing::ComplexityClassifierModeV1>(testing::sample_native_classifier);
  auto extension =
      testing::read_value_record<routing::ComplexityClassifierModeV1>(testing::sample_extension_classifier);
  // Turns an edit of the strategy into an edit of the whole record. The strategy is assigned
  // before std::get, which would throw if another variant were held. Both captures are by value,
  // because the returned lambda outlives the parameter `edit`.
  auto smart_with = [&](std::function<void(routing::SmartSavingStrategy&)> edit) {
    return [smart, edit](AgentPlanAuthoringV2& a) {
      // The mode has to change together with the strategy, since a mismatch alone gives
      // ContentInvalid.
      a.mode = PlanEditorMode::smart_saving;
      a.strategy = smart;
      edit(std::get<routing::SmartSavingStrategy>(a.strategy));
    };
  };
  // The fallback flag and the primary list must agree: (false, 0) and (true, 1) pass, (false, 1)
  // and (true, 0) fail.
  auto free_first = [](bool fallback, std::size_t primaries) {
    return [fallback, primaries](AgentPlanAuthoringV2& a) {
      a.mode = PlanEditorMode::free_first;
      a.strategy =
          routing::FreeFirstStrategy{testing::candidate_list(1), fallback, testing::candidate_list(primaries, "p")};
    };
  };
  const routing::NativeProtocolSelectionV1 selected{"norvane.kestrion-c/v4", 8};
  const std::vector<AuthoringCheckCase> cases = {
      {"the sample", [](auto&) {}, std::nullopt},
      {"wrong schema before an empty name",
       [](auto& a) {
         a.schema = "norvane.plan-authoring/v1";
         // The empty name would give IdentityInvalid on its own; the schema error is expected
         // because it comes first.
         a.display_name = "";
       },
       AuthoringCase::SchemaUnsupported},
      {"empty name", [](auto& a) { a.display_name = ""; }, AuthoringCase::IdentityInvalid},
      {"credential in the purpose", [](auto& a) { a.purpose = "sk-" + testing::repeated("a", 30); },
       AuthoringCase::IdentityInvalid},
      {"delegation without purpose, worker present",
       [](auto& a) {
         a.delegation_enabled = true;
         // The worker is present so that the missing purpose is the one thing wrong. The row with
         // a purpose but no worker is the counterpart and expects ContentInvalid.
         a.work = routing::WorkerPlanV1{};
       },
       AuthoringCase::IdentityInvalid},
      {"delegation with purpose and worker",
       [](auto& a) {
         a.delegation_enabled = true;
         a.purpose = "Reviews";
         a.work = routing::WorkerPlanV1{};
       },
       std::nullopt},
      {"output tokens at the bound", [](auto& a) { a.requirements.minimum_output_tokens = 10'000'000; },
       std::nullopt},
      {"output tokens past the bound", [](auto& a) { a.requirements.minimum_output_tokens = 10'000'001; },
       AuthoringCase::ContentInvalid},
      {"no attempts", [](auto& a) { a.limits.maximum_attempts = 0; }, AuthoringCase::ContentInvalid},
      {"chat completions worker, delegation off",
       [](auto& a) {
         a.work = routing::WorkerPlanV1{};
         // Delegation is off in the sample, yet this worker still makes the record fail.
         a.work->protocol = agents::AgentIngressProtocolV1::chat_completions;
       },
       AuthoringCase::ContentInvalid},
      {"delegation without worker",
       [](auto& a) {
         a.delegation_enabled = true;
         a.purpose = "Reviews";
       },
       AuthoringCase::ContentInvalid},
      {"fixed model with free first", free_first(false, 0), std::nullopt},
      {"fixed model mode, free first strategy",
       [&](auto& a) {
         free_first(false, 0)(a);
         // Must follow the helper call, which sets the mode to free first itself.
         a.mode = PlanEditorMode::fixed_model;
       },
       AuthoringCase::ContentInvalid},
      {"free first, primary without fallback", free_first(false, 1), AuthoringCase::ContentInvalid},
      {"free first, fallback without primary", free_first(true, 0), AuthoringCase::ContentInvalid},
      {"free first, fallback with primary", free_first(true, 1), std::nullopt},
      {"smart saving, local rules", smart_with([](auto&) {}), std::nullopt},
      {"smart saving, no economy", smart_with([](auto& s) { s.economy.clear(); }),
       AuthoringCase::ContentInvalid},
      {"smart saving, keywords in two cases",
       smart_with([](auto& s) { s.complex_keywords.push_back("REFACTOR"); }), AuthoringCase::ContentInvalid},
      {"smart saving, protocol with local rules", smart_with([&](auto& s) { s.native_protocol = selected; }),
       AuthoringCase::ContentInvalid},
      {"smart saving, protocol with a native service", smart_with([&](auto& s) {
         s.native_protocol = selected;
         // Replaces the local rules read from smart_written, with which a selected protocol is
         // refused.
         s.classifier = native_classifier;
       }),
       std::nullopt},
      {"smart saving, protocol state in the judgment", smart_with([&](auto& s) {
         s.native_protocol = selected;
         s.classifier = native_classifier;
         // The text stays acceptable as a judgment, but with a protocol selected it may not name
         // this piece of protocol state, so the failure has a case of its own.
         s.judgment.degree.simple += " visible_conversation";
       }),
       AuthoringCase::NativeProtocol},
      {"smart saving, protocol with an extension", smart_with([&](auto& s) {
         s.native_protocol = selected;
         s.classifier = extension;
         // The same text as in the row above now gives ContentInvalid: the clash between protocol
         // and extension is reported ahead of the name in the judgment.
         s.judgment.degree.simple += " visible_conversation";
       }),
       AuthoringCase::ContentInvalid},
      {"smart saving, extension skips the judgment", smart_with([&](auto& s) {
         s.classifier = extension;
         // With an extension as classifier the judgment texts are not checked, so even empty
         // instructions pass. The last row shows that a blank text fails under local rules.
         s.judgment.degree.instructions = "";
       }),
       std::nullopt},
      {"smart saving, blank judgment text", smart_with([](auto& s) { s.judgment.degree.instructions = " "; }),
       AuthoringCase::ContentInvalid},
  };
  for (const AuthoringCheckCase& check_case : cases) {
    AgentPlanAuthoringV2 authoring = valid_authoring();
    check_case.change(authoring);
    auto checked = authoring.validate();
    if (!check_case.expected) {
      EXPECT_TRUE(checked) << check_case.label;
    } else {
      // The error may be read only after a failure, so this check has to stop the test when
      // validation succeeds.
      ASSERT_FALSE(checked) << check_case.label;
      EXPECT_EQ(checked.error().failure, *check_case.expected) << check_case.label;
    }
  }
}

// A protocol failure inside a branch routing must reach the caller as the same error, comparing
// equal to the wrapped original, and not be folded into ContentInvalid.
TEST(PlanAuthoring, BranchesCarryTheProtocolErrorUnchanged) {
  AgentPlanAuthoringV2 authoring = valid_authoring();
  authoring.mode = PlanEditorMode::custom_branches;
  // The variable has the same name as the namespace. The routing:: prefixes below still work,
  // because lookup of a name before :: ignores variables. The routing has no branches, yet the
  // protocol error is the one reported.
  routing::BranchRoutingV1 routing;
  routing.native_protocol = routing::NativeProtocolSelectionV1{"norvane.kestrion-c/v4", 8};
  routing.classifier =
      testing::read_value_record<routing::ComplexityClassifierModeV1>(testing::sample_extension_classifier);
  authoring.strategy = routing::BranchesStrategy{routing};
  auto checked = authoring.validate();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), PlanAuthoringError::protocol(routing::NativeProtocolError(
                                 routing::NativeProtocolError::Kind::frozen_content_differs)));
  // A wrapped protocol error has no number of its own, while the four plain cases checked below
  // give 7 to 10.
  EXPECT_EQ(checked.error().kind(), std::nullopt);

  // The protocol has to go first, because together with local rules it would again produce a
  // protocol error and hide the content failure wanted here.
  routing.native_protocol.reset();
  routing.classifier = routing::ComplexityClassifierModeV1{};  // local rules fail the final check
  authoring.strategy = routing::BranchesStrategy{routing};
  auto local = authoring.validate();
  ASSERT_FALSE(local);
  EXPECT_EQ(local.error().failure, AuthoringCase::ContentInvalid);
  EXPECT_EQ(local.error().kind(), 10);
  EXPECT_EQ(PlanAuthoringError::of(AuthoringCase::SchemaUnsupported).kind(), 7);
  EXPECT_EQ(PlanAuthoringError::of(AuthoringCase::DraftInvalid).kind(), 8);
  EXPECT_EQ(PlanAuthoringError::of(AuthoringCase::IdentityInvalid).kind(), 9);
}

}  // namespace
}  // namespace norvane_domain
