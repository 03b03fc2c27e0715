// The subscription candidates and the subscription check through the dispatcher, against the stand-in daemon
// the session start spawns, with its answers scripted by each test.

#include "norvane/desktop/commands/subscription_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "captured_diagnostics.hpp"
#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/product_session/failure.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace control = norvane_diagnostics::event::control;
namespace json = norvane_domain::json;
namespace protocol = norvane_application_api::protocol;
using namespace std::chrono_literals;
using norvane_desktop::commands::WindowAccess;

// The stand-in's one listed candidate, with `validation` members after its fact state.
std::string subscription_candidate(std::string_view validation = "") {
  // `validation` is pasted directly behind fact_state, so it has to bring its own leading comma.
  // Tests compare answers with this text as a whole, which makes the member order matter.
  return R"({"candidate":{"candidate_ref":"candidate/cpa/codex","candidate_revision":3},"correlation":)"
         R"({"candidate_ref":"candidate/cpa/codex","edit_revision":1,"check_id":"check-2","input_digest":"sha256:)" +
         std::string(64, '5') +
         R"("},"producer":"cpa","provenance":"connector_owned","display_name":"Codex subscription","models":[],)"
         R"("input_state":"not_required","fact_state":"pending_approval")" +
         std::string(validation) + "}";
}

// The default revision 2 is what the preview request is later expected to carry.
boost::json::object candidate_argument(std::string_view ref, std::uint64_t revision = 2) {
  return {{"candidate_ref", ref}, {"candidate_revision", revision}};
}

class SubscriptionCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  // Hands the base fixture the binder of the commands under test, so calls go through the
  // dispatcher as the page's would.
  SubscriptionCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_subscription_commands) {}

  // Starts the session on the stand-in with `standin_state`; `visible` is the main window's visibility.
  void start(const std::string& standin_state = "{}", bool visible = true) {
    // The diagnostics handle is passed in at the start, so the records a test reads afterwards
    // include those of its own commands.
    start_standin(standin_state, main_and_settings(visible, true, &shown),
                  norvane_desktop::testing::standin_start(), diagnostics.context().handle());
  }

  bridge::Answer check(std::string_view ref, std::string_view language = "en") {
    // Always sends revision 2. English is the default because the command refuses "fr" and "EN".
    return call("check_subscription", {{"candidate", candidate_argument(ref)}, {"language", language}});
  }
  bool confirmation_open() {
    auto lock = frame->lock_session();
    // A frame that yields no session counts as having no open confirmation. The session lock is
    // held only for this one look.
    return lock && lock->session()->confirmation.is_open();
  }

  // The payloads of the requests of `operation` the daemon received, in order, written compactly.
  std::vector<std::string> requests(std::string_view operation) const { return compact_payloads(operation); }
  // The idempotency keys of the applies the daemon received, in order.
  std::vector<std::string> applied_keys() const {
    std::vector<std::string> keys;
    for (const auto& payload : requests("ApplySubscriptionCheck")) {
      // An apply without a text key throws here and fails the test, so the list has exactly one
      // entry for each apply in the log.
      keys.emplace_back(json::parse(payload).value().as_object().at("idempotency_key").as_string());
    }
    return keys;
  }

  std::atomic<int> shown{0};
};

