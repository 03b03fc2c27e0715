// The snapshot and confirmation commands through the dispatcher, against the stand-in daemon spawned as the
// desktop spawns it: each test starts the session the way the set-up does and calls commands as the page would.

#include "norvane/desktop/commands/session_commands.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <semaphore>
#include <thread>

#include "captured_diagnostics.hpp"
#include "desktop_test_support.hpp"
#include "command_test_support.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "norvane/product_session/commands/web_confirmation.hpp"

namespace {

namespace fs = std::filesystem;
namespace bridge = norvane_desktop::bridge;
namespace startup = norvane_desktop::lifecycle::startup;
namespace control = norvane_diagnostics::event::control;
namespace json = norvane_domain::json;
namespace session = norvane_product_session::session;
using namespace std::chrono_literals;
using norvane_desktop::commands::WindowAccess;
using norvane_product_session::web_confirmation::WebConfirmationPrompt;

using norvane_desktop::testing::standin;
const std::string digest_a = "sha256:" + std::string(64, 'a');
const std::string status_of_standin =
    R"({"schema":"norvane.client-service-status/v1","daemon_role":"standin","recovery_ready":true,)"
    R"("mutation_available":true,"gateway":"ready","active_publication":null,"revisions":{"target":0}})";

// The windows as the frame sees them: which answer a visibility query, and the events sent to each.
class FakeWindows {
 public:
  WindowAccess access() {
    return WindowAccess{
        .visibility = [this](std::string_view label) -> std::optional<bool> {
          std::lock_guard lock(mutex_);
          auto found = visibility_.find(std::string(label));
          return found == visibility_.end() ? std::nullopt : found->second;
        },
        .emit = [this](std::string_view label, std::string_view event, const boost::json::value& payload) {
          std::lock_guard lock(mutex_);
          if (!deliver_) return false;
          events_.push_back({std::string(label), std::string(event), json::to_compact(payload)});
          return true;
        },
    };
  }
  void set(const std::string& label, std::optional<bool> visible) {
    std::lock_guard lock(mutex_);
    visibility_[label] = visible;
  }
  void refuse_events() {
    std::lock_guard lock(mutex_);
    deliver_ = false;
  }
  struct Event {
    std::string label;
    std::string name;
    std::string payload;
  };
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::optional<bool>> visibility_{{"main", true}, {"second", true}};
  bool deliver_ = true;
  std::vector<Event> events_;
};

class SessionCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  SessionCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_session_commands) {}

  // Starts the session as the set-up does, on a thread of its own; a gated start does not begin until
  // `open_gate`.
  void start(bool gated = false) {
    start_standin(std::nullopt, windows.access(),
                  gated ? this->gated(norvane_desktop::testing::standin_start())
                        : norvane_desktop::testing::standin_start(),
                  diagnostics.context().handle());
  }

  FakeWindows windows;
};

TEST_F(SessionCommandsTest, SnapshotOfAFreshSessionOverTheSpawnedDaemon) {
  start();
  const std::uint64_t generation_before = [&] {
    auto lock = frame->lock_session();
    return lock->session()->observation.generation;
  }();
  const auto answer = call("desktop_snapshot");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(text(answer), R"({"native_connection":"ready","service":)" + status_of_standin +
                              R"(,"catalog":{"schema":"norvane.agent-plan-catalog/v2","drafts":[],"plans":[]},)"
                              R"("catalog_error":null,"trusted_authority":true,"pending":null,"restore_names":[]})");
  // Reading the snapshot starts the observation of operations afresh.
  EXPECT_EQ(product_session().observation.generation, generation_before + 1);
  const auto ends = read_events();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].operation, control::ControlOperation::desktop_snapshot);
  EXPECT_FALSE(ends[0].error);
}

TEST_F(SessionCommandsTest, PendingOperationAndRestoreNamesAreCopiedIntoTheSnapshot) {
  start();
  {
    auto lock = frame->lock_session();
    ASSERT_TRUE(lock);
    norvane_product_session::operation_observation::SubmittedOperation pending;
    pending.plan_id = "plan-a";
    pending.operation_kind = "ApplyAgentPlanChange";
    pending.idempotency_key = std::string(64, 'k');
    pending.accepted_digest = norvane_domain::change::CanonicalDigest::from_unchecked_text(digest_a);
    lock->session()->pending = pending;
    lock->session()->restore_names = {{"plan-a", "Old name"}, {"plan-b", "Other"}};
  }
  const auto answer = call("desktop_snapshot");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  const auto& body = answer.body.as_object();
  EXPECT_EQ(json::to_compact(body.at("pending")),
            json::to_compact(norvane_domain::json::codec::to_value(*product_session().pending)));
  EXPECT_EQ(body.at("pending").at("plan_id"), "plan-a");
  EXPECT_EQ(json::to_compact(body.at("restore_names")),
            R"([{"plan_id":"plan-a","previous_name":"Old name"},{"plan_id":"plan-b","previous_name":"Other"}])");
}

