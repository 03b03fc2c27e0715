/*
 * Checks when a candidate protocol profile may be used with an executable candidate, and how these
 * records look in JSON. closed_profile and CandidateFixture build two sides that agree; the table
 * tests take fresh copies, change some part and compare the outcome. The parts tested first, a
 * native target against its credential destination and the lookup of the reasoning profile for a
 * control, come back among the rules of validate_for_candidate. The two builders must stay in
 * step, or rows that expect success fail and rows that expect refusal prove nothing.
 */
#include "norvane/domain/routing/gateway_candidate.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "norvane/domain/compute/management.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing::gateway_execution {
namespace {

using reasoning::ExactNativeReasoningV1;
using testing::check_buffered_rows;
using testing::check_value_rows;
using CandidateRuntime = compute::registry::ConnectorRuntimeKind;
using CandidateValue = GatewayNativeReasoningValueV1;

// Shared by the fixture's target and the native target rows. Its path, /v1/responses, must equal
// the request_path that closed_profile gives the connector.
const std::string protocol_uri = "https://api.example.com/v1/responses";

// Kind and render are separate arguments, so a row can pair two that do not belong together, such
// as a discrete kind with a budget render.
GatewayReasoningProfileCapabilityV1 profile_of(std::string id, GatewayReasoningControlKindV1 kind,
                                               GatewayNativeReasoningRenderV1 render) {
  return {.profile_id = std::move(id), .control_kind = kind, .render = std::move(render)};
}

GatewayReasoningProfileCapabilityV1 budget_profile(std::string id, UpstreamProtocol protocol, std::uint64_t tokens) {
  // The range cannot hold, with a minimum of 99999 over a maximum of 1 and a step of 0, yet rows
  // using this helper still expect a match. The lookup therefore goes by id, kind, protocol and
  // selected tokens and leaves the range alone.
  return profile_of(std::move(id), GatewayReasoningControlKindV1::budget,
                    ExactBudget{.protocol = protocol, .fields = {}, .budget_path = {"x"}, .selected_tokens = tokens,
                                .min_tokens = 99999, .max_tokens = 1, .step_tokens = 0});
}

// Sets a single field. The lookup judges both where the field sits and what it holds, so rows vary
// the path and the value independently of the id.
GatewayReasoningProfileCapabilityV1 toggle_profile(std::string id, UpstreamProtocol protocol,
                                                   std::vector<std::string> path, CandidateValue value) {
  return profile_of(std::move(id), GatewayReasoningControlKindV1::toggle,
                    ExactFields{.protocol = protocol, .fields = {{std::move(path), std::move(value)}}});
}

// A profile that closes against `candidate_profile_candidate` below: a user-configured native target, the
// connector's path equal to the target's, every critical fact exact and a budget control of 8192.
GatewayCandidateProtocolProfileV1 closed_profile() {
  // Built anew on each call, so a test can change its copy without touching the next row.
  GatewayCandidateProtocolProfileV1 profile;
  profile.schema_version = "norvane.candidate-protocol-profile/v1";
  profile.path_id = "responses";
  profile.ingress_protocol = UpstreamProtocol::responses;
  // The text before the "@" and the number after it both go into the credential destination, here
  // profile/x and 1. A native target recorded for another revision, such as 2, is refused.
  profile.adapter_revision = "profile/x@1";
  profile.serializer_revision = "s1";
  profile.decoder_revision = "d1";
  auto& capability = profile.capability;
  capability.schema_version = "norvane.candidate-capability/v1";
  capability.capability_id = "cap";
  // Text here and a number in CandidateFixture, so "7" has to match 7. While the capability ids
  // are equal, "07", "+7" and "7 " are all refused.
  capability.capability_revision = "7";
  capability.upstream_protocol = UpstreamProtocol::responses;
  capability.model_configuration_id = "cfg";
  capability.native_model = "model-1";
  // The two budgets differ in id and tokens, which gives the lookup a wrong one to pass over; the
  // first is the match for the fixture's 8192.
  capability.reasoning_profiles = {budget_profile("budget-8192", UpstreamProtocol::responses, 8192),
                                   budget_profile("budget-4096", UpstreamProtocol::responses, 4096)};
  // Must name exactly one entry of reasoning_profiles, and that entry must be the one that renders
  // the candidate's control.
  capability.selected_reasoning_profile_id = "budget-8192";
  // Exact means known, not true: exact(false) closes as well, while unknown() does not.
  capability.native_streaming = GatewayCriticalFactV1<bool>::exact(true);
  capability.native_provider_state = GatewayNativeProviderStateEmissionV1::never;
  auto& connector = profile.connector;
  connector.schema_version = "norvane.connector-profile/v1";
  connector.connector_id = "conn";
  connector.connector_revision = "3";
  connector.upstream_protocol = UpstreamProtocol::responses;
  // Has to equal the path in a user-configured target's uri character for character; a trailing
  // slash is already a difference.
  connector.request_path = "/v1/responses";
  connector.authentication = GatewayCriticalFactV1<GatewayAuthenticationSemanticsV1>::exact(Bearer{});
  // Empty but known. The default-built semantics count as an exact fact, which unknown() would
  // not.
  connector.headers = GatewayCriticalFactV1<GatewayHeaderSemanticsV1>::exact({});
  connector.errors = GatewayCriticalFactV1<GatewayErrorSemanticsV1>::exact({});
  return profile;
}

// The members of an executable candidate the closing check reads, owned here for the view.
struct CandidateFixture {
  // The defaults from here on mirror closed_profile. Changing one side alone breaks the row "as
  // built", and the refusal rows would then be refused for the wrong reason.
  std::string model_configuration_id = "cfg";
  std::string native_transport_model = "model-1";
  std::string capability_id = "cap";
  std::uint64_t capability_revision = 7;
  std::string connector_id = "conn";
  std::uint64_t connector_revision = 3;
  CandidateRuntime runtime = CandidateRuntime::builtin_native;
  // The path in this uri is held against the connector's request_path. A RegisteredHttps target is
  // not compared that way, so rows switch to one to lift this and other ties.
  GatewayOperationalTargetV1 target = UserConfiguredNative{protocol_uri};
  UpstreamProtocol upstream_protocol = UpstreamProtocol::responses;
  // Matches the profile budget-8192, where the id and selected_tokens both carry the number; one
  // of them alone is not enough.
  ExactNativeReasoningV1 reasoning = ExactNativeReasoningV1::Budget{"budget_tokens", 8192, {}};

