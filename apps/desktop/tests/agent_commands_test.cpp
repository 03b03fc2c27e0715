// The agents page's snapshot, settings preview and retry through the dispatcher, against the stand-in daemon
// spawned as the desktop spawns it: what reaches the daemon (its request log and the journal of its
// protected channel), what the page is asked and what it gets back.

#include "norvane/desktop/commands/agent_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/application_api/testing/secret_wipes.hpp"
#include "norvane/desktop/commands/session_commands.hpp"
#include "norvane/diagnostics/clock.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace startup = norvane_desktop::lifecycle::startup;
namespace json = norvane_domain::json;
using norvane_application_api::testing::SecretWipes;
using norvane_desktop::commands::CommandFrame;
using norvane_desktop::commands::WindowAccess;

// Used as a regular expression with regex_match, so the whole slot name has to fit: the fixed
// prefix and then exactly 64 lower-case hex digits, with nothing before or after.
const std::string agent_token_slot = "candidate/native/agent-token-[0-9a-f]{64}";

// `access` and `model` are spliced in unquoted, so each must already be a complete JSON object. A
// malformed one surfaces in agent_input, where the finished text is parsed and its value taken.
std::string agent_spec(std::string_view access, std::string_view model) {
  return R"({"schema_version":{"major":2,"minor":0},"context_id":"ctx-claude","model":)" +
         std::string(model) + R"(,"collaboration":{"intent":"keep"},"access_token":)" + std::string(access) +
         "}";
}
// Serves both as the access part and as the model part of a spec, since "keep" has the same shape
// in both places.
const std::string agent_keep = R"({"intent":"keep"})";
// The default selection names plan "p", which the allowed list also holds, so the settings agree
// with themselves and a refusal in a test comes from what that test varies.
const std::string agent_configure =
    R"({"intent":"configure","settings":{"mode":"codex_default","native_model_mode":"norvane_only",)"
    R"("fixed_models":[],"allowed_plan_ids":["p"],"default_selection":{"kind":"plan","plan_id":"p"}}})";
const std::string agent_restore = R"({"intent":"restore","restore_point_ref":"rp-3"})";

// Wraps the spec as the command's single "input" argument. Without a token the custom_token member
// is absent altogether rather than null.
boost::json::object agent_input(const std::string& spec, std::optional<std::string> token = std::nullopt,
                                std::string_view language = "en") {
  boost::json::object input{{"spec", json::parse(spec).value()}, {"language", language}};
  if (token) input["custom_token"] = *token;
  return {{"input", std::move(input)}};
}

// One scripted reply for GetClientServiceStatus. Only the target revision and the gateway vary, so
// two replies placed one after the other differ in exactly the thing a case is about.
std::string agent_service_status(std::uint64_t target, std::string_view gateway = "ready") {
  return R"({"data":{"schema":"norvane.client-service-status/v1","daemon_role":"standin","recovery_ready":true,)"
         R"("mutation_available":true,"gateway":")" +
         std::string(gateway) + R"(","active_publication":null,"revisions":{"target":)" +
         std::to_string(target) + "}}}";
}

class AgentCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 public:
  AgentCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_agent_commands) {}

  // Starts the session on the stand-in with `standin_state`. A shown confirmation is answered with
  // `answer` (none: left unanswered, as a page that cannot be asked).
  void start(const std::string& standin_state = "{}") {
    start_standin(
        standin_state,
        WindowAccess{
            .visibility = [this](std::string_view label) -> std::optional<bool> {
              // An unknown label gets no value at all, which is distinct from the false reported
              // for a main window that exists but is hidden.
              if (label != "main") return std::nullopt;
              // Counting starts at 1, so a `hook_at` of 0 never matches and means that no hook is
              // set.
              const int count = ++visibility_queries;
              std::function<void()> hook;
              {
                // The hook is copied under the lock and run after the lock is gone. A hook run
                // while `hook_mutex` was held would block itself as soon as it called
                // on_visibility_query.
                std::lock_guard lock(hook_mutex);
                if (count == hook_at) hook = on_query;
              }
              // Runs before `visible` is read, so a hook that hides the window already changes the
              // result of this same query.
              if (hook) hook();
              return visible.load();
            },
            .emit =
                [this](std::string_view label, std::string_view event, const boost::json::value& payload) {
                  if (event != "norvane-web-confirmation") return false;
                  // Recorded before the answer is looked at, so a confirmation left unanswered
                  // still counts as shown.
                  shown_payloads.push_back(json::to_compact(payload));
                  if (!answer) return false;
                  const std::string id(payload.as_object().at("confirmation_id").as_string());
                  // Runs to its end before the answering thread starts. A clock moved forward here
                  // has therefore already moved when the yes or no arrives.
                  if (before_answer) before_answer();
                  // The answering thread holds the frame only weakly, so it does not prolong the
                  // frame's life. If the frame is gone by the time the thread runs, the answer is
                  // dropped.
                  std::weak_ptr<CommandFrame> weak = frame;
                  // The broker is resolved from another thread so that this callback can report
                  // the event as delivered without waiting for the answer to be processed, much as
                  // a page answers some time after it was asked.
                  run_on_thread([weak, window = std::string(label), id, yes = *answer] {
                    if (auto held = weak.lock()) (void)held->broker().resolve(window, id, yes);
                  });
                  return true;
                }});
  }

  // `hook` runs inside the `at`-th visibility query of the main window (1: the command's own window check,
  // 2: the confirmation's first look).
  void on_visibility_query(int at, std::function<void()> hook) {
    // Number and hook change together under the lock, so a query on a command's thread cannot pair
    // the new number with the old hook.
    std::lock_guard lock(hook_mutex);
    hook_at = at;
    on_query = std::move(hook);
  }

  // Returns compact JSON, so a string keeps its quotes and a state compares equal to
  // R"("submitted")". "null" stands for a body that is no object and for an outer member that is
  // absent or null; "none" means the outer object is there but lacks the inner member. An outer
  // member of another kind is a precondition failure and throws.
  static std::string member_text(const bridge::Answer& answer, std::string_view path_a,
                                 std::string_view path_b) {
    const auto* outer = answer.body.is_object() ? answer.body.as_object().if_contains(path_a) : nullptr;
    if (outer == nullptr || outer->is_null()) return "null";
    const auto* inner = outer->as_object().if_contains(path_b);
    return inner ? json::to_compact(*inner) : "none";
  }

  // The requests the daemon received for `operation`, whole, in order.
  std::vector<json::Value> requests(std::string_view operation) const { return request_lines(operation); }
  // The protected channel's register and release lines for agent tokens.
  std::vector<std::string> token_lines() const {
    std::vector<std::string> lines;
    // An absent journal counts as no lines, so a case in which nothing was ever registered can be
    // checked the same way as the others.
    if (!std::filesystem::exists(journal())) return lines;
    std::istringstream text(norvane_desktop::testing::read_file(journal()));
    for (std::string line; std::getline(text, line);) {
      // Other inputs and releases in the journal are passed over, so the result speaks of agent
      // tokens alone.
      if (line.find("agent-token-") == std::string::npos) continue;
      if (line.starts_with("protected-input ")) lines.push_back("register");
      // A refused release gets a word of its own. Releasing twice would thus lengthen the list or
      // change its words, and a comparison with {"register", "release"} would fail.
      if (line.starts_with("release ")) lines.push_back(line.ends_with("refused") ? "refused" : "release");
    }
    return lines;
  }
  // Atomic because the window callback may read it on a command's thread while the test sets it.
  std::atomic<bool> visible{true};
  std::atomic<int> visibility_queries{0};
  std::mutex hook_mutex;
  int hook_at = 0;
  std::function<void()> on_query;
  // Held by the fixture so that a permit begun while a case is arranged outlives the arranging
  // function and is still held when the command runs.
  std::optional<norvane_product_session::confirmation::ConfirmationPermit> held_permit;
  // The default declines. A change that wrongly asked would therefore end as cancelled instead of
  // submitted, so tests that expect no question leave this as it is.
  std::optional<bool> answer = false;
  std::function<void()> before_answer;
  std::vector<std::string> shown_payloads;
};

// ----- the user's own token -----

