/*
 * Follows an agent check from raw input to registration with the host: which input becomes a
 * request, what text asks for consent, how the answer to a live check is judged, and when a
 * session may begin one. The earlier tests call the functions directly with values from target()
 * and input(), whose defaults are valid, so a row changes only what it tests. The last two drive a
 * session through PreparedSession, whose daemon needs its replies scripted before a valid input
 * can be prepared. A check is prepared first and begun afterwards, and only one begin succeeds.
 */
#include "norvane/product_session/agent_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "norvane/domain/json/parse.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "session_test_support.hpp"

namespace norvane_product_session::agent_checks {
namespace {

namespace protocol = norvane_application_api::protocol;
namespace json = norvane_domain::json;
using commands::AgentCheckCompletion;
using norvane_domain::agent_vocabulary::AgentModelSurfaceV2;
using testing::data_reply;

// The defaults (three distinct ids, revision 7, a non-empty context) pass request() for a matching
// agent. A row that overrides one of them therefore fails because of that value alone.
AgentModelCheckTargetV2 target(AgentModelSurfaceV2 surface, std::vector<std::string> ids = {"a", "b", "c"},
                               std::uint64_t revision = 7, std::string context = "ctx-1") {
  // Members are filled by position, and their order is not that of the parameters: the context is
  // last above and first here.
  return AgentModelCheckTargetV2{std::move(context), surface, {revision}, std::move(ids)};
}

// The scope is optional because an absent scope and a named one are different cases: some agents
// have a default for it and others refuse.
AgentCheckInput input(std::string agent, std::optional<std::string> scope,
                      std::optional<AgentModelCheckTargetV2> live_target = std::nullopt, std::string language = "en") {
  // The positions match the four-element array form read further down: agent, language, scope,
  // target.
  return AgentCheckInput{std::move(agent), std::move(language), std::move(scope), std::move(live_target)};
}

TEST(AgentCheckRequest, TheAgentScopeAndSurfaceTable) {
  using S = AgentModelSurfaceV2;
  // The name is printed with a failed expectation, since the loop runs all rows in one test.
  struct Case {
    const char* name;
    AgentCheckInput input;
    bool accepted;
  };
  // Three rules combine here. The agent decides which scopes it takes: an absent scope passes for
  // agent_codex_desktop but not for agent_qoder_default. A target must come with "live" and must
  // not come with "collaboration". The surface must belong to the agent, so agent_codex_default
  // takes codex_cli and codex_desktop but not claude_cli. Scope and language are compared exactly,
  // which is why "Live" and "en-US" fail.
  const Case cases[] = {
      {"codex: authentication", input("agent_codex_default", "native_authentication"), true},
      {"codex: collaboration", input("agent_codex_default", "collaboration"), true},
      {"codex: live on the CLI", input("agent_codex_default", "live", target(S::codex_cli)), true},
      {"codex: live on the desktop app", input("agent_codex_default", "live", target(S::codex_desktop)), true},
      {"codex: live on another agent's surface", input("agent_codex_default", "live", target(S::claude_cli)), false},
      {"claude: live", input("agent_claude_default", "live", target(S::claude_cli)), true},
      {"codex desktop: scope absent is authentication", input("agent_codex_desktop", std::nullopt), true},
      {"codex desktop: no collaboration", input("agent_codex_desktop", "collaboration"), false},
      {"qoder: scope absent refused", input("agent_qoder_default", std::nullopt), false},
      {"qoder: live", input("agent_qoder_default", "live", target(S::qoder_cli)), true},
      {"pi: collaboration only", input("agent_pi_default", "collaboration"), true},
      {"opencode: no live", input("agent_opencode_default", "live", target(S::opencode_cli)), false},
      {"hermes: nothing", input("agent_hermes_default", "collaboration"), false},
      {"collaboration with a target", input("agent_codex_default", "collaboration", target(S::codex_cli)), false},
      {"live without a target", input("agent_codex_default", "live"), false},
      {"configuration is never asked for", input("agent_codex_default", "configuration"), false},
      {"a scope in another case", input("agent_codex_default", "Live", target(S::codex_cli)), false},
      {"a repeated model id", input("agent_codex_default", "live", target(S::codex_cli, {"a", "a"})), false},
      {"no model ids", input("agent_codex_default", "live", target(S::codex_cli, {})), false},
      {"a model id with a line feed", input("agent_codex_default", "live", target(S::codex_cli, {"a\nb"})), false},
      {"revision zero", input("agent_codex_default", "live", target(S::codex_cli, {"a"}, 0)), false},
      {"empty context", input("agent_codex_default", "live", target(S::codex_cli, {"a"}, 7, "")), false},
      {"language zh", input("agent_codex_default", std::nullopt, std::nullopt, "zh"), true},
      {"language en-US", input("agent_codex_default", std::nullopt, std::nullopt, "en-US"), false},
  };
  for (const auto& each : cases) {
    const auto built = request(each.input);
    EXPECT_EQ(built.has_value(), each.accepted) << each.name;
    // The error exists only when no value does, so it is read only on this branch. One code covers
    // all refusals, and the caller can't tell from it which rule was broken.
    if (!built) {
      EXPECT_EQ(built.error(), "AGENT_INPUT_INVALID") << each.name;
    }
  }
}

// The caller has no say in the suite or in allow_model_call: the first is fixed and the second
// follows from the scope.
TEST(AgentCheckRequest, IsQuickAndCallsAModelOnlyWhenLive) {
  auto live = request(input("agent_codex_default", "live", target(AgentModelSurfaceV2::codex_cli, {"a"})));
  ASSERT_TRUE(live);
  // The comparison is on text, so the order of the keys counts too. The target's revision, a
  // braced member in C++, is written as a plain number.
  EXPECT_EQ(json::codec::to_compact(*live),
            R"({"agent_id":"agent_codex_default","scope":"live","suite":"quick","allow_model_call":true,)"
            R"("target":{"context_id":"ctx-1","surface":"codex_cli","expected_applied_revision":7,)"
            R"("client_model_ids":["a"]}})");
  // An absent scope is resolved before writing: the request names native_authentication, and the
  // target key is left out instead of being written as null.
  auto authentication = request(input("agent_codex_desktop", std::nullopt));
  ASSERT_TRUE(authentication);
  EXPECT_EQ(json::codec::to_compact(*authentication),
            R"({"agent_id":"agent_codex_desktop","scope":"native_authentication","suite":"quick",)"
            R"("allow_model_call":false})");
}

// The two forms differ in how they treat missing parts. The object may leave out optional keys,
// while the array must have all four places filled, with null for no target.
TEST(AgentCheckInput, ReadsAnObjectOrAFourElementArray) {
  const auto object = json::codec::from_text<AgentCheckInput>(R"({"agent_id":"a","language":"en"})");
  ASSERT_TRUE(object);
  EXPECT_FALSE(object->scope);
  const auto array = json::codec::from_text<AgentCheckInput>(R"(["a","zh","collaboration",null])");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->scope, "collaboration");
  // Three elements are refused even though the missing fourth could only have been an optional
  // target.
  EXPECT_FALSE(json::codec::from_text<AgentCheckInput>(R"(["a","zh","collaboration"])"));
  // An unknown key fails the whole read, so a caller can't slip in a suite of its own.
  EXPECT_FALSE(json::codec::from_text<AgentCheckInput>(R"({"agent_id":"a","language":"en","suite":"quick"})"));
}

// The numbers in the text come from the target: the call limit is the count of its ids, so a, b, c
// gives 3, and the revision is the applied one. The flag selects English when true and Chinese
// when false.
TEST(AgentCheckMessage, TheLiveTextInBothLanguages) {
  const std::string english =
      "Verify Codex CLI model access?\n\nNorvane will launch the actual configured client and make up to 3 short "
      "model calls through applied revision 7. Provider usage may be charged.\n\nModels: a, b, c\n\nOnly complete "
      "responses with matching Gateway publication, grant, route, account and receipt evidence can pass.";
  EXPECT_EQ(live_message(target(AgentModelSurfaceV2::codex_cli), true), english);
  // The qoder_cli surface gets one more paragraph at the end. With one id only the number changes,
  // not the wording around it.
  EXPECT_EQ(live_message(target(AgentModelSurfaceV2::qoder_cli, {"m"}, 12), true),
            "Verify Qoder CLI model access?\n\nNorvane will launch the actual configured client and make up to 1 "
            "short model calls through applied revision 12. Provider usage may be charged.\n\nModels: m\n\nOnly "
            "complete responses with matching Gateway publication, grant, route, account and receipt evidence can "
            "pass.\n\nThis checks only the selected additional Norvane routes. Your native models, current default "
            "model and login configuration stay unchanged.");
  // The Chinese sentence names the revision before the call limit, the reverse of the English one.
  // Revision 3 with two ids keeps the values different, so a swap would show.
  EXPECT_EQ(live_message(target(AgentModelSurfaceV2::claude_cli, {"x", "y"}, 3), false),
            "验证 Claude Code CLI 模型接入？\n\nNorvane 将启动实际已配置客户端，并通过已应用版本 3 最多发起 2 "
            "次简短模型调用，可能产生提供方费用。\n\n模型：x, y\n\n只有完整响应与 Gateway "
            "发布、授权、路由、账号及回执证据全部一致时才会通过。");
  EXPECT_TRUE(live_message(target(AgentModelSurfaceV2::qoder_cli), false)
                  .ends_with("\n\n仅验证所选的附加 Norvane 路由；原生模型、当前默认模型和登录配置保持不变。"));
}

// An answer must repeat what was asked: the same surface, the same applied revision and as many
// requested calls as the target has ids. A passed state needs every id in the target's order; a
// failed one may list some of them in any order.
TEST(AgentCheckLiveAnswer, IsJudgedAgainstItsTarget) {
  const auto checked = target(AgentModelSurfaceV2::codex_cli, {"a", "b", "c"}, 7);
  // The ids are pasted in as ready JSON, and extra replaces the closing members as a whole. Its
  // default matches the target above, so only rows about surface or revision have to pass it.
  const auto answer = [](std::string_view state, std::string_view ids, int calls, int requested,
                         std::string_view extra = R"("surface":"codex_cli","applied_revision":7)") {
    return R"({"scope":"live","model_call":true,"state":")" + std::string(state) + R"(","checked_model_ids":)" +
           std::string(ids) + R"(,"call_count":)" + std::to_string(calls) + R"(,"requested_call_count":)" +
           std::to_string(requested) + "," + std::string(extra) + "}";
  };
  struct Case {
    const char* name;
    std::string data;
    bool accepted;
  };
  // Traced for a failed state: ids c and a with 2 calls of 3 requested are accepted, because the
  // calls equal the checked ids. Id a alone with 2 calls is refused, since one id can't account
  // for two calls. The row without a model call is spelled out because the helper always writes
  // model_call as true.
  const Case cases[] = {
      {"passed on every id in order", answer("passed", R"(["a","b","c"])", 3, 3), true},
      {"passed in another order", answer("passed", R"(["c","b","a"])", 3, 3), false},
      {"failed on a subset in another order", answer("failed", R"(["c","a"])", 2, 3), true},
      {"passed on a subset", answer("passed", R"(["c","a"])", 2, 3), false},
      {"an id the target lacks", answer("failed", R"(["a","z"])", 2, 3), false},
      {"calls differ from the checked ids", answer("failed", R"(["a"])", 2, 3), false},
      {"requested calls differ from the target", answer("passed", R"(["a","b","c"])", 3, 4), false},
      {"another surface", answer("passed", R"(["a","b","c"])", 3, 3, R"("surface":"codex_desktop","applied_revision":7)"),
       false},
      {"another applied revision", answer("passed", R"(["a","b","c"])", 3, 3, R"("surface":"codex_cli","applied_revision":8)"),
       false},
      {"a state of its own", answer("skipped", R"([])", 0, 3), false},
      {"no model call",
       R"({"scope":"live","model_call":false,"state":"failed","checked_model_ids":[],"call_count":0,)"
       R"("requested_call_count":3,"surface":"codex_cli","applied_revision":7})",
       false},
      {"a negative count", answer("failed", R"([])", -1, 3), false},
      {"not an object", "[]", false},
  };
  for (const auto& each : cases) {
    const auto result = commands::from_live_result(checked, json::parse(each.data).value());
    EXPECT_EQ(result.has_value(), each.accepted) << each.name;
    // Each kind of mismatch ends in this one code, without saying which member differed.
    if (!result) {
      EXPECT_EQ(result.error().to_compact(), R"({"source":"native","code":"RESPONSE_DATA_INVALID"})");
    }
  }
  // The first row has to stay an accepted one, as its result is dereferenced below without a test.
  const auto passed = commands::from_live_result(checked, json::parse(cases[0].data).value());
  // The completion keeps the counts and the state but drops the ids, surface and revision once
  // they have been compared.
  EXPECT_EQ(json::codec::to_compact(*passed),
            R"({"accepted":true,"scope":"live","model_call":true,"state":"passed","call_count":3,"requested_call_count":3})");
  // Without a state the key is left out, not written as null.
  EXPECT_EQ(json::codec::to_compact(AgentCheckCompletion{false, "live", false, std::nullopt, 0, 0}),
            R"({"accepted":false,"scope":"live","model_call":false,"call_count":0,"requested_call_count":0})");
}

// A session over a scripted daemon whose status carries revisions with dependencies.
struct PreparedSession {
  std::shared_ptr<testing::ScriptedDaemon> daemon = std::make_shared<testing::ScriptedDaemon>();
  std::shared_ptr<testing::FakeHost> host = std::make_shared<testing::FakeHost>();
  // Members are initialised in the order they are declared, so the daemon and the host must stay
  // above the session that is built from them.
  session::ProductSession session{testing::client_of(daemon), host};

