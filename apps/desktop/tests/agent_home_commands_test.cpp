// The agent checks, the home page's agent summary and model associations and the trial flow's reads through
// the dispatcher, against the stand-in daemon the session start spawns, its reply files and the answers each
// test scripts.

#include "norvane/desktop/commands/agent_home_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <mutex>
#include <sstream>
#include <thread>

#include "captured_diagnostics.hpp"
#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace startup = norvane_desktop::lifecycle::startup;
namespace control = norvane_diagnostics::event::control;
namespace json = norvane_domain::json;
using norvane_desktop::commands::CommandFrame;
using norvane_desktop::commands::WindowAccess;

// A reply data file of the stand-in, as a JSON value.
json::Value agent_home_fixture(std::string_view name) {
  // Reads the file afresh on each call and returns a value of its own, so a caller may change
  // members without affecting another test. A file that does not parse throws here.
  return json::parse(
             norvane_desktop::testing::read_file(std::filesystem::path(NORVANE_STANDIN_FIXTURES) / name))
      .value();
}

// A model settings status of `context` in `state` without a current selection, from the reply file.
json::Value agent_home_status(std::string_view context, std::string_view state) {
  // Starts from the full reply file and overwrites two members, so the rest keeps the shape of a
  // real status reply.
  auto status = agent_home_fixture("GetAgentConnectionStatus.model.json");
  status.as_object()["context_id"] = context;
  status.as_object()["state"] = state;
  return status;
}

// One listed agent; `context` empty leaves the context out.
json::Value agent_home_agent(std::string_view agent, std::string_view context) {
  json::Object entry{{"agent_id", agent},
                     {"version", "1.0.0"},
                     {"configuration_state", "configured"},
                     {"available_surfaces", json::Array{"claude_cli"}}};
  if (!context.empty()) entry["context_id"] = context;
  return entry;
}

// A whole reply and not just its data, meant for the "replies" list of an operation, where it
// makes one request fail as not found.
const std::string agent_home_refusal =
    R"({"status":"not_found","error":{"code":"RESOURCE_NOT_FOUND","category":"not_found",)"
    R"("message_key":"standin.missing","retryable":false,"details_schema":"none"}})";

// One scripted status reply at `target`, with the publication's revision and the gateway given.
std::string agent_home_service(int target, int publication = 1, std::string_view gateway = "ready") {
  // The digest stays the same 64 letters whatever the revision, so agent_home_service(1) and
  // agent_home_service(1, 2) differ in the publication's revision alone.
  return R"({"data":{"schema":"norvane.client-service-status/v1","daemon_role":"standin",)"
         R"("recovery_ready":true,"mutation_available":true,"gateway":")" +
         std::string(gateway) + R"(","active_publication":{"revision":)" + std::to_string(publication) +
         R"(,"digest":"sha256:)" + std::string(64, 'a') + R"("},"revisions":{"target":)" +
         std::to_string(target) + "}}}";
}

// A live check of Claude's two models.
boost::json::object agent_home_live_input(std::string_view agent = "agent_claude_default") {
  // The two model ids are what the requested count of 2 in the expected answers comes from, and
  // revision 12 matches the applied revision in the scripted live answers.
  return {{"agent_id", agent},
          {"language", "en"},
          {"scope", "live"},
          {"target",
           {{"context_id", "ctx-claude"},
            {"surface", "claude_cli"},
            {"expected_applied_revision", 12},
            {"client_model_ids", boost::json::array{"model-a", "model-b"}}}}};
}

