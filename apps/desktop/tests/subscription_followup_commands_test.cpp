// The subscription check's follow-ups and the subscription logins through the dispatcher, against the
// stand-in daemon the session start spawns: what reached the daemon (its request log and the journal of its
// protected channel) and what the page got.

#include "norvane/desktop/commands/subscription_followup_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "captured_diagnostics.hpp"
#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/application_api/testing/secret_wipes.hpp"
#include "norvane/desktop/commands/subscription_commands.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace json = norvane_domain::json;
using namespace std::chrono_literals;
using norvane_application_api::testing::SecretWipes;
using norvane_desktop::commands::CommandFrame;
using norvane_desktop::commands::WindowAccess;
using norvane_domain::change::CanonicalDigest;

const std::string followup_login_input = "candidate/subscription-login/" + std::string(64, 'a');

// A login listing with one session of `login_ref`, in `status`, waiting under `input` at `revision`.
std::string followup_login_listing(std::string_view login_ref, std::string_view status,
                                   std::string_view input = followup_login_input, int revision = 1) {
  return R"({"schema":"norvane.compute-subscription-login/v1","sessions":[{"provider":"codex","login_ref":")" +
         std::string(login_ref) + R"(","status":")" + std::string(status) +
         R"(","callback_input_candidate":{"candidate_ref":")" + std::string(input) +
         R"(","candidate_revision":)" + std::to_string(revision) + "}}]}";
}

boost::json::object followup_validation(std::string_view operation_id, std::string_view reference,
                                        std::string_view revision) {
  return {{"approval_operation",
           {{"operation_id", operation_id}, {"state", "succeeded"}, {"sequence", 1}, {"cancellable", false}}},
          {"validation_ref", reference},
          {"validation_revision", revision}};
}

class SubscriptionFollowupCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  SubscriptionFollowupCommandsTest()
      : StandinCommandTest([](bridge::Dispatcher& dispatcher, const std::shared_ptr<CommandFrame>& frame) {
          norvane_desktop::commands::bind_subscription_followup_commands(dispatcher, frame);
          norvane_desktop::commands::bind_subscription_commands(dispatcher, frame);
        }) {}

  void start(const std::string& standin_state = "{}") {
    start_standin(standin_state, main_and_settings(true, true), norvane_desktop::testing::standin_start(),
                  diagnostics.context().handle());
  }
  void restart(const std::string& standin_state = "{}") {
    stop_standin();
    start(standin_state);
  }

  bridge::Answer check() {
    return call("check_subscription",
                {{"candidate", {{"candidate_ref", "candidate/subscription/1"}, {"candidate_revision", 2}}},
                 {"language", "en"}});
  }
  bridge::Answer submit(std::string_view login_ref, std::string_view callback,
                        const std::string& label = "main") {
    return call("submit_subscription_login_callback", {{"loginRef", login_ref}, {"callback", callback}},
                label);
  }
  // The payloads of the requests of `operation` the daemon received, in order, written compactly.
  std::vector<std::string> requests(std::string_view operation) const { return compact_payloads(operation); }
};

