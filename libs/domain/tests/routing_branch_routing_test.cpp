/*
 * Checks branch routings: the draft and final rules, the fit with a native protocol, the JSON
 * forms and equality. The two validation tables start each row from a new final_routing(), which
 * passes both checks, and apply one edit to it, so a changed result can be traced to that edit.
 * The JSON tables compare an input with its rewritten text or error message. Classifiers are read
 * from JSON text through routing_classifier.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "norvane/domain/routing/branch_routing.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain {
namespace {

namespace codec = json::codec;
using routing::BranchRoutingV1;
using routing::ComplexityClassifierModeV1;
using routing::JudgmentSettingsV1;
using routing::NativeProtocolError;
using routing::NativeProtocolSelectionV1;
using routing::RouteBranchV1;
using routing::strategy::CandidateSelectionV1;

// Reads a classifier from JSON. A text that can't be read is reported as a failure together with
// the text, and a default classifier is returned so that the test can go on. ASSERT is no option
// here, since it needs a function returning void.
ComplexityClassifierModeV1 routing_classifier(std::string_view text) {
  auto mode = codec::from_value<ComplexityClassifierModeV1>(testing::parsed(text));
  EXPECT_TRUE(mode) << text;
  return mode ? *mode : ComplexityClassifierModeV1{};
}

// Valid as a draft and as a final plan: two branches and a native decision service.
BranchRoutingV1 final_routing() {
  BranchRoutingV1 routing;
  // Local rules would pass only the draft check, so the base routing needs a classifier of another
  // kind.
  routing.classifier = routing_classifier(testing::sample_native_classifier);
  // Two is the smallest number of branches that the final check accepts; the row that removes one
  // passes only as a draft.
  routing.branches = {testing::route_branch("code"), testing::route_branch("chat")};
  routing.default_branch_id = "chat";
  routing.judgment = JudgmentSettingsV1::standard();
  return routing;
}

// The draft check lets unfinished work through, such as missing branches, empty texts or a default
// that names no branch, and the final check refuses it. Exceeded hard limits, repeated ids and
// control characters fail both. No row passes the final check and fails as a draft.
TEST(BranchRouting, DraftAndFinalChecks) {
  struct RoutingCase {
    std::string_view label;
    std::function<void(BranchRoutingV1&)> change;
    // Expected result of validate(true); the next member is that of validate(false).
    bool draft_valid;
    bool final_valid;
  };
  auto local_rules = routing_classifier(R"({"kind":"local_rules"})");
  auto extension = routing_classifier(testing::sample_extension_classifier);
  // Names have two limits. 128 times "é", which is 256 bytes, passes both checks, 129 letters pass
  // only as a draft, and 513 letters fail both. Empty and blank differ as well: an empty condition
  // is merely unfinished, while one of spaces fails even as a draft. Line breaks and tabs are
  // allowed in a condition, other controls such as U+0085 are not.
  const std::vector<RoutingCase> cases = {
      {"two branches, native service", [](auto&) {}, true, true},
      {"empty draft with local rules",
       [&](auto& r) {
         r.branches.clear();
         r.default_branch_id = "";
         r.classifier = local_rules;
       },
       true, false},
      {"local rules", [&](auto& r) { r.classifier = local_rules; }, true, false},
      {"one branch", [](auto& r) { r.branches.pop_back(); }, true, false},
      {"sixteen branches",
       [](auto& r) {
         // 14 added to the two existing branches gives 16, the largest accepted number.
         for (int i = 0; i < 14; ++i) r.branches.push_back(testing::route_branch("extra-" + std::to_string(i)));
       },
       true, true},
      {"seventeen branches",
       [](auto& r) {
         // 15 more make 17, which is too many even for a draft.
         for (int i = 0; i < 15; ++i) r.branches.push_back(testing::route_branch("extra-" + std::to_string(i)));
       },
       false, false},
      {"default names no branch", [](auto& r) { r.default_branch_id = "other"; }, true, false},
      {"repeated id", [](auto& r) { r.branches[1].id = "code"; }, false, false},
      {"ids differing in case",
       [](auto& r) {
         r.branches[0].id = "chat";
         r.branches[1].id = "Chat";
         // Branch ids are compared with case, so "chat" and "Chat" are no repeat, and the default
         // names the second of them.
         r.default_branch_id = "Chat";
       },
       true, true},
      {"name of 128 characters", [](auto& r) { r.branches[0].name = testing::repeated("é", 128); }, true,
       true},
      {"name of 129 characters", [](auto& r) { r.branches[0].name = testing::repeated("n", 129); }, true,
       false},
      {"name of 513 bytes", [](auto& r) { r.branches[0].name = testing::repeated("n", 513); }, false, false},
      {"empty name", [](auto& r) { r.branches[0].name = ""; }, true, false},
      {"empty condition", [](auto& r) { r.branches[0].condition = ""; }, true, false},
      {"blank condition", [](auto& r) { r.branches[0].condition = "   "; }, false, false},
      {"condition over lines", [](auto& r) { r.branches[0].condition = " a\r\n\tb "; }, true, true},
      {"condition with a control", [](auto& r) { r.branches[0].condition = "a\x01"; }, false, false},
      {"condition with a C1 control", [](auto& r) { r.branches[0].condition = "a\u0085"; }, false, false},
      {"no candidates", [](auto& r) { r.branches[0].candidates.clear(); }, true, false},
      {"bad primary binding",
       [](auto& r) { r.branches[0].primary_candidates = {testing::candidate_selection("a//b")}; }, true,
       false},
      {"129 candidates",
       [](auto& r) {
         // The list is emptied first so that it ends with exactly 129 entries, m0 to m128. Their
         // ids are distinct, which leaves the count as the only fault.
         r.branches[0].candidates.clear();
         for (int i = 0; i < 129; ++i)
           r.branches[0].candidates.push_back(testing::candidate_selection("m" + std::to_string(i)));
       },
       false, false},
      {"blank judgment text", [](auto& r) { r.judgment.degree.instructions = " "; }, false, false},
      {"empty judgment text", [](auto& r) { r.judgment.degree.instructions = ""; }, true, false},
      {"empty branch judgment text",
       [](auto& r) {
         // The branch needs a judgment of its own before its text can be emptied. Such a judgment
         // is held to the same rule as that of the routing: empty text is enough for a draft only.
         r.branches[0].judgment = JudgmentSettingsV1::standard();
         r.branches[0].judgment->degree.instructions = "";
       },
       true, false},
      {"extension classifier, blank judgment text",
       [&](auto& r) {
         r.classifier = extension;
         // The same blank text fails both checks under the native classifier; with an extension
         // the judgment is not checked.
         r.judgment.degree.instructions = " ";
       },
       true, true},
      {"extension classifier, one branch",
       [&](auto& r) {
         r.classifier = extension;
         // An extension lifts the rules on the judgment, not the minimum of two branches.
         r.branches.pop_back();
       },
       true, false},
  };
  for (const RoutingCase& routing_case : cases) {
    BranchRoutingV1 routing = final_routing();
    routing_case.change(routing);
    EXPECT_EQ(routing.validate(true), routing_case.draft_valid) << routing_case.label;
    EXPECT_EQ(routing.validate(false), routing_case.final_valid) << routing_case.label;
  }
}

// A selected protocol asks for two things: a classifier with a native service, and texts that
// don't mention certain names of protocol state. Without a protocol neither is asked for, so the
// same condition text passes.
TEST(BranchRouting, NativeProtocolFit) {
  const std::string frozen_differs = "native protocol frozen content differs from effective authoring";
  // The scope that follows is the branch id and the path of the text, as in "chat.condition", so
  // the message leads to the place to change.
  const std::string scope_prefix = "native state reference is incompatible in scope ";
  struct FitCase {
    std::string_view label;
    std::function<void(BranchRoutingV1&)> change;
    // Either the word "valid" or the full error message, which lets one comparison cover both
    // outcomes.
    std::string expected;
  };
  const NativeProtocolSelectionV1 selected{"norvane.kestrion-c/v4", 8};
  auto local_rules = routing_classifier(R"({"kind":"local_rules"})");
  auto extension = routing_classifier(testing::sample_extension_classifier);
  const std::vector<FitCase> cases = {
      {"no protocol", [](auto&) {}, "valid"},
      {"protocol with a native service", [&](auto& r) { r.native_protocol = selected; }, "valid"},
      {"protocol with local rules",
       [&](auto& r) {
         r.native_protocol = selected;
         r.classifier = local_rules;
       },
       frozen_differs},
      {"protocol with an extension",
       [&](auto& r) {
         r.native_protocol = selected;
         r.classifier = extension;
       },
       frozen_differs},
      {"extension without protocol skips the branches",
       [&](auto& r) {
         r.classifier = extension;
         // This text would be refused with a protocol selected; here none is.
         r.branches[0].condition = "visible_conversation";
       },
       "valid"},
      {"condition naming the conversation",
       [&](auto& r) {
         r.native_protocol = selected;
         // The name is found inside a longer text, so the condition need not consist of it alone.
         r.branches[1].condition = "see visible_conversation";
       },
       scope_prefix + "chat.condition"},
      {"condition naming the assessment",
       [&](auto& r) {
         r.native_protocol = selected;
         r.branches[0].condition = "assessment_from";
       },
       scope_prefix + "code.condition"},
      {"condition without protocol", [](auto& r) { r.branches[0].condition = "visible_conversation"; },
       "valid"},
      {"names differing in case",
       [&](auto& r) {
         r.native_protocol = selected;
         // The search for these names respects case, so this spelling is let through.
         r.branches[0].condition = "Visible_Conversation";
       },
       "valid"},
      {"branch judgment naming the conversation",
       [&](auto& r) {
         r.native_protocol = selected;
         r.branches[1].judgment = JudgmentSettingsV1::standard();
         // The judgment of a branch is searched too, and the scope then continues from the branch
         // id into the judgment, giving "chat.degree.simple".
         r.branches[1].judgment->degree.simple += " visible_conversation";
       },
       scope_prefix + "chat.degree.simple"},
  };
  for (const FitCase& fit_case : cases) {
    BranchRoutingV1 routing = final_routing();
    fit_case.change(routing);
    auto fits = routing.validate_native_protocol();
    // The error is read only if the fit failed, as a successful result has none.
    EXPECT_EQ(fits ? std::string("valid") : fits.error().display(), fit_case.expected) << fit_case.label;
    // The final check of an extension routing leaves the protocol to the authoring check.
    if (!fits && !routing.classifier.extension_identity()) {
      // For the other classifiers the final check must refuse whatever the protocol check refuses,
      // so a caller that runs only validate(false) still catches the misfit.
      EXPECT_FALSE(routing.validate(false)) << fit_case.label;
    }
  }
}

// Both records can be read from an object or an array and are written as an object in a fixed
// member order. They differ in how absent values are treated, which the two tables pin down.
TEST(BranchRouting, JsonForms) {
  const std::string judgment = codec::to_compact(JudgmentSettingsV1::standard());
  // An absent judgment is written as null, unlike the protocol of a routing, which is left out
  // when absent.
  const std::string branch_written =
      R"({"id":"code","name":"Code","condition":"c","candidates":[{"binding_id":"b"}],"primary_candidates":[],)"
      R"("judgment":null})";
  const std::string branch_judged = R"({"id":"code","name":"Code","condition":"c","candidates":[],)"
                                    R"("primary_candidates":[],"judgment":)" +
                                    judgment + "}";
  const std::string branch_array = R"(["code","Code","c",[{"binding_id":"b"}],[],null])";
  // The members are in reverse order, the candidate is in array form and the judgment is missing.
  // The object is still read, and written back in the fixed order.
  const std::string branch_missing_judgment =
      R"({"primary_candidates":[],"candidates":[["b"]],"condition":"c","name":"Code","id":"code"})";
  // An array may not drop the judgment, although an object may: all six places have to be filled.
  const std::string branch_short_array = R"(["code","Code","c",[],[]])";
  const std::string branch_judged_input = R"({"id":"code","name":"Code","condition":"c","candidates":[],)"
                                          R"("primary_candidates":[],"judgment":)" +
                                          judgment + "}";
  const std::string branch_unknown = R"({"id":"code","name":"Code","condition":"c","candidates":[],)"
                                     R"("primary_candidates":[],"weight":1})";
  // The row with two `id` members also lacks the other fields, so it shows that a duplicate is
  // reported before missing fields are.
  testing::check_text_rows<RouteBranchV1>({
      {branch_missing_judgment, branch_written},
      {branch_array, branch_written},
      {branch_judged_input, branch_judged},
      {branch_short_array, "error: invalid length 5, expected struct RouteBranchV1 with 6 elements"},
      {R"({"id":"code","name":"Code","condition":"c","candidates":[]})",
       "error: missing field `primary_candidates`"},
      {branch_unknown,
       "error: unknown field `weight`, expected one of `id`, `name`, `condition`, `candidates`, "
       "`primary_candidates`, `judgment`"},
      {R"({"id":"a","id":"a"})", "error: duplicate field `id`"},
  });

  const std::string classifier = R"({"kind":"local_rules"})";
  // The reselect flag is written even when it is false, while the absent protocol leaves no trace.
  const std::string routing_written = R"({"classifier":)" + classifier +
                                      R"(,"branches":[],"default_branch_id":"",)"
                                      R"("judgment":)" +
                                      judgment + R"(,"reselect_on_user_message":false})";
  const std::string routing_with_protocol =
      R"({"native_protocol":{"schema":"s","prior_context_max_turns":2},"classifier":)" + classifier +
      R"(,"branches":[],"default_branch_id":"d","judgment":)" + judgment +
      R"(,"reselect_on_user_message":true})";
  // The first place must hold null when there is no protocol. The sixth, the reselect flag, may be
  // left off and then reads as false.
  const std::string routing_five = "[null," + classifier + R"(,[],"",)" + judgment + "]";
  const std::string routing_six =
      R"([{"schema":"s","prior_context_max_turns":2},)" + classifier + R"(,[],"d",)" + judgment + ",true]";
  // Stops before the judgment, which has no default in either form; the object without it fails as
  // well.
  const std::string routing_four = "[null," + classifier + R"(,[],""])";
  // Surplus elements get a different message from missing ones.
  const std::string routing_seven = "[null," + classifier + R"(,[],"",)" + judgment + ",false,1]";
  // A null protocol and a missing flag both mean the default, so the result is the same text as
  // for an object without the protocol.
  const std::string routing_null_protocol = R"({"native_protocol":null,"classifier":)" + classifier +
                                            R"(,"branches":[],"default_branch_id":"","judgment":)" +
                                            judgment + "}";
  const std::string routing_no_judgment =
      R"({"classifier":)" + classifier + R"(,"branches":[],"default_branch_id":""})";
  testing::check_text_rows<BranchRoutingV1>({
      {routing_written, routing_written},
      {routing_with_protocol, routing_with_protocol},
      {routing_null_protocol, routing_written},
      {routing_five, routing_written},
      {routing_six, routing_with_protocol},
      {routing_four, "error: invalid length 4, expected struct BranchRoutingV1 with 6 elements"},
      {routing_seven, "error: invalid length 7, expected fewer elements in array"},
      {routing_no_judgment, "error: missing field `judgment`"},
  });
}

// Each variant starts as a copy of one routing and differs in a single respect, so every
// inequality tests one part of the comparison.
TEST(BranchRouting, EqualityIsMemberByMemberInOrder) {
  const BranchRoutingV1 routing = final_routing();
  BranchRoutingV1 reordered = routing;
  // The same two branches in the other order; the default id still names the same one, yet the
  // routings are unequal.
  std::swap(reordered.branches[0], reordered.branches[1]);
  BranchRoutingV1 own_judgment = routing;
  own_judgment.branches[0].judgment = routing.judgment;
  BranchRoutingV1 reselecting = routing;
  reselecting.reselect_on_user_message = true;
  // Compares with a separately built routing, so equality has to come from the contents.
  EXPECT_EQ(routing, final_routing());
  EXPECT_NE(routing, reordered);
  EXPECT_NE(routing, own_judgment);  // the same effective judgment, yet an own one is a change
  EXPECT_NE(routing, reselecting);
}

}  // namespace
}  // namespace norvane_domain