// Plays a page that answers every confirmation with a fixed yes or no, and records what was asked.
// The tests call TearDown themselves between rows, so it has to return the fixture to a state from
// which start() can run again.
class AgentHomeCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  AgentHomeCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_agent_home_commands) {}

  // Also called by the framework after the last row, so it must bear being run twice. Clearing
  // `resolvers` matters for that: joining a thread that has already been joined throws.
  void TearDown() override {
    join_threads();
    // Joined before the base class takes the session down, so no answer is still on its way to the
    // broker while that happens.
    for (auto& thread : resolvers) thread.join();
    resolvers.clear();
    StandinCommandTest::TearDown();
    // The log is a file that outlives the daemon; removing it lets each row count its own requests
    // from zero.
    std::filesystem::remove(request_log());
    shown = 0;
    prompts.clear();
  }

  // Starts the session on the stand-in with `standin_state`; the page answers each confirmation with
  // `accept`, from another thread.
  void start(const std::string& standin_state = "{}", bool accept = true) {
    start_standin(
        standin_state,
        WindowAccess{.visibility = [](std::string_view label) -> std::optional<bool> {
                       // Only the main window exists for these commands. Any other label gets no
                       // value, which differs from being hidden.
                       if (label == "main") return true;
                       return std::nullopt;
                     },
                     .emit =
                         [this, accept](std::string_view label, std::string_view event,
                                        const boost::json::value& payload) {
                           if (event != "norvane-web-confirmation") return false;
                           // The callback may run on a command's thread, so the counter, the
                           // recorded prompts and the list of threads change under one lock.
                           std::lock_guard lock(prompts_mutex);
                           ++shown;
                           prompts.push_back(json::to_compact(payload));
                           std::weak_ptr<CommandFrame> weak = frame;
                           // Answers from a thread of its own, so the callback returns before the
                           // broker is resolved. Label, id and answer are copied because the
                           // payload may be gone by then, and the weak frame lets a late answer
                           // fall away.
                           resolvers.emplace_back(
                               [weak, window = std::string(label),
                                id = std::string(payload.as_object().at("confirmation_id").as_string()),
                                accept] {
                                 if (auto held = weak.lock())
                                   (void)held->broker().resolve(window, id, accept);
                               });
                           return true;
                         }},
        norvane_desktop::testing::standin_start(), diagnostics.context().handle());
  }

  // The requests of `operation` the daemon received, whole, in order; all requests when empty.
  std::vector<json::Value> requests(std::string_view operation = {}) const {
    return request_lines(operation);
  }

  // The action events and the read-end events queued so far, each as a short line.
  std::vector<std::string> trail() const {
    // Keeps two kinds of event and passes over the rest, in the order they were recorded. An empty
    // result therefore means that no action end and no read end was queued, not that nothing was
    // logged.
    std::vector<std::string> seen;
    for (const auto& record : diagnostics.records()) {
      if (const auto* end = std::get_if<control::ActionEnd>(&record.event)) {
        seen.push_back("end " + json::codec::to_compact(end->result));
      } else if (std::holds_alternative<control::ProductReadEnd>(record.event)) {
        seen.push_back("read end");
      }
    }
    return seen;
  }

  std::mutex prompts_mutex;
  int shown = 0;
  std::vector<std::string> prompts;
  // The page's answers, sent from threads of their own; guarded by `prompts_mutex`.
  std::vector<std::thread> resolvers;
};