TEST_F(SubscriptionFollowupCommandsTest, TheCallerAndTheSlotComeBeforeTheArguments) {
  const boost::json::object operation{
      {"operation_id", "op-1"}, {"state", "accepted"}, {"sequence", 0}, {"cancellable", true}};
  const FrameRefusal cases[] = {
      {false,
       "settings",
       "get_subscription_check_result",
       {{"operation", operation}},
       native("WINDOW_DENIED")},
      {false, "settings", "recover_subscription_check", {}, native("WINDOW_DENIED")},
      {false, "settings", "close_subscription_check", {}, native("WINDOW_DENIED")},
      {false,
       "settings",
       "release_subscription_check",
       {{"validation", followup_validation("op-1", "v", "1")}},
       native("WINDOW_DENIED")},
      {false,
       "settings",
       "manage_subscription_login",
       {{"request", {{"action", "list"}, {"provider", "codex"}}}},
       native("WINDOW_DENIED")},
      {true,
       "main",
       "get_subscription_check_result",
       {{"operation", operation}},
       native("RESIDENT_UNAVAILABLE")},
      {true, "main", "recover_subscription_check", {}, native("RESIDENT_UNAVAILABLE")},
      {true, "main", "close_subscription_check", {}, native("RESIDENT_UNAVAILABLE")},
      // The slot is judged before the revision's text.
      {true,
       "main",
       "release_subscription_check",
       {{"validation", followup_validation("op-1", "v", "007")}},
       native("RESIDENT_UNAVAILABLE")},
      // A malformed login step is refused before the slot is looked at; a sound one finds it empty.
      {true,
       "main",
       "manage_subscription_login",
       {{"request", {{"action", "status"}, {"login_ref", "a b"}}}},
       native("REQUEST_INVALID")},
      {true,
       "main",
       "manage_subscription_login",
       {{"request", {{"action", "status"}, {"login_ref", "login-7"}}}},
       native("RESIDENT_UNAVAILABLE")},
  };
  expect_frame_refusals(cases, [this] { start(); });
}

TEST_F(SubscriptionFollowupCommandsTest, TheResultQuerySendsTheIdAloneAndLeavesTheSessionAlone) {
  start();
  const auto checked = check();
  ASSERT_TRUE(checked.succeeded) << text(checked);
  const std::string id(
      checked.body.as_object().at("approval_operation").as_object().at("operation_id").as_string());
  const auto lookups = requests("FindOperationByIdempotency").size();
  const auto results_read = requests("GetSubscriptionCheckResult").size();
  const auto answer = call(
      "get_subscription_check_result",
      {{"operation", {{"operation_id", id}, {"state", "failed"}, {"sequence", 7}, {"cancellable", false}}}});
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(answer.body.as_object().at("status"), "verified");
  // The check read its result once already; the query adds one read of the id alone.
  const auto reads = requests("GetSubscriptionCheckResult");
  ASSERT_EQ(reads.size(), results_read + 1);
  EXPECT_EQ(reads.back(), R"({"operation":{"operation_id":")" + id +
                              R"(","state":"accepted","sequence":0,"cancellable":true}})");
  // Still waiting on the check: the query neither looked the check up nor forgot it.
  EXPECT_EQ(requests("FindOperationByIdempotency").size(), lookups);
  ASSERT_TRUE(product_session().pending_subscription);
}

TEST_F(SubscriptionFollowupCommandsTest, RecoverAnswersTheCheckInFlightOrNull) {
  start();
  // A compute save the session waits on is no subscription check: nothing is asked.
  norvane_product_session::operation_observation::SubmittedOperation save;
  save.plan_id = "compute-save";
  save.operation_kind = "ApplyComputeSave";
  save.idempotency_key = std::string(64, 's');
  save.accepted_digest = CanonicalDigest::from_unchecked_text("sha256:" + std::string(64, 'e'));
  {
    auto lock = frame->lock_session();
    lock->session()->pending = save;
  }
  auto answer = call("recover_subscription_check");
  EXPECT_EQ(text(answer), "null");
  EXPECT_TRUE(requests("FindOperationByIdempotency").empty());
  EXPECT_TRUE(requests("GetSubscriptionCheckResult").empty());

  // After a close, recovering lowers the interaction and answers the check the session waits on.
  const auto checked = check();
  ASSERT_TRUE(checked.succeeded) << text(checked);
  std::shared_ptr<std::atomic<bool>> closed;
  {
    auto lock = frame->lock_session();
    closed = lock->session()->resume_subscription_interaction();
    closed->store(true);
  }
  answer = call("recover_subscription_check");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(answer.body.as_object().at("approval_operation"),
            checked.body.as_object().at("approval_operation"));
  EXPECT_EQ(answer.body.as_object().at("status"), "verified");
  auto lock = frame->lock_session();
  auto current = lock->session()->resume_subscription_interaction();
  EXPECT_NE(current, closed);
  EXPECT_FALSE(current->load());
}