TEST_F(SessionCommandsTest, AFailingCatalogueIsShownInsideTheSnapshot) {
  const std::string error_reply =
      R"({"status":"unavailable","error":{"code":"SNAPSHOT_UNAVAILABLE","category":"unavailable",)"
      R"("message_key":"k","retryable":true,"details_schema":"none"}})";
  const struct {
    std::string state;
    std::string catalog_error_prefix;
  } cases[] = {
      // Pages whose cursor never moves on.
      {R"({"catalog":{"snapshot_digest":")" + digest_a + R"(","page_size":0,"plans":[{}]}})",
       native("CATALOG_PAGE_INVALID")},
      // The daemon refuses the first page.
      {R"({"replies":{"ListAgentPlanCatalog":[)" + error_reply + "]}}",
       R"({"source":"backend","envelope":{)"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.state);
    ::setenv("NORVANE_STANDIN_STATE", row.state.c_str(), 1);
    start();
    const auto answer = call("desktop_snapshot");
    ASSERT_TRUE(answer.succeeded) << text(answer);
    const auto& body = answer.body.as_object();
    EXPECT_EQ(json::to_compact(body.at("catalog")),
              R"({"schema":"norvane.agent-plan-catalog/v2","drafts":[],"plans":[]})");
    EXPECT_TRUE(json::to_compact(body.at("catalog_error")).starts_with(row.catalog_error_prefix))
        << json::to_compact(body.at("catalog_error"));
    EXPECT_EQ(json::to_compact(body.at("service")), status_of_standin);
    EXPECT_EQ(body.at("trusted_authority"), true);
    TearDown();
  }
}

TEST_F(SessionCommandsTest, StatusMovingBetweenTheTwoReadsFailsTheSnapshotOnlyWhenTheProductStateMoved) {
  auto status = [](std::string_view role, std::string_view gateway, int target) {
    return R"({"data":{"schema":"norvane.client-service-status/v1","daemon_role":")" + std::string(role) +
           R"(","recovery_ready":true,"mutation_available":true,"gateway":")" + std::string(gateway) +
           R"(","active_publication":null,"revisions":{"target":)" + std::to_string(target) + "}}}";
  };
  const struct {
    std::string first;
    std::string second;
    bool succeeds;
  } cases[] = {
      {status("standin", "ready", 1), status("standin", "ready", 2), false},
      {status("standin", "ready", 1), status("standin", "unavailable", 1), true},
      {status("standin", "ready", 1), status("resident", "ready", 1), true},
  };
  for (const auto& row : cases) {
    const std::string state_text =
        R"({"replies":{"GetClientServiceStatus":[)" + row.first + "," + row.second + "]}}";
    SCOPED_TRACE(state_text);
    ::setenv("NORVANE_STANDIN_STATE", state_text.c_str(), 1);
    start();
    const auto answer = call("desktop_snapshot");
    EXPECT_EQ(answer.succeeded, row.succeeds) << text(answer);
    if (!row.succeeds) {
      EXPECT_EQ(text(answer), native("READ_SNAPSHOT_CHANGED"));
      // The failed read let the slot go: the page's next read gets through.
      EXPECT_TRUE(call("desktop_snapshot").succeeded);
    }
    TearDown();
  }
}

TEST_F(SessionCommandsTest, AnAdoptedDaemonIsNoTrustedAuthority) {
  // A daemon another desktop spawned and left running on this root.
  auto earlier = norvane_desktop::bootstrap::open_resident(data.path() / "ai.norvane.desktop", standin,
                                                           std::make_shared<std::atomic<bool>>(false),
                                                           norvane_desktop::native_diagnostics::NativeDiagnostics{},
                                                           std::nullopt);
  ASSERT_TRUE(earlier) << earlier.error();
  earlier->host_lock.reset();
  start();
  const auto answer = call("desktop_snapshot");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(answer.body.as_object().at("native_connection"), "not_owned");
  EXPECT_EQ(answer.body.as_object().at("trusted_authority"), false);
  TearDown();
}