  // Passing false makes the daemon report that it takes no changes, which must stop a check even
  // when the host has authority.
  void daemon_reads(bool mutation_available = true) {
    // Target 9 and agents 4 are values the registration test expects to find again at the host.
    daemon->answer("GetClientServiceStatus",
                   data_reply(R"({"schema":"norvane.client-service-status/v1","daemon_role":"standin",)"
                              R"("recovery_ready":true,"mutation_available":)" +
                              std::string(mutation_available ? "true" : "false") +
                              R"(,"gateway":"ready","active_publication":null,)"
                              R"("revisions":{"target":9,"dependencies":{"agents":4}}})"));
    daemon->answer("ListAgentPlanCatalog",
                   data_reply(R"({"schema":"norvane.agent-plan-catalog/v2","drafts":[],"plans":[]})"));
  }
};

// Each block has its own session, so an open confirmation or a scripted reply can't affect the
// next one.
TEST(PrepareAgentCheck, RefusesTheInputBeforeAnyDaemonCallAndTheGateAfterTheAuthority) {
  const auto live = input("agent_codex_default", "live", target(AgentModelSurfaceV2::codex_cli));
  {
    PreparedSession prepared;
    // This confirmation is already open at both calls below. The first still reports the input
    // error, which shows that the input is judged before the gate.
    auto open = prepared.session.confirmation.begin();
    ASSERT_TRUE(open);
    auto bad_language = live;
    // Language codes are case-sensitive: "en" is accepted and "EN" is not.
    bad_language.language = "EN";
    const auto refused = prepared.session.prepare_agent_check(bad_language);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_compact(), R"({"source":"native","code":"AGENT_INPUT_INVALID"})");
    EXPECT_TRUE(prepared.daemon->operations().empty());
    // The replies are scripted only now, because the refused call above had to do without them.
    prepared.daemon_reads();
    const auto gate_open = prepared.session.prepare_agent_check(live);
    ASSERT_FALSE(gate_open);
    EXPECT_EQ(gate_open.error().to_compact(), R"({"source":"native","code":"CONFIRMATION_ALREADY_OPEN"})");
  }
  {
    PreparedSession prepared;
    // Here the daemon withholds authority and the host doesn't; the next block turns this round.
    // Both must agree, and either refusal gives the same code.
    prepared.daemon_reads(false);
    const auto refused = prepared.session.prepare_agent_check(live);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_compact(),
              R"({"source":"native","code":"TRUSTED_AUTHORITY_UNAVAILABLE"})");
  }
  {
    PreparedSession prepared;
    prepared.host->authority = false;
    prepared.daemon_reads();
    const auto refused = prepared.session.prepare_agent_check(live);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_compact(),
              R"({"source":"native","code":"TRUSTED_AUTHORITY_UNAVAILABLE"})");
    // Nothing was opened on the way out.
    EXPECT_TRUE(prepared.session.confirmation.begin());
  }
}

