/*
 * Checks the stored form of a model's capabilities: how it is read from and written to JSON, how
 * compile expands it into a full candidate profile for one upstream protocol, and how freeze
 * reduces that profile back to the stored form. The row tests fix the accepted texts and the exact
 * error messages. The compile tests start from one shared sample whose tool and vision support
 * vary. Generated records then check that freeze undoes compile, and a golden test at the end pins
 * the compact text, the canonical text and the digest of a capability and connector pair.
 */
#include "norvane/domain/routing/stored_capability.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing::stored_capability {
namespace {

namespace gw = gateway_execution;
using json::codec::to_compact;
using testing::check_value_rows;
using BoolFact = GatewayCriticalFactV1<bool>;
using CountFact = GatewayCriticalFactV1<std::uint64_t>;
using TotalFact = GatewayCriticalFactV1<std::optional<std::uint64_t>>;
// The generated test indexes this array with pick(3) and also loops over it, so a protocol added
// here is compiled in the loop but is drawn for reasoning parameters only once that bound grows
// too.
constexpr UpstreamProtocol protocols[] = {UpstreamProtocol::responses, UpstreamProtocol::chat_completions,
                                          UpstreamProtocol::messages};

// Tool and vision support are the only inputs, because they decide most of the request fields that
// the compile tests compare. The reasoning profile list stays empty, so a test that indexes it has
// to push an entry first.
StoredModelCapabilitiesV1 sample(BoolFact tools, BoolFact vision) {
  StoredModelCapabilitiesV1 stored;
  stored.capability_id = "cap";
  stored.capability_revision = "3";
  stored.model_configuration_id = "cfg";
  stored.native_model = "m";
  stored.model_support = {tools, vision};
  // The three limits cover three different states: a known number, a number not known, and a total
  // that is known not to exist. The last is exact with an empty optional, which is written as a
  // null value and is not the same as unknown.
  stored.max_input_tokens = CountFact::exact(1000);
  stored.max_output_tokens = CountFact::unknown();
  stored.max_total_tokens = TotalFact::exact(std::nullopt);
  stored.native_streaming = BoolFact::exact(true);
  // No profile in the sample has this id. Compile still yields a profile, so the selected id does
  // not have to match a listed entry.
  stored.selected_reasoning_profile_id = "none";
  return stored;
}

// Each row pairs an input with the text it is written back as, or with the error it must give. An
// input may be an object or an array in field order: in the fourth row the parameter is a pair of
// path and value, and the value is itself a pair of kind and content. Either form is written back
// as an object.
TEST(StoredReasoningParameters, Rows) {
  // Reading checks shape and integer type but not sense. The budget row keeps a minimum of 5 above
  // a maximum of 1, a step of 0, and the largest 64-bit number without loss, while 1.0 and -1 are
  // refused as token counts. An extra protocol is dropped for no_control_parameter, yet an extra
  // budget_path under fields is an error.
  check_value_rows<StoredReasoningParametersV1>({
      {R"({"protocol":"messages","kind":"no_control_parameter"})", R"({"kind":"no_control_parameter"})"},
      {R"(["no_control_parameter"])", R"({"kind":"no_control_parameter"})"},
      {R"({"kind":"fields","protocol":"responses","fields":[]})",
       R"({"kind":"fields","protocol":"responses","fields":[]})"},
      {R"(["fields","messages",[[["thinking","type"],["string","enabled"]]]])",
       R"({"kind":"fields","protocol":"messages","fields":[{"path":["thinking","type"],"value":{"kind":"string","value":"enabled"}}]})"},
      {R"({"kind":"budget","protocol":"messages","fields":[],"budget_path":[],"selected_tokens":18446744073709551615,"min_tokens":5,"max_tokens":1,"step_tokens":0})",
       R"({"kind":"budget","protocol":"messages","fields":[],"budget_path":[],"selected_tokens":18446744073709551615,"min_tokens":5,"max_tokens":1,"step_tokens":0})"},
      {R"({"kind":"fields","protocol":"responses","fields":[],"budget_path":[]})",
       "error: unknown field `budget_path`, expected `protocol` or `fields`"},
      {R"({"kind":"fields","fields":[]})", "error: missing field `protocol`"},
      {R"({"kind":"budget","protocol":"messages","fields":[],"budget_path":[],"selected_tokens":1,"min_tokens":0,"max_tokens":1})",
       "error: missing field `step_tokens`"},
      {R"({"kind":"budget","protocol":"messages","fields":[],"budget_path":[],"selected_tokens":1.0,"min_tokens":0,"max_tokens":1,"step_tokens":1})",
       "error: invalid type: floating point `1.0`, expected u64"},
      {R"({"kind":"budget","protocol":"messages","fields":[],"budget_path":[],"selected_tokens":-1,"min_tokens":0,"max_tokens":1,"step_tokens":1})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"kind":"exact_fields","protocol":"responses","fields":[]})",
       "error: unknown variant `exact_fields`, expected one of `no_control_parameter`, `fields`, `budget`"},
      {R"({"kind":"Fields","protocol":"responses","fields":[]})",
       "error: unknown variant `Fields`, expected one of `no_control_parameter`, `fields`, `budget`"},
      {R"({"kind":"fields","protocol":"responses","fields":[{"path":[],"value":{"kind":"bool","value":true},"x":1}]})",
       "error: unknown field `x`, expected `path` or `value`"},
  });
}

TEST(StoredModelCapabilities, Rows) {
  // A complete record in the order the writer uses, so it serves both as an input and as the
  // expected output of the shorter and positional spellings below. Its selected id "x" differs
  // from its only profile id "t", and reading accepts that.
  const std::string full =
      R"({"capability_id":"c","capability_revision":"3","model_configuration_id":"m","native_model":"n",)"
      R"("model_support":{"tools":{"state":"unknown"},"vision":{"state":"unknown"}},)"
      R"("max_input_tokens":{"state":"unknown"},"max_output_tokens":{"state":"exact","value":5},)"
      R"("max_total_tokens":{"state":"exact","value":null},"native_streaming":{"state":"exact","value":false},)"
      R"("reasoning_profiles":[{"profile_id":"t","control_kind":"toggle","parameters":{"kind":"no_control_parameter"}}],)"
      R"("selected_reasoning_profile_id":"x"})";
  // Returns an edited copy and leaves the full text alone. The searched text must occur in it
  // exactly: otherwise find gives npos and replace throws std::out_of_range, so the fragments
  // below have to follow any change to the full text.
  const auto replaced = [&full](std::string_view from, std::string_view to) {
    std::string text = full;
    return text.replace(text.find(from), from.size(), to);
  };
  // In the positional form an unknown fact is a pair with null, and the control kind is an object
  // with one key. That form needs all 11 elements, so dropping the last gives the length error.
  // The final row shows that a stored record refuses an upstream protocol of its own: the protocol
  // is given to compile instead.
  check_value_rows<StoredModelCapabilitiesV1>({
      {full, full},
      // A total limit known to be absent may leave out its value; the other limits may not.
      {replaced(R"("max_total_tokens":{"state":"exact","value":null})", R"("max_total_tokens":{"state":"exact"})"),
       full},
      {replaced(R"("max_output_tokens":{"state":"exact","value":5})", R"("max_output_tokens":{"state":"exact"})"),
       "error: missing field `value`"},
      {replaced(R"("native_streaming":{"state":"exact","value":false})", R"("native_streaming":{"state":"exact"})"),
       "error: missing field `value`"},
      {R"(["c","3","m","n",[["unknown",null],["unknown",null]],["unknown",null],["exact",5],["exact",null],["exact",false],[["t",{"toggle":null},["no_control_parameter"]]],"x"])",
       full},
      {R"(["c","3","m","n",[["unknown",null],["unknown",null]],["unknown",null],["exact",5],["exact",null],["exact",false],[]])",
       "error: invalid length 10, expected struct StoredModelCapabilitiesV1 with 11 elements"},
      {R"({"capability_id":"c","capability_revision":3,"model_configuration_id":"m","native_model":"n","model_support":{"tools":{"state":"unknown"},"vision":{"state":"unknown"}},"max_input_tokens":{"state":"unknown"},"max_output_tokens":{"state":"unknown"},"max_total_tokens":{"state":"unknown"},"native_streaming":{"state":"unknown"},"reasoning_profiles":[],"selected_reasoning_profile_id":""})",
       "error: invalid type: integer `3`, expected a string"},
      {R"({"capability_id":"c","capability_revision":"3","model_configuration_id":"m","native_model":"n","model_support":{"tools":{"state":"unknown"},"vision":{"state":"unknown"}},"max_input_tokens":{"state":"unknown"},"max_output_tokens":{"state":"unknown"},"max_total_tokens":{"state":"unknown"},"native_streaming":{"state":"unknown"},"reasoning_profiles":[]})",
       "error: missing field `selected_reasoning_profile_id`"},
      {R"({"capability_id":"c","capability_revision":"3","model_configuration_id":"m","native_model":"n","model_support":{"tools":{"state":"unknown"},"vision":{"state":"unknown"}},"max_input_tokens":{"state":"unknown"},"max_output_tokens":{"state":"unknown"},"max_total_tokens":{"state":"unknown"},"native_streaming":{"state":"unknown"},"reasoning_profiles":[],"selected_reasoning_profile_id":"","upstream_protocol":"messages"})",
       "error: unknown field `upstream_protocol`, expected one of `capability_id`, `capability_revision`, "
       "`model_configuration_id`, `native_model`, `model_support`, `max_input_tokens`, `max_output_tokens`, "
       "`max_total_tokens`, `native_streaming`, `reasoning_profiles`, `selected_reasoning_profile_id`"},
  });
}

// With tools known to work and vision known to be absent, any other difference from the golden
// profile for the responses protocol comes from the protocol itself. Under messages,
// mid-conversation instructions, strict tools and the "none" tool choice are unsupported even
// though function tools are exact.
TEST(StoredModelCapabilities, CompileUnderMessages) {
  const auto profile =
      sample(BoolFact::exact(true), BoolFact::exact(false)).compile(UpstreamProtocol::messages);
  // The media type list is exact and empty because vision is known to be false. Unknown vision
  // gives an unknown list instead, so a reader can tell "no image types" from "not known".
  EXPECT_EQ(
      to_compact(profile.request),
      R"({"text":"exact","initial_instructions":"exact","mid_conversation_instructions":"unsupported",)"
      R"("image_url":"unsupported","image_base64":"unsupported","image_base64_media_types":{"state":"exact","value":[]},)"
      R"("function_tools":"exact","strict_tools":"unsupported","tool_choice_none":"unsupported",)"
      R"("tool_choice_auto":"exact","tool_choice_required_any":"exact","tool_choice_required_named":"exact",)"
      R"("parallel_tools":"exact","tool_roundtrip":"exact","tool_result_text":"exact","tool_result_json":"exact",)"
      R"("logical_tool_id_mapping":"exact","provider_state":"exact"})");
  // The refusal style depends on the protocol: the same field is exact_delta in the golden profile
  // compiled for responses.
  EXPECT_EQ(to_compact(profile.response.stream_refusal), R"({"kind":"terminal_classified"})");
  EXPECT_EQ(to_compact(profile.native_provider_state), R"("native")");
  // The sample holds no estimator, so these numbers are supplied by compile and are not part of
  // the stored record.
  EXPECT_EQ(
      to_compact(profile.context.estimator),
      R"({"state":"exact","value":{"revision":"byte-upper-bound/v1","bytes_per_token":1,"fixed_overhead_tokens":0}})");
}

TEST(StoredModelCapabilities, CompileFollowsSupportAndProtocol) {
  using gw::GatewayFidelityV1;
  // Each row gives the two support facts and a protocol, then the expected results. Function tools
  // and images follow the facts: true gives exact, false unsupported, unknown stays unknown.
  // Strict tools also follow the tools fact except under messages, where the third row expects
  // unsupported although tool support is unknown. Provider state ignores both facts and is
  // unsupported only in the chat completions row, where the native provider state is "never".
  const struct {
    BoolFact tools;
    BoolFact vision;
    UpstreamProtocol protocol;
    GatewayFidelityV1 strict_tools, function_tools, image_url, provider_state;
    std::string_view media_types, native_provider_state;
  } rows[] = {
      {BoolFact::exact(true), BoolFact::exact(false), UpstreamProtocol::responses, GatewayFidelityV1::exact,
       GatewayFidelityV1::exact, GatewayFidelityV1::unsupported, GatewayFidelityV1::exact,
       R"({"state":"exact","value":[]})", R"("native")"},
      {BoolFact::unknown(), BoolFact::exact(true), UpstreamProtocol::chat_completions,
       GatewayFidelityV1::unknown, GatewayFidelityV1::unknown, GatewayFidelityV1::exact,
       GatewayFidelityV1::unsupported,
       R"({"state":"exact","value":["image/gif","image/jpeg","image/png","image/webp"]})", R"("never")"},
      {BoolFact::unknown(), BoolFact::unknown(), UpstreamProtocol::messages, GatewayFidelityV1::unsupported,
       GatewayFidelityV1::unknown, GatewayFidelityV1::unknown, GatewayFidelityV1::exact,
       R"({"state":"unknown"})", R"("native")"},
      {BoolFact::exact(false), BoolFact::unknown(), UpstreamProtocol::responses,
       GatewayFidelityV1::unsupported, GatewayFidelityV1::unsupported, GatewayFidelityV1::unknown,
       GatewayFidelityV1::exact, R"({"state":"unknown"})", R"("native")"},
  };
  for (const auto& row : rows) {
    const auto profile = sample(row.tools, row.vision).compile(row.protocol);
    EXPECT_EQ(profile.request.strict_tools, row.strict_tools);
    EXPECT_EQ(profile.request.function_tools, row.function_tools);
    // The request and response sides must agree, so one expected column serves both: a model that
    // cannot be given tools is not reported as able to call them.
    EXPECT_EQ(profile.response.tool_calls, row.function_tools);
    EXPECT_EQ(profile.request.image_url, row.image_url);
    // Both ways of sending an image depend on the same vision fact, so they share a column.
    EXPECT_EQ(profile.request.image_base64, row.image_url);
    EXPECT_EQ(profile.request.provider_state, row.provider_state);
    EXPECT_EQ(profile.response.provider_state, row.provider_state);
    // Known vision yields four media types, known absence yields an empty list, and unknown
    // support yields no list at all.
    EXPECT_EQ(to_compact(profile.request.image_base64_media_types), row.media_types);
    EXPECT_EQ(to_compact(profile.native_provider_state), row.native_provider_state);
  }
}

// Edits the fields of a compiled profile that the stored form does not keep, then freezes and
// compiles again. The edits must vanish and the derived values return, which shows that freeze
// does not carry them along.
TEST(StoredModelCapabilities, FreezeDropsWhatCompileDerives) {
  StoredModelCapabilitiesV1 stored = sample(BoolFact::exact(true), BoolFact::exact(true));
  // The sample has no reasoning profiles, so this entry is the one that index 0 refers to below.
  stored.reasoning_profiles.push_back({"t", gw::GatewayReasoningControlKindV1::toggle, NoControlParameter{}});
  auto profile = stored.compile(UpstreamProtocol::responses);
  profile.schema_version = "other";
  profile.reasoning_profiles[0].accounting = gw::GatewayReasoningAccountingV1::additive;
  // Extra reserved tokens go with the additive accounting set above. Both must be reset together:
  // accounting returns to within_output_cap and the reservation to 0.
  profile.reasoning_profiles[0].additional_reservation_tokens = 500;
  const auto again = StoredModelCapabilitiesV1::freeze(profile).compile(UpstreamProtocol::responses);
  EXPECT_EQ(again.schema_version, "norvane.candidate-capability/v1");
  EXPECT_EQ(again.reasoning_profiles[0].accounting, gw::GatewayReasoningAccountingV1::within_output_cap);
  EXPECT_EQ(again.reasoning_profiles[0].additional_reservation_tokens, 0u);
}

// Generated stored capabilities survive a compile and a freeze under every protocol.
TEST(StoredModelCapabilities, FreezeInvertsCompile) {
  // The fixed seed gives the same sequence on each run of a build, so a failing round can be
  // repeated. Adding, removing or reordering draws changes every record generated after that
  // point.
  std::mt19937_64 random(28);
  // Gives a number from 0 to n - 1. The bound must not be zero, since it is used as a divisor.
  const auto pick = [&](std::uint64_t n) { return random() % n; };
  const auto bool_fact = [&] { return pick(3) == 0 ? BoolFact::unknown() : BoolFact::exact(pick(2) == 0); };
  const auto count_fact = [&] { return pick(3) == 0 ? CountFact::unknown() : CountFact::exact(random()); };
  // Repeats one letter zero to three times: a length of 3 and a letter draw of 2 give "ccc". Empty
  // and repeated ids are therefore common, and the round trip has to hold for them too.
  const auto text = [&] { return std::string(pick(4), static_cast<char>('a' + pick(26))); };
  // The return type is spelled out because the branches return a bool, a string and an integer,
  // from which a lambda cannot deduce a single type.
  const auto value = [&]() -> gw::GatewayNativeReasoningValueV1 {
    switch (pick(3)) {
      case 0:
        return pick(2) == 0;
      case 1:
        return text();
      default:
        return random();
    }
  };
  // Builds zero to two parameters, each with a path of two segments that may be empty strings.
  const auto parameters = [&] {
    std::vector<StoredNativeParameterV1> out(pick(3));
    for (auto& parameter : out) parameter = {{text(), text()}, value()};
    return out;
  };
  // Each of the 200 records is compiled under all three protocols, which makes 600 round trips.
  for (int round = 0; round < 200; ++round) {
    StoredModelCapabilitiesV1 stored;
    stored.capability_id = text();
    stored.capability_revision = std::to_string(random());
    stored.model_configuration_id = text();
    stored.native_model = text();
    stored.model_support = {bool_fact(), bool_fact()};
    stored.max_input_tokens = count_fact();
    stored.max_output_tokens = count_fact();
    // Covers all three states of the total limit, so a conversion that confused "known to be
    // absent" with "unknown" would fail the comparison.
    switch (pick(3)) {
      case 0:
        stored.max_total_tokens = TotalFact::unknown();
        break;
      case 1:
        stored.max_total_tokens = TotalFact::exact(std::nullopt);
        break;
      default:
        stored.max_total_tokens = TotalFact::exact(random());
    }
    stored.native_streaming = bool_fact();
    // Adds zero to three profiles. The count is drawn once, and the test for zero comes before the
    // decrement matters, so the unsigned counter does not wrap.
    for (auto n = pick(4); n > 0; --n) {
      StoredReasoningParametersV1 render;
      // This protocol belongs to the reasoning parameters and is drawn apart from the one passed
      // to compile. A record may thus hold messages parameters while being compiled for responses,
      // and compile must carry them over unchanged.
      const auto protocol = protocols[pick(3)];
      switch (pick(3)) {
        case 0:
          render = NoControlParameter{};
          break;
        case 1:
          render = Fields{protocol, parameters()};
          break;
        default:
          // The four token numbers are drawn independently, so the minimum may exceed the maximum
          // and the selected amount may lie outside both. The round trip holds only if neither
          // direction clamps, sorts or rejects them.
          render = Budget{protocol, parameters(), {text()}, random(), random(), random(), random()};
      }
      // The control kind is cast from 0 to 3, so a kind with a higher value would not be generated
      // until that bound is raised.
      stored.reasoning_profiles.push_back(
          {text(), static_cast<gw::GatewayReasoningControlKindV1>(pick(4)), std::move(render)});
    }
    stored.selected_reasoning_profile_id = text();
    for (const auto protocol : protocols) {
      const auto compiled = stored.compile(protocol);
      EXPECT_EQ(compiled.upstream_protocol, protocol);
      // Compares the whole record, including the order of the profiles. The stored record is
      // reused for the next protocol, and it is printed on failure so the case can be rebuilt by
      // hand.
      EXPECT_EQ(StoredModelCapabilitiesV1::freeze(compiled), stored) << to_compact(stored);
    }
  }
}

}  // namespace
}  // namespace norvane_domain::routing::stored_capability

