/*
 * Checks how the previous-routing query and its preview are read from JSON and written back, using
 * tables that pair an input with either its written form or its error message. The query is a
 * plain record with one optional list, while the preview is a tagged choice between an available
 * and an unavailable form, each with its own members. Objects and positional arrays are accepted
 * for both, and the written form is an object with a fixed member order.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/previous_routing/records.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::previous_routing {
namespace {

using namespace test_support;

TEST(AgentPreviousRoutingQuery, WritesPresetsAlways) {
  // `presets` may be left out, in both the object and the array form, and is then written as an
  // empty list; an explicit null is refused. `agent` is required, so `["x"]` reads but `[]` fails.
  // The length in the error counts the entries given, 0 there and 3 for `["x",[],1]`.
  check_value_rows<AgentPreviousRoutingQueryV1>({
      {R"({"agent":"x"})", R"({"agent":"x","presets":[]})"},
      {R"(["x"])", R"({"agent":"x","presets":[]})"},
      {R"({"presets":["sonnet","opus"],"agent":"agent_claude_default"})",
       R"({"agent":"agent_claude_default","presets":["sonnet","opus"]})"},
      {R"(["x",["opus"]])", R"({"agent":"x","presets":["opus"]})"},
      {"[]", "error: invalid length 0, expected struct AgentPreviousRoutingQueryV1 with 2 elements"},
      {R"(["x",[],1])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"agent":"x","presets":null})", "error: invalid type: null, expected a sequence"},
      {R"({"agent":"x","presets":[1]})", "error: invalid type: integer `1`, expected a string"},
      {R"({"presets":[]})", "error: missing field `agent`"},
      {R"({"agent":"x","preset":[]})", "error: unknown field `preset`, expected `agent` or `presets`"},
      {R"("x")", "error: invalid type: string \"x\", expected struct AgentPreviousRoutingQueryV1"},
  });
  // Starts from a record built in code, with no reading involved, to show that the writer itself
  // keeps the empty list.
  EXPECT_EQ(json::to_compact(codec::to_value(AgentPreviousRoutingQueryV1{.agent = "x", .presets = {}})),
            R"({"agent":"x","presets":[]})");
}

TEST(AgentPreviousRoutingPreview, WritesTheTagFirstAndSortsRestoredFrom) {
  // Holds only the two members the expected reading needs; the other three are filled in, so the
  // input text and the written text differ.
  const std::string spec = R"({"schema_version":{"major":2,"minor":0},"context_id":"c1"})";
  // The omitted `model`, `collaboration` and `access_token` each come back as an explicit `keep`
  // intent.
  const std::string spec_written = R"({"schema_version":{"major":2,"minor":0},"context_id":"c1",)"
                                   R"("model":{"intent":"keep"},"collaboration":{"intent":"keep"},)"
                                   R"("access_token":{"intent":"keep"}})";
  // The `status` tag may stand anywhere in an object but must come first in an array. It is taken
  // off before the rest is counted, so `["unavailable","r"]` is reported as length 1 where two are
  // expected. The tag also settles which members are known: `spec` is refused under `unavailable`.
  // A wrong tag is reported ahead of the missing members, as `Available` shows. Keys of
  // `restored_from` are written in byte order, so `B` precedes `a`.
  check_value_rows<AgentPreviousRoutingPreviewV1>({
      {R"({"restored_from":{"b":"2","a":"1"},"status":"available","current_operation":"op","spec":)" + spec +
           "}",
       R"({"status":"available","spec":)" + spec_written +
           R"(,"current_operation":"op","restored_from":{"a":"1","b":"2"}})"},
      {R"({"status":"available","spec":)" + spec + R"(,"current_operation":"op","restored_from":{}})",
       R"({"status":"available","spec":)" + spec_written +
           R"(,"current_operation":"op","restored_from":{}})"},
      {R"(["available",)" + spec + R"(,"op",{"B":"1","a":"2"}])",
       R"({"status":"available","spec":)" + spec_written +
           R"(,"current_operation":"op","restored_from":{"B":"1","a":"2"}})"},
      {R"({"reason":"no_previous_configuration","restore_is_separate":true,"status":"unavailable"})",
       R"({"status":"unavailable","reason":"no_previous_configuration","restore_is_separate":true})"},
      {R"(["unavailable","history_incomplete",false])",
       R"({"status":"unavailable","reason":"history_incomplete","restore_is_separate":false})"},
      {R"({"status":"unavailable","reason":"r"})", "error: missing field `restore_is_separate`"},
      {R"({"status":"unavailable","reason":"r","restore_is_separate":true,"spec":)" + spec + "}",
       "error: unknown field `spec`, expected `reason` or `restore_is_separate`"},
      {R"({"status":"available","spec":)" + spec + R"(,"current_operation":"op"})",
       "error: missing field `restored_from`"},
      {R"({"status":"available","spec":)" + spec + R"(,"current_operation":"op","restored_from":{"a":1}})",
       "error: invalid type: integer `1`, expected a string"},
      {R"({"status":"Available"})",
       "error: unknown variant `Available`, expected `available` or `unavailable`"},
      {R"({"reason":"r"})", "error: missing field `status`"},
      {"[]", "error: missing field `status`"},
      {R"({"status":1})", "error: invalid type: integer `1`, expected variant identifier"},
      {R"(["unavailable","r"])",
       "error: invalid length 1, expected struct variant AgentPreviousRoutingPreviewV1::Unavailable with 2 "
       "elements"},
      {R"("available")",
       "error: invalid type: string \"available\", expected internally tagged enum "
       "AgentPreviousRoutingPreviewV1"},
  });
}

TEST(AgentPreviousRoutingPreview, StandinReplyIsWellFormed) {
  expect_fixture_round_trip<AgentPreviousRoutingPreviewV1>("PreviewAgentPreviousRouting.json");
}

}  // namespace
}  // namespace norvane_application_api::previous_routing