TEST_F(SessionCommandsTest, CommandsWaitForTheSessionStartToEnd) {
  start(true);
  auto snapshot = invoke("desktop_snapshot");
  auto confirmations = invoke("web_confirmation_snapshot");
  // The broker commands do not need the session.
  ASSERT_EQ(confirmations.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(text(confirmations.get()), "null");
  EXPECT_EQ(snapshot.wait_for(300ms), std::future_status::timeout);
  open_gate();
  ASSERT_EQ(snapshot.wait_for(30s), std::future_status::ready);
  const auto answer = snapshot.get();
  EXPECT_TRUE(answer.succeeded) << text(answer);
}

TEST_F(SessionCommandsTest, AfterAFailedStartTheSnapshotAnswersTheRecordedCode) {
  ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
  start();
  const auto answer = call("desktop_snapshot");
  EXPECT_FALSE(answer.succeeded);
  EXPECT_EQ(text(answer), native("DAEMON_STORAGE_LOCKED"));
  const auto ends = read_events();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].error);
  // Commands that are no optimistic read answer the empty slot as such.
  auto lock = frame->lock_session();
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().to_compact(), native("RESIDENT_UNAVAILABLE"));
}

// The daemon of this desktop killed: the snapshot says that only a restart brings it back, while the log
// keeps the transport's own failure.
TEST_F(SessionCommandsTest, AKilledDaemonMakesTheSnapshotAskForARestart) {
  pid_t daemon = -1;
  start_standin(std::nullopt, windows.access(),
                norvane_desktop::testing::standin_start([&daemon](norvane_desktop::bootstrap::Resident& resident) {
                  daemon = resident.owned->process;
                }),
                diagnostics.context().handle());
  ASSERT_TRUE(call("desktop_snapshot").succeeded);
  ASSERT_GT(daemon, 0);
  ASSERT_EQ(::kill(daemon, SIGKILL), 0);
  // The daemon ends a moment after the signal; until it is reaped the host authority still counts it.
  std::string answered;
  for (int look = 0; look < 500 && answered != native("RESIDENT_RESTART_REQUIRED"); ++look) {
    answered = text(call("desktop_snapshot"));
    if (answered != native("RESIDENT_RESTART_REQUIRED")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(answered, native("RESIDENT_RESTART_REQUIRED"));
  const auto ends = read_events();
  ASSERT_GE(ends.size(), 2u);
  ASSERT_TRUE(ends.back().error);
  EXPECT_NE(*ends.back().error, norvane_diagnostics::error::EventErrorCode::external_error);
}

TEST_F(SessionCommandsTest, OnlyTheMainWindowIsServedAndARefusalTakesNoLock) {
  start(true);
  // The start holds the slot throughout: a refusal that waited for it would not answer.
  for (const char* label : {"second", "Main", "main ", ""}) {
    for (const char* command : {"desktop_snapshot", "web_confirmation_snapshot"}) {
      SCOPED_TRACE(std::string(command) + " from '" + label + "'");
      const auto answer = call(command, {}, label);
      EXPECT_FALSE(answer.succeeded);
      EXPECT_EQ(text(answer), native("WINDOW_DENIED"));
    }
    const auto resolved = call("resolve_web_confirmation",
                               {{"input", {{"confirmation_id", "confirmation/" + std::string(64, 'a')},
                                           {"accepted", true}}}},
                               label);
    EXPECT_EQ(text(resolved), native("WINDOW_DENIED"));
  }
  EXPECT_TRUE(read_events().empty());
}

TEST_F(SessionCommandsTest, AMainWindowThatNoLongerAnswersIsNoClientContextButAHiddenOneIs) {
  start();
  windows.set("main", false);
  const auto hidden = call("desktop_snapshot");
  EXPECT_TRUE(hidden.succeeded) << text(hidden);
  windows.set("main", std::nullopt);
  const auto gone = call("desktop_snapshot");
  EXPECT_EQ(text(gone), native("CLIENT_CONTEXT_INVALID"));
  const auto ends = read_events();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_TRUE(ends[1].error);
}

TEST_F(SessionCommandsTest, ResolveReadsItsInputBeforeAnythingElse) {
  start();
  const auto missing = call("resolve_web_confirmation", {});
  EXPECT_EQ(text(missing), "\"" + bridge::missing_argument_text("resolve_web_confirmation", "input") + "\"");
  const auto malformed = call("resolve_web_confirmation", {{"input", {{"confirmation_id", "x"}}}}, "second");
  ASSERT_TRUE(malformed.body.is_string());
  EXPECT_EQ(std::string(malformed.body.as_string()),
            "invalid args `input` for command `resolve_web_confirmation`: missing field `accepted`");
}

TEST(CommandFrameAnswers, FailuresTakeTheCommandsFormAndOptionalArgumentsMayBeAbsent) {
  namespace commands = norvane_desktop::commands;
  const boost::json::object arguments{{"input", nullptr}, {"flag", "yes"}};
  const bridge::CommandCall object_call{*bridge::find_command("desktop_snapshot"), arguments, "second"};
  const bridge::CommandCall code_call{*bridge::find_command("stop_observing"), arguments, "second"};
  EXPECT_EQ(json::to_compact(commands::refuse_other_windows(object_call)->body),
            R"({"source":"native","code":"WINDOW_DENIED"})");
  EXPECT_EQ(json::to_compact(commands::refuse_other_windows(code_call)->body), R"("WINDOW_DENIED")");
  const bridge::CommandCall from_main{*bridge::find_command("stop_observing"), arguments, "main"};
  EXPECT_FALSE(commands::refuse_other_windows(from_main));

  // Null and missing are both none for an optional argument; a value of the wrong kind is the shell's error.
  EXPECT_EQ(commands::argument<std::optional<bool>>(object_call, "input").value(), std::nullopt);
  EXPECT_EQ(commands::argument<std::optional<bool>>(object_call, "absent").value(), std::nullopt);
  auto wrong = commands::argument<std::optional<bool>>(object_call, "flag");
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(std::string(wrong.error().body.as_string()).starts_with("invalid args `flag` for command `desktop_snapshot`: "));
  EXPECT_FALSE(commands::argument<bool>(object_call, "input"));
}

// A model save that asks for consent raises its confirmation in the page; the page reads it with the snapshot
// command and answers with the resolve command, and the change is applied by the daemon.
TEST_F(SessionCommandsTest, AConfirmationRaisedByTheConfirmHubIsAnsweredThroughTheCommands) {
  start();
  EXPECT_EQ(text(call("web_confirmation_snapshot")), "null");

  auto hub = std::async(std::launch::async, [this] {
    std::unique_ptr<session::ModelSaveConfirmation> save;
    {
      auto lock = frame->lock_session();
      save = std::make_unique<session::ModelSaveConfirmation>(
          session::ModelSaveConfirmation{.request = {},
                                         .candidate_references = {},
                                         .language = "en",
                                         .message = "Replace the stored key?",
                                         .permit = lock.value().session()->confirmation.begin().value(),
                                         .requires_confirmation = true});
      save->request.accept_digest = norvane_domain::change::CanonicalDigest::from_unchecked_text(digest_a);
      save->request.expected_revisions = {2, {}};
      save->request.idempotency_key = std::string(64, 'k');
    }
    auto context = frame->client_context("main");
    return norvane_product_session::commands::confirm(std::move(save), context, frame->scope(),
                                                      state->confirmation_generation.load(),
                                                      control::ActionOperation::model_save);
  });

  bridge::Answer pending;
  for (int attempt = 0; attempt < 400; ++attempt) {
    pending = call("web_confirmation_snapshot");
    if (!pending.body.is_null()) break;
    std::this_thread::sleep_for(25ms);
  }
  ASSERT_TRUE(pending.succeeded);
  ASSERT_TRUE(pending.body.is_object()) << text(pending);
  const auto& request = pending.body.as_object();
  EXPECT_EQ(request.at("schema"), "norvane.web-confirmation/v1");
  EXPECT_EQ(request.at("title"), "Norvane · Confirm change");
  EXPECT_EQ(request.at("message"), "Replace the stored key?");
  EXPECT_EQ(request.at("confirm_label"), "Apply change");
  EXPECT_EQ(request.at("cancel_label"), "Cancel");
  // The same request reached the main window as the event.
  for (int attempt = 0; attempt < 4000 && windows.events().empty(); ++attempt) std::this_thread::sleep_for(5ms);
  const auto events = windows.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].label, "main");
  EXPECT_EQ(events[0].name, "norvane-web-confirmation");
  EXPECT_EQ(events[0].payload, text(pending));

  const boost::json::value id = request.at("confirmation_id");
  // Another window cannot answer it, and leaves it pending.
  EXPECT_EQ(text(call("resolve_web_confirmation", {{"input", {{"confirmation_id", id}, {"accepted", true}}}},
                      "second")),
            native("WINDOW_DENIED"));
  const auto resolved = call("resolve_web_confirmation", {{"input", {{"confirmation_id", id}, {"accepted", true}}}});
  ASSERT_TRUE(resolved.succeeded) << text(resolved);
  EXPECT_EQ(text(resolved), "null");
  const auto again = call("resolve_web_confirmation", {{"input", {{"confirmation_id", id}, {"accepted", true}}}});
  EXPECT_EQ(text(again), native("CONFIRMATION_STALE"));

  auto outcome = hub.get();
  ASSERT_TRUE(outcome) << outcome.error().to_compact();
  const auto& accepted = std::get<norvane_product_session::commands::ModelSaveAccepted>(*outcome);
  EXPECT_EQ(accepted.result.state, "succeeded");
  EXPECT_EQ(text(call("web_confirmation_snapshot")), "null");
}

