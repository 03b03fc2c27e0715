/*
 * Runs JSON texts through the capability previews of three clients and compares the result with
 * the expected text or error. Each preview is a tagged enum: `state` selects the available or the
 * unavailable variant, and that variant decides which other members are allowed. Inputs come as
 * objects in varying member order or as arrays led by the tag, while the output is an object with
 * `state` first. The error rows fix the exact wording, so renaming a member or variant, or
 * changing the order in which they are listed, shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/plan_authoring/capability_previews.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_application_api::plan_authoring {
namespace {

using norvane_domain::testing::check_value_rows;

TEST(ClaudeCapabilityPreview, ReadsEitherStateAndWritesTheTagFirst) {
  // In the array form the tag is taken off before the elements are counted: `["available",1]` has
  // length 1 of 2, and `["unavailable"]` has length 0 of 1. An empty array has no tag at all and
  // so reports the missing `state`. The numbers are only read as u64, with no relation between
  // them checked: a plan window above the context window passes, and so does a plan window of 0.
  // Members of the other variant are unknown fields, even when the chosen variant's own are
  // complete.
  check_value_rows<ClaudeClientCapabilityPreviewV1>({
      {R"({"state":"available","context_window":200000,"plan_window":400000})",
       R"({"state":"available","context_window":200000,"plan_window":400000})"},
      {R"({"context_window":200000,"plan_window":400000,"state":"available"})",
       R"({"state":"available","context_window":200000,"plan_window":400000})"},
      {R"(["available",18446744073709551615,0])",
       R"({"state":"available","context_window":18446744073709551615,"plan_window":0})"},
      // Any reason text is the daemon's own.
      {R"({"state":"unavailable","reason":"context_window_below_minimum"})",
       R"({"state":"unavailable","reason":"context_window_below_minimum"})"},
      {R"(["unavailable",""])", R"({"state":"unavailable","reason":""})"},
      {R"({"state":"available","context_window":1,"plan_window":2,"reason":"x"})",
       "error: unknown field `reason`, expected `context_window` or `plan_window`"},
      {R"({"state":"unavailable","reason":"x","context_window":1})",
       "error: unknown field `context_window`, expected `reason`"},
      {R"({"state":"unavailable"})", "error: missing field `reason`"},
      {R"({"state":"unavailable","reason":null})", "error: invalid type: null, expected a string"},
      {R"({"context_window":1,"plan_window":2})", "error: missing field `state`"},
      {"[]", "error: missing field `state`"},
      {R"({"state":"Available","context_window":1,"plan_window":2})",
       "error: unknown variant `Available`, expected `available` or `unavailable`"},
      {R"({"state":"ready"})", "error: unknown variant `ready`, expected `available` or `unavailable`"},
      {R"({"state":1})", "error: invalid type: integer `1`, expected variant identifier"},
      {R"({"state":"available","context_window":-1,"plan_window":2})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"state":"available","context_window":1.5,"plan_window":2})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"(["available",1])",
       "error: invalid length 1, expected struct variant ClaudeClientCapabilityPreviewV1::Available with 2 elements"},
      {R"(["unavailable"])",
       "error: invalid length 0, expected struct variant ClaudeClientCapabilityPreviewV1::Unavailable with 1 element"},
      {R"(["unavailable","x","y"])", "error: invalid length 2, expected 1 element in sequence"},
      {"true", "error: invalid type: boolean `true`, expected internally tagged enum ClaudeClientCapabilityPreviewV1"},
  });
}

TEST(CodexCapabilityPreview, ReadsItsListsAndIssues) {
  // Both lists of the available state and its modalities are empty here, and they are written as
  // `[]`. They may not be left out or null, as the rows for `fixed_limits` below show.
  const std::string available_empty =
      R"({"state":"available","context_window":128000,"input_modalities":[],"reasoning":"route_configuration",)"
      R"("limitations":[],"fixed_limits":[]})";
  // `text` stands twice among the modalities and must come back twice and in the same place: the
  // list is kept as given, neither sorted nor reduced to distinct values. The second limitation
  // has no binding ids, which is also accepted.
  const std::string available_full =
      R"({"state":"available","context_window":128000,"input_modalities":["text","image","text"],)"
      R"("reasoning":"follow_request","limitations":[{"kind":"context_window","binding_ids":["a","b"]},)"
      R"({"kind":"image_input","binding_ids":[]}],"fixed_limits":["parallel_tool_calls_disabled"]})";
  // The third row gives the full preview in its loosest form and still expects the same text. The
  // tag leads an array, one limitation is an array and the other an object with its members
  // swapped, and the fixed limit is written as an object with a null value,
  // `{"parallel_tool_calls_disabled":null}`, which reads as the plain name. Names are matched by
  // case, so `Text` is refused. Nested records are as strict as the outer one: a limitation with
  // one element or with an extra member fails the whole preview.
  check_value_rows<CodexClientCapabilityPreviewV1>({
      {available_empty, available_empty},
      {available_full, available_full},
      {R"(["available",128000,["text","image","text"],"follow_request",[["context_window",["a","b"]],)"
       R"({"binding_ids":[],"kind":"image_input"}],[{"parallel_tool_calls_disabled":null}]])",
       available_full},
      {R"({"state":"available","context_window":1,"input_modalities":[],"reasoning":"follow_request",)"
       R"("limitations":[]})",
       "error: missing field `fixed_limits`"},
      {R"({"state":"available","context_window":1,"input_modalities":[],"reasoning":"follow_request",)"
       R"("limitations":[],"fixed_limits":null})",
       "error: invalid type: null, expected a sequence"},
      {R"({"state":"available","context_window":1,"input_modalities":["Text"],"reasoning":"follow_request",)"
       R"("limitations":[],"fixed_limits":[]})",
       "error: unknown variant `Text`, expected `text` or `image`"},
      {R"({"state":"available","context_window":1,"input_modalities":[],"reasoning":"follow_request",)"
       R"("limitations":[],"fixed_limits":["parallel_tool_calls"]})",
       "error: unknown variant `parallel_tool_calls`, expected `parallel_tool_calls_disabled`"},
      {R"({"state":"available","context_window":1,"input_modalities":[],"reasoning":"follow_request",)"
       R"("limitations":[["image_input"]],"fixed_limits":[]})",
       "error: invalid length 1, expected struct CodexCandidateCapabilityLimitV1 with 2 elements"},
      {R"({"state":"available","context_window":1,"input_modalities":[],"reasoning":"follow_request",)"
       R"("limitations":[{"kind":"image_input","binding_ids":[],"note":1}],"fixed_limits":[]})",
       "error: unknown field `note`, expected `kind` or `binding_ids`"},
      {R"({"state":"unavailable","issues":[]})", R"({"state":"unavailable","issues":[]})"},
      // A binding id of none is left out, never written as null; the array form may end before it.
      {R"({"state":"unavailable","issues":[{"kind":"context_window","binding_id":null},{"kind":"plan_compilation"},)"
       R"({"binding_id":"b","kind":"context_input"},["responses_protocol"],["context_total","c"],)"
       R"(["reasoning_profile",null]]})",
       R"({"state":"unavailable","issues":[{"kind":"context_window"},{"kind":"plan_compilation"},)"
       R"({"kind":"context_input","binding_id":"b"},{"kind":"responses_protocol"},)"
       R"({"kind":"context_total","binding_id":"c"},{"kind":"reasoning_profile"}]})"},
      // Inside a preview the issues are read from buffered content, whose arrays count their elements.
      {R"({"state":"unavailable","issues":[["context_total","c",null]]})",
       "error: invalid length 3, expected 2 elements in sequence"},
      {R"({"state":"unavailable","issues":[[]]})",
       "error: invalid length 0, expected struct CodexCapabilityIssueV1 with 2 elements"},
      {R"({"state":"unavailable","issues":[{"binding_id":"b"}]})", "error: missing field `kind`"},
      {R"({"state":"unavailable","issues":[{"kind":"context_window","binding_id":1}]})",
       "error: invalid type: integer `1`, expected a string"},
      {R"({"state":"unavailable","issues":[{"kind":"context"}]})",
       "error: unknown variant `context`, expected one of `plan_compilation`, `invalid_compiled_plan`, "
       "`responses_protocol`, `request_capabilities`, `instruction_roles`, `context_input`, `context_output`, "
       "`context_total`, `reasoning_profile`, `context_window`"},
      {R"({"state":"unavailable","issues":[{"kind":"context_window","detail":"x"}]})",
       "error: unknown field `detail`, expected `kind` or `binding_id`"},
      {R"({"state":"unavailable","issues":[],"context_window":1})", "error: unknown field `context_window`, expected `issues`"},
      {R"(["available",1,[],"follow_request",[]])",
       "error: invalid length 4, expected struct variant CodexClientCapabilityPreviewV1::Available with 5 elements"},
      {R"("available")",
       "error: invalid type: string \"available\", expected internally tagged enum CodexClientCapabilityPreviewV1"},
  });
}

// Each issue kind is written back as exactly the text it was read from.
TEST(CodexCapabilityPreview, IssueKindsKeepTheirTexts) {
  // The names come from the codec itself, so a kind added there is tested without a change to this
  // loop.
  for (const std::string_view kind : codec::Codec<CodexCapabilityIssueKindV1>::names()) {
    // The name is placed between the quotes without escaping, so this holds for names that need
    // none in JSON. With `context_window` the text is `{"kind":"context_window"}`; as no binding
    // id is given, the same text is expected back.
    const std::string issue = R"({"kind":")" + std::string(kind) + R"("})";
    check_value_rows<CodexCapabilityIssueV1>({{issue, issue}});
  }
  // The loop alone would also pass on an empty or shortened list. The fixed count catches that,
  // and it has to be raised or lowered together with the enum.
  EXPECT_EQ(codec::Codec<CodexCapabilityIssueKindV1>::names().size(), 10u);
}

TEST(DshCapabilityPreview, ReadsEitherState) {
  // Here the reason is one of three fixed names, unlike the free text of the Claude preview, so
  // `Budget_unavailable` fails on its first letter. The object form with a null value is read as
  // the plain name, `{"invalid_plan":null}` becoming `"invalid_plan"`. The first row gives the
  // members in reverse and expects the written order: state, protocol, context window, output
  // tokens. As before, the tag is not counted in array lengths, so
  // `["available","responses",1000]` has length 2 of 3.
  check_value_rows<DshClientCapabilityPreviewV1>({
      {R"({"max_output_tokens":8192,"context_window":64000,"protocol":"chat_completions","state":"available"})",
       R"({"state":"available","protocol":"chat_completions","context_window":64000,"max_output_tokens":8192})"},
      {R"(["unavailable","budget_unavailable"])", R"({"state":"unavailable","reason":"budget_unavailable"})"},
      {R"({"state":"unavailable","reason":{"invalid_plan":null}})", R"({"state":"unavailable","reason":"invalid_plan"})"},
      {R"(["available","responses",1000])",
       "error: invalid length 2, expected struct variant DshClientCapabilityPreviewV1::Available with 3 elements"},
      {R"(["available"])",
       "error: invalid length 0, expected struct variant DshClientCapabilityPreviewV1::Available with 3 elements"},
      {R"({"state":"available","protocol":"responses","context_window":1,"max_output_tokens":2,)"
       R"("reason":"invalid_plan"})",
       "error: unknown field `reason`, expected one of `protocol`, `context_window`, `max_output_tokens`"},
      {R"({"state":"available","protocol":"grpc","context_window":1,"max_output_tokens":2})",
       "error: unknown variant `grpc`, expected one of `responses`, `messages`, `chat_completions`"},
      {R"({"state":"unavailable","reason":"Budget_unavailable"})",
       "error: unknown variant `Budget_unavailable`, expected one of `invalid_plan`, `responses_unavailable`, "
       "`budget_unavailable`"},
  });
}

}  // namespace
}  // namespace norvane_application_api::plan_authoring