TEST(PrepareAgentCheck, RegistersUnderTheRequestsDigestAndTheReadRevisionsAndOnlyOnce) {
  PreparedSession prepared;
  prepared.daemon_reads();
  // Preparing reads the daemon and fixes the request, digest and language, but registers nothing
  // with the host yet.
  auto check = prepared.session.prepare_agent_check(
      input("agent_codex_default", "live", target(AgentModelSurfaceV2::codex_cli, {"a"}), "zh"));
  ASSERT_TRUE(check) << check.error().to_compact();
  EXPECT_FALSE(check->english);
  EXPECT_TRUE(check->message().starts_with("验证 Codex CLI 模型接入？"));
  // The digest covers the exact request held by the check, so what was confirmed and what is
  // registered can be compared later.
  EXPECT_EQ(check->digest, protocol::digest(check->request));

  // Two answers at once: one closes the gate and registers, the other is stale.
  std::vector<std::string> outcomes(2);
  std::vector<std::thread> answers;
  for (int answer = 0; answer < 2; ++answer) {
    // The loop variable is captured by value because it changes while the threads run. Each thread
    // writes its own slot of a vector that already has its full size, so the slots need no lock.
    answers.emplace_back([&, answer] {
      auto begun = commands::begin_agent_check(prepared.session, *check, true);
      outcomes[answer] = begun ? "pending" : begun.error().to_compact();
    });
  }
  // Joining comes before any reading: until then the slots and the host's records may still be
  // written.
  for (auto& thread : answers) thread.join();
  // Either thread may win, so the results are sorted first. The word "pending" sorts ahead of the
  // JSON text because 'p' comes before '{'.
  std::ranges::sort(outcomes);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"pending", R"({"source":"native","code":"CONFIRMATION_STALE"})"}));
  // One entry proves that the stale answer never reached the host.
  EXPECT_EQ(prepared.host->registered, std::vector<std::string>{"CheckAgentConnection"});
  EXPECT_EQ(prepared.host->registered_digest, json::codec::to_compact(protocol::digest(check->request)));
  // These are the revisions from the status reply, dependencies included, and not the applied
  // revision 7 that the target carries.
  EXPECT_EQ(prepared.host->registered_revisions, R"({"target":9,"dependencies":{"agents":4}})");
}

}  // namespace
}  // namespace norvane_product_session::agent_checks
