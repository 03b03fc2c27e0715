/*
 * Pins the JSON forms of the reasoning capability, selection and exact control types, along with
 * the checks that run on a control after it has been read. Rows pair an input with the compact
 * text written back or with the exact error. Reading settles shape and number range only, so
 * contradictory limits or a reserved profile name get through it; ExactNativeReasoningV1::validate
 * is the later step that refuses such a name. Variant tags are names in ordinary input, while
 * content buffered by an enclosing record may also carry the variant's position, which
 * check_buffered_rows covers.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <initializer_list>
#include <optional>
#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/reasoning.hpp"

namespace norvane_domain::routing::reasoning {
namespace {

using testing::check_text_rows;
using testing::check_value_rows;
using testing::Row;

// Read from content an enclosing record held back, where a tag may be the variant's position.
template <class T>
void check_buffered_rows(std::initializer_list<Row> rows) {
  // A mismatch is recorded with its input and the loop carries on, so one run shows all failing
  // rows.
  for (const auto& row : rows) {
    // The buffered flag is what makes an integer tag acceptable. The ordinary rows below give the
    // same kind of text without it and expect a refusal.
    auto record =
        json::codec::from_value<T>(testing::parsed(row.input), json::codec::ReadContext{.buffered = true});
    // Success and failure are folded into one string, with failures marked by the error prefix, so
    // a row needs a single expected text for both outcomes.
    EXPECT_EQ(record ? json::codec::to_compact(*record) : "error: " + record.error().message, row.expected)
        << row.input;
  }
}

// Shared ending of the unknown-variant messages. The names are in declaration order, which is also
// the order that position tags count in.
constexpr std::string_view capability_kinds = "expected one of `fixed`, `toggle`, `discrete`, `budget`";

TEST(NativeReasoningCapability, ObjectFormReadsShapeOnly) {
  const std::string unknown_kind = std::string(capability_kinds);
  // Several accepted rows make no sense as limits: a minimum of 4096 above a maximum of 1024, a
  // step of 0, a default profile outside the list, a profile listed twice. The reader keeps them
  // as given. Token counts must be integers from 0 to 4294967295; one more overflows, and 1.0 is
  // refused although it is whole. A null default_profile is dropped on writing, but null is an
  // error for the other members tried. Unknown-field messages list the members of the chosen kind
  // and leave out kind itself.
  check_value_rows<NativeReasoningCapabilityV1>({
      {R"({"kind":"fixed","profile":""})", R"({"kind":"fixed","profile":""})"},
      {R"({"profile":"high","kind":"fixed"})", R"({"kind":"fixed","profile":"high"})"},
      {R"({"kind":"toggle","parameter":"thinking"})", R"({"kind":"toggle","parameter":"thinking"})"},
      {R"({"kind":"discrete","parameter":"effort","profiles":["low","low"],"default_profile":"max"})",
       R"({"kind":"discrete","parameter":"effort","profiles":["low","low"],"default_profile":"max"})"},
      {R"({"default_profile":null,"profiles":[],"parameter":"","kind":"discrete"})",
       R"({"kind":"discrete","parameter":"","profiles":[]})"},
      {R"({"kind":"discrete","parameter":"effort","profiles":["low"]})",
       R"({"kind":"discrete","parameter":"effort","profiles":["low"]})"},
      {R"({"step_tokens":0,"maximum_tokens":1024,"minimum_tokens":4096,"parameter":"b","kind":"budget"})",
       R"({"kind":"budget","parameter":"b","minimum_tokens":4096,"maximum_tokens":1024,"step_tokens":0})"},
      {R"({"kind":"budget","parameter":"b","minimum_tokens":0,"maximum_tokens":4294967295,"step_tokens":1})",
       R"({"kind":"budget","parameter":"b","minimum_tokens":0,"maximum_tokens":4294967295,"step_tokens":1})"},
      {R"({"kind":"budget","parameter":"b","minimum_tokens":0,"maximum_tokens":4294967296,"step_tokens":1})",
       "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"budget","parameter":"b","minimum_tokens":-1,"maximum_tokens":1,"step_tokens":1})",
       "error: invalid value: integer `-1`, expected u32"},
      {R"({"kind":"budget","parameter":"b","minimum_tokens":0,"maximum_tokens":1.5,"step_tokens":1})",
       "error: invalid type: floating point `1.5`, expected u32"},
      {R"({"kind":"budget","parameter":"b","minimum_tokens":0,"maximum_tokens":1.0,"step_tokens":1})",
       "error: invalid type: floating point `1.0`, expected u32"},
      {R"({"kind":"budget","parameter":"b","minimum_tokens":0,"maximum_tokens":"1","step_tokens":1})",
       "error: invalid type: string \"1\", expected u32"},
      {R"({"kind":"budget","parameter":"b","minimum_tokens":0,"maximum_tokens":1,"step_tokens":null})",
       "error: invalid type: null, expected u32"},
      {R"({"kind":"fixed","profile":"high","parameter":"p"})",
       "error: unknown field `parameter`, expected `profile`"},
      {R"({"kind":"toggle","parameter":"p","profile":"high"})",
       "error: unknown field `profile`, expected `parameter`"},
      {R"({"kind":"budget","parameter":"b","minimum_tokens":0,"maximum_tokens":1,"step_tokens":1,"profiles":[]})",
       "error: unknown field `profiles`, expected one of `parameter`, `minimum_tokens`, `maximum_tokens`, "
       "`step_tokens`"},
      {R"({"kind":"discrete","parameter":"effort"})", "error: missing field `profiles`"},
      {R"({"kind":"discrete","parameter":"effort","profiles":["low",1]})",
       "error: invalid type: integer `1`, expected a string"},
      {R"({"kind":"discrete","parameter":"effort","profiles":null})",
       "error: invalid type: null, expected a sequence"},
      {R"({"kind":"toggle","parameter":null})", "error: invalid type: null, expected a string"},
      {R"({"kind":"Budget","parameter":"b"})", "error: unknown variant `Budget`, " + unknown_kind},
      {R"({"kind":"profile","profile":"high"})", "error: unknown variant `profile`, " + unknown_kind},
      {R"({"kind":"no_control_parameter"})",
       "error: unknown variant `no_control_parameter`, " + unknown_kind},
      {R"({"profile":"high"})", "error: missing field `kind`"},
      {R"({"kind":0,"profile":"high"})", "error: invalid type: integer `0`, expected variant identifier"},
      {R"("fixed")",
       "error: invalid type: string \"fixed\", expected internally tagged enum NativeReasoningCapabilityV1"},
  });
  // Wrapped in an optional, null reads as no capability and is written back as null; an object
  // goes through the normal reader.
  check_value_rows<std::optional<NativeReasoningCapabilityV1>>({
      {"null", "null"},
      {R"({"kind":"toggle","parameter":"t"})", R"({"kind":"toggle","parameter":"t"})"},
  });
}

TEST(NativeReasoningCapability, ArrayFormAndPositionTags) {
  // The trailing default_profile may be left off: ["discrete","effort",["low","high"]] supplies
  // two of three members and still reads. Dropping profiles as well fails with length 1, and the
  // message still asks for 3 elements because it counts the optional one. The last row gives the
  // tag as a number, which ordinary input does not allow.
  check_value_rows<NativeReasoningCapabilityV1>({
      {R"(["fixed","high"])", R"({"kind":"fixed","profile":"high"})"},
      {R"(["toggle","thinking"])", R"({"kind":"toggle","parameter":"thinking"})"},
      {R"(["discrete","effort",["low","high"]])",
       R"({"kind":"discrete","parameter":"effort","profiles":["low","high"]})"},
      {R"(["discrete","effort",["low"],"low"])",
       R"({"kind":"discrete","parameter":"effort","profiles":["low"],"default_profile":"low"})"},
      {R"(["discrete","effort",["low"],null])",
       R"({"kind":"discrete","parameter":"effort","profiles":["low"]})"},
      {R"(["budget","b",1,2,3])",
       R"({"kind":"budget","parameter":"b","minimum_tokens":1,"maximum_tokens":2,"step_tokens":3})"},
      {R"(["fixed"])",
       "error: invalid length 0, expected struct variant NativeReasoningCapabilityV1::Fixed with 1 element"},
      {R"(["toggle","t","u"])", "error: invalid length 2, expected 1 element in sequence"},
      {R"(["discrete","effort"])",
       "error: invalid length 1, expected struct variant NativeReasoningCapabilityV1::Discrete with 3 "
       "elements"},
      {R"(["discrete","effort",[],"a","b"])", "error: invalid length 4, expected 3 elements in sequence"},
      {R"(["budget","b",1,2])",
       "error: invalid length 3, expected struct variant NativeReasoningCapabilityV1::Budget with 4 "
       "elements"},
      {R"([3,"b",1,2,3])", "error: invalid type: integer `3`, expected variant identifier"},
  });
  // Positions count from zero as fixed, toggle, discrete, budget. Thus 3 selects budget, 2 selects
  // discrete even when the tag sits in the middle of an object, and 4 is out of range. Reordering
  // the variants would change what buffered numbers mean.
  check_buffered_rows<NativeReasoningCapabilityV1>({
      {R"([3,"b",1,2,3])",
       R"({"kind":"budget","parameter":"b","minimum_tokens":1,"maximum_tokens":2,"step_tokens":3})"},
      {R"({"profiles":["x"],"kind":2,"parameter":"p"})",
       R"({"kind":"discrete","parameter":"p","profiles":["x"]})"},
      {R"([4,"b"])", "error: invalid value: integer `4`, expected variant index 0 <= i < 4"},
  });
}

TEST(ReasoningSelection, OneMemberPerKind) {
  // A budget of 0 tokens is readable here, at the low end of the same integer range the capability
  // uses. A member belonging to another kind is refused even when the right one is present: toggle
  // with enabled and tokens fails on tokens.
  check_value_rows<ReasoningSelectionV1>({
      {R"({"kind":"budget","tokens":0})", R"({"kind":"budget","tokens":0})"},
      {R"({"kind":"budget","tokens":4294967295})", R"({"kind":"budget","tokens":4294967295})"},
      {R"({"kind":"profile","profile":""})", R"({"kind":"profile","profile":""})"},
      {R"({"enabled":false,"kind":"toggle"})", R"({"kind":"toggle","enabled":false})"},
      {R"({"kind":"budget","tokens":4294967296})",
       "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"budget","tokens":-1})", "error: invalid value: integer `-1`, expected u32"},
      {R"({"kind":"budget","tokens":8192.0})", "error: invalid type: floating point `8192.0`, expected u32"},
      {R"({"kind":"budget","tokens":"8192"})", "error: invalid type: string \"8192\", expected u32"},
      {R"({"kind":"toggle"})", "error: missing field `enabled`"},
      {R"({"enabled":true})", "error: missing field `kind`"},
      {R"({"kind":"Toggle","enabled":true})",
       "error: unknown variant `Toggle`, expected one of `toggle`, `profile`, `budget`"},
      {R"({"kind":"fixed"})",
       "error: unknown variant `fixed`, expected one of `toggle`, `profile`, `budget`"},
      {R"({"kind":"toggle","enabled":true,"tokens":5})", "error: unknown field `tokens`, expected `enabled`"},
      {R"({"kind":"toggle","enabled":null})", "error: invalid type: null, expected a boolean"},
      {R"(["budget",8192])", R"({"kind":"budget","tokens":8192})"},
      {R"(["profile","medium"])", R"({"kind":"profile","profile":"medium"})"},
      {R"(["toggle"])",
       "error: invalid length 0, expected struct variant ReasoningSelectionV1::Toggle with 1 element"},
      {R"(["toggle",true,false])", "error: invalid length 2, expected 1 element in sequence"},
      {R"([2,8192])", "error: invalid type: integer `2`, expected variant identifier"},
  });
  // The numbering belongs to this type: 2 means budget here, whereas the capability reader takes 2
  // as discrete.
  check_buffered_rows<ReasoningSelectionV1>({
      {R"([2,8192])", R"({"kind":"budget","tokens":8192})"},
      {R"({"enabled":true,"kind":0})", R"({"kind":"toggle","enabled":true})"},
  });
  check_value_rows<std::optional<ReasoningSelectionV1>>({{"null", "null"}});
}

TEST(ReasoningSelection, EqualByVariantAndMember) {
  // A selection is built directly from the struct of one kind, which is how the comparisons below
  // get their operands.
  const ReasoningSelectionV1 profile = ProfileSelection{"medium"};
  EXPECT_EQ(profile, ReasoningSelectionV1(ProfileSelection{"medium"}));
  // Profile names compare by exact bytes, so a capital letter makes a different selection.
  EXPECT_NE(profile, ReasoningSelectionV1(ProfileSelection{"Medium"}));
  // The kind is compared along with the content: zero tokens and a false toggle stay unequal
  // although both hold a zero-like value.
  EXPECT_NE(ReasoningSelectionV1(BudgetSelection{0}), ReasoningSelectionV1(ToggleSelection{false}));
  EXPECT_NE(ReasoningSelectionV1(ToggleSelection{true}), ReasoningSelectionV1(ToggleSelection{false}));
  auto read = json::codec::from_value<ReasoningSelectionV1>(testing::parsed(R"(["profile","medium"])"));
  ASSERT_TRUE(read);
  // The positional input leaves no trace in the record; it equals the one built in code.
  EXPECT_EQ(*read, profile);
}

TEST(ReasoningSelection, MapsAreWrittenInKeyOrderAndRefuseNull) {
  // Output follows key order and not input order, and capitals sort first: B comes before b, and
  // the two are separate keys. Values may use the array form. One null value fails the whole map
  // instead of being skipped, and an empty array is not taken for an empty map.
  check_value_rows<ReasoningSelectionsV1>({
      {R"({"b":{"kind":"toggle","enabled":true},"a":{"kind":"budget","tokens":1024}})",
       R"({"a":{"kind":"budget","tokens":1024},"b":{"kind":"toggle","enabled":true}})"},
      {R"({"b":["toggle",true],"B":["budget",1]})",
       R"({"B":{"kind":"budget","tokens":1},"b":{"kind":"toggle","enabled":true}})"},
      {"{}", "{}"},
      {R"({"a":{"kind":"budget","tokens":1},"b":null})",
       "error: invalid type: null, expected internally tagged enum ReasoningSelectionV1"},
      {"[]", "error: invalid type: sequence, expected a map"},
  });
}

// Differs from the capability kinds in the third name: a control carries one chosen profile, where
// a capability offers a discrete list.
constexpr std::string_view control_kinds = "expected one of `fixed`, `toggle`, `profile`, `budget`";

TEST(ExactNativeReasoning, EveryMemberRequired) {
  // The render mode has no default, and null is refused, but the one-key object
  // {"explicit_native":null} is accepted and written back as the plain string. The number 1e3
  // counts as floating point and is refused, reported as 1000.0. An empty parameter and the
  // profile ULTRA both read here, although validate turns them down. In the last row the surplus
  // null still counts as an element, giving length 3 where fixed takes 2.
  check_value_rows<ExactNativeReasoningV1>({
      {R"({"kind":"budget","parameter":"thinking_budget","tokens":8192,"render_mode":"explicit_native"})",
       R"({"kind":"budget","parameter":"thinking_budget","tokens":8192,"render_mode":"explicit_native"})"},
      {R"({"render_mode":"no_control_parameter","profile":"default","kind":"fixed"})",
       R"({"kind":"fixed","profile":"default","render_mode":"no_control_parameter"})"},
      {R"({"kind":"toggle","parameter":"","enabled":false,"render_mode":{"explicit_native":null}})",
       R"({"kind":"toggle","parameter":"","enabled":false,"render_mode":"explicit_native"})"},
      {R"({"kind":"profile","parameter":"reasoning_effort","profile":"ULTRA","render_mode":"no_control_parameter"})",
       R"({"kind":"profile","parameter":"reasoning_effort","profile":"ULTRA","render_mode":"no_control_parameter"})"},
      {R"({"kind":"budget","parameter":"b","tokens":4294967295,"render_mode":"explicit_native"})",
       R"({"kind":"budget","parameter":"b","tokens":4294967295,"render_mode":"explicit_native"})"},
      {R"({"kind":"budget","parameter":"b","tokens":4294967296,"render_mode":"explicit_native"})",
       "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"budget","parameter":"b","tokens":null,"render_mode":"explicit_native"})",
       "error: invalid type: null, expected u32"},
      {R"({"kind":"budget","parameter":"b","tokens":1e3,"render_mode":"explicit_native"})",
       "error: invalid type: floating point `1000.0`, expected u32"},
      {R"({"kind":"budget","parameter":"b","tokens":1})", "error: missing field `render_mode`"},
      {R"({"kind":"fixed","profile":"p","render_mode":"explicit_native","parameter":"x"})",
       "error: unknown field `parameter`, expected `profile` or `render_mode`"},
      {R"({"kind":"toggle","parameter":"p","enabled":true,"render_mode":"Explicit_native"})",
       "error: unknown variant `Explicit_native`, expected `no_control_parameter` or `explicit_native`"},
      {R"({"kind":"toggle","parameter":"p","enabled":true,"render_mode":null})",
       "error: invalid type: null, expected string or map"},
      {R"({"kind":"discrete","parameter":"p"})",
       "error: unknown variant `discrete`, " + std::string(control_kinds)},
      {R"(["budget","b",8192,"explicit_native"])",
       R"({"kind":"budget","parameter":"b","tokens":8192,"render_mode":"explicit_native"})"},
      {R"(["budget","b",8192])",
       "error: invalid length 2, expected struct variant ExactNativeReasoningV1::Budget with 3 elements"},
      {R"(["fixed","p","no_control_parameter",null])",
       "error: invalid length 3, expected 2 elements in sequence"},
  });
  // Position 1 is toggle, the second name in control_kinds.
  check_buffered_rows<ExactNativeReasoningV1>({
      {R"([1,"t",true,"explicit_native"])",
       R"({"kind":"toggle","parameter":"t","enabled":true,"render_mode":"explicit_native"})"},
  });
  // The two kind members agree, yet the repeat is still an error; the reader does not settle for
  // the first or the last one.
  check_text_rows<ExactNativeReasoningV1>({
      {R"({"kind":"fixed","profile":"p","render_mode":"no_control_parameter","kind":"fixed"})",
       "error: duplicate field `kind`"},
  });
}

// The order of checks decides which failure a caller sees: identifiers first, then the reserved
// profile or zero budget, then the render mode. A budget control named "thinking budget" with 0
// tokens and the wrong mode breaks all three and reports plan_identifier. With a valid name it
// reports reasoning_budget, and with 1 token as well it reports reasoning_render_mode.
TEST(ExactNativeReasoning, ValidateStopsAtTheFirstFailingCheck) {
  using enum ReasoningRenderModeV1;
  using Kind = ValidationFailure;
  // Identifiers may have up to 64 characters; this string sits on the limit and the next one is a
  // single character over it.
  const std::string longest(64, 'a');
  const std::string too_long(65, 'a');
  // Pairs a control with the one failure it should give, so a row that breaks several rules also
  // records which of them wins.
  struct Case {
    ExactNativeReasoningV1 control;
    std::optional<ValidationFailure> kind;  // none: valid
  };
  // Fixed controls must use no_control_parameter, and the other three kinds must use
  // explicit_native. Identifiers accept letters, digits, dot, underscore and hyphen, but not a
  // space, slash, colon or non-ASCII byte. The word ultra is reserved in any letter case, though
  // only as a whole profile name: ultra-fast and ultr pass, and so does a parameter called ultra.
  // A budget must be at least 1.
  const Case cases[] = {
      {FixedControl{"high", no_control_parameter}, std::nullopt},
      {FixedControl{"a-Z.0_9", no_control_parameter}, std::nullopt},
      {FixedControl{longest, no_control_parameter}, std::nullopt},
      {FixedControl{too_long, no_control_parameter}, Kind::plan_identifier},
      {FixedControl{"", no_control_parameter}, Kind::plan_identifier},
      {FixedControl{"high effort", no_control_parameter}, Kind::plan_identifier},
      {FixedControl{"a/b", no_control_parameter}, Kind::plan_identifier},
      {FixedControl{"a:b", no_control_parameter}, Kind::plan_identifier},
      {FixedControl{"\xc3\xa9t\xc3\xa9", no_control_parameter}, Kind::plan_identifier},
      {FixedControl{"ULTRA", no_control_parameter}, Kind::reserved_profile},
      {FixedControl{"Ultra", explicit_native}, Kind::reserved_profile},
      {FixedControl{"ultra-fast", no_control_parameter}, std::nullopt},
      {FixedControl{"ultr", no_control_parameter}, std::nullopt},
      {FixedControl{"high", explicit_native}, Kind::reasoning_render_mode},
      {ToggleControl{"ultra", true, explicit_native}, std::nullopt},
      {ToggleControl{"thinking", false, explicit_native}, std::nullopt},
      {ToggleControl{"thinking", true, no_control_parameter}, Kind::reasoning_render_mode},
      {ToggleControl{too_long, true, no_control_parameter}, Kind::plan_identifier},
      {ProfileControl{"reasoning_effort", "medium", explicit_native}, std::nullopt},
      {ProfileControl{"", "ultra", explicit_native}, Kind::plan_identifier},
      {ProfileControl{"effort", "", explicit_native}, Kind::plan_identifier},
      {ProfileControl{"effort", "uLtRa", no_control_parameter}, Kind::reserved_profile},
      {ProfileControl{"ultra", "max", explicit_native}, std::nullopt},
      {ProfileControl{"effort", "max", no_control_parameter}, Kind::reasoning_render_mode},
      {BudgetControl{"thinking_budget", 1, explicit_native}, std::nullopt},
      {BudgetControl{"thinking_budget", 4294967295U, explicit_native}, std::nullopt},
      {BudgetControl{"thinking_budget", 0, no_control_parameter}, Kind::reasoning_budget},
      {BudgetControl{"thinking budget", 0, no_control_parameter}, Kind::plan_identifier},
      {BudgetControl{"thinking_budget", 1, no_control_parameter}, Kind::reasoning_render_mode},
  };
  for (const auto& [control, kind] : cases) {
    const auto result = control.validate();
    if (kind) {
      // This has to be an assertion that stops the test, since the next line reads the error and a
      // successful result has none.
      ASSERT_FALSE(result) << json::codec::to_compact(control);
      // Both sides pass through failure_kind, so the comparison is on the numeric kind and not on
      // the message text.
      EXPECT_EQ(failure_kind(result.error()), failure_kind(*kind)) << json::codec::to_compact(control);
    } else {
      EXPECT_TRUE(result) << json::codec::to_compact(control);
    }
  }
  // The one-byte kinds the callers see.
  EXPECT_EQ(failure_kind(Kind::plan_identifier), 0);
  // The loop above converts both sides with the same function and would not notice a renumbering.
  // These literal values are what catches one, so adding a failure must not shift them.
  EXPECT_EQ(failure_kind(Kind::reasoning_budget), 7);
  EXPECT_EQ(failure_kind(Kind::reserved_profile), 8);
  EXPECT_EQ(failure_kind(Kind::reasoning_render_mode), 9);
}

}  // namespace
}  // namespace norvane_domain::routing::reasoning
