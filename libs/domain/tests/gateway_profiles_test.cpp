/*
 * Pins the JSON texts of the gateway profile records and the two helpers that relate reasoning
 * parameters to request fields. Some tests feed rows through reading and writing and compare the
 * result or the error message; others build values in code and compare only the written text. The
 * last test reads whole literal profiles and expects the same bytes back. Since texts are compared
 * exactly, a change in member order, in a tag name or in the handling of null shows up here.
 */
#include "norvane/domain/routing/gateway_profiles.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing::gateway_execution {
namespace {

using json::codec::to_compact;
using testing::check_value_rows;
using testing::from_text_written;
using Assignment = GatewayNativeReasoningFieldAssignmentV1;
using Path = std::vector<std::string>;

TEST(GatewayHeaderSemantics, Rows) {
  check_value_rows<GatewayHeaderSemanticsV1>({
      {R"({"forbidden_forward_headers":["cookie"],"content_type":"application/json","required_headers":[["a","1"]]})",
       R"({"content_type":"application/json","required_headers":[["a","1"]],"forbidden_forward_headers":["cookie"]})"},
      {R"({"content_type":"","required_headers":[],"forbidden_forward_headers":[]})",
       R"({"content_type":"","required_headers":[],"forbidden_forward_headers":[]})"},
      {R"(["t",[["a","b"]],["x"]])",
       R"({"content_type":"t","required_headers":[["a","b"]],"forbidden_forward_headers":["x"]})"},
      {R"(["t",[["a","b"]],["x"],1])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"content_type":"t","required_headers":[],"forbidden_forward_headers":[],"extra":1})",
       "error: unknown field `extra`, expected one of `content_type`, `required_headers`, "
       "`forbidden_forward_headers`"},
      {R"({"content_type":"t","required_headers":[]})", "error: missing field `forbidden_forward_headers`"},
      {R"({"content_type":"t","required_headers":[["a","b","c"]],"forbidden_forward_headers":[]})",
       "error: invalid length 3, expected a tuple of size 2"},
      {R"({"content_type":null,"required_headers":[],"forbidden_forward_headers":[]})",
       "error: invalid type: null, expected a string"},
      {R"({"content_type":"t","required_headers":null,"forbidden_forward_headers":[]})",
       "error: invalid type: null, expected a sequence"},
      {R"({"content_type":"t","required_headers":[],"forbidden_forward_headers":null})",
       "error: invalid type: null, expected a sequence"},
      {R"("t")", "error: invalid type: string \"t\", expected struct GatewayHeaderSemanticsV1"},
  });
}

TEST(GatewayConnectorProfile, WritesEveryMember) {
  // The three facts authentication, headers and errors are left out on purpose of the initializer:
  // the expected text shows that they start as unknown and are still written. Designated
  // initializers must follow the order of declaration, so moving a member in the struct breaks
  // this code at compile time.
  GatewayConnectorProfileV1 unknown{.schema_version = "norvane.connector-profile/v1",
                                    .provider_id = "p",
                                    .endpoint_id = "e",
                                    .entitlement_id = "n",
                                    .connector_id = "c",
                                    .connector_revision = "7",
                                    .upstream_protocol = UpstreamProtocol::messages,
                                    .request_path = "/v1/messages"};
  EXPECT_EQ(
      to_compact(unknown),
      R"({"schema_version":"norvane.connector-profile/v1","provider_id":"p","endpoint_id":"e",)"
      R"("entitlement_id":"n","connector_id":"c","connector_revision":"7","upstream_protocol":"messages",)"
      R"("request_path":"/v1/messages","authentication":{"state":"unknown"},"headers":{"state":"unknown"},)"
      R"("errors":{"state":"unknown"}})");
  // An absent retry_after_header is written as null, not dropped. The two flags differ, so a swap
  // of their places would be seen.
  EXPECT_EQ(to_compact(GatewayErrorSemanticsV1{true, false, std::nullopt}),
            R"({"http_status_typed":true,"sse_error_typed":false,"retry_after_header":null})");
  // Two integers stand side by side and would compile in either order; 1 and 0 differ so that the
  // text tells them apart.
  EXPECT_EQ(to_compact(GatewayTokenEstimatorProfileV1{"byte-upper-bound/v1", 1, 0}),
            R"({"revision":"byte-upper-bound/v1","bytes_per_token":1,"fixed_overhead_tokens":0})");
}

// Two alternatives share the tag terminal_classified, and only the two bound members tell them
// apart in the text. A bound of 0 is a value like any other and must be written, otherwise the
// bounded form would lose a member.
TEST(GatewayStreamingRefusal, Writes) {
  const std::pair<GatewayStreamingRefusalSemanticsV1, std::string_view> rows[] = {
      {ExactDelta{}, R"({"kind":"exact_delta"})"},
      {TerminalClassified{}, R"({"kind":"terminal_classified"})"},
      {TerminalClassifiedBounded{0, 4},
       R"({"kind":"terminal_classified","max_buffered_bytes":0,"max_buffered_blocks":4})"},
      {Unsupported{}, R"({"kind":"unsupported"})"},
      {Unknown{}, R"({"kind":"unknown"})"},
  };
  for (const auto& [value, text] : rows) EXPECT_EQ(to_compact(value), text);
}

// Two names have fixed paths that depend on the protocol: thinking_budget for responses and
// messages, reasoning_effort for responses. Elsewhere the name is split at its dots. Empty pieces
// are kept, so n dots give n + 1 segments: "a..b." has three dots and yields "a", "", "b", "". The
// empty name therefore yields one empty segment, not an empty path. Names match by exact case, so
// Thinking_budget gets no mapping.
TEST(GatewayReasoningRender, ParameterPath) {
  const struct {
    std::string_view parameter;
    UpstreamProtocol protocol;
    Path expected;
  } rows[] = {
      {"thinking_budget", UpstreamProtocol::responses, {"reasoning", "max_output_tokens"}},
      {"thinking_budget", UpstreamProtocol::messages, {"thinking", "budget_tokens"}},
      {"thinking_budget", UpstreamProtocol::chat_completions, {"thinking_budget"}},
      {"reasoning_effort", UpstreamProtocol::responses, {"reasoning", "effort"}},
      {"reasoning_effort", UpstreamProtocol::messages, {"reasoning_effort"}},
      {"reasoning_effort", UpstreamProtocol::chat_completions, {"reasoning_effort"}},
      {"reasoning.effort", UpstreamProtocol::chat_completions, {"reasoning", "effort"}},
      {"Thinking_budget", UpstreamProtocol::messages, {"Thinking_budget"}},
      {"", UpstreamProtocol::responses, {""}},
      {".a", UpstreamProtocol::messages, {"", "a"}},
      {"a..b.", UpstreamProtocol::messages, {"a", "", "b", ""}},
  };
  // Streaming the parameter into the check names the failing row, as the loop goes on after a
  // failure.
  for (const auto& row : rows)
    EXPECT_EQ(Assignment::parameter_path(row.parameter, row.protocol), row.expected) << row.parameter;
}

// The on and off columns are the answers when asked about the toggle in that position, and they
// are not opposites: an assignment that expresses neither, such as effort "medium", is false in
// both. A bool matches by its own value even with an empty path. Strings need the full path, the
// protocol and the exact word: "enabled" at thinking.type counts for messages and chat_completions
// but not for responses, and a longer path such as thinking.type.x does not match. The number 1 is
// not read as true.
TEST(GatewayReasoningRender, MatchesToggleWire) {
  const Path effort{"reasoning", "effort"};
  const Path type{"thinking", "type"};
  const struct {
    Assignment assignment;
    UpstreamProtocol protocol;
    bool on;
    bool off;
  } rows[] = {
      {{{}, GatewayNativeReasoningValueV1(true)}, UpstreamProtocol::responses, true, false},
      {{{"x"}, GatewayNativeReasoningValueV1(false)}, UpstreamProtocol::messages, false, true},
      {{effort, GatewayNativeReasoningValueV1(std::uint64_t{1})}, UpstreamProtocol::responses, false, false},
      {{effort, GatewayNativeReasoningValueV1(std::string("low"))}, UpstreamProtocol::responses, true, false},
      {{effort, GatewayNativeReasoningValueV1(std::string("high"))},
       UpstreamProtocol::responses,
       true,
       false},
      {{effort, GatewayNativeReasoningValueV1(std::string("none"))},
       UpstreamProtocol::responses,
       false,
       true},
      {{effort, GatewayNativeReasoningValueV1(std::string("medium"))},
       UpstreamProtocol::responses,
       false,
       false},
      {{effort, GatewayNativeReasoningValueV1(std::string("High"))},
       UpstreamProtocol::responses,
       false,
       false},
      {{type, GatewayNativeReasoningValueV1(std::string("enabled"))},
       UpstreamProtocol::messages,
       true,
       false},
      {{type, GatewayNativeReasoningValueV1(std::string("enabled"))},
       UpstreamProtocol::chat_completions,
       true,
       false},
      {{type, GatewayNativeReasoningValueV1(std::string("disabled"))},
       UpstreamProtocol::messages,
       false,
       true},
      {{type, GatewayNativeReasoningValueV1(std::string("enabled"))},
       UpstreamProtocol::responses,
       false,
       false},
      {{{"thinking", "type", "x"}, GatewayNativeReasoningValueV1(std::string("enabled"))},
       UpstreamProtocol::messages,
       false,
       false},
  };
  for (const auto& row : rows) {
    // Each row is asked twice with only the wanted toggle state changed. For effort "none" the
    // first call must give false and the second true.
    EXPECT_EQ(row.assignment.matches_toggle_wire(row.protocol, true), row.on) << to_compact(row.assignment);
    EXPECT_EQ(row.assignment.matches_toggle_wire(row.protocol, false), row.off) << to_compact(row.assignment);
  }
}

TEST(GatewayReasoningRender, ValueAndControlKindRows) {
  // The kind may also be given as a number, and 2 comes back as u64. The value must then fit the
  // kind exactly: the text "true" is no bool and 1.0 is no u64. A missing value is an error in
  // both the object and the array form, with different messages.
  check_value_rows<GatewayNativeReasoningValueV1>({
      {R"({"value":true,"kind":"bool"})", R"({"kind":"bool","value":true})"},
      {R"({"kind":2,"value":5})", R"({"kind":"u64","value":5})"},
      {R"(["string","high"])", R"({"kind":"string","value":"high"})"},
      {R"({"kind":"bool","value":"true"})", "error: invalid type: string \"true\", expected a boolean"},
      {R"({"kind":"u64","value":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"kind":"u64","value":1.0})", "error: invalid type: floating point `1.0`, expected u64"},
      {R"({"kind":"bool","value":true,"extra":1})",
       "error: unknown field `extra`, expected `kind` or `value`"},
      {R"({"kind":"bool"})", "error: missing field `value`"},
      {R"(["bool"])",
       "error: invalid length 1, expected adjacently tagged enum GatewayNativeReasoningValueV1"},
  });
  // A kind without data may be a bare string or an object with one key holding null, and both are
  // written as the bare string. Any payload other than null, such as 1, is refused.
  check_value_rows<GatewayReasoningControlKindV1>({
      {R"("toggle")", R"("toggle")"},
      {R"({"toggle":null})", R"("toggle")"},
      {R"("Toggle")",
       "error: unknown variant `Toggle`, expected one of `fixed`, `toggle`, `discrete`, `budget`"},
      {R"({"toggle":1})", "error: invalid type: integer `1`, expected unit"},
  });
}

TEST(GatewayReasoningRender, WritesProfiles) {
  // The render holds a run of plain integers in the order selected, min, max, step. The numbers
  // 2048, 1024, 32000 and 1 all differ, so exchanging two of them would change the text, which the
  // compiler alone would not notice.
  const GatewayReasoningProfileCapabilityV1 budget{
      "deep", GatewayReasoningControlKindV1::budget,
      ExactBudget{UpstreamProtocol::messages,
                  {{{"thinking", "type"}, GatewayNativeReasoningValueV1(std::string("enabled"))}},
                  {"thinking", "budget_tokens"},
                  2048,
                  1024,
                  32000,
                  1},
      GatewayReasoningAccountingV1::within_output_cap, 0};
  EXPECT_EQ(
      to_compact(budget),
      R"({"profile_id":"deep","control_kind":"budget","render":{"kind":"exact_budget","protocol":"messages",)"
      R"("fields":[{"path":["thinking","type"],"value":{"kind":"string","value":"enabled"}}],)"
      R"("budget_path":["thinking","budget_tokens"],"selected_tokens":2048,"min_tokens":1024,)"
      R"("max_tokens":32000,"step_tokens":1},"accounting":"within_output_cap","additional_reservation_tokens":0})");
  // An alternative without members still writes its tag, so the render is an object and not null.
  EXPECT_EQ(to_compact(GatewayNativeReasoningRenderV1(NoControlParameter{})),
            R"({"kind":"no_control_parameter"})");
}


// Each profile writer against literal compact texts: a text read and written again must come back byte for
// byte, so that every member, its place and its number form is pinned. Between them the rows give every
// fidelity, every fact state, the three authentications, the three reasoning values and both accountings.
template <class T>
void check_profile_write_back(std::initializer_list<std::string_view> texts) {
  // The input doubles as the expected output, so a literal must already be in the writer's own
  // form: compact, with members in its order and nothing optional left out. A fact given as
  // {"state":"unknown","value":null} would be read but come back without the value, and the row
  // would fail. A failed row does not stop the ones after it.
  for (auto text : texts) EXPECT_EQ(from_text_written<T>(text), text);
}

TEST(GatewayProfileWriters, WriteBackLiteralTexts) {
  // Adjacent raw strings are joined into one text, so the comma at the end of a piece belongs to
  // the JSON, while the one after the closing quote separates rows. The row nests the request,
  // response and context records whole. An empty selected_reasoning_profile_id beside an empty
  // profile list is read without error.
  check_profile_write_back<GatewayCandidateCapabilityProfileV1>({
      R"({"schema_version":"norvane.candidate-capability/v1","capability_id":"","capability_revision":"0",)"
      R"("upstream_protocol":"chat_completions","model_configuration_id":"cfg","native_model":"m",)"
      R"("model_support":{"tools":{"state":"unknown"},"vision":{"state":"unknown"}},"request":{"text":"exact",)"
      R"("initial_instructions":"normalized","mid_conversation_instructions":"gateway_materialized",)"
      R"("image_url":"unsupported","image_base64":"unknown","image_base64_media_types":{"state":"unknown"},)"
      R"("function_tools":"unknown","strict_tools":"unknown","tool_choice_none":"unknown","tool_choice_auto":"unknown",)"
      R"("tool_choice_required_any":"unknown","tool_choice_required_named":"unknown","parallel_tools":"unknown",)"
      R"("tool_roundtrip":"unknown","tool_result_text":"unknown","tool_result_json":"unknown",)"
      R"("logical_tool_id_mapping":"unknown","provider_state":"unsupported"},"response":{"text":"exact",)"
      R"("reasoning":"normalized","refusal":"gateway_materialized","tool_calls":"unknown",)"
      R"("logical_tool_id_mapping":"unknown","usage":"unsupported","finish_reason":"exact","typed_error":"unknown",)"
      R"("provider_state":"unsupported","stream_refusal":{"kind":"unknown"},"stream_text_delta":"exact",)"
      R"("stream_tool_argument_delta":"unknown","stream_reasoning_delta":"unsupported","stream_usage":"normalized"},)"
      R"("reasoning_profiles":[],"selected_reasoning_profile_id":"","context":{"max_input_tokens":{"state":"unknown"},)"
      R"("max_output_tokens":{"state":"unknown"},"max_total_tokens":{"state":"unknown"},"estimator":{"state":"unknown"}},)"
      R"("native_streaming":{"state":"unknown"},"native_provider_state":"unknown"})",
  });
  // Here the media types are a known list instead of unknown. They stand in alphabetical order, so
  // the row pins that this order survives and says nothing about a list in another order.
  check_profile_write_back<GatewayRequestFeatureProfileV1>({
      R"({"text":"normalized","initial_instructions":"gateway_materialized","mid_conversation_instructions":"exact",)"
      R"("image_url":"exact","image_base64":"exact","image_base64_media_types":{"state":"exact","value":)"
      R"(["image/gif","image/jpeg","image/png","image/webp"]},"function_tools":"exact","strict_tools":"normalized",)"
      R"("tool_choice_none":"unsupported","tool_choice_auto":"exact","tool_choice_required_any":"gateway_materialized",)"
      R"("tool_choice_required_named":"exact","parallel_tools":"unsupported","tool_roundtrip":"exact",)"
      R"("tool_result_text":"exact","tool_result_json":"normalized","logical_tool_id_mapping":"gateway_materialized",)"
      R"("provider_state":"unknown"})",
  });
  // The first row holds terminal_classified without bounds and must come back without any, so
  // reading may not fill in bounds of its own. The second changes the refusal to unsupported and
  // ends on an unknown usage.
  check_profile_write_back<GatewayResponseFeatureProfileV1>({
      R"({"text":"exact","reasoning":"unsupported","refusal":"unknown","tool_calls":"exact",)"
      R"("logical_tool_id_mapping":"exact","usage":"normalized","finish_reason":"gateway_materialized",)"
      R"("typed_error":"exact","provider_state":"exact","stream_refusal":{"kind":"terminal_classified"},)"
      R"("stream_text_delta":"exact","stream_tool_argument_delta":"exact","stream_reasoning_delta":"exact",)"
      R"("stream_usage":"exact"})",
      R"({"text":"exact","reasoning":"exact","refusal":"exact","tool_calls":"exact","logical_tool_id_mapping":"exact",)"
      R"("usage":"exact","finish_reason":"exact","typed_error":"exact","provider_state":"exact",)"
      R"("stream_refusal":{"kind":"unsupported"},"stream_text_delta":"unsupported",)"
      R"("stream_tool_argument_delta":"unsupported","stream_reasoning_delta":"unsupported","stream_usage":"unknown"})",
  });
  // The first row puts both ends of the unsigned range, 0 and 18446744073709551615, into limits
  // and nests a known estimator. In the second, max_total_tokens is known to have no number while
  // its neighbours are unknown; were the two states merged on reading, the text would come back
  // changed.
  check_profile_write_back<GatewayContextLimitsV1>({
      R"({"max_input_tokens":{"state":"exact","value":0},"max_output_tokens":{"state":"exact","value":18446744073709551615},)"
      R"("max_total_tokens":{"state":"exact","value":1},"estimator":{"state":"exact","value":{"revision":"r",)"
      R"("bytes_per_token":4,"fixed_overhead_tokens":16}}})",
      R"({"max_input_tokens":{"state":"unknown"},"max_output_tokens":{"state":"unknown"},)"
      R"("max_total_tokens":{"state":"exact","value":null},"estimator":{"state":"unknown"}})",
  });
  // These rows take the control kinds fixed, toggle and discrete; the budget kind is written in
  // WritesProfiles. They also show that an exact_fields render may have an empty list of fields,
  // that the value 0 is kept, and that the reservation reaches the largest unsigned number without
  // loss.
  check_profile_write_back<GatewayReasoningProfileCapabilityV1>({
      R"({"profile_id":"off","control_kind":"fixed","render":{"kind":"no_control_parameter"},"accounting":"additive",)"
      R"("additional_reservation_tokens":512})",
      R"({"profile_id":"t","control_kind":"toggle","render":{"kind":"exact_fields","protocol":"chat_completions",)"
      R"("fields":[{"path":["enable_thinking"],"value":{"kind":"bool","value":true}},{"path":["a","b"],)"
      R"("value":{"kind":"u64","value":0}}]},"accounting":"within_output_cap","additional_reservation_tokens":0})",
      R"({"profile_id":"","control_kind":"discrete","render":{"kind":"exact_fields","protocol":"messages","fields":[]},)"
      R"("accounting":"within_output_cap","additional_reservation_tokens":18446744073709551615})",
  });
  // The first row has a null retry_after_header and the second an empty string, and the two must
  // not collapse into one. The path without a leading slash comes back as it was. Reading accepts
  // empty text in the plain string members, schema_version included, so a caller that needs a
  // particular version cannot rely on the read to check it.
  check_profile_write_back<GatewayConnectorProfileV1>({
      R"({"schema_version":"norvane.connector-profile/v1","provider_id":"p","endpoint_id":"e","entitlement_id":"n",)"
      R"("connector_id":"c","connector_revision":"1","upstream_protocol":"chat_completions",)"
      R"("request_path":"chat/completions","authentication":{"state":"exact","value":{"kind":"api_key_header",)"
      R"("header":"x-api-key"}},"headers":{"state":"exact","value":{"content_type":"application/json",)"
      R"("required_headers":[],"forbidden_forward_headers":[]}},"errors":{"state":"exact","value":)"
      R"({"http_status_typed":false,"sse_error_typed":false,"retry_after_header":null}}})",
      R"({"schema_version":"","provider_id":"","endpoint_id":"","entitlement_id":"","connector_id":"",)"
      R"("connector_revision":"","upstream_protocol":"messages","request_path":"","authentication":{"state":"exact",)"
      R"("value":{"kind":"none"}},"headers":{"state":"unknown"},"errors":{"state":"exact","value":)"
      R"({"http_status_typed":true,"sse_error_typed":false,"retry_after_header":""}}})",
  });
}

}  // namespace
}  // namespace norvane_domain::routing::gateway_execution
