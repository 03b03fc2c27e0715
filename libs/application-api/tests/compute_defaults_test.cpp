/*
 * Checks how the compute defaults query and its reply are read from JSON and written back. Most
 * tests pass a table to check_value_rows: the left text is read into the record, and the right
 * text is either what the record writes or, after "error: ", the message it is refused with. Reply
 * texts are put together by small helpers, from a head that leaves the model list open down to a
 * single field view, so a row spells out just the part it varies. The right-hand texts also fix
 * the member order and the handling of null.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/compute_defaults/defaults.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::compute_defaults {
namespace {

using namespace norvane_application_api::test_support;

// A flag that is absent and a flag that is false give the same output, so a reader cannot tell
// from the written query which of the two was sent. Only true survives the round trip.
TEST(ComputeDefaultsQuery, TheFlagIsWrittenOnlyWhenSet) {
  // Null is refused for the flag even though leaving it out is fine, so the flag is a plain
  // boolean with a default and not an optional. An array with the values in member order is
  // refused too: the query is read by name only.
  check_value_rows<ComputeDefaultsQueryV1>({
      {R"({"source_id":"s"})", R"({"source_id":"s"})"},
      {R"({"source_id":"s","include_native_reference":false})", R"({"source_id":"s"})"},
      {R"({"include_native_reference":true,"source_id":"s"})",
       R"({"source_id":"s","include_native_reference":true})"},
      {R"({"source_id":"s","include_native_reference":null})",
       "error: invalid type: null, expected a boolean"},
      {R"({"source_id":"s","include_native_reference":"true"})",
       R"(error: invalid type: string "true", expected a boolean)"},
      {R"({"include_native_reference":true})", "error: missing field `source_id`"},
      {R"({"source_id":null})", "error: invalid type: null, expected a string"},
      {R"({"source_id":"s","binding_id":"b"})",
       "error: unknown field `binding_id`, expected `source_id` or `include_native_reference`"},
      {R"(["s",true])", "error: invalid type: sequence, expected struct ComputeDefaultsQueryV1"},
  });
  // The payload sent for a query read from the page.
  const auto query =
      read_value_record<ComputeDefaultsQueryV1>(R"({"source_id":"s","include_native_reference":false})");
  // The explicit false that was read is dropped on the way out, which keeps the payload as short
  // as one that never named the flag.
  EXPECT_EQ(json::to_compact(codec::to_value(query)), R"({"source_id":"s"})");
}

// Besides the round trip, this looks at the record itself, because a text that comes back
// unchanged does not show that its values landed in the expected members.
TEST(ComputeDefaultsResult, TheStandInsReplyReadsBackUnchanged) {
  expect_fixture_round_trip<ComputeDefaultsResultV1>("GetComputeDefaults.json");
  const auto result = read_value_record<ComputeDefaultsResultV1>(standin_fixture("GetComputeDefaults.json"));
  // An ASSERT, since the lines below index models 0 and 1 and must not run on a shorter list.
  ASSERT_EQ(result.models.size(), 2u);
  // The two models cover both sides: the first has a reasoning reference and a tool field with a
  // locator, the second has no fields at all.
  EXPECT_TRUE(result.models[0].native_reasoning_reference.has_value());
  EXPECT_TRUE(result.models[0].fields.at(ModelDefaultFieldV1::tool).locator.has_value());
  EXPECT_TRUE(result.models[1].fields.empty());
}

// A result around one model, and the field view used where the view itself is not the point.
constexpr std::string_view defaults_head =
    R"({"source_id":"s","source_revision":3,"revisions":{"target":4},"reviewed_on":"today","models":[)";
// Already in written form, with its members in output order and the locator spelled as null. A row
// can therefore use the same text as input and as expected output.
constexpr std::string_view defaults_view =
    R"({"saved_value":null,"effective_value":8192,"intent":"follow_metadata","origin":"inferred","locator":null})";

// Closes the list and the object that defaults_head leaves open. An empty model gives "models":[],
// which is how the bare reply further down is made.
std::string defaults_with_model(std::string_view model) {
  return std::string(defaults_head) + std::string(model) + "]}";
}
// The closing braces end the fields map and then the model. The null model_configuration_id is
// spelled out because it is written even when there is none; without it the result could not serve
// as expected output.
std::string defaults_with_fields(std::string_view fields) {
  return defaults_with_model(R"({"binding_id":"b","model_configuration_id":null,"fields":{)" +
                             std::string(fields) + "}}");
}
// The name goes in without escaping or checking, which lets the rows below pass names that are not
// valid fields.
std::string defaults_view_member(std::string_view name) {
  return "\"" + std::string(name) + "\":" + std::string(defaults_view);
}

// The fields are a map in JSON but come out in a fixed order: tool, vision, streaming,
// context_tokens, max_output_tokens, native_reasoning. That is neither the order of arrival nor
// the alphabet, where context_tokens would come first.
TEST(ComputeDefaultsResult, FieldsAreHeldAndWrittenInTheFieldOrder) {
  // Expected output for the row that gives native_reasoning before tool.
  const std::string tool_then_reasoning =
      defaults_with_fields(defaults_view_member("tool") + "," + defaults_view_member("native_reasoning"));
  // Expected output with every field in its written place; the matching input below gives the same
  // six in a shuffled order.
  const std::string all_six = defaults_with_fields(
      defaults_view_member("tool") + "," + defaults_view_member("vision") + "," +
      defaults_view_member("streaming") + "," + defaults_view_member("context_tokens") + "," +
      defaults_view_member("max_output_tokens") + "," + defaults_view_member("native_reasoning"));
  // Field names must match exactly, so Tool and max-output-tokens are refused, the latter even
  // though the valid tool stands before it: one bad name refuses the whole reply. An empty map is
  // accepted, but the map itself must be there and may be neither null nor a list.
  check_value_rows<ComputeDefaultsResultV1>({
      {defaults_with_fields(defaults_view_member("native_reasoning") + "," + defaults_view_member("tool")),
       tool_then_reasoning},
      {defaults_with_fields(defaults_view_member("max_output_tokens") + "," +
                            defaults_view_member("native_reasoning") + "," + defaults_view_member("vision") +
                            "," + defaults_view_member("context_tokens") + "," +
                            defaults_view_member("tool") + "," + defaults_view_member("streaming")),
       all_six},
      {defaults_with_fields(""), defaults_with_fields("")},
      {defaults_with_fields(defaults_view_member("Tool")),
       "error: unknown variant `Tool`, expected one of `tool`, `vision`, `streaming`, `context_tokens`, "
       "`max_output_tokens`, `native_reasoning`"},
      {defaults_with_fields(defaults_view_member("tool") + "," + defaults_view_member("max-output-tokens")),
       "error: unknown variant `max-output-tokens`, expected one of `tool`, `vision`, `streaming`, "
       "`context_tokens`, `max_output_tokens`, `native_reasoning`"},
      {defaults_with_model(R"({"binding_id":"b","fields":null})"),
       "error: invalid type: null, expected a map"},
      {defaults_with_model(R"({"binding_id":"b","fields":[]})"),
       "error: invalid type: sequence, expected a map"},
      {defaults_with_model(R"({"binding_id":"b"})"), "error: missing field `fields`"},
  });
}

// The two optional members of a model follow different rules. When there is no value,
// model_configuration_id is written as null, while native_reasoning_reference is left out. Both
// may be absent or null on input.
TEST(ComputeDefaultsResult, ModelMembersAreWrittenNullOrLeftOutAsTheirRulesSay) {
  // Given in written form, so the same text can stand on both sides of its row.
  constexpr std::string_view reasoning = R"({"kind":"toggle","parameter":"thinking"})";
  // In the second row the input has its members out of order and a null reasoning reference; the
  // output puts binding_id first, keeps "m" and drops the null. In the later rows an unknown kind
  // inside the reference refuses the whole reply, just as an unknown member of the model does.
  check_value_rows<ComputeDefaultsResultV1>({
      {defaults_with_model(R"({"binding_id":"b","fields":{}})"),
       defaults_with_model(R"({"binding_id":"b","model_configuration_id":null,"fields":{}})")},
      {defaults_with_model(
           R"({"native_reasoning_reference":null,"fields":{},"binding_id":"b","model_configuration_id":"m"})"),
       defaults_with_model(R"({"binding_id":"b","model_configuration_id":"m","fields":{}})")},
      {defaults_with_model(R"({"binding_id":"b","fields":{},"native_reasoning_reference":)" +
                           std::string(reasoning) + "}"),
       defaults_with_model(
           R"({"binding_id":"b","model_configuration_id":null,"fields":{},"native_reasoning_reference":)" +
           std::string(reasoning) + "}")},
      {defaults_with_model(R"({"binding_id":"b","fields":{},"native_reasoning_reference":{"kind":"dial"}})"),
       "error: unknown variant `dial`, expected one of `fixed`, `toggle`, `discrete`, `budget`"},
      {defaults_with_model(R"({"binding_id":"b","fields":{},"display_name":"B"})"),
       "error: unknown field `display_name`, expected one of `binding_id`, `model_configuration_id`, "
       "`fields`, "
       "`native_reasoning_reference`"},
      {defaults_with_model(R"({"fields":{}})"), "error: missing field `binding_id`"},
  });
}

// Intent and origin are free text here: unknown words, spaces and the empty string all come back
// as they were. The saved and effective values may be any of the JSON kinds tried below, and the
// object {"b":2,"a":1} keeps its own member order.
TEST(ComputeDefaultsResult, FieldViewValuesAndWordsPassThroughUnchanged) {
  // Puts the view under vision, a valid field, so that a refusal in these rows comes from the view
  // and not from the field name.
  const auto with_view = [](std::string_view view) {
    return defaults_with_fields(R"("vision":)" + std::string(view));
  };
  // A complete locator. The row with an empty object shows that a locator may be null or absent,
  // but once it is an object its members are required.
  constexpr std::string_view locator =
      R"({"model_configuration_id":"m","upstream_model_id":"u","connector_id":"c","endpoint_profile_id":"e",)"
      R"("protocol_endpoint_id":"p"})";
  // A null saved_value or effective_value is a value and is accepted, yet leaving the member out
  // is an error. Only the locator may be absent, and it is then written as null.
  check_value_rows<ComputeDefaultsResultV1>({
      {with_view(R"({"saved_value":null,"effective_value":12,"intent":"custom","origin":"custom"})"),
       with_view(
           R"({"saved_value":null,"effective_value":12,"intent":"custom","origin":"custom","locator":null})")},
      {with_view(
           R"({"origin":"Shipped Metadata","intent":"someday","effective_value":[1,{"b":2,"a":1}],"saved_value":"x"})"),
       with_view(
           R"({"saved_value":"x","effective_value":[1,{"b":2,"a":1}],"intent":"someday","origin":"Shipped Metadata","locator":null})")},
      {with_view(R"({"saved_value":-1.5,"effective_value":false,"intent":"","origin":"","locator":)" +
                 std::string(locator) + "}"),
       with_view(R"({"saved_value":-1.5,"effective_value":false,"intent":"","origin":"","locator":)" +
                 std::string(locator) + "}")},
      {with_view(R"({"effective_value":12,"intent":"custom","origin":"custom"})"),
       "error: missing field `saved_value`"},
      {with_view(R"({"saved_value":null,"intent":"custom","origin":"custom"})"),
       "error: missing field `effective_value`"},
      {with_view(R"({"saved_value":null,"effective_value":null,"origin":"custom"})"),
       "error: missing field `intent`"},
      {with_view(R"({"saved_value":null,"effective_value":null,"intent":1,"origin":"custom"})"),
       "error: invalid type: integer `1`, expected a string"},
      {with_view(
           R"({"saved_value":null,"effective_value":null,"intent":"custom","origin":"custom","locator":{}})"),
       "error: missing field `model_configuration_id`"},
      {with_view(
           R"({"saved_value":null,"effective_value":null,"intent":"custom","origin":"custom","basis":"x"})"),
       "error: unknown field `basis`, expected one of `saved_value`, `effective_value`, `intent`, `origin`, "
       "`locator`"},
  });
}

// None of the reply's top members has a default, and the number rows mark the edges of the
// revision.
TEST(ComputeDefaultsResult, EveryTopMemberIsRequiredAndTyped) {
  // A reply with no models is valid and is the base for the rows below. Each of them swaps one
  // piece of it, so the search texts must match the spelling in defaults_head.
  const std::string bare = defaults_with_model("");
  // 18446744073709551615 is the largest u64 and must come back digit for digit, which a detour
  // through a double would not manage. A negative integer is reported as an invalid value, a
  // fraction as an invalid type.
  check_value_rows<ComputeDefaultsResultV1>({
      {bare, bare},
      {replaced(bare, R"("source_revision":3)", R"("source_revision":18446744073709551615)"),
       replaced(bare, R"("source_revision":3)", R"("source_revision":18446744073709551615)")},
      {replaced(bare, R"("source_revision":3)", R"("source_revision":-3)"),
       "error: invalid value: integer `-3`, expected u64"},
      {replaced(bare, R"("source_revision":3)", R"("source_revision":3.5)"),
       "error: invalid type: floating point `3.5`, expected u64"},
      {replaced(bare, R"("models":[])", R"("models":null)"),
       "error: invalid type: null, expected a sequence"},
      {replaced(bare, R"(,"models":[])", ""), "error: missing field `models`"},
      {replaced(bare, R"("reviewed_on":"today",)", ""), "error: missing field `reviewed_on`"},
      {replaced(bare, R"("revisions":{"target":4},)", ""), "error: missing field `revisions`"},
      {replaced(bare, R"("source_id":"s",)", R"("source_id":"s","source_name":"S",)"),
       "error: unknown field `source_name`, expected one of `source_id`, `source_revision`, `revisions`, "
       "`reviewed_on`, `models`"},
  });
}

}  // namespace
}  // namespace norvane_application_api::compute_defaults