TEST_F(AgentCommandsTest, AUserTokenIsTakenOnlyInItsFormForAChangeThatKeepsTheTokenAndConfiguresTheModel) {
  // Seven bytes cover upper case, lower case, a digit and the four signs - . _ ~, and nine more
  // bring it to 16. Dropping the first byte with substr(1) gives the 15-byte case.
  const std::string sixteen = "Ab9-._~xyzXYZ012";
  struct Case {
    std::string name;
    std::string access;
    std::string model;
    std::optional<std::string> token;
    bool accepted;
  };
  // The plus, slash and space cases are 15 letters and one sign, 16 bytes in all, so their length
  // cannot be what refuses them. The last case sends no token but names an input slot itself, and
  // it is refused with the same code.
  const std::vector<Case> cases = {
      {"16 bytes of every allowed kind", agent_keep, agent_configure, sixteen, true},
      {"15 bytes", agent_keep, agent_configure, sixteen.substr(1), false},
      {"129 bytes", agent_keep, agent_configure, std::string(129, 'a'), false},
      {"a plus", agent_keep, agent_configure, "abcdefghijklmno+", false},
      {"a slash", agent_keep, agent_configure, "abcdefghijklmno/", false},
      {"a space", agent_keep, agent_configure, "abcdefghijklmno ", false},
      {"access regenerate", R"({"intent":"regenerate"})", agent_configure, sixteen, false},
      {"access set", R"({"intent":"set","input_slot":"mine"})", agent_configure, sixteen, false},
      {"model keep", agent_keep, agent_keep, sixteen, false},
      {"model restore", agent_keep, agent_restore, sixteen, false},
      {"access set without a token", R"({"intent":"set","input_slot":"mine"})", agent_configure, std::nullopt,
       false},
  };
  for (const auto& each : cases) {
    // The test framework sets the fixture up once per test, not once per case, so each case closes
    // the previous session itself before starting its own.
    TearDown();
    // The log and the journal are files that outlast the daemon. Were they kept, the preview sent
    // by the first case would make the empty-preview check of the second one fail.
    std::filesystem::remove(request_log());
    std::filesystem::remove(journal());
    start();
    // Declared inside the loop and before the call, because most cases share the same 16 bytes and
    // each has to show a wipe of its own.
    SecretWipes wipes;
    const auto answer_got =
        call("preview_agent_settings", agent_input(agent_spec(each.access, each.model), each.token));
    const auto previews = requests("PreviewAgentConnectionChange");
    // A refusal must come before anything leaves the desktop: no preview request and no
    // registration on the protected channel. The refused token still has to be wiped from memory.
    if (!each.accepted) {
      EXPECT_EQ(text(answer_got), native("AGENT_TOKEN_INVALID")) << each.name;
      EXPECT_TRUE(previews.empty()) << each.name;
      EXPECT_TRUE(token_lines().empty()) << each.name;
      if (each.token) {
        EXPECT_TRUE(wipes.saw(*each.token)) << each.name;
      }
      continue;
    }
    // Applied without a question; the daemon sees only the input's name, and the input goes once settled.
    EXPECT_EQ(member_text(answer_got, "mutation", "state"), R"("submitted")") << text(answer_got);
    EXPECT_TRUE(shown_payloads.empty()) << each.name;
    ASSERT_EQ(previews.size(), 1u) << each.name;
    const auto& access =
        previews[0].as_object().at("payload").as_object().at("spec").as_object().at("access_token");
    // The page asked to keep the access token, yet the daemon is told to set it. The command
    // rewrites that part of the spec to point at the registered input, which is why a custom token
    // is accepted only together with "keep".
    EXPECT_EQ(access.as_object().at("intent").as_string(), "set");
    EXPECT_TRUE(std::regex_match(std::string(access.as_object().at("input_slot").as_string()),
                                 std::regex(agent_token_slot)))
        << json::to_compact(access);
    EXPECT_EQ(requests("ApplyAgentConnectionChange").size(), 1u);
    // Searches the raw log and not just the preview, so the token would be found in whichever
    // request carried it.
    EXPECT_EQ(norvane_desktop::testing::read_file(request_log()).find(*each.token), std::string::npos);
    // Compares order and number at once: a single registration followed by a single release.
    EXPECT_EQ(token_lines(), (std::vector<std::string>{"register", "release"})) << each.name;
    EXPECT_TRUE(session_inputs().empty());
    EXPECT_TRUE(wipes.saw(*each.token));
  }
}