TEST_F(SubscriptionFollowupCommandsTest, ReleaseTakesOnlyCanonicalRevisionsThenReleasesUnderAGrant) {
  start();
  for (const char* revision : {"007", "+7", "", "0", "-1", "18446744073709551616", " 7"}) {
    SCOPED_TRACE(revision);
    EXPECT_EQ(text(call("release_subscription_check",
                        {{"validation", followup_validation("op-1", "v", revision)}})),
              native("REQUEST_INVALID"));
  }
  EXPECT_TRUE(requests("ReleaseSubscriptionCheck").empty());

  const auto checked = check();
  ASSERT_TRUE(checked.succeeded) << text(checked);
  const auto validation = checked.body.as_object().at("validation");
  const auto released = call("release_subscription_check", {{"validation", validation}});
  ASSERT_TRUE(released.succeeded) << text(released);
  EXPECT_EQ(released.body.as_object().at("status"), "released");
  ASSERT_EQ(requests("ReleaseSubscriptionCheck").size(), 1u);
  // The released check has ended: the session waits on it no more.
  EXPECT_FALSE(product_session().pending_subscription);
}

TEST_F(SubscriptionFollowupCommandsTest, CloseCancelsARunningCheckUnderOneKey) {
  start(R"({"subscription":{"apply_state":"running","check_status":"checking"}})");
  const auto checked = check();
  ASSERT_TRUE(checked.succeeded) << text(checked);
  EXPECT_EQ(text(call("close_subscription_check")), "null");
  ASSERT_EQ(requests("CancelOperation").size(), 1u);
  EXPECT_EQ(text(call("close_subscription_check")), "null");
  const auto cancels = requests("CancelOperation");
  ASSERT_EQ(cancels.size(), 2u);
  EXPECT_EQ(cancels[1], cancels[0]);
  EXPECT_TRUE(requests("ReleaseSubscriptionCheck").empty());
}

TEST_F(SubscriptionFollowupCommandsTest, CloseWithNothingInFlightReleasesTheListedValidations) {
  const std::string candidate =
      R"({"candidate":{"candidate_ref":"candidate/cpa/N","candidate_revision":3},"correlation":)"
      R"({"candidate_ref":"candidate/cpa/N","edit_revision":1,"check_id":"check-2","input_digest":"sha256:)" +
      std::string(64, '5') +
      R"("},"producer":"cpa","provenance":"connector_owned","display_name":"Codex subscription","models":[],)"
      R"("input_state":"not_required","fact_state":"pending_approval")";
  auto listed = [&](std::string n, std::string extra) {
    std::string one = candidate;
    for (std::size_t at; (at = one.find("/N")) != std::string::npos;) one.replace(at, 2, "/" + n);
    return one + extra + "}";
  };
  const std::string validation =
      R"(,"validation":{"approval_operation":{"operation_id":"op-v","state":"succeeded","sequence":1,)"
      R"("cancellable":false},"validation_ref":"validation-2","validation_revision":4})";
  start(R"({"replies":{"ListComputeSubscriptions":[{"data":{"candidates":[)" + listed("1", "") + "," +
        listed("2", validation) + "," + listed("3", "") + R"(],"discovery_state":"complete"}}]}})");
  EXPECT_EQ(text(call("close_subscription_check")), "null");
  EXPECT_EQ(requests("ListComputeSubscriptions").size(), 1u);
  EXPECT_EQ(requests("ReleaseSubscriptionCheck"),
            std::vector<std::string>{R"({"approval_operation":{"operation_id":"op-v","state":"succeeded",)"
                                     R"("sequence":1,"cancellable":false},"validation_ref":"validation-2",)"
                                     R"("validation_revision":4})"});
}

