#include "norvane/domain/routing/gateway_profiles.hpp"

#include <gtest/gtest.h>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing::gateway_execution {
namespace {

using json::codec::to_compact;
using testing::check_value_rows;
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
  EXPECT_EQ(to_compact(GatewayErrorSemanticsV1{true, false, std::nullopt}),
            R"({"http_status_typed":true,"sse_error_typed":false,"retry_after_header":null})");
  EXPECT_EQ(to_compact(GatewayTokenEstimatorProfileV1{"byte-upper-bound/v1", 1, 0}),
            R"({"revision":"byte-upper-bound/v1","bytes_per_token":1,"fixed_overhead_tokens":0})");
}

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
  for (const auto& row : rows)
    EXPECT_EQ(Assignment::parameter_path(row.parameter, row.protocol), row.expected) << row.parameter;
}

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
    EXPECT_EQ(row.assignment.matches_toggle_wire(row.protocol, true), row.on) << to_compact(row.assignment);
    EXPECT_EQ(row.assignment.matches_toggle_wire(row.protocol, false), row.off) << to_compact(row.assignment);
  }
}

TEST(GatewayReasoningRender, ValueAndControlKindRows) {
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
  check_value_rows<GatewayReasoningControlKindV1>({
      {R"("toggle")", R"("toggle")"},
      {R"({"toggle":null})", R"("toggle")"},
      {R"("Toggle")",
       "error: unknown variant `Toggle`, expected one of `fixed`, `toggle`, `discrete`, `budget`"},
      {R"({"toggle":1})", "error: invalid type: integer `1`, expected unit"},
  });
}

TEST(GatewayReasoningRender, WritesProfiles) {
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
  EXPECT_EQ(to_compact(GatewayNativeReasoningRenderV1(NoControlParameter{})),
            R"({"kind":"no_control_parameter"})");
}

}  // namespace
}  // namespace norvane_domain::routing::gateway_execution