TEST_F(SessionCommandsTest, PendingConfirmationsAreServedOldestFirstAndOnlyToTheirWindow) {
  start();
  auto& broker = frame->broker();
  auto first = broker.begin("main", WebConfirmationPrompt{"First", "one", "OK", "Cancel"});
  auto second = broker.begin("main", WebConfirmationPrompt{"Second", "two", "OK", "Cancel"});
  auto elsewhere = broker.begin("second", WebConfirmationPrompt{"Elsewhere", "three", "OK", "Cancel"});
  ASSERT_TRUE(first && second && elsewhere);

  auto snapshot_id = [&] {
    const auto answer = call("web_confirmation_snapshot");
    return answer.body.is_null() ? std::string("null")
                                 : std::string(answer.body.as_object().at("confirmation_id").as_string());
  };
  EXPECT_EQ(snapshot_id(), first->request.confirmation_id);

  // Malformed ids are stale and leave everything pending; so is an id shown to another window.
  const std::string hex(64, 'a');
  for (const std::string& id :
       {std::string("confirmation/") + std::string(64, 'A'), hex + "aaaaaaaaaaaaa", "confirmation/" + hex.substr(1),
        "confirmation/" + hex + "a", elsewhere->request.confirmation_id}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(text(call("resolve_web_confirmation", {{"input", {{"confirmation_id", id}, {"accepted", true}}}})),
              native("CONFIRMATION_STALE"));
  }
  EXPECT_EQ(broker.pending_count_for_testing(), 3u);

  // A refusal travels like an acceptance.
  const auto declined = call("resolve_web_confirmation",
                             {{"input", {{"confirmation_id", first->request.confirmation_id}, {"accepted", false}}}});
  EXPECT_EQ(text(declined), "null");
  const auto received = first->answer.wait(broker.clock(), std::nullopt);
  EXPECT_EQ(received.how, norvane_product_session::web_confirmation::Received::answered);
  EXPECT_FALSE(received.accepted);
  EXPECT_EQ(snapshot_id(), second->request.confirmation_id);

  // A confirmation whose waiting side is gone cannot be answered any more.
  second->answer = norvane_product_session::web_confirmation::AnswerReceiver(nullptr);
  EXPECT_EQ(text(call("resolve_web_confirmation",
                      {{"input", {{"confirmation_id", second->request.confirmation_id}, {"accepted", true}}}})),
            native("CONFIRMATION_STALE"));
  EXPECT_EQ(snapshot_id(), "null");

  // Closing a window declines what it still shows.
  startup::expire_window_confirmations(*state, "second");
  EXPECT_EQ(elsewhere->answer.wait(broker.clock(), std::nullopt).how,
            norvane_product_session::web_confirmation::Received::answered);
  EXPECT_EQ(broker.pending_count_for_testing(), 0u);
}

TEST_F(SessionCommandsTest, AConfirmationTheWindowCannotBeShownEndsAtOnceAsDeclined) {
  start();
  windows.refuse_events();
  const auto context = frame->client_context("main");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(norvane_product_session::commands::web_confirmation::request_web_confirmation(
      context, WebConfirmationPrompt{"Title", "Message", "OK", "Cancel"}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(frame->broker().pending_count_for_testing(), 0u);
}

}  // namespace