namespace norvane_domain::routing::stored_capability {
namespace {

// A full candidate capability profile and connector profile, pinned as the daemon digests them. The
// canonical text and digest are also produced by fixtures/gateway_profile_pair.py from the two compact
// texts alone, so a writer mistake cannot pin itself here.
TEST(GatewayProfileGolden, CompactCanonicalAndDigest) {
  StoredModelCapabilitiesV1 stored = sample(BoolFact::exact(true), BoolFact::unknown());
  // The explicit std::string matters because the value type can also hold a bool, and a bare
  // literal is a pointer that converts to bool.
  stored.reasoning_profiles.push_back(
      {"high", gw::GatewayReasoningControlKindV1::discrete,
       Fields{UpstreamProtocol::responses,
              {{{"reasoning", "effort"}, gw::GatewayNativeReasoningValueV1(std::string("high"))}}}});
  // Replaces the sample's "none", so here the selected id does name a listed profile.
  stored.selected_reasoning_profile_id = "high";
  const auto capability = stored.compile(UpstreamProtocol::responses);
  // The values are positional and the first six are all strings, so swapping two of them would
  // still compile. The compact text below shows which field each one fills, for example "endp" as
  // endpoint_id and "12" as connector_revision.
  gw::GatewayConnectorProfileV1 connector{
      "norvane.connector-profile/v1",
      "prov",
      "endp",
      "ent",
      "conn",
      "12",
      UpstreamProtocol::responses,
      "/v1/responses",
      GatewayCriticalFactV1<gw::GatewayAuthenticationSemanticsV1>::exact(gw::Bearer{}),
      GatewayCriticalFactV1<gw::GatewayHeaderSemanticsV1>::exact(
          {"application/json", {{"x-version", "2"}}, {"authorization", "cookie"}}),
      GatewayCriticalFactV1<gw::GatewayErrorSemanticsV1>::exact({true, true, "retry-after"})};
  // The pieces are joined into one text and are cut at arbitrary points, often inside a key, so
  // search for short fragments when editing. Parameters stored with kind "fields" appear here as
  // "exact_fields" under "render", with accounting and reservation added. An unknown fact has no
  // value key, while the absent total limit keeps an explicit null.
  EXPECT_EQ(
      to_compact(capability),
      R"({"schema_version":"norvane.candidate-capability/v1","capability_id":"cap","capability_revision":"3",)"
      R"("upstream_protocol":"responses","model_configuration_id":"cfg","native_model":"m","model_support":{")"
      R"(tools":{"state":"exact","value":true},"vision":{"state":"unknown"}},"request":{"text":"exact","initi)"
      R"(al_instructions":"exact","mid_conversation_instructions":"exact","image_url":"unknown","image_base64)"
      R"(":"unknown","image_base64_media_types":{"state":"unknown"},"function_tools":"exact","strict_tools":")"
      R"(exact","tool_choice_none":"exact","tool_choice_auto":"exact","tool_choice_required_any":"exact","too)"
      R"(l_choice_required_named":"exact","parallel_tools":"exact","tool_roundtrip":"exact","tool_result_text)"
      R"(":"exact","tool_result_json":"exact","logical_tool_id_mapping":"exact","provider_state":"exact"},"re)"
      R"(sponse":{"text":"exact","reasoning":"exact","refusal":"exact","tool_calls":"exact","logical_tool_id_)"
      R"(mapping":"exact","usage":"exact","finish_reason":"exact","typed_error":"exact","provider_state":"exa)"
      R"(ct","stream_refusal":{"kind":"exact_delta"},"stream_text_delta":"exact","stream_tool_argument_delta")"
      R"(:"exact","stream_reasoning_delta":"exact","stream_usage":"exact"},"reasoning_profiles":[{"profile_id)"
      R"(":"high","control_kind":"discrete","render":{"kind":"exact_fields","protocol":"responses","fields":[)"
      R"({"path":["reasoning","effort"],"value":{"kind":"string","value":"high"}}]},"accounting":"within_outp)"
      R"(ut_cap","additional_reservation_tokens":0}],"selected_reasoning_profile_id":"high","context":{"max_i)"
      R"(nput_tokens":{"state":"exact","value":1000},"max_output_tokens":{"state":"unknown"},"max_total_token)"
      R"(s":{"state":"exact","value":null},"estimator":{"state":"exact","value":{"revision":"byte-upper-bound)"
      R"(/v1","bytes_per_token":1,"fixed_overhead_tokens":0}}},"native_streaming":{"state":"exact","value":tr)"
      R"(ue},"native_provider_state":"native"})");
  // Required headers are written as an array of name and value pairs, not as an object, so
  // canonical key sorting does not touch their order.
  EXPECT_EQ(
      to_compact(connector),
      R"({"schema_version":"norvane.connector-profile/v1","provider_id":"prov","endpoint_id":"endp","entitlem)"
      R"(ent_id":"ent","connector_id":"conn","connector_revision":"12","upstream_protocol":"responses","reque)"
      R"(st_path":"/v1/responses","authentication":{"state":"exact","value":{"kind":"bearer"}},"headers":{"st)"
      R"(ate":"exact","value":{"content_type":"application/json","required_headers":[["x-version","2"]],"forb)"
      R"(idden_forward_headers":["authorization","cookie"]}},"errors":{"state":"exact","value":{"http_status_)"
      R"(typed":true,"sse_error_typed":true,"retry_after_header":"retry-after"}}})");
  // The two profiles form one array with the capability first. Array order is kept, so swapping
  // them would change both the canonical text and the digest.
  const json::Value pair = json::Array{json::codec::to_value(capability), json::codec::to_value(connector)};
  // Canonical form sorts the keys of every object, nested ones included: the capability now starts
  // with capability_id, where its compact text starts with schema_version. Moving a field in a
  // struct can therefore break the compact texts above while this one still holds.
  EXPECT_EQ(
      json::to_canonical(pair),
      R"([{"capability_id":"cap","capability_revision":"3","context":{"estimator":{"state":"exact","value":{")"
      R"(bytes_per_token":1,"fixed_overhead_tokens":0,"revision":"byte-upper-bound/v1"}},"max_input_tokens":{)"
      R"("state":"exact","value":1000},"max_output_tokens":{"state":"unknown"},"max_total_tokens":{"state":"e)"
      R"(xact","value":null}},"model_configuration_id":"cfg","model_support":{"tools":{"state":"exact","value)"
      R"(":true},"vision":{"state":"unknown"}},"native_model":"m","native_provider_state":"native","native_st)"
      R"(reaming":{"state":"exact","value":true},"reasoning_profiles":[{"accounting":"within_output_cap","add)"
      R"(itional_reservation_tokens":0,"control_kind":"discrete","profile_id":"high","render":{"fields":[{"pa)"
      R"(th":["reasoning","effort"],"value":{"kind":"string","value":"high"}}],"kind":"exact_fields","protoco)"
      R"(l":"responses"}}],"request":{"function_tools":"exact","image_base64":"unknown","image_base64_media_t)"
      R"(ypes":{"state":"unknown"},"image_url":"unknown","initial_instructions":"exact","logical_tool_id_mapp)"
      R"(ing":"exact","mid_conversation_instructions":"exact","parallel_tools":"exact","provider_state":"exac)"
      R"(t","strict_tools":"exact","text":"exact","tool_choice_auto":"exact","tool_choice_none":"exact","tool)"
      R"(_choice_required_any":"exact","tool_choice_required_named":"exact","tool_result_json":"exact","tool_)"
      R"(result_text":"exact","tool_roundtrip":"exact"},"response":{"finish_reason":"exact","logical_tool_id_)"
      R"(mapping":"exact","provider_state":"exact","reasoning":"exact","refusal":"exact","stream_reasoning_de)"
      R"(lta":"exact","stream_refusal":{"kind":"exact_delta"},"stream_text_delta":"exact","stream_tool_argume)"
      R"(nt_delta":"exact","stream_usage":"exact","text":"exact","tool_calls":"exact","typed_error":"exact",")"
      R"(usage":"exact"},"schema_version":"norvane.candidate-capability/v1","selected_reasoning_profile_id":")"
      R"(high","upstream_protocol":"responses"},{"authentication":{"state":"exact","value":{"kind":"bearer"}})"
      R"(,"connector_id":"conn","connector_revision":"12","endpoint_id":"endp","entitlement_id":"ent","errors)"
      R"(":{"state":"exact","value":{"http_status_typed":true,"retry_after_header":"retry-after","sse_error_t)"
      R"(yped":true}},"headers":{"state":"exact","value":{"content_type":"application/json","forbidden_forwar)"
      R"(d_headers":["authorization","cookie"],"required_headers":[["x-version","2"]]}},"provider_id":"prov",)"
      R"("request_path":"/v1/responses","schema_version":"norvane.connector-profile/v1","upstream_protocol":")"
      R"(responses"}])");
  // One digest covers the pair, so a changed field name, value or compile default in either
  // profile changes it. The text comparisons above run first and show where the difference lies.
  EXPECT_EQ(change::CanonicalDigest::of(pair).text(),
            "sha256:d5e67870579a3a8fd61b1f4f10b5d05f4cbf674a99eabd27c005d171308b0bc4");
}

}  // namespace
}  // namespace norvane_domain::routing::stored_capability