  // Taken after a row has made its change, so the view shows the changed members. The endpoint is
  // derived from target, which keeps the two in agreement when a row replaces the target. Keep the
  // fixture alive while its view is in use.
  CandidateProtocolView view() const {
    return {.model_configuration_id = model_configuration_id,
            .native_transport_model = native_transport_model,
            .capability_id = capability_id,
            .capability_revision = capability_revision,
            .connector_id = connector_id,
            .connector_revision = connector_revision,
            .endpoint = target.uri(),
            .connector_runtime = runtime,
            .operational_target = target,
            .upstream_protocol = upstream_protocol,
            .exact_reasoning = reasoning};
  }
};

// The destination computed by the management target, as the daemon records it for a native target.
std::string destination_for(std::string scheme, std::string host, std::uint16_t port, std::string path,
                            UpstreamProtocol protocol, std::string id, std::uint64_t revision) {
  // The order is scheme, host, port, path, protocol, profile id, revision. The host goes in
  // without brackets, ::1 and not [::1], and the port is spelled out even where the uri leaves it
  // to the scheme, 443 for https and 80 for http.
  compute::management::ComputeManagementTargetV2 target{std::move(scheme), std::move(host), port, std::move(path),
                                                        protocol,         std::move(id),   revision};
  // A target that yields no destination gives an empty text here instead of ending the test.
  return target.credential_destination().value_or("");
}

GatewayNativeProfileTargetV2 native_target_of(std::string uri, std::string destination) {
  // Nothing is checked at this point, so rows can join a uri with a destination computed for
  // something else; validate_for is what compares the two.
  return {UserConfiguredNative{std::move(uri)}, std::move(destination)};
}

// The destination ties a native target to one scheme, host, port, path, protocol, profile id and
// revision. The rows change one of these while keeping the recorded destination, or spell the same
// values differently, and ask whether validate_for still accepts the pair.
TEST(GatewayNativeProfileTarget, CredentialDestination) {
  // Belongs to https, api.example.com, port 443, /v1/responses, the responses protocol, profile/x
  // and revision 1. Being written out, it stays put if the computation changes, whereas the rows
  // built with destination_for move along with it.
  const std::string expected = "compute-target/dd97fa388242aeccf0df764a9bdb108b";
  // Different spellings can agree: for https, no port, :443 and :+0443 give the same destination,
  // and so do an upper-case scheme and host. Revision "+1" counts as 1, but 0 is refused. Among
  // the refused numbers, 18446744073709551616 is one above the largest u64 and 65536 one above the
  // largest u16. A uri without a scheme or without a path is refused too.
  const struct {
    std::string uri;
    std::string adapter_revision;
    std::string destination;
    std::string connector_path;
    bool valid;
  } rows[] = {
      {protocol_uri, "profile/x@1", expected, "/v1/responses", true},
      {"https://api.example.com:443/v1/responses", "profile/x@1", expected, "/v1/responses", true},
      {"https://api.example.com:+0443/v1/responses", "profile/x@+1", expected, "/v1/responses", true},
      {"HTTPS://API.example.com:443/v1/responses", "profile/x@1", expected, "/v1/responses", true},
      {"https://api.example.com/v1/responses", "a@b@profile/x@1",
       destination_for("https", "api.example.com", 443, "/v1/responses", UpstreamProtocol::responses, "a@b@profile/x",
                       1),
       "/v1/responses", false},  // "@" is no byte of a profile id
      {"http://api.example.com/v1/responses", "profile/x@1",
       destination_for("http", "api.example.com", 80, "/v1/responses", UpstreamProtocol::responses, "profile/x", 1),
       "/v1/responses", true},
      {"http://[::1]:8080/v1/responses", "profile/x@1",
       destination_for("http", "::1", 8080, "/v1/responses", UpstreamProtocol::responses, "profile/x", 1),
       "/v1/responses", true},
      {"http://[::1]/v1/responses", "profile/x@1",
       destination_for("http", "::1", 80, "/v1/responses", UpstreamProtocol::responses, "profile/x", 1),
       "/v1/responses", true},
      // Adapter revision
      {protocol_uri, "profile/x", expected, "/v1/responses", false},
      {protocol_uri, "profile/x@", expected, "/v1/responses", false},
      {protocol_uri, "profile/x@1a", expected, "/v1/responses", false},
      {protocol_uri, "profile/x@18446744073709551616", expected, "/v1/responses", false},
      {protocol_uri, "profile/x@0", expected, "/v1/responses", false},
      // Computed for another port, path, revision or protocol
      {"https://api.example.com:8443/v1/responses", "profile/x@1", expected, "/v1/responses", false},
      {protocol_uri, "profile/x@2", expected, "/v1/responses", false},
      {protocol_uri, "profile/x@1",
       destination_for("https", "api.example.com", 443, "/v1/responses", UpstreamProtocol::messages, "profile/x", 1),
       "/v1/responses", false},
      {"https://api.example.com/v2/responses", "profile/x@1", expected, "/v2/responses", false},
      // The target's path must be the connector's
      {protocol_uri, "profile/x@1", expected, "/v1/responses/", false},
      // Uri shape
      {"api.example.com/v1/responses", "profile/x@1", expected, "/v1/responses", false},
      {"https://api.example.com", "profile/x@1", expected, "/v1/responses", false},
      {"https://[::1/v1/responses", "profile/x@1", expected, "/v1/responses", false},
      {"https://[::1]x/v1/responses", "profile/x@1", expected, "/v1/responses", false},
      {"https://[::1]:/v1/responses", "profile/x@1", expected, "/v1/responses", false},
      {"https://[::1]:65536/v1/responses", "profile/x@1", expected, "/v1/responses", false},
      {"https://api.example.com:x/v1/responses", "profile/x@1", expected, "/v1/responses", false},
      {"ftp://api.example.com/v1/responses", "profile/x@1", expected, "/v1/responses", false},
  };
  for (const auto& row : rows) {
    // Fresh for each row, because the two assignments below must not carry over to the next one.
    auto profile = closed_profile();
    profile.adapter_revision = row.adapter_revision;
    profile.connector.request_path = row.connector_path;
    // Rows here have no name, so the uri and the adapter revision are printed to tell which one
    // failed.
    EXPECT_EQ(native_target_of(row.uri, row.destination).validate_for(profile), row.valid)
        << row.uri << " " << row.adapter_revision;
  }
}

// The array form takes the members by position, target first, and is written back as an object. In
// the object form the order is free, but a missing or null destination and an unknown member are
// refused.
TEST(GatewayNativeProfileTarget, ReadsObjectsAndPairs) {
  check_value_rows<GatewayNativeProfileTargetV2>({
      {R"({"credential_destination_ref":"compute-target/a","operational_target":{"kind":"registered_https","uri":"u"}})",
       R"({"operational_target":{"kind":"registered_https","uri":"u"},"credential_destination_ref":"compute-target/a"})"},
      {R"([{"kind":"user_configured_native","uri":"u"},"d"])",
       R"({"operational_target":{"kind":"user_configured_native","uri":"u"},"credential_destination_ref":"d"})"},
      {R"({"operational_target":{"kind":"registered_https","uri":"u"}})",
       "error: missing field `credential_destination_ref`"},
      {R"({"operational_target":{"kind":"registered_https","uri":"u"},"credential_destination_ref":"d","x":1})",
       "error: unknown field `x`, expected `operational_target` or `credential_destination_ref`"},
      {R"({"operational_target":{"kind":"registered_https","uri":"u"},"credential_destination_ref":null})",
       "error: invalid type: null, expected a string"},
  });
  // Inside an optional, null reads as no target and is written as null. Leaving the member out
  // altogether is done by the profile that holds it.
  check_value_rows<std::optional<GatewayNativeProfileTargetV2>>({{"null", "null"}});
}

// Read through an optional, so null is valid and means no dialect, while 1 still fails with the
// enumeration's own message. The name is accepted bare or as an object holding null, and is
// written back bare.
TEST(ResponsesDialect, Forms) {
  check_value_rows<std::optional<ResponsesDialectV1>>({
      {R"("standard_json")", R"("standard_json")"},
      {R"({"standard_json":null})", R"("standard_json")"},
      {"null", "null"},
      {R"("Standard_json")", "error: unknown variant `Standard_json`, expected `standard_json`"},
      {R"({"standard_json":1})", "error: invalid type: integer `1`, expected unit"},
      {R"({"other":null})", "error: unknown variant `other`, expected `standard_json`"},
      {"1", "error: invalid type: integer `1`, expected string or map"},
  });
}

// Position is pinned as well as presence: follow_request_reasoning stands before schema_version,
// and native_target comes last.
TEST(GatewayCandidateProtocolProfile, WritesOptionalMembersOnlyWhenSet) {
  auto profile = closed_profile();
  auto written = json::codec::to_compact(profile);
  EXPECT_TRUE(written.starts_with(R"({"schema_version":"norvane.candidate-protocol-profile/v1","path_id":)"))
      << written;
  // Searches the complete text, so the member may not appear at all, not even as null.
  EXPECT_EQ(written.find("native_target"), std::string::npos);
  EXPECT_EQ(written.find("follow_request_reasoning"), std::string::npos);

  // closed_profile does not set this member and its default is left out above; true is written.
  profile.follow_request_reasoning = true;
  // Writing does not validate: "u" has no scheme, host or path and would be refused by
  // validate_for.
  profile.native_target = native_target_of("u", "d");
  written = json::codec::to_compact(profile);
  EXPECT_TRUE(written.starts_with(R"({"follow_request_reasoning":true,"schema_version":)")) << written;
  // The last brace closes the profile, which shows that nothing follows native_target.
  EXPECT_TRUE(written.ends_with(
      R"(,"native_target":{"operational_target":{"kind":"user_configured_native","uri":"u"},)"
      R"("credential_destination_ref":"d"}})"))
      << written;
}

// The lookup returns the one profile that renders the control, and nullptr when none or more than
// one does. What counts depends on the control: id and tokens for a budget, id and a switching
// field for a toggle, the name for a fixed control, id and a string value for a chosen level.
// Budgets and chosen levels also need the render's protocol to be the capability's.
TEST(GatewayCandidateProtocolProfile, ReasoningProfileLookup) {
  const auto responses = UpstreamProtocol::responses;
  const auto chat = UpstreamProtocol::chat_completions;
  const std::vector<std::string> effort{"reasoning", "effort"};
  const std::vector<std::string> thinking_type{"thinking", "type"};
  const ExactNativeReasoningV1 budget = ExactNativeReasoningV1::Budget{"budget_tokens", 8192, {}};
  // The flag decides the id, enabled for true and disabled for false. The field at
  // reasoning.effort has to agree as well, so "high" under the id disabled is found for neither
  // flag.
  const ExactNativeReasoningV1 effort_on = ExactNativeReasoningV1::Toggle{"reasoning_effort", true, {}};
  const ExactNativeReasoningV1 effort_off = ExactNativeReasoningV1::Toggle{"reasoning_effort", false, {}};
  // Found through the string "enabled" at thinking.type. A bool under the control's own name does
  // not count, and neither does the string at thinking alone.
  const ExactNativeReasoningV1 deepseek_on = ExactNativeReasoningV1::Toggle{"deepseek_thinking", true, {}};
  // Found through a bool at a path equal to the parameter's name, enable_thinking. The same bool
  // at "other" and the string at thinking.type are passed over.
  const ExactNativeReasoningV1 enable_on = ExactNativeReasoningV1::Toggle{"enable_thinking", true, {}};
  const ExactNativeReasoningV1 fixed = ExactNativeReasoningV1::Fixed{"standard", {}};
  // Looks for the id high together with a field that holds the string "high". The first text,
  // effort, need not be in the path, since the matching row puts its value under "any".
  const ExactNativeReasoningV1 chosen = ExactNativeReasoningV1::Profile{"effort", "high", {}};
  // Id and value are separate arguments so that a row can give the id high the value "low", which
  // must not match.
  const auto discrete = [&](std::string id, UpstreamProtocol protocol, CandidateValue value) {
    return profile_of(std::move(id), GatewayReasoningControlKindV1::discrete,
                      ExactFields{.protocol = protocol, .fields = {{{"any"}, std::move(value)}}});
  };
  // Built without fields or a protocol, so a fixed profile using it can match by its id alone,
  // under a chat capability here.
  const auto none = GatewayNativeReasoningRenderV1(NoControlParameter{});
  // found is an index into the row's own profiles, and an empty one expects nullptr. In "two
  // budgets" both entries match, and the lookup gives nothing rather than the first.
  const struct {
    std::string name;
    UpstreamProtocol protocol;
    std::vector<GatewayReasoningProfileCapabilityV1> profiles;
    ExactNativeReasoningV1 control;
    std::optional<std::size_t> found;
  } rows[] = {
      {"budget by id and tokens", responses,
       {budget_profile("budget-4096", responses, 4096), budget_profile("budget-8192", responses, 8192)}, budget, 1},
      {"budget id without its tokens", responses, {budget_profile("budget-8192", responses, 4096)}, budget, {}},
      {"budget under another protocol", responses, {budget_profile("budget-8192", chat, 8192)}, budget, {}},
      {"budget under another kind", responses,
       {profile_of("budget-8192", GatewayReasoningControlKindV1::discrete,
                   ExactBudget{.protocol = responses, .fields = {}, .budget_path = {}, .selected_tokens = 8192,
                               .min_tokens = 0, .max_tokens = 0, .step_tokens = 0})},
       budget, {}},
      {"two budgets", responses,
       {budget_profile("budget-8192", responses, 8192), budget_profile("budget-8192", responses, 8192)}, budget, {}},
      {"none", responses, {}, budget, {}},
      {"effort on", responses, {toggle_profile("enabled", responses, effort, std::string("high"))}, effort_on, 0},
      {"effort off by an on field", responses, {toggle_profile("disabled", responses, effort, std::string("high"))},
       effort_off, {}},
      {"effort on under the id disabled", responses,
       {toggle_profile("disabled", responses, effort, std::string("high"))}, effort_on, {}},
      {"toggle without fields", responses,
       {profile_of("enabled", GatewayReasoningControlKindV1::toggle, ExactFields{.protocol = responses, .fields = {}})},
       effort_on, {}},
      {"deepseek by its string", chat, {toggle_profile("enabled", chat, thinking_type, std::string("enabled"))},
       deepseek_on, 0},
      {"deepseek by a bool", chat, {toggle_profile("enabled", chat, {"deepseek_thinking"}, true)}, deepseek_on, {}},
      {"deepseek string elsewhere", chat, {toggle_profile("enabled", chat, {"thinking"}, std::string("enabled"))},
       deepseek_on, {}},
      {"chat bool on the parameter path", chat, {toggle_profile("enabled", chat, {"enable_thinking"}, true)},
       enable_on, 0},
      {"chat bool off the parameter path", chat, {toggle_profile("enabled", chat, {"other"}, true)}, enable_on, {}},
      {"chat string is no toggle", chat, {toggle_profile("enabled", chat, thinking_type, std::string("enabled"))},
       enable_on, {}},
      {"fixed by name, any protocol", chat,
       {profile_of("standard", GatewayReasoningControlKindV1::fixed, none)}, fixed, 0},
      {"fixed under another name", chat, {profile_of("other", GatewayReasoningControlKindV1::fixed, none)}, fixed,
       {}},
      {"discrete by a string value", responses, {discrete("high", responses, std::string("high"))}, chosen, 0},
      {"discrete without the value", responses, {discrete("high", responses, std::string("low"))}, chosen, {}},
      {"discrete under another protocol", responses, {discrete("high", chat, std::string("high"))}, chosen, {}},
  };
  for (const auto& row : rows) {
    auto profile = closed_profile();
    // Set apart from the renders' own protocol: "budget under another protocol" keeps responses
    // here and puts chat in the render, and that alone loses the match.
    profile.capability.upstream_protocol = row.protocol;
    // Replaces both default budgets; if they stayed, budget-8192 could answer a row that expects
    // nothing.
    profile.capability.reasoning_profiles = row.profiles;
    const auto* found = profile.reasoning_profile_for(row.control);
    if (row.found) {
      // Compares addresses, not contents. The result points into the profile's own vector, so it
      // is valid only until that vector is changed or destroyed.
      EXPECT_EQ(found, &profile.capability.reasoning_profiles[*row.found]) << row.name;
    } else {
      EXPECT_EQ(found, nullptr) << row.name;
    }
  }
  auto profile = closed_profile();
  const auto* found = profile.reasoning_profile_for(budget);
  // Ends the test on nullptr, before the lines below read through the pointer.
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->profile_id, "budget-8192");
  // std::get throws if the render holds another alternative, so this pins the type of the render
  // as well as its tokens.
  EXPECT_EQ(std::get<ExactBudget>(found->render).selected_tokens, 8192u);
}

