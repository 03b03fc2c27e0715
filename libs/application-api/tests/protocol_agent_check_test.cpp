/*
 * Pins how an agent check request and its model target are read, written, digested and judged.
 * Reading and judging are separate steps: the reader settles shape, number type and known names,
 * while valid_target decides whether scope, target and model-call permission fit together. A
 * target that reads without error can therefore still be refused later, for example one with an
 * empty context id or a revision of 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/application_api/protocol/agent_check.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::protocol {
namespace {

using namespace test_support;
using norvane_domain::agent_vocabulary::AgentModelSurfaceV2;

TEST(ProtocolAgentCheck, TargetIsReadStrictly) {
  constexpr std::string_view target =
      R"({"context_id":"ctx","surface":"hermes_cli","expected_applied_revision":7,"client_model_ids":["a","b"]})";
  // The empty id, revision 0 and empty model list in the third row read without complaint.
  // Refusing them is left to valid_target, tested further down.
  check_value_rows<AgentModelCheckTargetV2>({
      {target, target},
      {R"(["ctx","hermes_cli",7,["a","b"]])", target},
      {R"({"client_model_ids":[],"expected_applied_revision":0,"surface":"codex_cli","context_id":""})",
       R"({"context_id":"","surface":"codex_cli","expected_applied_revision":0,"client_model_ids":[]})"},
      {R"({"client_model_ids":[],"expected_applied_revision":0,"surface":{"codex_cli":null},"context_id":""})",
       "error: invalid type: map, expected a string"},
      {R"(["ctx","hermes_cli",7])",
       "error: invalid length 3, expected struct AgentModelCheckTargetV2 with 4 elements"},
      {R"({"context_id":"ctx","surface":"hermes_cli","expected_applied_revision":7,"client_model_ids":[],"x":1})",
       "error: unknown field `x`, expected one of `context_id`, `surface`, `expected_applied_revision`, "
       "`client_model_ids`"},
      {R"({"context_id":"ctx","surface":"hermes_cli","client_model_ids":[]})",
       "error: missing field `expected_applied_revision`"},
      {R"({"context_id":"ctx","surface":"hermes_cli","expected_applied_revision":-1,"client_model_ids":[]})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"context_id":"ctx","surface":"hermes_cli","expected_applied_revision":1.5,"client_model_ids":[]})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"context_id":"ctx","surface":"hermes_cli","expected_applied_revision":7.0,"client_model_ids":[]})",
       "error: invalid type: floating point `7.0`, expected u64"},
      {R"({"context_id":"ctx","surface":"vim","expected_applied_revision":7,"client_model_ids":[]})",
       "error: unknown variant `vim`, expected one of `codex_cli`, `codex_desktop`, `claude_cli`, "
       "`qoder_cli`, "
       "`pi_cli`, `dsh_cli`, `dsh_desktop`, `opencode_cli`, `hermes_cli`"},
      {R"({"context_id":"ctx","surface":"hermes_cli","expected_applied_revision":7,"client_model_ids":[1]})",
       "error: invalid type: integer `1`, expected a string"},
  });
  // The outer array is the list and the inner ones are positional targets. One short element fails
  // the whole list, and the length reported, 1, is that of the element.
  check_value_rows<std::vector<AgentModelCheckTargetV2>>({
      {R"([["c","pi_cli",1,["m"]]])",
       R"([{"context_id":"c","surface":"pi_cli","expected_applied_revision":1,"client_model_ids":["m"]}])"},
      {R"([["c","pi_cli",1,["m"]],["c"]])",
       "error: invalid length 1, expected struct AgentModelCheckTargetV2 with 4 elements"},
  });
}

// Initialised by position, so it depends on the declaration order of the members. The two model
// ids differ only in case and must count as distinct: repeats are refused, and the unchanged live
// request below has to pass.
AgentModelCheckTargetV2 good_target() {
  return AgentModelCheckTargetV2{"ctx", AgentModelSurfaceV2::claude_cli, {3}, {"model-a", "Model-A"}};
}

// An absent target leaves its member out altogether and does not write null. This matters for the
// digest, which would change with an added member.
TEST(ProtocolAgentCheck, RequestWritesTheTargetOnlyWhenPresent) {
  AgentCheckRequestV1 request{.agent_id = "codex",
                              .scope = AgentCheckScopeV1::collaboration,
                              .suite = AgentCheckSuiteV1::quick,
                              .allow_model_call = false,
                              .target = std::nullopt};
  const std::string four =
      R"({"agent_id":"codex","scope":"collaboration","suite":"quick","allow_model_call":false})";
  EXPECT_EQ(codec::to_compact(request), four);
  // The digest is taken over exactly the written members.
  EXPECT_EQ(digest(request), norvane_domain::change::CanonicalDigest::of(parsed(four)));

  request.scope = AgentCheckScopeV1::live;
  request.allow_model_call = true;
  request.target = good_target();
  // Written by way of a value this time, where the check above writes text directly, so both
  // routes are held to the same member order.
  EXPECT_EQ(json::to_compact(codec::to_value(request)),
            R"({"agent_id":"codex","scope":"live","suite":"quick","allow_model_call":true,"target":)"
            R"({"context_id":"ctx","surface":"claude_cli","expected_applied_revision":3,)"
            R"("client_model_ids":["model-a","Model-A"]}})");
}

// A live scope needs a well-formed target and may allow model calls without having to. The other
// scopes tried here pass only with neither a target nor the permission.
TEST(ProtocolAgentCheck, ValidTargetTiesScopeTargetAndModelCalls) {
  // Starts from a request that passes and applies a single change, so a refusal can only come from
  // that change.
  auto live = [](auto change) {
    AgentCheckRequestV1 request{.agent_id = "a",
                                .scope = AgentCheckScopeV1::live,
                                .suite = AgentCheckSuiteV1::quick,
                                .allow_model_call = true,
                                .target = good_target()};
    change(request);
    return valid_target(request);
  };
  auto other = [](AgentCheckScopeV1 scope, bool allow, bool with_target) {
    AgentCheckRequestV1 request{.agent_id = "a",
                                .scope = scope,
                                .suite = AgentCheckSuiteV1::quick,
                                .allow_model_call = allow,
                                .target = std::nullopt};
    // The target added here is the good one, so it is refused for being present under that scope
    // and not for its contents.
    if (with_target) request.target = good_target();
    return valid_target(request);
  };
  EXPECT_TRUE(live([](auto&) {}));
  EXPECT_TRUE(live([](auto& r) { r.allow_model_call = false; }));
  // A tab is allowed inside a model id, while line feed, carriage return and nul are refused
  // below, so the rule is not a ban on control characters in general.
  EXPECT_TRUE(live([](auto& r) { r.target->client_model_ids = {"tab\there"}; }));
  EXPECT_FALSE(live([](auto& r) { r.target.reset(); }));
  EXPECT_FALSE(live([](auto& r) { r.target->context_id.clear(); }));
  // Zero reads as a valid u64 but does not count as an applied revision here; the unchanged
  // target's 3 does.
  EXPECT_FALSE(live([](auto& r) { r.target->expected_applied_revision.value = 0; }));
  EXPECT_FALSE(live([](auto& r) { r.target->client_model_ids.clear(); }));
  EXPECT_FALSE(live([](auto& r) { r.target->client_model_ids = {"m", "m"}; }));
  EXPECT_FALSE(live([](auto& r) { r.target->client_model_ids = {"line\nfeed"}; }));
  EXPECT_FALSE(live([](auto& r) { r.target->client_model_ids = {"cr\r"}; }));
  // The explicit length of 4 keeps the nul in the string. Without it construction would stop at
  // the nul and leave plain "nul", with nothing left to refuse.
  EXPECT_FALSE(live([](auto& r) { r.target->client_model_ids = {std::string("nul\0", 4)}; }));
  // One empty id spoils the list even though the id before it is good.
  EXPECT_FALSE(live([](auto& r) { r.target->client_model_ids = {"m", ""}; }));

  EXPECT_TRUE(other(AgentCheckScopeV1::collaboration, false, false));
  // This line and the next each break one half of the rule, first the permission and then the
  // target, so neither check can stand in for the other.
  EXPECT_FALSE(other(AgentCheckScopeV1::collaboration, true, false));
  EXPECT_FALSE(other(AgentCheckScopeV1::collaboration, false, true));
  EXPECT_TRUE(other(AgentCheckScopeV1::configuration, false, false));
  EXPECT_FALSE(other(AgentCheckScopeV1::native_authentication, false, true));
}

// A scope may also be given as a map from its name to null, as in `{"live":null}`, and is then
// written back as the plain string.
TEST(ProtocolAgentCheck, ScopeAndSuiteNames) {
  check_value_rows<AgentCheckScopeV1>({
      {R"("native_authentication")", R"("native_authentication")"},
      {R"({"live":null})", R"("live")"},
      {R"("Live")",
       "error: unknown variant `Live`, expected one of `configuration`, `native_authentication`, "
       "`collaboration`, "
       "`live`"},
  });
  check_value_rows<AgentCheckSuiteV1>({
      {R"("conformance")", R"("conformance")"},
      {R"("slow")", "error: unknown variant `slow`, expected one of `quick`, `tool`, `conformance`"},
  });
}

}  // namespace
}  // namespace norvane_application_api::protocol