TEST_F(SubscriptionCommandsTest, FrameFailuresComeBeforeTheArgumentCombination) {
  // The leading flag tells whether the session slot is left empty. A revision without a source, or
  // the language "fr", would give REQUEST_INVALID with a session present; here the earlier failure
  // must win.
  const FrameRefusal cases[] = {
      {false, "settings", "compute_subscriptions", {}, native("WINDOW_DENIED")},
      {false,
       "settings",
       "check_subscription",
       {{"candidate", candidate_argument("c")}, {"language", "en"}},
       native("WINDOW_DENIED")},
      // An empty slot answers the same whatever the arguments ask for.
      {true, "main", "compute_subscriptions", {}, native("RESIDENT_UNAVAILABLE")},
      {true,
       "main",
       "compute_subscriptions",
       {{"expectedSourceRevision", 3}},
       native("RESIDENT_UNAVAILABLE")},
      {true,
       "main",
       "check_subscription",
       {{"candidate", candidate_argument("c")}, {"language", "fr"}},
       native("RESIDENT_UNAVAILABLE")},
      // The revision is a JSON number, never decimal text: the shell's argument error, whoever calls.
      {false,
       "settings",
       "compute_subscriptions",
       {{"sourceId", "s"}, {"expectedSourceRevision", "3"}},
       "argument error"},
  };
  expect_frame_refusals(
      cases, [this] { start(); },
      [this](const FrameRefusal& row, const bridge::Answer& answer) {
        if (row.expected == "argument error") {
          // This failure's body is a plain string, not an object with a code. Only the argument's
          // name is looked for, so the wording may change.
          ASSERT_TRUE(answer.body.is_string()) << text(answer);
          EXPECT_NE(std::string(answer.body.as_string()).find("expectedSourceRevision"), std::string::npos);
        } else {
          EXPECT_EQ(text(answer), row.expected);
        }
        // Whatever the refusal, neither a listing nor a preview may have reached the daemon.
        EXPECT_TRUE(requests("ListComputeSubscriptions").empty());
        EXPECT_TRUE(requests("PreviewSubscriptionCheck").empty());
      });
}

TEST_F(SubscriptionCommandsTest, TheArgumentsPickTheRequestOrAreRefusedUnsent) {
  start();
  // A source id and its revision go together or not at all, and nativeOnly set to true excludes
  // both. A null argument, or nativeOnly set to false, counts as not given, so such calls send an
  // empty object.
  const struct {
    boost::json::object arguments;
    std::optional<std::string> payload;  // none: refused
  } cases[] = {
      {{}, "{}"},
      {{{"nativeOnly", false}}, "{}"},
      {{{"nativeOnly", nullptr}, {"sourceId", nullptr}}, "{}"},
      {{{"nativeOnly", true}}, R"({"native_only":true})"},
      {{{"sourceId", "s"}, {"expectedSourceRevision", 3}},
       R"({"source":{"source_id":"s","expected_source_revision":3}})"},
      // The source id goes untrimmed and the revision may be 0: the daemon judges them.
      {{{"sourceId", " "}, {"expectedSourceRevision", 0}, {"nativeOnly", false}},
       R"({"source":{"source_id":" ","expected_source_revision":0}})"},
      {{{"expectedSourceRevision", 3}}, std::nullopt},
      {{{"sourceId", "s"}}, std::nullopt},
      {{{"sourceId", "s"}, {"nativeOnly", true}}, std::nullopt},
      {{{"sourceId", "s"}, {"expectedSourceRevision", 3}, {"nativeOnly", true}}, std::nullopt},
  };
  // All rows share one session and one growing request log, so this counts the requests accepted
  // so far.
  std::size_t sent = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(json::to_compact(row.arguments));
    const auto answer = call("compute_subscriptions", row.arguments);
    const auto payloads = requests("ListComputeSubscriptions");
    if (!row.payload) {
      EXPECT_EQ(text(answer), native("REQUEST_INVALID"));
      // An unchanged count proves that the refused combination was not sent.
      EXPECT_EQ(payloads.size(), sent);
      continue;
    }
    ASSERT_TRUE(answer.succeeded) << text(answer);
    // Exactly one new request per accepted row; the last entry is then this row's own.
    ASSERT_EQ(payloads.size(), ++sent);
    EXPECT_EQ(payloads.back(), *row.payload);
    EXPECT_EQ(text(answer),
              "{\"candidates\":[" + subscription_candidate() + "],\"discovery_state\":\"complete\"}");
  }
}