using ProfileChange = std::function<void(GatewayCandidateProtocolProfileV1&, CandidateFixture&)>;

// The numbers in the names are the rules given in the comments between the rows. A row starts from
// a closed pair; several change the profile and the candidate together so that the two still agree
// and only the rule in question can refuse.
TEST(GatewayCandidateProtocolProfile, ValidateForCandidate) {
  // Fits protocol_uri and the default adapter revision profile/x@1, with port 443 spelled out.
  // Changing either default means changing these arguments too.
  const std::string destination =
      destination_for("https", "api.example.com", 443, "/v1/responses", UpstreamProtocol::responses, "profile/x", 1);
  // Captures destination by reference, which holds because it is declared in this test body and
  // outlasts the rows and the loop that call them.
  const auto with_native = [&](GatewayCandidateProtocolProfileV1& profile) {
    profile.native_target = native_target_of(protocol_uri, destination);
  };
  // Rows that expect true are not padding: they mark where a rule is waived, for instance for a
  // registered target or a profile with a native one, and a stricter check would break them.
  const struct {
    std::string name;
    ProfileChange change;
    bool closed;
  } rows[] = {
      {"as built", [](auto&, auto&) {}, true},
      {"native target", [&](auto& p, auto&) { with_native(p); }, true},
      {"registered target", [](auto&, auto& c) { c.target = RegisteredHttps{"https://api.example.com/v2/x"}; },
       true},
      // 1: exactly one profile renders the control
      {"1 no rendering profile", [](auto&, auto& c) { c.reasoning = ExactNativeReasoningV1::Budget{"b", 1, {}}; },
       false},
      {"1 two rendering profiles",
       [](auto& p, auto&) { p.capability.reasoning_profiles.push_back(p.capability.reasoning_profiles[0]); }, false},
      // 2: schemas
      {"2 profile schema", [](auto& p, auto&) { p.schema_version = "norvane.candidate-protocol-profile/v2"; }, false},
      {"2 capability schema", [](auto& p, auto&) { p.capability.schema_version = ""; }, false},
      {"2 connector schema", [](auto& p, auto&) { p.connector.schema_version = "norvane.connector-profile/V1"; },
       false},
      // 3: texts with a character that is not white space
      {"3 surrounding spaces", [](auto& p, auto&) { p.path_id = " p "; }, true},
      {"3 blank path id", [](auto& p, auto&) { p.path_id = " \u00a0\u3000"; }, false},
      {"3 empty decoder", [](auto& p, auto&) { p.decoder_revision = ""; }, false},
      // 4: the capability id
      {"4 another capability id", [](auto& p, auto&) { p.capability.capability_id = "other"; }, false},
      {"4 another id, registered target",
       [](auto& p, auto& c) {
         // The registered target set below waives the comparison of ids. The same change with the
         // fixture's user-configured target is refused in the row above.
         p.capability.capability_id = "other";
         c.target = RegisteredHttps{"https://api.example.com/v2/x"};
       },
       true},
      {"4 another id, native target",
       [&](auto& p, auto&) {
         // A native target in the profile waives the comparison of ids too, even though the
         // candidate keeps its user-configured target.
         with_native(p);
         p.capability.capability_id = "other";
       },
       true},
      {"4 blank id, registered target",
       [](auto& p, auto& c) {
         // The waiver covers the comparison only: an id of nothing but white space is refused even
         // for a registered target.
         p.capability.capability_id = " ";
         c.target = RegisteredHttps{"https://api.example.com/v2/x"};
       },
       false},
      // 5: the capability revision
      {"5 revision 0", [](auto& p, auto& c) {
         // Both sides become 0, so they agree and the refusal comes from the value 0 itself.
         p.capability.capability_revision = "0";
         c.capability_revision = 0;
       },
       false},
      {"5 empty revision", [](auto& p, auto&) { p.capability.capability_revision = ""; }, false},
      {"5 trailing space", [](auto& p, auto&) { p.capability.capability_revision = "7 "; }, false},
      {"5 plus sign, same ids", [](auto& p, auto&) { p.capability.capability_revision = "+7"; }, false},
      {"5 leading zero, same ids", [](auto& p, auto&) { p.capability.capability_revision = "07"; }, false},
      {"5 another revision", [](auto&, auto& c) { c.capability_revision = 8; }, false},
      {"5 plus sign, other ids, registered",
       [](auto& p, auto& c) {
         // "+9" neither equals the candidate's 7 nor is plain decimal, yet the pair closes. With
         // differing ids allowed by the registered target, the revision only has to read as a
         // positive number.
         p.capability.capability_revision = "+9";
         p.capability.capability_id = "other";
         c.target = RegisteredHttps{"https://api.example.com/v2/x"};
       },
       true},
      // 6: model configuration and native model
      {"6 model configuration", [](auto&, auto& c) { c.model_configuration_id = "cfg2"; }, false},
      {"6 native model", [](auto&, auto& c) { c.native_transport_model = "Model-1"; }, false},
      // 7: capability and connector protocols
      {"7 connector protocol", [](auto& p, auto&) { p.connector.upstream_protocol = UpstreamProtocol::messages; },
       false},
      // 8: the candidate's protocol
      {"8 candidate protocol", [](auto&, auto& c) { c.upstream_protocol = UpstreamProtocol::messages; }, false},
      {"8 candidate protocol, registered",
       [](auto&, auto& c) {
         // With the default target this same protocol is refused in the row above; the registered
         // target set below lifts the comparison.
         c.upstream_protocol = UpstreamProtocol::messages;
         c.target = RegisteredHttps{"https://api.example.com/v2/x"};
       },
       true},
      // 9: the connector and its revision as plain decimal
      {"9 connector id", [](auto&, auto& c) { c.connector_id = "conn2"; }, false},
      {"9 connector revision with a plus", [](auto& p, auto&) { p.connector.connector_revision = "+3"; }, false},
      {"9 another connector revision", [](auto&, auto& c) { c.connector_revision = 4; }, false},
      // 10: the target rules
      {"10 bridge with a native target",
       [&](auto& p, auto& c) {
         // The native target itself is in order, so the refusal comes from pairing it with the
         // bridge runtime. The next row shows the bridge passing without one.
         with_native(p);
         c.runtime = CandidateRuntime::cpa_bridge;
       },
       false},
      {"10 bridge without one", [](auto&, auto& c) { c.runtime = CandidateRuntime::cpa_bridge; }, true},
      {"10 user target on another path", [](auto& p, auto&) { p.connector.request_path = "/v1/chat"; }, false},
      {"10 registered target takes the connector's path",
       [](auto& p, auto& c) {
         // The registered uri's own path, /v2/x, may differ from the connector's, as the row
         // "registered target" shows. The connector's path is still judged, and one with a ".."
         // segment is refused.
         p.connector.request_path = "/v1/../x";
         c.target = RegisteredHttps{"https://api.example.com/v2/x"};
       },
       false},
      {"10 native target for another revision",
       [&](auto& p, auto&) {
         // The destination was computed for revision 1, so raising the adapter revision to 2 makes
         // the recorded one stale.
         with_native(p);
         p.adapter_revision = "profile/x@2";
       },
       false},
      {"10 native target the native runtime cannot carry",
       [&](auto& p, auto&) {
         // Uri and destination are the ones that pass in with_native, so only the kind of target
         // differs from a pair that closes.
         p.native_target = GatewayNativeProfileTargetV2{ManagedSidecarLoopback{protocol_uri, 1, 1}, destination};
       },
       false},
      // 11: critical facts
      {"11 provider state unknown",
       [](auto& p, auto&) { p.capability.native_provider_state = GatewayNativeProviderStateEmissionV1::unknown; },
       false},
      {"11 streaming unknown",
       [](auto& p, auto&) { p.capability.native_streaming = GatewayCriticalFactV1<bool>::unknown(); }, false},
      {"11 streaming exact false",
       [](auto& p, auto&) { p.capability.native_streaming = GatewayCriticalFactV1<bool>::exact(false); }, true},
      {"11 authentication unknown",
       [](auto& p, auto&) {
         // Replaces the known Bearer semantics. A fact that is not known is enough to refuse, with
         // nothing else changed.
         p.connector.authentication = GatewayCriticalFactV1<GatewayAuthenticationSemanticsV1>::unknown();
       },
       false},
      {"11 headers unknown",
       [](auto& p, auto&) { p.connector.headers = GatewayCriticalFactV1<GatewayHeaderSemanticsV1>::unknown(); },
       false},
      {"11 errors unknown",
       [](auto& p, auto&) { p.connector.errors = GatewayCriticalFactV1<GatewayErrorSemanticsV1>::unknown(); },
       false},
      // 12: the selected profile, once, and the one that renders
      {"12 another selected profile",
       [](auto& p, auto&) { p.capability.selected_reasoning_profile_id = "budget-4096"; }, false},
      {"12 selected id shared",
       [](auto& p, auto&) {
         // The added entry shares the selected id but has another protocol and 1 token, so it does
         // not render the control. The lookup still finds exactly one profile, and only the
         // repeated id can cause the refusal.
         p.capability.reasoning_profiles.push_back(budget_profile("budget-8192", UpstreamProtocol::messages, 1));
       },
       false},
  };
  for (const auto& row : rows) {
    auto profile = closed_profile();
    // Both sides are rebuilt for each row, since a change may touch either of them.
    CandidateFixture candidate;
    // Has to run before view() is called, or the check would see the candidate as it was.
    row.change(profile, candidate);
    const auto result = profile.validate_for_candidate(candidate.view());
    // The row name is the only clue to the rule at fault, because the refusals in this table share
    // one message.
    EXPECT_EQ(result.has_value(), row.closed) << row.name;
    // The error may be read only when there is no value, so rows that close skip the text
    // comparison.
    if (!result) {
      EXPECT_EQ(result.error().display(), "compiled AgentPlan candidate is not closed") << row.name;
    }
  }
}

}  // namespace
}  // namespace norvane_domain::routing::gateway_execution