// The close the page sends while its check still runs: both end, the check is let go, the slot is free.
TEST_F(SubscriptionFollowupCommandsTest, ACloseAgainstARunningCheckEndsBoth) {
  start("{" + held({"PreviewSubscriptionCheck"}) + "}");
  auto checking = norvane_desktop::testing::invoke_command(
      *dispatcher, "check_subscription",
      {{"candidate", {{"candidate_ref", "candidate/subscription/1"}, {"candidate_revision", 2}}},
       {"language", "en"}},
      "main");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (requests("PreviewSubscriptionCheck").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  auto closing =
      norvane_desktop::testing::invoke_command(*dispatcher, "close_subscription_check", {}, "main");
  ASSERT_EQ(closing.wait_for(30s), std::future_status::ready);
  release_held();
  ASSERT_EQ(checking.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(text(closing.get()), "null");
  EXPECT_EQ(text(checking.get()), native("SUBSCRIPTION_CHECK_CLOSED"));
  EXPECT_TRUE(requests("ApplySubscriptionCheck").empty());
  EXPECT_TRUE(frame->lock_session().has_value());
}

TEST_F(SubscriptionFollowupCommandsTest, ALoginStepIsJudgedBeforeItIsSent) {
  start(R"({"replies":{"ManageSubscriptionLogin":[{},{},{},{},{},{},{"status":"conflict","error":)"
        R"({"code":"REVISION_CONFLICT","category":"conflict","message_key":"login.gone","retryable":false,)"
        R"("details_schema":"none"}}]}})");
  const struct {
    std::string login_ref;
    bool valid;
  } cases[] = {
      {"a b", false},
      {"a\tb", false},
      {"a\x7f", false},
      {"", false},
      {std::string(257, 'x'), false},
      {std::string(256, '~'), true},
      {"login-\xc3\xa9", true},
  };
  std::size_t sent = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.login_ref.size());
    const auto answer = call("manage_subscription_login",
                             {{"request", {{"action", "status"}, {"login_ref", row.login_ref}}}});
    if (!row.valid) {
      EXPECT_EQ(text(answer), native("REQUEST_INVALID"));
      EXPECT_EQ(requests("ManageSubscriptionLogin").size(), sent);
      continue;
    }
    EXPECT_EQ(requests("ManageSubscriptionLogin").size(), ++sent);
    // The scripted empty replies carry no data.
    EXPECT_EQ(text(answer), native("RESPONSE_DATA_MISSING"));
  }
  // Drain the empty replies, then a daemon error is the login's own code, not the envelope.
  for (int i = 0; i < 4; ++i)
    call("manage_subscription_login", {{"request", {{"action", "list"}, {"provider", "claude"}}}});
  EXPECT_EQ(
      text(call("manage_subscription_login", {{"request", {{"action", "start"}, {"provider", "codex"}}}})),
      native("SUBSCRIPTION_LOGIN_UNAVAILABLE"));
  // With nothing scripted each step has the daemon's own answer.
  const struct {
    std::string action;
    std::string status;
  } steps[] = {{"list", "authorized"}, {"start", "pending"}, {"status", "pending"}, {"cancel", "cancelled"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.action);
    boost::json::object request{{"action", step.action}};
    if (step.action == "list" || step.action == "start") {
      request["provider"] = "codex";
    } else {
      request["login_ref"] = "login-7";
    }
    const auto answered = call("manage_subscription_login", {{"request", request}});
    ASSERT_TRUE(answered.succeeded) << text(answered);
    EXPECT_EQ(answered.body.as_object().at("sessions").as_array().at(0).as_object().at("status"),
              boost::json::value(step.status));
  }
}