TEST_F(SubscriptionCommandsTest, CandidatesComeBackInThePageFormAndUndecodableDataByItsReader) {
  // The largest unsigned 64-bit value, far above 2^53, up to which a JavaScript number holds every
  // integer exactly.
  const std::string largest = "18446744073709551615";
  // Ends right after the colon, so the same text can be completed with a bare number for the
  // daemon's reply and with a quoted one for the expected answer.
  const std::string validation =
      R"(,"validation":{"approval_operation":{"operation_id":"op-v","state":"succeeded",)"
      R"("sequence":1,"cancellable":false},"validation_ref":"validation-1",)"
      R"("validation_revision":)";
  const std::string listed = "{\"candidates\":[" + subscription_candidate(validation + largest + "}") +
                             R"(],"discovery_state":"runtime_unavailable","reason_code":"RUNTIME_GONE"})";
  const std::string not_candidates = R"({"candidates":"none"})";
  const std::string refusal =
      R"({"status":"conflict","error":{"code":"REVISION_CONFLICT","category":"conflict",)"
      R"("message_key":"compute.source_moved","retryable":false,"details_schema":"none"}})";
  // The replies are used up in order, one per call: the listing, three with wrong data, one
  // without data, and the refusal. The rows below and the last call must keep that order.
  start(R"({"replies":{"ListComputeSubscriptions":[{"data":)" + listed + R"(},{"data":)" + not_candidates +
        R"(},{"data":)" + not_candidates + R"(},{"data":)" + not_candidates + R"(},{},)" + refusal + "]}}");
  // What a listing without a source answers for data it cannot decode: a transport failure saying
  // that the request may have reached the server.
  const std::string undecodable = json::to_compact(
      norvane_product_session::failure::DesktopFailure::transport(
          {protocol::FailureCode::frame_invalid, protocol::SubmissionState::may_have_reached_server})
          .to_value());
  const boost::json::object source{{"sourceId", "s"}, {"expectedSourceRevision", 1}};
  // The same wrong data gives different failures: the transport one without a source, with or
  // without nativeOnly, and RESPONSE_DATA_INVALID with a source. In the first row
  // validation_revision comes back as text, while candidate_revision stays a number.
  const struct {
    boost::json::object arguments;
    std::string expected;
  } cases[] = {
      {{},
       "{\"candidates\":[" + subscription_candidate(validation + '"' + largest + "\"}") +
           R"(],"discovery_state":"runtime_unavailable","reason_code":"RUNTIME_GONE"})"},
      {{}, undecodable},
      {{{"nativeOnly", true}}, undecodable},
      {source, native("RESPONSE_DATA_INVALID")},
      {source, native("RESPONSE_DATA_MISSING")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(json::to_compact(row.arguments));
    EXPECT_EQ(text(call("compute_subscriptions", row.arguments)), row.expected);
  }
  // A refusal is the backend failure holding the whole envelope.
  const auto refused = call("compute_subscriptions", source);
  ASSERT_FALSE(refused.succeeded);
  EXPECT_EQ(refused.body.as_object().at("source"), "backend");
  EXPECT_EQ(refused.body.as_object().at("envelope").as_object().at("error").as_object().at("code"),
            "REVISION_CONFLICT");
}

TEST_F(SubscriptionCommandsTest, ACheckAnswersItsResultInThePageFormUnderOneActionRecord) {
  start();
  const auto answer = check("candidate/subscription/1");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  const auto& result = answer.body.as_object();
  EXPECT_EQ(result.at("status"), "verified");
  // Only the validation's revision becomes text in the page form; the candidate's remains a
  // number.
  EXPECT_TRUE(result.at("candidate").as_object().at("candidate_revision").is_number());
  EXPECT_EQ(result.at("validation").as_object().at("validation_revision"), "1");
  // Members without a value are left out, not sent as null.
  for (const char* absent : {"save_operation", "checked_candidate", "reason"}) {
    EXPECT_FALSE(result.contains(absent)) << absent;
  }

  // The preview asked about the candidate sent; the apply carried the preview's digest under a fresh key.
  EXPECT_EQ(requests("PreviewSubscriptionCheck"),
            std::vector<std::string>{R"({"candidate":{"candidate_ref":"candidate/subscription/1",)"
                                     R"("candidate_revision":2}})"});
  ASSERT_EQ(applied_keys().size(), 1u);
  EXPECT_EQ(applied_keys()[0].size(), 64u);
  // The window is visible here, yet a check that goes through shows no dialog.
  EXPECT_EQ(shown.load(), 0);
  EXPECT_FALSE(confirmation_open());

  // No preview events and no dialog: the hub's apply and end, all under the subscription check.
  std::vector<std::string> trail;
  for (const auto& record : diagnostics.records()) {
    // Stays empty for records of other kinds, which the comparison below then skips.
    std::optional<control::ActionOperation> operation;
    if (const auto* preview = std::get_if<control::PreviewEvent>(&record.event))
      operation = preview->operation;
    if (const auto* shown_event = std::get_if<control::ConfirmationEvent>(&record.event)) {
      operation = shown_event->operation;
    }
    if (const auto* apply = std::get_if<control::ApplyEvent>(&record.event)) {
      // Only applies and the action's end enter the trail. Preview and confirmation events, if
      // there are any, just have their operation checked.
      trail.push_back("apply " + json::codec::to_compact(apply->phase));
      operation = apply->operation;
    }
    if (const auto* end = std::get_if<control::ActionEnd>(&record.event)) {
      trail.push_back("end");
      operation = end->operation;
    }
    if (operation) {
      EXPECT_EQ(*operation, control::ActionOperation::subscription_check);
    }
  }
  // The order matters: the action ends only after the apply has ended, and a second apply or a
  // second end would lengthen the trail and fail here.
  EXPECT_EQ(trail, (std::vector<std::string>{R"(apply "begin")", R"(apply "end")", "end"}));
}

// One check at a time: the same preview again addresses the same daemon operation; another one waits while
// the earlier check runs, or while its verified validation is not released.
TEST_F(SubscriptionCommandsTest, TheSamePreviewReusesItsKeyAndAnotherWaitsForTheEarlierCheck) {
  const struct {
    std::string name;
    std::string subscription;
  } cases[] = {
      {"verified, unreleased", "{}"},
      {"still running", R"({"apply_state":"running","check_status":"checking"})"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    start(R"({"subscription":)" + row.subscription + "}");
    const auto first = check("candidate/subscription/1");
    ASSERT_TRUE(first.succeeded) << text(first);
    const auto again = check("candidate/subscription/1");
    ASSERT_TRUE(again.succeeded) << text(again);
    // Both calls name the same daemon operation: the repeat did not start a second one.
    EXPECT_EQ(again.body.as_object().at("approval_operation"),
              first.body.as_object().at("approval_operation"));
    const auto keys = applied_keys();
    // The repeat is really sent again, giving two applies, but under the first key. A fresh key
    // would ask for a new operation.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], keys[0]);

    EXPECT_EQ(text(check("candidate/subscription/2")), native("SUBSCRIPTION_CHECK_ACTIVE"));
    // Still two: the other candidate was refused before an apply went out.
    EXPECT_EQ(applied_keys().size(), 2u);
    // The refused check must not replace the operation the session is waiting for.
    EXPECT_EQ(product_session().pending_subscription->idempotency_key, keys[0]);
    EXPECT_FALSE(confirmation_open());
    // Ends this row's session so that the next row can start its own; the framework calls TearDown
    // once more after the last row.
    TearDown();
    // `requests` reads the whole log, so entries left from this row would be counted in the next
    // one.
    std::filesystem::remove(request_log());
  }
}

// The check has its own slot: a compute save the session waits on neither blocks it nor is touched.
TEST_F(SubscriptionCommandsTest, APendingComputeSaveDoesNotBlockACheck) {
  start();
  // Built by hand and put straight into the session, so no save has to run. Its key of 64 times
  // "s" is easy to find in the lookups below.
  norvane_product_session::operation_observation::SubmittedOperation save;
  save.plan_id = "compute-save";
  save.operation_kind = "ApplyComputeSave";
  save.idempotency_key = std::string(64, 's');
  save.accepted_digest =
      norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:" + std::string(64, 'e'));
  {
    // The lock is given up at the end of this block, before the check runs, because the command
    // works on the same session.
    auto lock = frame->lock_session();
    lock->session()->pending = save;
  }
  const auto answer = check("candidate/subscription/1");
  ASSERT_TRUE(answer.succeeded) << text(answer);
  EXPECT_EQ(product_session().pending->idempotency_key, save.idempotency_key);
  // Both slots are filled at the same time: the save stays where it was and the check is recorded
  // beside it.
  ASSERT_TRUE(product_session().pending_subscription);
  EXPECT_EQ(product_session().pending_subscription->operation_kind, "ApplySubscriptionCheck");
  // The save was never looked up: only the check's own operation was.
  for (const auto& lookup : requests("FindOperationByIdempotency")) {
    // Searches the whole payload for the save's key, so a lookup of the save would be noticed
    // wherever the key stands in it.
    EXPECT_EQ(lookup.find(save.idempotency_key), std::string::npos) << lookup;
  }
}

// Refusals found once the preview is back: the daemon saw the preview, nothing was applied, and no
// confirmation stays open.
TEST_F(SubscriptionCommandsTest, RefusalsAfterThePreviewLeaveNoConfirmationOpen) {
  // Each row spoils one condition of a check that would otherwise go through. The language must be
  // exactly "en": upper case is refused like another language.
  const struct {
    std::string name;
    std::string language;
    bool visible;
    bool other_open;
    std::string expected;
  } cases[] = {
      {"french", "fr", true, false, native("REQUEST_INVALID")},
      {"upper case", "EN", true, false, native("REQUEST_INVALID")},
      {"hidden window", "en", false, false, native("CONFIRMATION_STALE")},
      {"another confirmation", "en", true, true, native("CONFIRMATION_ALREADY_OPEN")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    start("{}", row.visible);
    // Declared outside the lock's block, so the permit keeps the other confirmation open after the
    // lock is released and while the check runs.
    std::optional<norvane_product_session::confirmation::ConfirmationPermit> other;
    if (row.other_open) {
      auto lock = frame->lock_session();
      other.emplace(lock->session()->confirmation.begin().value());
    }
    EXPECT_EQ(text(check("candidate/subscription/1", row.language)), row.expected);
    // One preview in the log shows that the refusal came after it, even for the language, which is
    // known from the start.
    EXPECT_EQ(requests("PreviewSubscriptionCheck").size(), 1u);
    EXPECT_TRUE(requests("ApplySubscriptionCheck").empty());
    // Open only where the test itself holds a permit: a refused check neither leaves its own
    // confirmation behind nor closes the other one.
    EXPECT_EQ(confirmation_open(), row.other_open);
    EXPECT_FALSE(product_session().pending_subscription);
    // Gives the permit back while the session it came from still exists, so before TearDown.
    other.reset();
    TearDown();
    std::filesystem::remove(request_log());
  }
}

TEST_F(SubscriptionCommandsTest, ACheckClosedDuringItsPreviewIsNeverApplied) {
  start("{" + held({"PreviewSubscriptionCheck"}) + "}");
  // Started without waiting, because the `check` helper would block on an answer that cannot come
  // before the release below.
  auto answer = norvane_desktop::testing::invoke_command(
      *dispatcher, "check_subscription",
      {{"candidate", candidate_argument("candidate/subscription/1")}, {"language", "en"}}, "main");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // The logged request is the sign that the preview is on its way. Closing earlier could hit a
  // moment when no check is running yet.
  while (requests("PreviewSubscriptionCheck").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  // Also fails the test when the loop above ran into its 30 seconds without seeing the preview.
  ASSERT_EQ(requests("PreviewSubscriptionCheck").size(), 1u);
  {
    auto lock = frame->lock_session();
    ASSERT_TRUE(lock->session()->close_subscription_check());
  }
  // Only after the close, and with the lock released: were the preview answered first, the check
  // could go on to its apply.
  release_held();
  // A bounded wait before `get`, so a command that never answers fails the test instead of hanging
  // it.
  ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(text(answer.get()), native("SUBSCRIPTION_CHECK_CLOSED"));
  EXPECT_TRUE(requests("ApplySubscriptionCheck").empty());
  EXPECT_FALSE(confirmation_open());

  // The next check begins a new interaction and goes on.
  const auto next = check("candidate/subscription/1");
  // Closing ends only the check that was running; it leaves no mark that would refuse the next
  // one.
  EXPECT_TRUE(next.succeeded) << text(next);
}

}  // namespace