// Every road that leaves no apply pending releases the token's input, once; a pending apply keeps it.
TEST_F(AgentCommandsTest, TheTokenInputIsReleasedOnEveryRoadThatLeavesNoApplyPending) {
  // Nineteen bytes, all of allowed kinds, so the token itself is accepted in every case and the
  // outcome depends on what happens afterwards.
  const std::string token = "Token-0123456789abc";
  struct Case {
    std::string name;
    std::string standin_state;
    // Runs after the session has started and before the command is called; empty when the scripted
    // daemon state alone brings the case about.
    std::function<void(AgentCommandsTest&)> arrange;
    std::string expected;  // the failure's code, or the mutation's state
    std::vector<std::string> lines;
  };
  const std::vector<std::string> released = {"register", "release"};
  // Delays `act` to the second visibility query, when the preview has been made and the token is
  // already registered. `act` is captured by copy because the hook runs long after the arranging
  // function has returned.
  const auto gone_at_confirm = [](std::function<void(AgentCommandsTest&)> act) {
    return [act](AgentCommandsTest& test) { test.on_visibility_query(2, [&test, act] { act(test); }); };
  };
  const std::vector<Case> cases = {
      {"a failed preview",
       R"({"agent_preview":{"schema":"norvane.agent-settings-preview/v3"}})",
       {},
       "AGENT_PREVIEW_INVALID",
       released},
      {"a confirmation already open", "{}",
       [](AgentCommandsTest& test) {
         // The lock ends with this function while the permit stays in the fixture, so the command
         // can enter the session and finds only the gate taken.
         auto lock = test.frame->lock_session();
         test.held_permit.emplace(lock->session()->confirmation.begin().value());
       },
       "CONFIRMATION_ALREADY_OPEN", released},
      {"not applicable", R"({"agent_preview":{"blockers":[{"code":"busy"}]}})", {}, "null", released},
      {"the window hidden at the confirmation", "{}",
       gone_at_confirm([](AgentCommandsTest& test) { test.visible = false; }), "CONFIRMATION_STALE",
       released},
      {"the main window closed after the preview", "{}", gone_at_confirm([](AgentCommandsTest& test) {
         startup::expire_window_confirmations(*test.state, "main");
       }),
       "CONFIRMATION_STALE", released},
      {"a stale gate", "{}", gone_at_confirm([](AgentCommandsTest& test) {
         // Taken inside the visibility callback, that is, in the middle of the confirmation. The
         // command therefore must not hold the session lock while it queries the window.
         auto lock = test.frame->lock_session();
         lock->session()->confirmation.invalidate();
       }),
       "CONFIRMATION_STALE", released},
      {"an expired gate", "{}",
       [](AgentCommandsTest& test) {
         // This clock moves only when told to, so the expiry is reached without waiting.
         auto clock = std::make_shared<norvane_diagnostics::clock::ManualClock>();
         {
           auto lock = test.frame->lock_session();
           // The whole gate is replaced, under the session lock, before the command begins its
           // confirmation, so that confirmation is timed by the manual clock from its start.
           lock->session()->confirmation = norvane_product_session::confirmation::ConfirmationGate(clock);
         }
         test.on_visibility_query(2, [clock] { clock->advance(std::chrono::seconds(61)); });
       },
       "CONFIRMATION_EXPIRED", released},
      {"an apply that settled", "{}", {}, R"("submitted")", released},
      {"an apply still pending",
       R"({"change_faults":{"ApplyAgentConnectionChange":"other_state"}})",
       {},
       "RESPONSE_OPERATION_MISMATCH",
       {"register"}},
  };
  for (const auto& each : cases) {
    TearDown();
    std::filesystem::remove(request_log());
    std::filesystem::remove(journal());
    // The hidden-window case leaves `visible` false and every call moves the counter on. Without
    // these resets a hook set for query 2 would never fire in later cases, and the old hook would
    // linger.
    visible = true;
    visibility_queries = 0;
    on_visibility_query(0, {});
    start(each.standin_state);
    if (each.arrange) each.arrange(*this);
    const auto got =
        call("preview_agent_settings", agent_input(agent_spec(agent_keep, agent_configure), token));
    // Failures are told from results by their "source" member. A code is taken only from a native
    // failure; one from the daemon leaves an empty string, which no case expects, so it cannot
    // pass by accident.
    const bool failed = got.body.is_object() && got.body.as_object().contains("source");
    const std::string code = failed && got.body.as_object().at("source").as_string() == "native"
                                 ? std::string(got.body.as_object().at("code").as_string())
                                 : "";
    // Codes are written bare while states keep their JSON quotes, so the one cannot be mistaken
    // for the other. "null" is an answer without a mutation, as when the preview has blockers.
    EXPECT_EQ(failed ? code : member_text(got, "mutation", "state"), each.expected) << each.name << text(got);
    EXPECT_EQ(token_lines(), each.lines) << each.name;
    // A lone "register" means the apply's outcome is still open, so the session must go on holding
    // one input. After register and release it must hold none.
    EXPECT_EQ(session_inputs().size(), each.lines.size() == 1 ? 1u : 0u) << each.name;
  }
}

