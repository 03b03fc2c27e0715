/*
 * Checks how the bodies of model request events are read from JSON and written back. Whole record
 * lines go through the record decoder and encoder first, which ties each tag to its level. The
 * later tests feed single bodies through the shared row helper, comparing either the rewritten
 * text or the exact error message. Because messages are compared in full, renaming or reordering a
 * field or an enum variant shows up here as well as a change of behaviour. Within a body the rows
 * mostly go from what is accepted, through presence and order of keys, to what is refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "norvane/diagnostics/event.hpp"
#include "norvane/diagnostics/event/model.hpp"
#include "norvane/diagnostics/event/native_completion.hpp"
#include "norvane/diagnostics/record.hpp"
#include "norvane/domain/json/codec.hpp"
#include "event_test_support.hpp"

// The model request's events: golden log lines, and each body's written bytes and refusals.
namespace norvane_diagnostics::event {
namespace {

namespace codec = norvane_domain::json::codec;
using level::DiagnosticLevel;
using enum level::DiagnosticLevel;

using ModelRow = testing::EventRow;

// A row whose input is written back unchanged.
ModelRow same(std::string_view text) { return {text, text}; }

// ----- Golden lines -----

TEST(ModelEventLines, EveryTagReadsAndWritesBackByteForByteWithItsLevel) {
  // Bodies must already be in the writer's form, with its key order and its choice between null
  // and a left-out key, because the comparison is on bytes. Several tags appear more than once
  // since the level depends on the content: request_end is info when completed but warn on timeout
  // or cancellation, and upstream_wire is debug for a request but warn for a failure.
  const std::vector<testing::GoldenLine> lines = {
      {"request_begin", R"({"request_token":"$A"})", info},
      {"request_begin", "{}", info},
      {"route_selected", R"({"request_token":"$A","candidate_ordinal":2})", info},
      {"model_stage", R"({"stage":"ttfb","elapsed_ms":120,"protocol":"anthropic_messages"})", debug},
      {"fallback",
       R"({"request_token":"$A","from_attempt_index":0,"reason":"rate_limited","next_attempt_index":1,)"
       R"("next_attempt_token":"$B","next_binding_token":"$C"})",
       warn},
      {"request_cancel", R"({"request_token":"$A","phase":"transport_committed","accepted":true})", warn},
      {"request_timeout", R"({"phase":"before_transport"})", warn},
      {"request_end", R"({"request_token":"$A","outcome":"completed","elapsed_ms":812})", info},
      {"request_end", R"({"outcome":"timeout","elapsed_ms":30000})", warn},
      {"request_end", R"({"outcome":"cancelled","elapsed_ms":1})", warn},
      {"attempt_begin",
       R"({"request_token":"$A","attempt_token":"$B","attempt_index":0,"binding_token":"$C",)"
       R"("native_model":"vendor/model-a:1.5","upstream_protocol":"open_ai_responses"})",
       info},
      {"semantic_commit", R"({"attempt_token":"$B","state":"semantic_committed"})", info},
      {"attempt_end",
       R"({"outcome":"completed","commit":"semantic_committed","elapsed_ms":700,"reasoning_fields_removed":0})",
       info},
      {"attempt_end",
       R"({"attempt_token":"$B","outcome":"completed","commit":"unknown","elapsed_ms":700,"http_status":200,)"
       R"("reasoning_fields_removed":3,"http_protocol":"http2","provider_error":"unknown","provider_result":"unknown",)"
       R"("commits":{"upstream_request":"committed","downstream_headers":"committed","downstream_body":"poisoned"},)"
       R"("native_model":"model_b","request_reasoning":{"responses_effort":"xhigh","chat_effort":null,)"
       R"("messages_effort":null,"messages_thinking":"adaptive","messages_budget_tokens":0,"enable_thinking":false,)"
       R"("thinking_enabled":true},"upstream_request_token":"$C"})",
       warn},
      {"attempt_end",
       R"({"outcome":"failed","commit":"before_transport","elapsed_ms":5,"reasoning_fields_removed":0,)"
       R"("provider_result":"complete"})",
       warn},
      {"upstream_wire",
       R"({"request_token":null,"phase":"request","bearer_present":false,"api_key_present":false,)"
       R"("authorization_bytes":0,"body_bytes":null,"http_status":null,"content_type":"missing",)"
       R"("request_reasoning":null})",
       debug},
      {"upstream_wire",
       R"({"request_token":"$A","phase":"failure","bearer_present":true,"api_key_present":false,)"
       R"("authorization_bytes":71,"body_bytes":2048,"http_status":502,"content_type":"html",)"
       R"("request_reasoning":{"responses_effort":null,"chat_effort":"low","messages_effort":null},)"
       R"("request_kind":"model_inference","attempt_token":"$B","attempt_index":1,"native_model":"m.1",)"
       R"("upstream_request_token":"$C","http_protocol":"http1","provider_error":"upstream_unavailable",)"
       R"("cpa_execution":{"status":"known","inference_attempts":2,"unauthorized_responses":1,)"
       R"("auth_recovery_attempts":1,"auth_recovery_successes":1,"inference":{"downstream_status":502,)"
       R"("first":{"ordinal":1,"upstream_status":401,"phase":"headers","error":"none"},)"
       R"("last":{"ordinal":2,"upstream_status":null,"phase":"transport","error":"unexpected_eof"}}}})",
       warn},
      {"reasoning_cleanup",
       R"({"request_token":"$A","attempt_token":"$B","attempt_index":1,"binding_token":"$C",)"
       R"("ingress_protocol":"open_ai_chat","upstream_protocol":"anthropic_messages",)"
       R"("reason":"successful_prefix_reuse","fields_removed_so_far":4,"cleaned_prefix_len":512})",
       warn},
      {"response_failure",
       R"({"request_token":"$A","attempt_index":0,"stage":"decode","reason":"invalid_sse","attempt_token":"$B",)"
       R"("field":"tool_arguments","frame_index":9,"received_bytes":4096,"capture":{"ingress_protocol":"open_ai_chat",)"
       R"("upstream_protocol":"open_ai_responses","last_event":{"event":"text_delta","sse_event":"unknown",)"
       R"("output_index":0,"content_index":1,"summary_index":2,"item":"function_call","content_parts":3,)"
       R"("summary_parts":4}}})",
       warn},
      {"native_completion_unknown",
       R"({"request_token":"$A","attempt_index":2,"attempt_token":"$B","upstream_protocol":"open_ai_responses",)"
       R"("evidence":{"reason":"delta_final_text","frame_index":0,"event":{"event":"text_done"}}})",
       warn},
  };
  // The level is checked twice over: the helper writes it into the line and also compares it with
  // the level the decoded event reports for itself. A line that fails to decode ends the helper,
  // so the lines after it are not examined in that run.
  testing::expect_golden_lines(lines);
}

// ----- Model identifiers and protocols -----

TEST(NativeModelId, ByteClassLengthAndSchemeRule) {
  struct IdRow {
    std::string text;
    bool accepted;
  };
  // Length is accepted from 1 to 256 bytes. A colon and slashes are fine separately, even as
  // `a:/b` or `a//b`, but the exact sequence `://` is refused at the start, in the middle and at
  // the end.
  const std::vector<IdRow> rows = {
      {"a", true},
      {std::string(256, 'a'), true},
      {std::string(257, 'a'), false},
      {"", false},
      {"Vendor-9/Model_x.2:beta", true},
      {"a:/b", true},
      {"a//b", true},
      {"model:", true},
      {"://", false},
      {"://a", false},
      {"a://b", false},
      {"ab://", false},
      {"-./:_AZaz09", true},
  };
  for (const auto& row : rows) EXPECT_EQ(model::NativeModelId::parse(row.text).has_value(), row.accepted) << row.text;
  // Every refused byte, first, in the middle and last.
  for (std::string_view bad : {" ", "+", "@", "%", "~", "\"", "\\", "\x80", "\xc3\xa9", "\x7f", "\t"}) {
    // The letters around the byte are valid and the text is short, so the refusal can only come
    // from the inserted bytes. The 11 entries in three positions give 33 texts; the entry
    // `\xc3\xa9` is one two-byte UTF-8 character.
    for (const std::string& text : {std::string(bad) + "ab", "a" + std::string(bad) + "b", "ab" + std::string(bad)}) {
      EXPECT_FALSE(model::NativeModelId::parse(text)) << text;
    }
  }
}

TEST(NativeModelId, ReadAndWrittenAsItsText) {
  std::string escaped_letters;
  // Each escape is six characters of JSON for a single letter, so the loop builds 1536 characters
  // that decode to 256.
  for (int i = 0; i < 256; ++i) escaped_letters += "\\u0061";
  // The identifier is judged after JSON decoding: `vendor\/m` is read as `vendor/m` and written
  // without the escape. A number fails as the wrong type, while a string that breaks the
  // identifier rules gets the identifier's own message.
  testing::event_rows<model::AttemptBegin>({
      {R"({"attempt_index":0,"native_model":"vendor\/m"})", R"({"attempt_index":0,"native_model":"vendor/m"})"},
      {R"({"attempt_index":0,"native_model":5})",
       "error: invalid type: integer `5`, expected a bounded native model identifier"},
      {R"({"attempt_index":0,"native_model":"http://host/m"})", "error: invalid native model identifier"},
      {R"({"attempt_index":0,"native_model":""})", "error: invalid native model identifier"},
  });
  // The 256-byte bound counts decoded bytes and not the raw JSON text. Measuring the escaped form
  // would refuse this value, which sits exactly on the limit.
  auto long_id = codec::from_text<model::AttemptBegin>(R"({"attempt_index":0,"native_model":")" + escaped_letters +
                                                       "\"}");
  // The pointer chain below needs a successful read, so a failure stops the test here and prints
  // the error.
  ASSERT_TRUE(long_id) << long_id.error().text();
  EXPECT_EQ(long_id->native_model->text(), std::string(256, 'a'));
}

TEST(IngressProtocol, FourExactStrings) {
  // The names come from the codec itself, so this loop alone would accept any renaming. The full
  // list in the error message further down is what pins the four spellings and their order.
  for (auto name : codec::Codec<model::IngressProtocol>::names()) {
    // A protocol is read here as an optional field of a stage body, which also shows that it is
    // written last.
    const std::string text = R"({"stage":"plan","elapsed_ms":1,"protocol":")" + std::string(name) + "\"}";
    testing::event_rows<model::ModelStage>({{text, text}});
  }
  // Near misses in case, in separator and in word division; matching is exact, with no
  // normalising.
  for (std::string_view bad : {"Open_Ai_Chat", "open-ai-chat", "openai_chat", "UNKNOWN"}) {
    auto stage = codec::from_text<model::ModelStage>(R"({"stage":"plan","elapsed_ms":1,"protocol":")" +
                                                     std::string(bad) + "\"}");
    ASSERT_FALSE(stage) << bad;
    EXPECT_EQ(stage.error().message,
              "unknown variant `" + std::string(bad) +
                  "`, expected one of `open_ai_chat`, `open_ai_responses`, `anthropic_messages`, `unknown`");
  }
}

// ----- Request lifecycle -----

TEST(RequestLifecycleBodies, PresenceWidthsAndRefusals) {
  using namespace model;
  // A null token reads as an absent one and is dropped on writing, so the second row comes back as
  // `{}`. It still counts as having seen the key: null followed by a real token is a duplicate,
  // not an override.
  testing::event_rows<RequestBegin>({
      same("{}"),
      {R"({"request_token":null})", "{}"},
      {R"({"request_token":"x"})", "error: invalid diagnostic identifier token"},
      {R"({"request_token":null,"request_token":"$A"})", "error: duplicate field `request_token`"},
      {R"({"request":1})", "error: unknown field `request`, expected `request_token`"},
  });
  // The bounds of a u64 fail in different ways. The largest value, 18446744073709551615, survives
  // exactly. One more no longer fits an integer and is read as a floating point number, giving a
  // type error, while -1 is still an integer and gives a value error. In the positional form each
  // element needs its slot, so the optional token must be spelled as null: `[null,3]` reads, a
  // single element does not.
  testing::event_rows<RouteSelected>({
      same(R"({"candidate_ordinal":18446744073709551615})"),
      {R"({"candidate_ordinal":18446744073709551616})", "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"candidate_ordinal":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"candidate_ordinal":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"request_token":"$A"})", "error: missing field `candidate_ordinal`"},
      // The readers also take the positional form and a unit variant as a one-key object; no writer
      // produces either.
      {R"([null,3])", R"({"candidate_ordinal":3})"},
      {R"(["$A"])", "error: invalid length 1, expected struct RouteSelected with 2 elements"},
  });
  // Input keys may come in any order; the writer puts `from_attempt_index` before `reason`. A next
  // index of 0 is kept, because an optional field is left out when it is absent and not when it is
  // zero. Explicit nulls for the next tokens disappear.
  testing::event_rows<Fallback>({
      {R"({"reason":"timeout","from_attempt_index":3})", R"({"from_attempt_index":3,"reason":"timeout"})"},
      same(R"({"from_attempt_index":0,"reason":"other_stable_reason","next_attempt_index":0})"),
      {R"({"from_attempt_index":0,"reason":"Timeout"})",
       "error: unknown variant `Timeout`, expected one of `policy_eligible_failure`, `candidate_excluded`, "
       "`connector_unavailable`, `rate_limited`, `upstream_failure`, `authentication_rejected`, `input_rejected`, "
       "`timeout`, `invalid_output`, `other_stable_reason`"},
      {R"({"from_attempt_index":0,"reason":"timeout","next_attempt_token":null,"next_binding_token":null})",
       R"({"from_attempt_index":0,"reason":"timeout"})"},
  });
  // When several required fields are missing, the first in declaration order is named: a body with
  // only a token lacks both outcome and elapsed_ms, and the error names outcome. The one-key
  // object `{"failed":null}` reads as the plain variant and is written as a string. `unknown`,
  // which other enums here accept, is not an outcome.
  testing::event_rows<RequestEnd>({
      same(R"({"outcome":"timeout","elapsed_ms":0})"),
      {R"({"outcome":{"failed":null},"elapsed_ms":0})", R"({"outcome":"failed","elapsed_ms":0})"},
      {R"({"outcome":"unknown","elapsed_ms":0})",
       "error: unknown variant `unknown`, expected one of `completed`, `failed`, `cancelled`, `timeout`"},
      {R"({"request_token":"$A"})", "error: missing field `outcome`"},
      {R"({"outcome":"failed"})", "error: missing field `elapsed_ms`"},
      {R"({"outcome":null,"elapsed_ms":0})",
       "error: invalid type: null, expected string or map"},
  });
  // Booleans are not coerced from text, so the quoted `"true"` is refused.
  testing::event_rows<RequestCancel>({
      same(R"({"phase":"unknown","accepted":false})"),
      {R"({"phase":"unknown","accepted":"true"})", "error: invalid type: string \"true\", expected a boolean"},
  });
  // The token is written first even when it was read last.
  testing::event_rows<RequestTimeout>({
      {R"({"phase":"semantic_committed","request_token":"$A"})",
       R"({"request_token":"$A","phase":"semantic_committed"})"},
  });
  // A null protocol is dropped. Variant names must match whole: `fence` is not taken as
  // `commit_fence`.
  testing::event_rows<ModelStage>({
      {R"({"stage":"commit_fence","elapsed_ms":4,"protocol":null})", R"({"stage":"commit_fence","elapsed_ms":4})"},
      {R"({"stage":"fence","elapsed_ms":4})",
       "error: unknown variant `fence`, expected one of `ingress_protocol`, `parse`, `externalize`, `prevalidate`, "
       "`plan`, `runtime_exclusion`, `connect`, `ttfb`, `commit_fence`"},
  });
}

// ----- Attempts -----

TEST(AttemptBodies, PresenceWidthsAndRefusals) {
  using namespace model;
  // Only the index is required. Null for the three optional keys checked here reads as absence, so
  // all of them vanish from the output.
  testing::event_rows<AttemptBegin>({
      same(R"({"attempt_index":7})"),
      {R"({"attempt_index":7,"binding_token":null,"native_model":null,"upstream_protocol":null})",
       R"({"attempt_index":7})"},
      {R"({"native_model":"m"})", "error: missing field `attempt_index`"},
  });
  // The token may be left out but the state may not; `unknown` has to be stated and is not filled
  // in for a missing key.
  testing::event_rows<SemanticCommit>({
      same(R"({"state":"unknown"})"),
      {R"({"attempt_token":"$A"})", "error: missing field `state`"},
  });
  // The first row shuffles the keys and uses the largest u64 twice, so it checks order and width
  // together. A status of 0 is written, since only absence drops it, and 65535 is the last u16
  // value accepted. Unlike the u64 overflow, 65536 is still an ordinary integer and so gives a
  // value error. `reasoning_fields_removed` is required even though 0 is valid. The nested
  // `commits` object may be absent or null, but once present it needs all three of its keys and
  // takes no others, and a null followed by an object is a duplicate.
  testing::event_rows<AttemptEnd>({
      {R"({"reasoning_fields_removed":18446744073709551615,"elapsed_ms":18446744073709551615,)"
       R"("commit":"transport_committed","outcome":"cancelled","http_status":0})",
       R"({"outcome":"cancelled","commit":"transport_committed","elapsed_ms":18446744073709551615,"http_status":0,)"
       R"("reasoning_fields_removed":18446744073709551615})"},
      same(R"({"outcome":"completed","commit":"unknown","elapsed_ms":1,"http_status":65535,)"
           R"("reasoning_fields_removed":0,"commits":{"upstream_request":"clear","downstream_headers":"clear",)"
           R"("downstream_body":"clear"}})"),
      {R"({"outcome":"completed","commit":"unknown","elapsed_ms":1,"http_status":65536,"reasoning_fields_removed":0})",
       "error: invalid value: integer `65536`, expected u16"},
      {R"({"outcome":"completed","commit":"unknown","elapsed_ms":1,"http_status":-1,"reasoning_fields_removed":0})",
       "error: invalid value: integer `-1`, expected u16"},
      {R"({"outcome":"completed","commit":"unknown","elapsed_ms":1,"reasoning_fields_removed":0,"native_model":null})",
       R"({"outcome":"completed","commit":"unknown","elapsed_ms":1,"reasoning_fields_removed":0})"},
      {R"({"outcome":"completed","commit":"unknown","elapsed_ms":1,"reasoning_fields_removed":0,)"
       R"("native_model":"a://b"})",
       "error: invalid native model identifier"},
      {R"({"commit":"unknown"})", "error: missing field `outcome`"},
      {R"({"outcome":"completed","elapsed_ms":1})", "error: missing field `commit`"},
      {R"({"outcome":"completed","commit":"unknown","elapsed_ms":1})",
       "error: missing field `reasoning_fields_removed`"},
      {R"({"outcome":"completed","commit":"unknown","elapsed_ms":1,"reasoning_fields_removed":0,"commits":null,)"
       R"("commits":{"upstream_request":"clear","downstream_headers":"clear","downstream_body":"clear"}})",
       "error: duplicate field `commits`"},
      {R"({"outcome":"completed","commit":"unknown","elapsed_ms":1,"reasoning_fields_removed":0,)"
       R"("commits":{"upstream_request":"clear","downstream_headers":"clear"}})",
       "error: missing field `downstream_body`"},
      {R"({"outcome":"completed","commit":"unknown","elapsed_ms":1,"reasoning_fields_removed":0,)"
       R"("commits":{"upstream_request":"clear","downstream_headers":"clear","downstream_body":"clear","x":1}})",
       "error: unknown field `x`, expected one of `upstream_request`, `downstream_headers`, `downstream_body`"},
  });
}

// ----- Upstream wire -----

TEST(WireRequestReasoning, EffortsAlwaysWrittenTheRestWhenPresent) {
  using model::WireRequestReasoning;
  // A default value shows the split between the keys: the three efforts are written as null, while
  // the other four are left out.
  EXPECT_EQ(codec::to_compact(WireRequestReasoning{}),
            R"({"responses_effort":null,"chat_effort":null,"messages_effort":null})");
  // Presence decides what is written, not truth: a budget of 0 and a `false` both come back. The
  // effort `none` is a variant with its own text and stays distinct from null. Absent efforts are
  // filled in as null, so even `{}` grows to three keys. Variant names are case-sensitive, which
  // is why `High` is refused.
  testing::event_rows<WireRequestReasoning>({
      {"{}", R"({"responses_effort":null,"chat_effort":null,"messages_effort":null})"},
      {R"({"messages_budget_tokens":0})",
       R"({"responses_effort":null,"chat_effort":null,"messages_effort":null,"messages_budget_tokens":0})"},
      {R"({"thinking_enabled":false,"enable_thinking":true,"responses_effort":"none"})",
       R"({"responses_effort":"none","chat_effort":null,"messages_effort":null,"enable_thinking":true,)"
       R"("thinking_enabled":false})"},
      {R"({"messages_budget_tokens":18446744073709551615,"messages_thinking":"other"})",
       R"({"responses_effort":null,"chat_effort":null,"messages_effort":null,"messages_thinking":"other",)"
       R"("messages_budget_tokens":18446744073709551615})"},
      {R"({"messages_budget_tokens":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"messages_budget_tokens":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"chat_effort":"High"})",
       "error: unknown variant `High`, expected one of `none`, `minimal`, `low`, `medium`, `high`, `xhigh`, `max`, "
       "`ultra`, `other`"},
      {R"({"chat_effort":null,"chat_effort":"low"})", "error: duplicate field `chat_effort`"},
  });
}

TEST(UpstreamWireBody, NullOrLeftOutKeyByKey) {
  using model::UpstreamWire;
  // The shortest text the writer gives. Four keys stay as null here (request_token, body_bytes,
  // http_status and request_reasoning), while the optional keys that follow them in the writer's
  // order are left out. The expected texts below are edits of this one.
  const std::string_view minimal =
      R"({"request_token":null,"phase":"request","bearer_present":false,"api_key_present":false,)"
      R"("authorization_bytes":0,"body_bytes":null,"http_status":null,"content_type":"missing",)"
      R"("request_reasoning":null})";
  // Apart from the content type, which is set by hand, the members keep their defaults, so this
  // also pins those defaults.
  UpstreamWire bare;
  bare.content_type = model::WireContentType::missing;
  EXPECT_EQ(codec::to_compact(bare), minimal);
  // The five required keys in the reverse of the writer's order, so each accepted row also checks
  // reordering. The closing brace is left off on purpose for the next helper to add.
  const std::string_view required =
      R"({"content_type":"missing","authorization_bytes":0,"api_key_present":false,"bearer_present":false,)"
      R"("phase":"request")";
  // Extra text must begin with a comma, because it follows the last required key directly.
  auto with = [&](std::string_view extra) { return std::string(required) + std::string(extra) + "}"; };
  // Derives an expected text from the minimal one: the first match of `replace_from` is swapped,
  // then `tail` goes in just before the closing brace. With an empty `replace_from` the search
  // returns position 0 and nothing is replaced, so `written("", "", tail)` only appends. A
  // non-empty `replace_from` must occur in the minimal text, otherwise the replace throws.
  auto written = [&](std::string_view replace_from, std::string_view replace_to, std::string_view tail = "") {
    std::string out(minimal);
    out.replace(out.find(replace_from), replace_from.size(), replace_to);
    out.insert(out.size() - 1, tail);
    return out;
  };
  // Optional keys given as null are dropped again, but an empty `request_reasoning` object is not
  // null and is written with its three null efforts. The appended `content_type` is a duplicate
  // because the required part already holds one. Rows that test a missing required key are spelled
  // out in full, since the helper supplies all five. Leaving `content_type` out, or giving null,
  // is an error and does not turn into the variant `missing`. With only two variants the message
  // reads "`http1` or `http2`" instead of "one of".
  const std::vector<std::pair<std::string, std::string>> rows = {
      {with(""), std::string(minimal)},
      {with(R"(,"request_kind":null,"attempt_index":null,"cpa_execution":null)"), std::string(minimal)},
      {with(R"(,"request_reasoning":{})"),
       written(R"("request_reasoning":null)",
               R"("request_reasoning":{"responses_effort":null,"chat_effort":null,"messages_effort":null})")},
      {with(R"(,"http_status":65535)"), written(R"("http_status":null)", R"("http_status":65535)")},
      {with(R"(,"http_status":0)"), written(R"("http_status":null)", R"("http_status":0)")},
      {with(R"(,"http_status":65536)"), "error: invalid value: integer `65536`, expected u16"},
      {with(R"(,"attempt_token":"$A")"), written("", "", R"(,"attempt_token":"$A")")},
      {with(R"(,"attempt_index":0)"), written("", "", R"(,"attempt_index":0)")},
      {with(R"(,"body_bytes":-2)"), "error: invalid value: integer `-2`, expected u64"},
      {with(R"(,"phase2":1)"),
       "error: unknown field `phase2`, expected one of `request_token`, `phase`, `bearer_present`, `api_key_present`, "
       "`authorization_bytes`, `body_bytes`, `http_status`, `content_type`, `request_reasoning`, `request_kind`, "
       "`attempt_token`, `attempt_index`, `native_model`, `upstream_request_token`, `http_protocol`, "
       "`provider_error`, `cpa_execution`"},
      {with(R"(,"content_type":"json")"), "error: duplicate field `content_type`"},
      {R"({"phase":"request","bearer_present":false,"api_key_present":false,"authorization_bytes":0})",
       "error: missing field `content_type`"},
      {R"({"phase":"request","bearer_present":false,"api_key_present":false,"authorization_bytes":0,)"
       R"("content_type":null})",
       "error: invalid type: null, expected string or map"},
      {R"({"phase":"request","bearer_present":false,"api_key_present":false,"content_type":"json"})",
       "error: missing field `authorization_bytes`"},
      {R"({"phase":"request","bearer_present":false,"api_key_present":false,"authorization_bytes":0,)"
       R"("content_type":"event-stream"})",
       "error: unknown variant `event-stream`, expected one of `json`, `event_stream`, `html`, `other`, `missing`"},
      {with(R"(,"http_protocol":"HTTP/2")"), "error: unknown variant `HTTP/2`, expected `http1` or `http2`"},
  };
  // The pairs own their strings, which are built at run time, and stay alive while each is
  // checked. The row helper expands `$A` in both halves, so the edits above can use the short
  // form.
  for (const auto& [input, expected] : rows) testing::event_rows<UpstreamWire>({{input, expected}});
}

TEST(SidecarExecutionRecord, StatusAnywhereUnknownIgnoresTheRestKnownIsStrict) {
  using model::SidecarExecution;
  // The unknown alternative writes its status alone, with no counters.
  EXPECT_EQ(codec::to_compact(SidecarExecution{model::SidecarExecutionUnknown{}}), R"({"status":"unknown"})");
  // Values 1, 0, 0, 0, in the writer's order; the positional row below repeats the same numbers.
  const std::string_view counters =
      R"("inference_attempts":1,"unauthorized_responses":0,"auth_recovery_attempts":0,"auth_recovery_successes":0)";
  // Places text on either side of the counters, which lets a row put the status before them, after
  // them, on both sides or nowhere. The text before must end with a comma and the text after must
  // start with one.
  auto known = [&](std::string_view before, std::string_view after) {
    return std::string("{") + std::string(before) + std::string(counters) + std::string(after) + "}";
  };
  const std::string known_plain = known(R"("status":"known",)", "");
  // The status selects the form wherever it stands, even after the counters, so the reader cannot
  // rely on meeting it first. With `unknown` the other keys are ignored, including the stray `x`;
  // with `known` an extra key such as `sixth` is refused. A null `inference` is dropped, but
  // inside a present one `first` and `last` are written as null. Counters are u8, so 256 is
  // refused, and upstream statuses are u16, so 65535 passes and 65536 does not. Two statuses are a
  // duplicate even when they agree.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {R"({"status":"unknown"})", R"({"status":"unknown"})"},
      {R"(["known",1,0,0,0])", known_plain},
      {known("", R"(,"status":"unknown","x":[1])"), R"({"status":"unknown"})"},
      {known_plain, known_plain},
      {known("", R"(,"status":"known")"), known_plain},
      {known(R"("status":"known",)", R"(,"inference":null)"), known_plain},
      {known(R"("status":"known",)", R"(,"inference":{"downstream_status":0})"),
       known(R"("status":"known",)", R"(,"inference":{"downstream_status":0,"first":null,"last":null})")},
      {known(R"("status":"known",)",
             R"(,"inference":{"downstream_status":200,"first":null,"last":{"ordinal":255,"upstream_status":65535,)"
             R"("phase":"body","error":"none"}})"),
       known(R"("status":"known",)",
             R"(,"inference":{"downstream_status":200,"first":null,"last":{"ordinal":255,"upstream_status":65535,)"
             R"("phase":"body","error":"none"}})")},
      {R"({"status":"known"})", "error: missing field `inference_attempts`"},
      {known(R"("status":"known",)", R"(,"sixth":0)"),
       "error: unknown field `sixth`, expected one of `inference_attempts`, `unauthorized_responses`, "
       "`auth_recovery_attempts`, `auth_recovery_successes`, `inference`"},
      {known(R"("status":"known",)", R"(,"status":"known")"), "error: duplicate field `status`"},
      {known(R"("status":"Known",)", ""), "error: unknown variant `Known`, expected `unknown` or `known`"},
      {known("", ""), "error: missing field `status`"},
      {R"({"status":"known","inference_attempts":256,"unauthorized_responses":0,"auth_recovery_attempts":0,)"
       R"("auth_recovery_successes":0})",
       "error: invalid value: integer `256`, expected u8"},
      {known(R"("status":"known",)",
             R"(,"inference":{"downstream_status":1,"first":{"ordinal":1,"upstream_status":65536,"phase":"body",)"
             R"("error":"dns"},"last":null})"),
       "error: invalid value: integer `65536`, expected u16"},
      {known(R"("status":"known",)",
             R"(,"inference":{"downstream_status":1,"first":{"ordinal":1,"upstream_status":null,"error":"tls"}})"),
       "error: missing field `phase`"},
  };
  // One call per pair; a failed comparison does not stop the remaining ones.
  for (const auto& [input, expected] : rows) testing::event_rows<SidecarExecution>({{input, expected}});
}

// ----- Reasoning clean-up -----

TEST(ReasoningCleanupBody, NineKeysAlwaysWritten) {
  using model::ReasoningCleanup;
  // The four optional keys, three tokens and the prefix length, are written as null here instead
  // of being left out, so the set of keys is the same for every body.
  const std::string_view minimal =
      R"({"request_token":null,"attempt_token":null,"attempt_index":0,"binding_token":null,)"
      R"("ingress_protocol":"open_ai_chat","upstream_protocol":"open_ai_chat","reason":"context_break_retry",)"
      R"("fields_removed_so_far":0,"cleaned_prefix_len":null})";
  // The second row gives only the five required keys, reversed, and must come back as the minimal
  // text. A prefix length of 0 stays 0 and is not merged with null. Null is accepted only where a
  // value is optional: for `fields_removed_so_far` it is a type error. The protocol and the reason
  // must match their names exactly, so `openai` and the upper-case reason are refused.
  testing::event_rows<ReasoningCleanup>({
      same(minimal),
      {R"({"fields_removed_so_far":0,"reason":"context_break_retry","upstream_protocol":"open_ai_chat",)"
       R"("ingress_protocol":"open_ai_chat","attempt_index":0})",
       minimal},
      same(R"({"request_token":null,"attempt_token":null,"attempt_index":0,"binding_token":null,)"
           R"("ingress_protocol":"unknown","upstream_protocol":"open_ai_responses",)"
           R"("reason":"request_protocol_projection","fields_removed_so_far":0,"cleaned_prefix_len":0})"),
      {R"({"attempt_index":0,"ingress_protocol":"open_ai_chat","upstream_protocol":"open_ai_chat",)"
       R"("fields_removed_so_far":0})",
       "error: missing field `reason`"},
      {R"({"attempt_index":0,"ingress_protocol":"open_ai_chat","upstream_protocol":"open_ai_chat",)"
       R"("reason":"context_break_retry","fields_removed_so_far":null})",
       "error: invalid type: null, expected u64"},
      {R"({"attempt_index":0,"ingress_protocol":"open_ai_chat","upstream_protocol":"openai",)"
       R"("reason":"context_break_retry","fields_removed_so_far":0})",
       "error: unknown variant `openai`, expected one of `open_ai_chat`, `open_ai_responses`, `anthropic_messages`, "
       "`unknown`"},
      {R"({"attempt_index":0,"ingress_protocol":"open_ai_chat","upstream_protocol":"open_ai_chat",)"
       R"("reason":"CONTEXT_BREAK_RETRY","fields_removed_so_far":0})",
       "error: unknown variant `CONTEXT_BREAK_RETRY`, expected one of `request_protocol_projection`, "
       "`context_break_retry`, `successful_prefix_reuse`, `response_protocol_projection`"},
  });
}

// ----- Response failures and completion evidence -----

TEST(ResponseFailureBody, RequestTokenNullOtherOptionalsLeftOut) {
  using model::ResponseFailure;
  // The request token is the one optional key written as null; the attempt token, field, frame
  // index, byte count and capture are left out when absent. Zero for the frame index or the byte
  // count is a real value and is kept. A capture needs both protocols, but its `last_event` may be
  // absent. The field name `unknown` is an ordinary variant that input has to spell exactly, not a
  // fallback for unrecognised names: `Unknown` is refused.
  testing::event_rows<ResponseFailure>({
      {R"({"attempt_index":0,"stage":"render","reason":"capability"})",
       R"({"request_token":null,"attempt_index":0,"stage":"render","reason":"capability"})"},
      same(R"({"request_token":"$A","attempt_index":0,"stage":"render","reason":"capability"})"),
      same(R"({"request_token":null,"attempt_index":18446744073709551615,"stage":"end_of_stream",)"
           R"("reason":"serialization","frame_index":0,"received_bytes":0})"),
      {R"({"stage":"render","reason":"capability"})", "error: missing field `attempt_index`"},
      {R"({"attempt_index":0,"reason":"capability"})", "error: missing field `stage`"},
      {R"({"attempt_index":0,"stage":"render"})", "error: missing field `reason`"},
      {R"({"attempt_index":18446744073709551616,"stage":"render","reason":"capability"})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      same(R"({"request_token":null,"attempt_index":0,"stage":"decode","reason":"invalid_json","field":"unknown",)"
           R"("capture":{"ingress_protocol":"open_ai_chat","upstream_protocol":"anthropic_messages"}})"),
      {R"({"attempt_index":0,"stage":"decode","reason":"invalid_json","capture":{"ingress_protocol":"open_ai_chat"}})",
       "error: missing field `upstream_protocol`"},
      same(R"({"request_token":null,"attempt_index":0,"stage":"decode","reason":"invalid_json",)"
           R"("capture":{"ingress_protocol":"open_ai_chat","upstream_protocol":"open_ai_chat",)"
           R"("last_event":{"event":"unknown","sse_event":"error","item":"unknown"}}})"),
      {R"({"attempt_index":0,"stage":"decode","reason":"invalid_json","field":"Unknown"})",
       "error: unknown variant `Unknown`, expected one of `object`, `choices`, `delta`, `content`, `tool_calls`, "
       "`tool_id`, `tool_name`, `tool_arguments`, `finish_reason`, `usage`, `system_fingerprint`, `service_tier`, "
       "`logprobs`, `model`, `id`, `type`, `index`, `role`, `output`, `status`, `unknown`"},
  });
  // Only `event` is required. The second `item` is refused although it is null and another key
  // stands between the two, so duplicates are tracked by key and not by value or position.
  testing::event_rows<model::ResponseEventShape>({
      same(R"({"event":"terminal"})"),
      {R"({"item":"web_search_call","event":"error","item":null})", "error: duplicate field `item`"},
      {R"({"event":"done"})",
       "error: unknown variant `done`, expected one of `response_started`, `output_item_added`, `output_item_done`, "
       "`content_part_added`, `content_part_done`, `text_delta`, `text_done`, `reasoning_part_added`, "
       "`reasoning_part_done`, `reasoning_delta`, `reasoning_done`, `tool_arguments_delta`, `tool_arguments_done`, "
       "`terminal`, `error`, `unknown`"},
      {R"({"event":"terminal","item":"Message"})",
       "error: unknown variant `Message`, expected one of `message`, `reasoning`, `function_call`, "
       "`custom_tool_call`, `web_search_call`, `unknown`"},
  });
}

TEST(NativeCompletionBody, TokensAndEvidencePresence) {
  using native_completion::NativeCompletionUnknown;
  // The default body has the request token as null and leaves out the attempt token, so the two
  // tokens differ in how absence is written. It also pins the default protocol and reason.
  EXPECT_EQ(codec::to_compact(NativeCompletionUnknown{}),
            R"({"request_token":null,"attempt_index":0,"upstream_protocol":"open_ai_chat",)"
            R"("evidence":{"reason":"event_type_missing"}})");
  // A missing request token is no error; it is written as null. Inside the evidence a null frame
  // index or event is dropped, while a frame index of 0 is kept. The frame index follows the u64
  // rules used elsewhere: -1 is a value error and 1.5 a type error. Empty evidence fails on its
  // reason, so the object cannot stand in for a missing one. Duplicates and unknown keys are
  // refused inside the evidence too, and the messages carry the bare key name without the path to
  // it.
  testing::event_rows<NativeCompletionUnknown>({
      {R"({"attempt_token":null,"attempt_index":0,"upstream_protocol":"unknown","evidence":{"reason":"generic",)"
       R"("frame_index":null,"event":null}})",
       R"({"request_token":null,"attempt_index":0,"upstream_protocol":"unknown","evidence":{"reason":"generic"}})"},
      same(R"({"request_token":null,"attempt_index":0,"attempt_token":"$B","upstream_protocol":"unknown",)"
           R"("evidence":{"reason":"delta_final_identity","frame_index":0}})"),
      {R"({"attempt_index":0,"upstream_protocol":"unknown","evidence":{"reason":"generic","frame_index":-1}})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"attempt_index":0,"upstream_protocol":"unknown","evidence":{"reason":"generic","frame_index":1.5}})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"upstream_protocol":"unknown","evidence":{"reason":"generic"}})", "error: missing field `attempt_index`"},
      {R"({"attempt_index":0,"evidence":{"reason":"generic"}})", "error: missing field `upstream_protocol`"},
      {R"({"attempt_index":0,"upstream_protocol":"unknown"})", "error: missing field `evidence`"},
      {R"({"attempt_index":0,"upstream_protocol":"unknown","evidence":{}})", "error: missing field `reason`"},
      {R"({"attempt_index":0,"upstream_protocol":"unknown","evidence":{"reason":"Generic"}})",
       "error: unknown variant `Generic`, expected one of `event_type_missing`, `event_type_mismatch`, "
       "`unowned_event`, `untracked_tool_item`, `terminal_status`, `missing_output`, `missing_output_item`, "
       "`item_identity`, `item_snapshot`, `added_text_prefix`, `invalid_delta`, `delta_position`, `delta_identity`, "
       "`delta_after_done`, `duplicate_done`, `delta_final_type`, `delta_final_identity`, `delta_final_text`, "
       "`done_final_text`, `evidence_budget`, `post_terminal`, `generic`"},
      {R"({"attempt_index":0,"upstream_protocol":"unknown","evidence":{"reason":"generic","event":null,)"
       R"("event":{"event":"terminal"}}})",
       "error: duplicate field `event`"},
      {R"({"attempt_token":null,"attempt_token":"$B","attempt_index":0,"upstream_protocol":"unknown",)"
       R"("evidence":{"reason":"generic"}})",
       "error: duplicate field `attempt_token`"},
      {R"({"attempt_index":0,"upstream_protocol":"unknown","evidence":{"reason":"generic","why":1}})",
       "error: unknown field `why`, expected one of `reason`, `frame_index`, `event`"},
  });
}

}  // namespace
}  // namespace norvane_diagnostics::event