TEST_F(AgentHomeCommandsTest, ChecksAskInThePageOnlyWhenLiveAndSendTheDesktopGrant) {
  // What the page gets once both models have been called: two calls made out of two requested.
  const std::string passed_live =
      R"({"accepted":true,"scope":"live","model_call":true,"state":"passed","call_count":2,"requested_call_count":2})";
  // A declined check has no state and zero for both counts, even though two models were named,
  // because no check was requested from the daemon.
  const std::string declined_live =
      R"({"accepted":false,"scope":"live","model_call":false,"call_count":0,"requested_call_count":0})";
  // Scripted for the daemon: the check stopped after one of two models. The counts agree with the
  // single checked id, so this is a valid answer about a failure.
  const std::string failed_live =
      R"({"live":{"scope":"live","state":"failed","surface":"claude_cli","applied_revision":12,)"
      R"("checked_model_ids":["model-a"],"call_count":1,"requested_call_count":2,"model_call":true}})";
  // Three calls against two checked ids and two requested. The answer contradicts itself and must
  // be rejected even though it says "passed".
  const std::string miscounted_live =
      R"({"live":{"scope":"live","state":"passed","surface":"claude_cli","applied_revision":12,)"
      R"("checked_model_ids":["model-a","model-b"],"call_count":3,"requested_call_count":2,"model_call":true}})";
  // Rows that expect no question mostly run with `accept` false, so a question asked by mistake
  // would be declined and turn the expected true into false. A failed live check is plain false
  // from the authentication command, while the live command reports it as accepted with the state
  // "failed".
  const struct {
    std::string name;
    std::string command;
    boost::json::object input;
    std::string agent_check;  // the stand-in's scripted answers by scope
    bool accept;
    std::string expected;
    int shown;
    std::string sent_scope;  // none sent when empty
  } cases[] = {
      {"no scope checks the native authentication",
       "check_agent_authentication",
       {{"agent_id", "agent_claude_default"}, {"language", "zh"}},
       "{}",
       false,
       "true",
       0,
       "native_authentication"},
      {"a collaboration check runs without a question",
       "check_agent_authentication",
       {{"agent_id", "agent_pi_default"}, {"language", "en"}, {"scope", "collaboration"}},
       "{}",
       false,
       "true",
       0,
       "collaboration"},
      {"an accepted live check", "check_agent_authentication", agent_home_live_input(), "{}", true, "true", 1,
       "live"},
      {"a declined live check", "check_agent_authentication", agent_home_live_input(), "{}", false, "false",
       1, ""},
      {"a failed live check", "check_agent_authentication", agent_home_live_input(), failed_live, true,
       "false", 1, "live"},
      {"the live command, accepted", "check_agent_live", agent_home_live_input(), "{}", true, passed_live, 1,
       "live"},
      {"the live command, declined", "check_agent_live", agent_home_live_input(), "{}", false, declined_live,
       1, ""},
      {"the live command, failed", "check_agent_live", agent_home_live_input(), failed_live, true,
       R"({"accepted":true,"scope":"live","model_call":true,"state":"failed","call_count":1,"requested_call_count":2})",
       1, "live"},
      {"a live answer miscounting its checked ids", "check_agent_live", agent_home_live_input(),
       miscounted_live, true, native("RESPONSE_DATA_INVALID"), 1, "live"},
      {"an agent without native authentication",
       "check_agent_authentication",
       {{"agent_id", "agent_pi_default"}, {"language", "en"}},
       "{}",
       true,
       native("AGENT_INPUT_INVALID"),
       0,
       ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    start(R"({"agent_check":)" + row.agent_check + "}", row.accept);
    const auto answer = call(row.command, {{"input", row.input}});
    EXPECT_EQ(text(answer), row.expected);
    EXPECT_EQ(shown, row.shown);
    // The prompt is read only where one is expected; the wording is English because the live input
    // carries the language "en".
    if (row.shown == 1) {
      const auto prompt = json::parse(prompts.at(0)).value().as_object();
      EXPECT_EQ(prompt.at("title"), "Norvane · Verify model access");
      EXPECT_EQ(prompt.at("confirm_label"), "Run live check");
      EXPECT_EQ(prompt.at("cancel_label"), "Cancel");
    }
    const auto checks = requests("CheckAgentConnection");
    // A declined check and a refused input must both end before the daemon hears of them.
    if (row.sent_scope.empty()) {
      EXPECT_TRUE(checks.empty());
    } else {
      ASSERT_EQ(checks.size(), 1u);
      const auto& check = checks[0].as_object();
      EXPECT_EQ(check.at("payload").as_object().at("scope"), row.sent_scope.c_str());
      EXPECT_EQ(check.at("payload").as_object().at("suite"), "quick");
      // Every check that is sent carries a grant in the desktop's name, including the
      // collaboration check that ran without a question.
      EXPECT_EQ(check.at("protected_grant").as_object().at("principal_kind"), "desktop");
    }
    // Accepted, declined, failed or refused, no row may leave the confirmation open, or the next
    // command that asks would find the gate taken.
    EXPECT_FALSE(state->session->session->product_session()->confirmation.is_open());
    TearDown();
  }
}

TEST_F(AgentHomeCommandsTest, TheLiveCommandRefusesEveryOtherScopeBeforeTouchingTheSession) {
  // The first input has no scope and the second another scope. The authentication command accepts
  // both, so the refusal belongs to the live command.
  const boost::json::object inputs[] = {
      {{"agent_id", "agent_claude_default"}, {"language", "en"}},
      {{"agent_id", "agent_pi_default"}, {"language", "en"}, {"scope", "collaboration"}},
  };
  start();
  // Held by the test: a command that waited for the slot would not answer.
  auto lock = frame->lock_slot();
  // Starting the session sends requests of its own, so the test compares counts before and after
  // instead of expecting an empty log.
  const std::size_t before = requests().size();
  for (const auto& input : inputs) {
    SCOPED_TRACE(json::to_compact(input));
    EXPECT_EQ(text(call("check_agent_live", {{"input", input}})), native("AGENT_INPUT_INVALID"));
  }
  EXPECT_EQ(requests().size(), before);
  EXPECT_TRUE(trail().empty());
}

TEST_F(AgentHomeCommandsTest, ReadsStandOnlyWhenTheDaemonDidNotMoveAndAreNotTimed) {
  // Two agents with different contexts, so the commands that ask per context have more than one to
  // go through.
  const std::string agents = R"("agents":[)" +
                             json::to_compact(agent_home_agent("agent_claude_default", "ctx-claude")) + "," +
                             json::to_compact(agent_home_agent("agent_codex_default", "ctx-codex")) + "]";
  const std::string status = R"("agent_status":{"ctx-claude":)" +
                             json::to_compact(agent_home_status("ctx-claude", "restored")) + "}";
  const struct {
    std::string name;
    std::string replies;
    // A move of the target from 1 to 2, or of the publication from 1 to 2, spoils the read. A
    // gateway that turns unavailable between the two looks does not, since what was read still
    // belongs to the same revisions.
    bool stands;
  } moves[] = {
      {"unchanged", "", true},
      {"revisions moved",
       R"("GetClientServiceStatus":[)" + agent_home_service(1) + "," + agent_home_service(2) + "]", false},
      {"publication moved",
       R"("GetClientServiceStatus":[)" + agent_home_service(1) + "," + agent_home_service(1, 2) + "]", false},
      {"only the gateway moved",
       R"("GetClientServiceStatus":[)" + agent_home_service(1) + "," +
           agent_home_service(1, 1, "unavailable") + "]",
       true},
  };
  const std::pair<std::string, boost::json::object> commands[] = {
      {"agent_home_summary", {}},   {"agent_model_associations", {}},
      {"trial_agent_choices", {}},  {"trial_agent_model", {{"contextId", "ctx-codex"}}},
      {"trial_setup_snapshot", {}},
  };
  // Four moves times five commands makes twenty rows, each on a fresh daemon, because the scripted
  // status replies are used up by a single command.
  for (const auto& move : moves) {
    for (const auto& [command, arguments] : commands) {
      SCOPED_TRACE(move.name + ", " + command);
      start("{" + agents + "," + status + R"(,"replies":{)" + move.replies + "}}");
      const auto answer = call(command, arguments);
      if (move.stands) {
        EXPECT_TRUE(answer.succeeded) << text(answer);
      } else {
        EXPECT_EQ(text(answer), native("READ_SNAPSHOT_CHANGED"));
      }
      // One look before the read and one after it. The count is the same when the read is refused,
      // which shows that the command neither stops early nor tries again.
      EXPECT_EQ(requests("GetClientServiceStatus").size(), 2u);
      // Reads leave no end event of either kind, whether they stand or are refused.
      EXPECT_TRUE(trail().empty());
      TearDown();
    }
  }
}

TEST_F(AgentHomeCommandsTest, AFailedStartIsAnsweredWithItsRecordedCode) {
  ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
  // The start itself does not stop the test. The failure is kept and handed to each command that
  // needs the session, so all three give the same code without starting again.
  start();
  for (const std::string command : {"agent_home_summary", "trial_agent_choices", "trial_setup_snapshot"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(text(call(command)), native("DAEMON_STORAGE_LOCKED"));
  }
}

// The main window closed while the read waits on the daemon: its confirmations expired, so the read does not
// stand.
TEST_F(AgentHomeCommandsTest, AReadSpanningTheMainWindowsCloseIsStale) {
  start("{" + held({"GetTrialSetupSnapshotV1"}) + "}");
  auto answer = norvane_desktop::testing::invoke_command(*dispatcher, "trial_setup_snapshot", {}, "main");
  // The close has to fall inside the read, so the test first waits until the held request is in
  // the log. Expiring the confirmations earlier would come before the state that the command
  // compares against.
  ASSERT_TRUE(reached_the_daemon([&] { return !requests("GetTrialSetupSnapshotV1").empty(); }, answer));
  startup::expire_window_confirmations(*state, "main");
  // Lets the reply through only after the confirmations have expired, so the command's closing
  // check is sure to see the change.
  release_held();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(text(answer.get()), native("CONFIRMATION_STALE"));
}

// A daemon another desktop spawned and left running is no trusted authority; the reads still answer.
TEST_F(AgentHomeCommandsTest, AnUntrustedAuthorityIsReportedNotRefused) {
  // The daemon that answers is the earlier one, started with this state.
  const std::string standin_state =
      R"({"data":{"GetAgentSettingsSummary":{"entries":[]}},"agent_status":{"ctx-a":)" +
      json::to_compact(agent_home_status("ctx-a", "restored")) + "}}";
  ::setenv("NORVANE_STANDIN_STATE", standin_state.c_str(), 1);
  // Placed in the data directory before start(), which then takes over the running daemon instead
  // of spawning one.
  const auto earlier = norvane_desktop::testing::adopted_standin(data.path() / "ai.norvane.desktop");
  ASSERT_TRUE(earlier) << earlier.error();
  start(standin_state);
  const std::pair<std::string, boost::json::object> commands[] = {
      {"agent_home_summary", {}},
      {"trial_agent_choices", {}},
      {"trial_agent_model", {{"contextId", "ctx-a"}}},
  };
  for (const auto& [command, arguments] : commands) {
    SCOPED_TRACE(command);
    const auto answer = call(command, arguments);
    ASSERT_TRUE(answer.succeeded) << text(answer);
    // The answer succeeds and only carries the flag as false; what to make of it is left to the
    // page.
    EXPECT_EQ(answer.body.as_object().at("trusted_authority"), false);
  }
}

TEST_F(AgentHomeCommandsTest, TheHomeSummaryAsksEachContextOnceAndListsEveryChoice) {
  const std::string claude = json::to_compact(agent_home_agent("agent_claude_default", "ctx-claude"));
  const std::string codex = json::to_compact(agent_home_agent("agent_codex_default", "ctx-codex"));
  const std::string codex_desktop = json::to_compact(agent_home_agent("agent_codex_desktop", "ctx-codex"));
  const std::string pi = json::to_compact(agent_home_agent("agent_pi_default", ""));
  const auto summary = agent_home_fixture("GetAgentSettingsSummary.json");
  // The positions follow the reply file, where Codex's entry comes first and Claude's second.
  const std::string claude_facets = json::to_compact(summary.as_object().at("entries").as_array()[1]);
  const std::string codex_facets = json::to_compact(summary.as_object().at("entries").as_array()[0]);
  // `sent` is the payload the daemon must receive and `expected` the page's answer. In the shared
  // row the agents are listed as Codex, Pi, Codex desktop, Claude; the request names two contexts,
  // with ctx-claude first, while the answer keeps all four agents in their listed order and
  // repeats Codex's facets for both of its agents.
  const struct {
    std::string name;
    std::string state;
    std::string sent;
    std::string expected;
  } cases[] = {
      {"no context asks with an empty list",
       R"({"agents":[)" + pi + R"(],"data":{"GetAgentSettingsSummary":{"entries":[]}}})",
       R"({"context_ids":[]})",
       R"({"agents":[{"agent_id":"agent_pi_default","configuration_state":"configured","context_id":null,"facets":null}],"trusted_authority":true})"},
      {"a shared context is asked once",
       R"({"agents":[)" + codex + "," + pi + "," + codex_desktop + "," + claude + "]}",
       R"({"context_ids":["ctx-claude","ctx-codex"]})",
       R"({"agents":[{"agent_id":"agent_codex_default","configuration_state":"configured","context_id":"ctx-codex","facets":)" +
           codex_facets +
           R"(},{"agent_id":"agent_pi_default","configuration_state":"configured","context_id":null,"facets":null},)"
           R"({"agent_id":"agent_codex_desktop","configuration_state":"configured","context_id":"ctx-codex","facets":)" +
           codex_facets +
           R"(},{"agent_id":"agent_claude_default","configuration_state":"configured","context_id":"ctx-claude","facets":)" +
           claude_facets + R"(}],"trusted_authority":true})"},
      {"an answer lacking a context", R"({"agents":[)" + codex + "]}", R"({"context_ids":["ctx-codex"]})",
       native("AGENT_STATUS_UNAVAILABLE")},
      {"an entry nobody asked for", R"({"agents":[)" + pi + "]}", R"({"context_ids":[]})",
       native("AGENT_STATUS_UNAVAILABLE")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    start(row.state);
    // An agent without a context is listed with null facets and adds nothing to the request. An
    // answer that does not fit the contexts asked for fails the whole summary instead of yielding
    // a partial list.
    EXPECT_EQ(text(call("agent_home_summary")), row.expected);
    const auto asked = requests("GetAgentSettingsSummary");
    // Asked once even when the context list is empty.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(json::to_compact(asked[0].as_object().at("payload")), row.sent);
    TearDown();
  }
}

TEST_F(AgentHomeCommandsTest, AssociationsLeaveOutWhatCannotBeToldAndSayTheyAreIncomplete) {
  // Four agents for four outcomes: ctx-a will be refused, ctx-b can be told, Pi has no context to
  // ask about, and ctx-d is in drift.
  const std::string agents = R"("agents":[)" +
                             json::to_compact(agent_home_agent("agent_codex_default", "ctx-a")) + "," +
                             json::to_compact(agent_home_agent("agent_claude_default", "ctx-b")) + "," +
                             json::to_compact(agent_home_agent("agent_pi_default", "")) + "," +
                             json::to_compact(agent_home_agent("agent_qoder_default", "ctx-d")) + "]";
  const std::string statuses = R"("agent_status":{"ctx-a":)" +
                               json::to_compact(agent_home_status("ctx-a", "restored")) + R"(,"ctx-b":)" +
                               json::to_compact(agent_home_status("ctx-b", "restored")) + R"(,"ctx-d":)" +
                               json::to_compact(agent_home_status("ctx-d", "drift")) + "}";
  // The list holds one scripted reply, so only the first status request, the one for ctx-a, is
  // refused. Later requests fall back to the statuses given by context.
  start("{" + agents + "," + statuses + R"(,"replies":{"GetAgentConnectionStatus":[)" + agent_home_refusal +
        "]}}");
  // Only Claude is left. Its selection is null because the status has none, which still counts as
  // told; the refused and the drifted agent are left out, and that makes the list incomplete.
  EXPECT_EQ(text(call("agent_model_associations")),
            R"({"agents":[{"agent_id":"agent_claude_default","current_selection":null}],"complete":false})");
  const auto asked = requests("GetAgentConnectionStatus");
  // Three requests for four agents, since the one without a context cannot be asked about. The
  // refusal of the first does not stop the other two.
  ASSERT_EQ(asked.size(), 3u);
  // The second request is for ctx-b, so the contexts are asked in the order the agents are listed.
  // The payload asks for the model projection alone.
  EXPECT_EQ(json::to_compact(asked[1].as_object().at("payload")),
            R"({"projection":"model","schema_version":{"major":2,"minor":0},"context_id":"ctx-b"})");
  TearDown();

  // Every agent told: complete.
  start(R"({"agents":[)" + json::to_compact(agent_home_agent("agent_claude_default", "ctx-b")) + "]," +
        statuses + "}");
  EXPECT_EQ(text(call("agent_model_associations")),
            R"({"agents":[{"agent_id":"agent_claude_default","current_selection":null}],"complete":true})");
}

TEST_F(AgentHomeCommandsTest, TheTrialReadsCheckTheirContextAndTheSnapshotSchemaAfterTheEndCheck) {
  // The longest id accepted here is 256 bytes. One more letter makes 257, which is refused below,
  // as is an empty id.
  const std::string long_context(256, 'c');
  // The reply filed under ctx-x names ctx-y inside. It stands for a daemon that answers about
  // another context, and the command must not pass that off as ctx-x.
  const std::string statuses = R"({"agent_status":{")" + long_context + R"(":)" +
                               json::to_compact(agent_home_status(long_context, "configured")) +
                               R"(,"ctx-x":)" + json::to_compact(agent_home_status("ctx-y", "configured")) +
                               "}}";
  start(statuses);
  {
    // Refused before the slot is locked: the test holds it.
    auto lock = frame->lock_slot();
    EXPECT_EQ(text(call("trial_agent_model", {{"contextId", long_context + "c"}})),
              native("AGENT_INPUT_INVALID"));
    EXPECT_EQ(text(call("trial_agent_model", {{"contextId", ""}})), native("AGENT_INPUT_INVALID"));
  }
  const auto model = call("trial_agent_model", {{"contextId", long_context}});
  ASSERT_TRUE(model.succeeded) << text(model);
  EXPECT_EQ(model.body.as_object().at("settings").as_object().at("context_id"), long_context.c_str());
  EXPECT_TRUE(model.body.as_object().at("plans").is_object());
  EXPECT_EQ(model.body.as_object().at("trusted_authority"), true);
  EXPECT_EQ(text(call("trial_agent_model", {{"contextId", "ctx-x"}})), native("AGENT_STATUS_UNAVAILABLE"));
  // No agents were scripted for this start, so the list is empty, and that is an answer and not a
  // failure.
  EXPECT_EQ(text(call("trial_agent_choices")), R"({"choices":[],"trusted_authority":true})");
  TearDown();

  // Kept whole and altered in place, so the rows differ in the schema member alone.
  auto snapshot = agent_home_fixture("GetTrialSetupSnapshotV1.json");
  // An empty `expected` means that the snapshot comes back exactly as the daemon sent it. The last
  // row has two things wrong, schema v2 and a target that goes from 1 to 2, and the move is the
  // one reported.
  const struct {
    std::string name;
    std::string schema;
    std::string status_replies;
    std::string expected;
  } cases[] = {
      {"the expected schema", "norvane.trial-setup-snapshot/v1", "", ""},
      {"another version", "norvane.trial-setup-snapshot/v2", "", native("RESPONSE_DATA_INVALID")},
      {"upper case", "NORVANE.TRIAL-SETUP-SNAPSHOT/V1", "", native("RESPONSE_DATA_INVALID")},
      {"a moved daemon is told first", "norvane.trial-setup-snapshot/v2",
       R"(,"replies":{"GetClientServiceStatus":[)" + agent_home_service(1) + "," + agent_home_service(2) +
           "]}",
       native("READ_SNAPSHOT_CHANGED")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    snapshot.as_object()["schema"] = row.schema;
    start(R"({"data":{"GetTrialSetupSnapshotV1":)" + json::to_compact(snapshot) + "}" + row.status_replies +
          "}");
    const auto answer = call("trial_setup_snapshot");
    EXPECT_EQ(text(answer), row.expected.empty() ? json::to_compact(snapshot) : row.expected);
    // Both looks at the daemon happen even when the schema is wrong, which fits the schema being
    // judged only after the second look.
    EXPECT_EQ(requests("GetClientServiceStatus").size(), 2u);
    TearDown();
  }
}

}  // namespace