// ----- the in-page confirmation of a restore -----

TEST_F(AgentCommandsTest, ARestoreIsAskedInThePageAndAChangeThatConfiguresIsNot) {
  struct Case {
    std::string name;
    std::string model;
    std::optional<bool> answer;
    // The page says yes, but only after the manual clock has moved 61 s past the question.
    bool late;
    std::string expected;
    std::size_t restores;
    std::size_t changes;
  };
  const std::vector<Case> cases = {
      {"a declined restore", agent_restore, false, false, R"("cancelled_before_apply")", 0, 0},
      {"an unanswered restore", agent_restore, std::nullopt, false, R"("cancelled_before_apply")", 0, 0},
      {"an accepted restore", agent_restore, true, false, R"("submitted")", 1, 0},
      {"a restore accepted after 61 s", agent_restore, true, true, "CONFIRMATION_EXPIRED", 0, 0},
      {"a change that configures", agent_configure, false, false, R"("submitted")", 0, 1},
  };
  for (const auto& each : cases) {
    TearDown();
    std::filesystem::remove(request_log());
    // Payloads pile up in the fixture. Cleared here, so that the check for exactly one
    // confirmation counts this case alone.
    shown_payloads.clear();
    answer = each.answer;
    // Drops the clock step of the late case, which would otherwise run again in a later case that
    // asks.
    before_answer = {};
    start();
    if (each.late) {
      auto clock = std::make_shared<norvane_diagnostics::clock::ManualClock>();
      {
        auto lock = frame->lock_session();
        // Installed before the call, so the confirmation opens at the manual clock's time and the
        // later step of 61 s counts in full against it.
        lock->session()->confirmation = norvane_product_session::confirmation::ConfirmationGate(clock);
      }
      before_answer = [clock] { clock->advance(std::chrono::seconds(61)); };
    }
    const auto got = call("preview_agent_settings", agent_input(agent_spec(agent_keep, each.model)));
    const std::string outcome = got.body.is_object() && got.body.as_object().contains("source")
                                    ? std::string(got.body.as_object().at("code").as_string())
                                    : member_text(got, "mutation", "state");
    EXPECT_EQ(outcome, each.expected) << each.name << " " << text(got);
    // Exactly one question for a restore, even when it goes unanswered, and none for a change that
    // configures. The latter runs with `answer` false, so being submitted also shows that no
    // answer was used.
    EXPECT_EQ(shown_payloads.size(), each.model == agent_restore ? 1u : 0u) << each.name;
    if (!shown_payloads.empty()) {
      // English wording, because agent_input sends the language "en" unless told otherwise.
      EXPECT_NE(shown_payloads[0].find("Norvane · Confirm change"), std::string::npos) << shown_payloads[0];
      EXPECT_NE(shown_payloads[0].find("Apply change"), std::string::npos) << shown_payloads[0];
    }
    // A restore travels as an operation of its own. Counting both operations shows that an
    // accepted restore is not sent as a change as well, and that a declined or expired one sends
    // neither.
    EXPECT_EQ(requests("ApplyAgentConnectionRestore").size(), each.restores) << each.name;
    EXPECT_EQ(requests("ApplyAgentConnectionChange").size(), each.changes) << each.name;
    // Failures carry no preview, so the schema is compared only where the answer has one.
    if (got.body.is_object() && got.body.as_object().contains("preview")) {
      EXPECT_EQ(member_text(got, "preview", "schema"), R"("norvane.agent-settings-preview/v2")");
    }
  }
}

// ----- the snapshot -----