TEST_F(SubscriptionFollowupCommandsTest, ACallbackIsRegisteredCompletedAndReleased) {
  const std::string done = followup_login_listing("login-7", "authorized");
  const struct {
    std::string name;
    std::string listing;  // the status reply's data
    std::string callback;
    std::string completion;  // the completion's scripted reply; empty when it is not sent
    std::string expected;    // empty: the completion's data
  } cases[] = {
      {"authorized", done, "https://cb/?code=1", "", native("SUBSCRIPTION_LOGIN_STALE")},
      {"unlisted", followup_login_listing("login-8", "pending"), "https://cb/?code=1", "",
       native("SUBSCRIPTION_LOGIN_STALE")},
      {"foreign reference", followup_login_listing("login-7", "pending", "cb-input-7"), "https://cb/?code=1",
       "", native("PROTECTED_INPUT_INVALID")},
      {"revision 2", followup_login_listing("login-7", "pending", followup_login_input, 2),
       "https://cb/?code=1", "", native("PROTECTED_INPUT_INVALID")},
      {"empty address", followup_login_listing("login-7", "pending"), "", "",
       native("PROTECTED_INPUT_INVALID")},
      {"32769 bytes", followup_login_listing("login-7", "pending"), std::string(32769, 'c'), "",
       native("PROTECTED_INPUT_INVALID")},
      {"32768 bytes", followup_login_listing("login-7", "pending"), std::string(32768, 'c'),
       R"({"data":)" + done + "}", ""},
  };
  bool first = true;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string script = R"({"replies":{"ManageSubscriptionLogin":[{"data":)" + row.listing + "}" +
                               (row.completion.empty() ? "" : "," + row.completion) + "]}}";
    if (first) {
      start(script);
      first = false;
    } else {
      restart(script);
    }
    SecretWipes wipes;
    const auto answer = submit("login-7", row.callback);
    const auto steps = requests("ManageSubscriptionLogin");
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0], R"({"action":"status","login_ref":"login-7"})");
    EXPECT_FALSE(text(answer).contains("https://cb"));
    if (!row.expected.empty()) {
      EXPECT_EQ(text(answer), row.expected);
      EXPECT_EQ(steps.size(), 1u);
      EXPECT_TRUE(protected_frames().empty());
      if (!row.callback.empty()) {
        EXPECT_TRUE(wipes.saw(row.callback));
      }
      continue;
    }
    ASSERT_TRUE(answer.succeeded) << text(answer);
    EXPECT_EQ(text(answer), done);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1], R"({"action":"callback","login_ref":"login-7","input_candidate":{"candidate_ref":")" +
                            followup_login_input + R"(","candidate_revision":1}})");
    EXPECT_EQ(protected_frames(),
              (std::vector<std::string>{"protected-input " + followup_login_input + " " +
                                            std::string(CanonicalDigest::of_bytes(row.callback).text()),
                                        "release " + followup_login_input}));
    auto lock = frame->lock_session();
    EXPECT_TRUE(lock->session()->authority->inputs_for_testing().empty());
  }
}

TEST_F(SubscriptionFollowupCommandsTest, ACompletionLostInTransportStillReleasesTheInput) {
  start(R"({"replies":{"ManageSubscriptionLogin":[{"data":)" + followup_login_listing("login-7", "pending") +
        R"(},{"data":{"sessions":"none"}}]}})");
  const auto answer = submit("login-7", "https://cb/?code=2");
  ASSERT_FALSE(answer.succeeded);
  EXPECT_EQ(answer.body.as_object().at("source"), "transport") << text(answer);
  const auto frames = protected_frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], "release " + followup_login_input);
  auto lock = frame->lock_session();
  EXPECT_TRUE(lock->session()->authority->inputs_for_testing().empty());
}

TEST_F(SubscriptionFollowupCommandsTest, ACallbackFromAnotherWindowIsWipedUnsent) {
  start();
  SecretWipes wipes;
  const std::string callback = "https://cb/?code=other-window";
  const auto answer = submit("login-7", callback, "settings");
  EXPECT_EQ(text(answer), native("WINDOW_DENIED"));
  EXPECT_TRUE(wipes.saw(callback));
  EXPECT_TRUE(requests("ManageSubscriptionLogin").empty());
  EXPECT_TRUE(protected_frames().empty());
}

}  // namespace