TEST_F(AgentCommandsTest, TheSnapshotReadsOneUnchangedStateOfTheDaemon) {
  struct Case {
    std::string name;
    std::string standin_state;
    boost::json::object arguments;
    std::string expected;  // "agents:<count>" or the code
  };
  // Each target is well formed; the case is refused for naming two of them beside a context id.
  boost::json::array two_targets = {
      {{"kind", "hermes"}, {"config_root", "/home/u/.hermes"}},
      {{"kind", "hermes"}, {"config_root", "/home/u/.hermes2"}},
  };
  const std::string listed =
      R"("agents":[{"agent_id":"agent_claude_default","version":"2.1.0","configuration_state":"configured",)"
      R"("available_surfaces":["claude_cli"],"context_id":"ctx-claude"}])";
  // The two scripted status replies answer the first and the last read of one snapshot. With
  // targets 1 and 2 the snapshot is refused. With target 1 both times and only the gateway gone
  // from ready to unavailable, it stands, because the gateway is not part of the comparison.
  const std::vector<Case> cases = {
      {"the discovered agents without a context", "{" + listed + "}", {}, "agents:1"},
      {"one context", "{}", {{"contextId", "ctx-claude"}}, "agents:1"},
      {"an empty context id", "{}", {{"contextId", ""}}, "AGENT_INPUT_INVALID"},
      {"a context id of 257 bytes", "{}", {{"contextId", std::string(257, 'c')}}, "AGENT_INPUT_INVALID"},
      {"a context with two targets",
       "{}",
       {{"contextId", "ctx-claude"}, {"nativeTargets", two_targets}},
       "AGENT_INPUT_INVALID"},
      {"revisions moved between the reads",
       R"({"replies":{"GetClientServiceStatus":[)" + agent_service_status(1) + "," + agent_service_status(2) +
           "]}}",
       {{"contextId", "ctx-claude"}},
       "AGENT_SNAPSHOT_CHANGED"},
      {"only the gateway moved",
       R"({"replies":{"GetClientServiceStatus":[)" + agent_service_status(1) + "," +
           agent_service_status(1, "unavailable") + "]}}",
       {{"contextId", "ctx-claude"}},
       "agents:1"},
  };
  for (const auto& each : cases) {
    TearDown();
    start(each.standin_state);
    const auto got = call("agent_snapshot", each.arguments);
    std::string outcome;
    if (got.body.is_object() && got.body.as_object().contains("agents")) {
      outcome = "agents:" + std::to_string(got.body.as_object().at("agents").as_array().size());
      EXPECT_TRUE(got.body.as_object().at("plans").is_object()) << each.name;
      EXPECT_TRUE(got.body.as_object().at("trusted_authority").as_bool()) << each.name;
    } else if (got.body.is_object() && got.body.as_object().contains("code")) {
      outcome = std::string(got.body.as_object().at("code").as_string());
    } else {
      // Anything that is neither a snapshot nor a coded failure is compared as its full text, so
      // an unexpected shape shows up in the message instead of throwing.
      outcome = text(got);
    }
    EXPECT_EQ(outcome, each.expected) << each.name << " " << text(got);
  }
}

// A daemon another desktop spawned and left running is no trusted authority: the snapshot says so and
// still answers.
TEST_F(AgentCommandsTest, TheSnapshotReportsAnUntrustedAuthorityAndStillAnswers) {
  // The daemon that answers is the earlier one, started with this state.
  ::setenv("NORVANE_STANDIN_STATE", "{}", 1);
  // Started under the data directory before the session starts, so that start() finds this daemon
  // running and takes it over. The state is set in the environment first, because a process gets
  // its environment when it is spawned.
  const auto earlier = norvane_desktop::testing::adopted_standin(data.path() / "ai.norvane.desktop");
  ASSERT_TRUE(earlier) << earlier.error();
  start();
  const auto got = call("agent_snapshot", {{"contextId", "ctx-claude"}});
  ASSERT_TRUE(got.succeeded) << text(got);
  EXPECT_EQ(got.body.as_object().at("agents").as_array().size(), 1u) << text(got);
  EXPECT_EQ(got.body.as_object().at("trusted_authority"), false) << text(got);
}

// What happens to the desktop while the snapshot reads without the lock.
TEST_F(AgentCommandsTest, TheSnapshotRefusesAStateThatMovedWhileItRead) {
  struct Case {
    std::string name;
    bool close_main_window;
    bool replace_session;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the main window closed", true, false, "CONFIRMATION_STALE"},
      {"another session", false, true, "RESIDENT_UNAVAILABLE"},
      {"another session and the window closed", true, true, "CONFIRMATION_STALE"},
  };
  for (const auto& each : cases) {
    TearDown();
    std::filesystem::remove(request_log());
    // The daemon withholds its plan catalog reply, which stops the snapshot halfway through its
    // reads for as long as the test needs.
    start("{" + held({"ListAgentPlanCatalog"}) + "}");
    auto pending = norvane_desktop::testing::invoke_command(*dispatcher, "agent_snapshot",
                                                            {{"contextId", "ctx-claude"}}, "main");
    // Waits up to 3000 times 10 ms, 30 seconds, for the request to appear in the log. Only then is
    // the command known to be inside its reads; moving the state earlier would test its beginning
    // instead.
    for (int i = 0; i < 3000 && requests("ListAgentPlanCatalog").empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (each.replace_session) {
      auto lock = frame->lock_slot();
      ASSERT_NE(lock.session(), nullptr);
      // The new session is built from the old one's client and host and assigned in place. Address
      // and daemon stay the same, so the command can notice the change only by the identity of the
      // session.
      auto* session = lock.session();
      *session = norvane_product_session::session::ProductSession(session->client, session->authority->host());
    }
    if (each.close_main_window) startup::expire_window_confirmations(*state, "main");
    // Released only after every move is made and the slot lock is dropped, so the command sees the
    // finished change when it checks again and can take the slot to do so. When both moved, the
    // closed window is the one reported.
    release_held();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(30)), std::future_status::ready) << each.name;
    EXPECT_EQ(text(pending.get()), native(each.expected)) << each.name;
  }
}

// ----- the retry -----

TEST_F(AgentCommandsTest, TheRetryCarriesTheRecordWithoutAGrantAndPassesAnyDataThrough) {
  const boost::json::object retry{{"input",
                                   {{"schema", "norvane.agent-settings-retry/v1"},
                                    {"context_id", "ctx-claude"},
                                    {"operation_id", "op-7"}}}};
  struct Case {
    std::string name;
    std::string standin_state;
    std::string expected;
  };
  // The daemon's data is handed on whatever its type, so 42 comes back as 42. Null is the
  // exception and counts as no data.
  const std::vector<Case> cases = {
      {"the stand-in's own answer", "{}", R"({"operation_id":"op-7","state":"submitted"})"},
      {"a number", R"({"replies":{"ApplyAgentConnectionChange":[{"data":42}]}})", "42"},
      {"an array", R"({"replies":{"ApplyAgentConnectionChange":[{"data":[1,"two",null]}]}})",
       R"([1,"two",null])"},
      {"no data", R"({"replies":{"ApplyAgentConnectionChange":[{"data":null}]}})",
       native("RESPONSE_DATA_MISSING")},
  };
  for (const auto& each : cases) {
    TearDown();
    std::filesystem::remove(request_log());
    start(each.standin_state);
    EXPECT_EQ(text(call("retry_agent_settings", retry)), each.expected) << each.name;
    const auto sent = requests("ApplyAgentConnectionChange");
    // Asserted rather than expected, since the lines below index the first request.
    ASSERT_EQ(sent.size(), 1u) << each.name;
    // Compares the whole payload, so a member added to the record on its way would fail here.
    EXPECT_EQ(
        json::to_compact(sent[0].as_object().at("payload")),
        R"({"schema":"norvane.agent-settings-retry/v1","context_id":"ctx-claude","operation_id":"op-7"})");
    EXPECT_FALSE(sent[0].as_object().contains("protected_grant")) << each.name;
  }

  TearDown();
  // A reply in which the daemon itself refuses the retry, as opposed to the native code raised for
  // null data above.
  start(
      R"({"replies":{"ApplyAgentConnectionChange":[{"status":"not_found","error":{"code":"RESOURCE_NOT_FOUND",)"
      R"("category":"not_found","message_key":"standin.missing","retryable":false,"details_schema":"none"}}]}})");
  const auto failed = call("retry_agent_settings", retry);
  ASSERT_TRUE(failed.body.is_object()) << text(failed);
  // The daemon's refusal keeps its whole envelope under "backend", so the page can read the
  // original error and not only a code.
  EXPECT_EQ(failed.body.as_object().at("source"), "backend") << text(failed);
  EXPECT_EQ(failed.body.as_object().at("envelope").as_object().at("error").as_object().at("code"),
            "RESOURCE_NOT_FOUND");
}

}  // namespace
