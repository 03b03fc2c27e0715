// The worker configuration commands through the dispatcher, against the stand-in daemon the session start
// spawns: the two-step choice of a harness's programs (files on disk, the kept confirmation, the submission
// and its recovery), and the settings, executor, plan and discovery calls.

#include "norvane/desktop/commands/worker_dependency_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <thread>

#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/application_api/worker/select_request.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace startup = norvane_desktop::lifecycle::startup;
namespace json = norvane_domain::json;
namespace manual_time = norvane_diagnostics::clock;
using norvane_desktop::commands::CommandFrame;
using norvane_desktop::commands::WindowAccess;
using norvane_desktop::testing::TemporaryDirectory;

// Every expiry here counts from this instant: a confirmation prepared at it can be used up to
// start_ms + 60'000 and is expired at start_ms + 60'001.
constexpr std::uint64_t start_ms = 1'700'000'000'000;

// The whole reply file of the selection, and its view alone.
json::Value select_reply_file() {
  return json::parse(norvane_desktop::testing::fixture_data("SelectWorkerDependencies")).value();
}

class WorkerDependencyCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  WorkerDependencyCommandsTest()
      : StandinCommandTest(
            [this](bridge::Dispatcher& dispatcher, const std::shared_ptr<CommandFrame>& frame) {
              // manual_clock is a member and is constructed after the base class, so this function
              // may be stored by the base constructor but must not be run there.
              norvane_desktop::commands::bind_worker_dependency_commands(dispatcher, frame, manual_clock);
            }) {}

  void SetUp() override {
    StandinCommandTest::SetUp();
    // The programs a selection names: two executables, a readable file without execute bit, a link to the
    // first executable and a directory.
    make_file("codex", 0755);
    make_file("node", 0755);
    make_file("adapter.js", 0644);
    // qoder() names this link by default, so the path a test sends differs from the resolved path
    // it expects back.
    std::filesystem::create_symlink(files.path() / "codex", files.path() / "codex-link");
    std::filesystem::create_directory(files.path() / "folder");
  }

  void make_file(const std::string& name, ::mode_t mode) {
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    // The mode is set afterwards, which keeps it independent of the process's umask.
    std::ofstream(files.path() / name) << "#!/bin/sh\n";
    ::chmod((files.path() / name).c_str(), mode);
  }
  std::string path(const std::string& name) const { return (files.path() / name).string(); }
  // The file's resolved absolute path, as the selection carries it.
  std::string resolved(const std::string& name) const {
    return std::filesystem::canonical(files.path() / name).string();
  }

  void start(const std::string& standin_state = "{}") {
    start_standin(standin_state,
                  WindowAccess{.visibility = [](std::string_view label) -> std::optional<bool> {
                                 // "second" is an existing, visible window, so a refusal there is
                                 // about not being the main window rather than about an unknown
                                 // label.
                                 if (label == "main" || label == "second") return true;
                                 return std::nullopt;
                               },
                               .emit = {}});
  }

  // The text becomes the command's `input` argument. It must be valid JSON, though it need not fit
  // the command's request; that is how the tests reach the decoding errors.
  bridge::Answer call(std::string_view command, std::string_view input, const std::string& label = "main") {
    return StandinCommandTest::call(std::string(command), {{"input", json::parse(input).value()}}, label);
  }
  // For the commands that take no `input` argument at all.
  bridge::Answer call_bare(std::string_view command, const std::string& label = "main") {
    return StandinCommandTest::call(std::string(command), {}, label);
  }

  // A qoder_cli selection of one program, as the page sends it.
  std::string qoder(const std::string& cli = "codex-link", std::uint64_t revision = 4) const {
    // The path goes into the JSON text without escaping, so file names used here must not contain
    // quotes or backslashes.
    return R"({"harness":"qoder_cli","cli_path":")" + path(cli) + R"(","expected_selection_revision":)" +
           std::to_string(revision) + "}";
  }
  // Prepares `selection` and answers the confirmation id.
  std::string prepared(const std::string& selection) {
    // When prepare fails, the test is marked as failed but goes on with an empty id, which the
    // following confirm then gets.
    const auto answer = call("worker_dependencies_select_prepare", selection);
    EXPECT_TRUE(answer.succeeded) << text(answer);
    return answer.succeeded ? std::string(answer.body.as_object().at("confirmation_id").as_string()) : "";
  }
  static std::string confirmation(const std::string& id) { return R"({"confirmation_id":")" + id + R"("})"; }

  // The payloads of the requests of `operation` the daemon received, in order.
  std::vector<json::Value> requests(std::string_view operation) const { return payloads(operation); }

  TemporaryDirectory files;
  std::shared_ptr<manual_time::ManualClock> manual_clock =
      std::make_shared<manual_time::ManualClock>(manual_time::Wall(std::chrono::milliseconds(start_ms)));
};

TEST_F(WorkerDependencyCommandsTest, APreparedSelectionIsResolvedAndConfirmedUntilItsExpiryInstant) {
  start();
  const auto answer = call("worker_dependencies_select_prepare", qoder());
  ASSERT_TRUE(answer.succeeded) << text(answer);
  const std::string id(answer.body.as_object().at("confirmation_id").as_string());
  // The id is a fixed prefix with 64 lower-case hexadecimal digits; the next test shows that other
  // spellings are refused.
  EXPECT_TRUE(std::regex_match(id, std::regex("worker-dependency-confirmation/[0-9a-f]{64}"))) << id;
  // The link has been replaced by the file it leads to, while the revision is passed on as it was
  // sent.
  const std::string selection =
      R"({"harness":"qoder_cli","cli_path":")" + resolved("codex") + R"(","expected_selection_revision":4})";
  EXPECT_EQ(text(answer),
            R"({"schema":"norvane.worker-dependency-selection-confirmation/v1","confirmation_id":")" + id +
                R"(","selection":)" + selection + R"(,"expires_at_ms":)" + std::to_string(start_ms + 60'000) +
                "}");

  // Read before the confirmation, because the accepted change is expected to raise it by exactly
  // one.
  const auto generation = product_session().observation.generation;
  // Exactly the expiry instant: the limit is inclusive, so this confirmation still counts.
  manual_clock->set_wall(manual_time::Wall(std::chrono::milliseconds(start_ms + 60'000)));
  const auto confirmed = call("worker_dependencies_select_confirm", confirmation(id));
  ASSERT_TRUE(confirmed.succeeded) << text(confirmed);
  const auto& envelope = confirmed.body.as_object();
  EXPECT_EQ(envelope.at("status"), "succeeded");
  EXPECT_EQ(json::to_compact(envelope.at("data")),
            json::to_compact(select_reply_file().as_object().at("data")));
  const std::string operation_id(envelope.at("operation").at("operation_id").as_string());

  // The resolved selection is what the daemon received, and what the submission record is keyed by.
  const auto sent = requests("SelectWorkerDependencies");
  ASSERT_EQ(sent.size(), 1U);
  // Had the daemon been sent the path as the page gave it, the link would show here.
  EXPECT_EQ(json::to_compact(sent[0]), selection);
  // Key and digest are worked out here from the resolved selection, so the stored record is
  // checked without spelling out either value.
  const auto plan = norvane_application_api::worker::plan_worker_dependency_selection(
      json::codec::from_value<norvane_application_api::worker::WorkerDependenciesSelectRequestV1>(
          json::parse(selection).value())
          .value());
  ASSERT_TRUE(plan);
  const auto& pending = product_session().pending;
  ASSERT_TRUE(pending);
  // The plan id carries the harness, while the particular selection is told apart by the
  // idempotency key.
  EXPECT_EQ(pending->plan_id, "worker-dependency-selection/qoder_cli");
  EXPECT_EQ(pending->operation_kind, "SelectWorkerDependencies");
  EXPECT_EQ(pending->idempotency_key, plan->idempotency_key);
  EXPECT_EQ(pending->accepted_digest, plan->change_digest);
  // The record holds the id the daemon gave the operation, the same one the page sees in the
  // envelope.
  EXPECT_EQ(pending->operation_id, operation_id);
  EXPECT_EQ(product_session().observation.generation, generation + 1);

  // Taken once: the same id is no longer known.
  EXPECT_EQ(text(call("worker_dependencies_select_confirm", confirmation(id))), native("CONFIRMATION_STALE"));
}

TEST_F(WorkerDependencyCommandsTest, OnlyTheWindowsLatestUnexpiredConfirmationIsTaken) {
  start();
  // A malformed id is stale for confirm and cancel alike; an unknown well-formed one is no failure to cancel.
  const std::string digits(64, 'a');
  // Each id breaks one rule: upper-case digits, 63 digits instead of 64, and a prefix with one
  // letter too many.
  for (const std::string& id : {"worker-dependency-confirmation/" + std::string(64, 'A'),
                                "worker-dependency-confirmation/" + std::string(63, 'a'),
                                "worker-dependency-confirmations/" + digits}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(text(call("worker_dependencies_select_confirm", confirmation(id))),
              native("CONFIRMATION_STALE"));
    EXPECT_EQ(text(call("worker_dependencies_select_cancel", confirmation(id))),
              native("CONFIRMATION_STALE"));
  }
  const auto unknown =
      call("worker_dependencies_select_cancel", confirmation("worker-dependency-confirmation/" + digits));
  ASSERT_TRUE(unknown.succeeded) << text(unknown);
  // Cancelling what is already gone succeeds with null, so a page may cancel without knowing
  // whether the confirmation still exists.
  EXPECT_TRUE(unknown.body.is_null());

  // A second prepare replaces the first.
  const std::string first = prepared(qoder());
  // Both are prepared in the main window, which keeps one confirmation at a time, so the first id
  // is unknown from here on even though its time has not run out.
  const std::string second = prepared(qoder("codex"));
  EXPECT_EQ(text(call("worker_dependencies_select_confirm", confirmation(first))),
            native("CONFIRMATION_STALE"));
  // The only confirmation in this test that reaches the daemon, hence the single request counted
  // at the end.
  EXPECT_TRUE(call("worker_dependencies_select_confirm", confirmation(second)).succeeded);

  // One millisecond late: expired once, then unknown.
  const std::string late = prepared(qoder("codex", 5));
  // The clock stays here for the rest of the test. The confirmations prepared below take their
  // expiry from this later time, so their refusals are not due to age.
  manual_clock->set_wall(manual_time::Wall(std::chrono::milliseconds(start_ms + 60'001)));
  // Finding it expired also removes it, which is why the second attempt answers stale.
  EXPECT_EQ(text(call("worker_dependencies_select_confirm", confirmation(late))),
            native("CONFIRMATION_EXPIRED"));
  EXPECT_EQ(text(call("worker_dependencies_select_confirm", confirmation(late))),
            native("CONFIRMATION_STALE"));

  // Closing the window forgets its selection; cancelling one does too.
  const std::string closed = prepared(qoder("codex", 6));
  // Called directly, as the window label is all that closing needs to tell it.
  startup::expire_window_confirmations(*state, "main");
  EXPECT_EQ(text(call("worker_dependencies_select_confirm", confirmation(closed))),
            native("CONFIRMATION_STALE"));
  const std::string cancelled = prepared(qoder("codex", 7));
  EXPECT_TRUE(call("worker_dependencies_select_cancel", confirmation(cancelled)).body.is_null());
  EXPECT_EQ(text(call("worker_dependencies_select_confirm", confirmation(cancelled))),
            native("CONFIRMATION_STALE"));
  // Used, replaced, expired, closed and cancelled confirmations have all left the store.
  EXPECT_EQ(frame->worker_dependency_confirmations().size_for_testing(), 0U);
  EXPECT_EQ(requests("SelectWorkerDependencies").size(), 1U);
}

TEST_F(WorkerDependencyCommandsTest, PrepareChecksTheRequestAndEachFileOnDisk) {
  start();
  const std::string max = std::to_string(std::numeric_limits<std::uint64_t>::max());
  // The largest revision is refused because the one after it could not be represented. "pi" with a
  // cli_path does not fit how that harness is started. The last two cases differ only in
  // node_path: adapter.js has no execute bit, which is refused when it is to run by itself and
  // accepted when node runs it.
  const struct {
    std::string name;
    std::string selection;
    std::string expected;
  } cases[] = {
      {"revision without successor", qoder("codex-link", std::numeric_limits<std::uint64_t>::max()),
       native("REQUEST_INVALID")},
      {"launch form refused",
       R"({"harness":"pi","cli_path":")" + path("codex") + R"(","expected_selection_revision":1})",
       native("REQUEST_INVALID")},
      {"missing", qoder("nothing-here"), native("WORKER_DEPENDENCIES_MISSING")},
      {"directory", qoder("folder"), native("WORKER_DEPENDENCIES_INVALID")},
      {"adapter run on its own without execute bit",
       R"({"harness":"codex_cli","adapter_path":")" + path("adapter.js") + R"(","cli_path":")" +
           path("codex") + R"(","expected_selection_revision":1})",
       native("WORKER_DEPENDENCIES_INVALID")},
      {"adapter run by node",
       R"({"harness":"codex_cli","adapter_path":")" + path("adapter.js") + R"(","cli_path":")" +
           path("codex") + R"(","node_path":")" + path("node") + R"(","expected_selection_revision":1})",
       "prepared"},
  };
  for (const auto& each : cases) {
    const auto answer = call("worker_dependencies_select_prepare", each.selection);
    // A successful answer carries a random id, so it is reduced to the word "prepared"; failures
    // are compared in full.
    EXPECT_EQ(answer.succeeded ? "prepared" : text(answer), each.expected) << each.name;
  }
  EXPECT_EQ(text(call("worker_dependencies_select_prepare", qoder(), "second")), native("WINDOW_DENIED"));
  // expected_selection_revision is missing, so the input cannot be decoded. Such an answer is a
  // plain string and not one of the native failures above.
  const auto unreadable =
      call("worker_dependencies_select_prepare", R"({"harness":"qoder_cli","cli_path":"/x"})");
  ASSERT_TRUE(unreadable.body.is_string()) << text(unreadable);
  // Only the beginning is compared, as the rest is the decoder's own wording.
  EXPECT_TRUE(std::string(unreadable.body.as_string())
                  .starts_with("invalid args `input` for command `worker_dependencies_select_prepare`: "));
}

TEST_F(WorkerDependencyCommandsTest, EveryDaemonAnswerDecidesTheSubmissionRecord) {
  json::Value view = select_reply_file().as_object().at("data");
  // A reply with the right data but no operation reference, so nothing in it says which operation
  // was accepted.
  const std::string no_reference =
      R"({"replies":{"SelectWorkerDependencies":[{"data":)" + json::to_compact(view) + "}]}}";
  // A refusal settles the matter, so no record stays. After "unavailable" the change may or may
  // not have happened, so the record is kept for a later lookup. A success without a reference
  // cannot be tied to an operation: the record stays, and this is the one case where the
  // observation is not reset.
  const struct {
    std::string name;
    std::string standin_state;
    std::string expected;  // the error code returned, "" for a success, or a native failure
    bool record_kept;
    bool reset;
  } cases[] = {
      {"refused", R"({"change_faults":{"SelectWorkerDependencies":"reject"}})", "REVISION_CONFLICT", false,
       true},
      {"unavailable",
       R"({"replies":{"SelectWorkerDependencies":[{"status":"unavailable","error":{"code":"DAEMON_UNAVAILABLE",)"
       R"("category":"unavailable","message_key":"k","retryable":true,"details_schema":"none"}}]}})",
       "DAEMON_UNAVAILABLE", true, true},
      {"success without reference", no_reference, native("RESPONSE_DATA_INVALID"), true, false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    start(each.standin_state);
    const std::string id = prepared(qoder());
    const auto generation = product_session().observation.generation;
    const auto answer = call("worker_dependencies_select_confirm", confirmation(id));
    // An expected text that begins with a brace is a native failure. The bare codes are the
    // daemon's own errors, which arrive inside the envelope of a command that succeeded.
    if (each.expected.starts_with("{")) {
      EXPECT_EQ(text(answer), each.expected);
    } else {
      ASSERT_TRUE(answer.succeeded) << text(answer);
      EXPECT_EQ(std::string(answer.body.as_object().at("error").at("code").as_string()), each.expected);
      EXPECT_FALSE(answer.body.as_object().contains("data"));
    }
    EXPECT_EQ(product_session().pending.has_value(), each.record_kept);
    // A reset shows as a generation one higher than before the confirmation.
    EXPECT_EQ(product_session().observation.generation, generation + (each.reset ? 1 : 0));
    // Ends this daemon before the next case starts its own. The test framework calls TearDown once
    // more after the body, so it has to bear being called twice.
    TearDown();
  }
}

TEST_F(WorkerDependencyCommandsTest, ALostAnswerIsRecoveredByLookupAndARepeatLooksUpBeforeSending) {
  // "drop" makes the daemon lose the answer to the change, so the command cannot tell from the
  // reply whether it took effect.
  start(R"({"change_faults":{"SelectWorkerDependencies":"drop"}})");
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // Each round prepares anew and gets a new confirmation id, but the selection is the same, and
    // so is the idempotency key the lookup uses.
    const auto answer = call("worker_dependencies_select_confirm", confirmation(prepared(qoder())));
    ASSERT_TRUE(answer.succeeded) << text(answer);
    const auto& envelope = answer.body.as_object();
    // The lookup proves only that the operation is known, hence "accepted" and not "succeeded";
    // the data comes from a discovery made afterwards.
    EXPECT_EQ(envelope.at("status"), "accepted");
    EXPECT_TRUE(
        std::string(envelope.at("operation").at("operation_id").as_string()).starts_with("op-standin-"));
    EXPECT_EQ(json::to_compact(envelope.at("data")),
              norvane_desktop::testing::fixture_data("WorkerDependenciesDiscover"));
  }
  // Sent once; the discovery asked for the selection's harness each time.
  EXPECT_EQ(requests("SelectWorkerDependencies").size(), 1U);
  EXPECT_EQ(requests("FindOperationByIdempotency").size(), 2U);
  const auto discovered = requests("WorkerDependenciesDiscover");
  ASSERT_EQ(discovered.size(), 2U);
  EXPECT_EQ(json::to_compact(discovered[1]), R"({"harness":"qoder_cli"})");
}

TEST_F(WorkerDependencyCommandsTest, WithoutASessionNothingIsExaminedOrSentAndSettingsAreJudgedFirst) {
  ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
  start();
  // A path that does not exist would be "WORKER_DEPENDENCIES_MISSING" had it been looked at.
  EXPECT_EQ(text(call("worker_dependencies_select_prepare", qoder("nothing-here"))),
            native("RESIDENT_UNAVAILABLE"));
  // Put straight into the store, since the prepare command refuses without a session and could not
  // provide one.
  const auto kept = frame->worker_dependency_confirmations().prepare(
      "main",
      json::codec::from_value<norvane_application_api::worker::WorkerDependenciesSelectRequestV1>(
          json::parse(qoder("codex")).value())
          .value(),
      start_ms);
  ASSERT_TRUE(kept);
  EXPECT_EQ(text(call("worker_dependencies_select_confirm", confirmation(kept->confirmation_id))),
            native("RESIDENT_UNAVAILABLE"));
  // The confirmation is used up even though nothing could be sent, so the page has to prepare
  // again.
  EXPECT_EQ(frame->worker_dependency_confirmations().size_for_testing(), 0U);

  // A value out of range is refused as invalid although there is no session, while the valid 8
  // below gets as far as the session check. The values are therefore judged first.
  EXPECT_EQ(
      text(call("worker_settings_set", R"({"schema":"norvane.worker-settings/v1","max_concurrent":0})")),
      native("REQUEST_INVALID"));
  EXPECT_EQ(
      text(call("worker_settings_set", R"({"schema":"norvane.worker-settings/v1","max_concurrent":8})")),
      native("RESIDENT_UNAVAILABLE"));
  EXPECT_EQ(text(call_bare("worker_settings_get")), native("RESIDENT_UNAVAILABLE"));
  EXPECT_EQ(text(call("worker_dependencies_discover", "{}")), native("RESIDENT_UNAVAILABLE"));
}

TEST_F(WorkerDependencyCommandsTest, SettingsAreSentWithinTheirRangeAndReadBack) {
  start();
  // The range is 1 to 1000 with both ends included. The schema has to match exactly: another
  // version, a capital letter or a trailing space is refused.
  const struct {
    std::string settings;
    std::string expected;  // "sent" when the daemon got the settings and answered them
  } cases[] = {
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":0})", native("REQUEST_INVALID")},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":1001})", native("REQUEST_INVALID")},
      {R"({"schema":"norvane.worker-settings/v2","max_concurrent":5})", native("REQUEST_INVALID")},
      {R"({"schema":"Norvane.worker-settings/v1","max_concurrent":5})", native("REQUEST_INVALID")},
      {R"({"schema":"norvane.worker-settings/v1 ","max_concurrent":5})", native("REQUEST_INVALID")},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":1})", "sent"},
      {R"({"schema":"norvane.worker-settings/v1","max_concurrent":1000})", "sent"},
  };
  // Counts the settings that should have reached the daemon. Its log grows over the whole test, so
  // a refused case that was sent after all would make the next size comparison fail.
  std::size_t sent = 0;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.settings);
    const auto answer = call("worker_settings_set", each.settings);
    if (each.expected != "sent") {
      EXPECT_EQ(text(answer), each.expected);
      continue;
    }
    ++sent;
    EXPECT_EQ(text(answer), json::to_compact(json::parse(each.settings).value()));
    const auto payloads = requests("WorkerSettingsSet");
    ASSERT_EQ(payloads.size(), sent);
    EXPECT_EQ(json::to_compact(payloads.back()), text(answer));
  }
  // The last settings accepted were 1000, and the daemon kept them.
  EXPECT_EQ(text(call_bare("worker_settings_get")),
            R"({"schema":"norvane.worker-settings/v1","max_concurrent":1000})");
  // 1001 decodes and is then refused by the range check; 70000 already fails to decode, so it is
  // answered with the argument error string.
  const auto wide =
      call("worker_settings_set", R"({"schema":"norvane.worker-settings/v1","max_concurrent":70000})");
  ASSERT_TRUE(wide.body.is_string()) << text(wide);
  EXPECT_TRUE(std::string(wide.body.as_string())
                  .starts_with("invalid args `input` for command `worker_settings_set`: "));
  EXPECT_EQ(requests("WorkerSettingsSet").size(), 2U);
}

TEST_F(WorkerDependencyCommandsTest, UnwrappedRepliesMustBeValidRecords) {
  json::Value executors =
      json::parse(norvane_desktop::testing::fixture_data("WorkerExecutorAvailability")).value();
  // One executor short: each record left is valid by itself, so only a check of the list as a
  // whole can refuse it.
  json::Value five = executors;
  five.as_object()["executors"].as_array().pop_back();
  json::Value reordered = executors;
  // A reference into `reordered`, so the swap changes that value in place and leaves `executors`
  // as it was.
  auto& list = reordered.as_object()["executors"].as_array();
  std::swap(list[0], list[1]);
  const std::string refusal =
      R"({"status":"conflict","error":{"code":"INTERNAL","category":"internal","message_key":"k",)"
      R"("retryable":false,"details_schema":"none"}})";
  // An empty reply leaves the daemon to its usual answer, while "{}" is an envelope without data.
  // Data that decodes but breaks a rule, such as a limit of zero, gives RESPONSE_DATA_INVALID;
  // data that lacks a field cannot be decoded and is reported as a transport failure.
  const struct {
    std::string name;
    std::string command;
    std::string reply;  // the envelope members the daemon answers
    std::string expected;
  } cases[] = {
      {"settings", "worker_settings_get", "",
       R"({"schema":"norvane.worker-settings/v1","max_concurrent":4})"},
      {"settings of zero", "worker_settings_get",
       R"({"data":{"schema":"norvane.worker-settings/v1","max_concurrent":0}})",
       native("RESPONSE_DATA_INVALID")},
      {"settings without data", "worker_settings_get", "{}", native("RESPONSE_DATA_MISSING")},
      {"settings undecodable", "worker_settings_get", R"({"data":{"schema":"norvane.worker-settings/v1"}})",
       R"({"source":"transport","failure":{"code":"frame_invalid","submission":"may_have_reached_server"}})"},
      {"executors", "worker_executor_availability", "",
       norvane_desktop::testing::fixture_data("WorkerExecutorAvailability")},
      {"five executors", "worker_executor_availability", R"({"data":)" + json::to_compact(five) + "}",
       native("RESPONSE_DATA_INVALID")},
      {"executors reordered", "worker_executor_availability",
       R"({"data":)" + json::to_compact(reordered) + "}", native("RESPONSE_DATA_INVALID")},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string operation =
        each.command == "worker_settings_get" ? "WorkerSettingsGet" : "WorkerExecutorAvailability";
    // For "settings without data" this gives {"replies":{"WorkerSettingsGet":[{}]}}: a list of
    // answers for the one operation the command sends.
    start(each.reply.empty() ? "{}" : R"({"replies":{")" + operation + R"(":[)" + each.reply + "]}}");
    EXPECT_EQ(text(call_bare(each.command)), each.expected);
    EXPECT_EQ(json::to_compact(requests(operation).at(0)), "{}");
    TearDown();
    // The log would otherwise carry over, and at(0) would read the request of an earlier case.
    std::filesystem::remove(request_log());
  }
  // A refusal is the backend failure carrying the daemon's whole envelope.
  start(R"({"replies":{"WorkerSettingsGet":[)" + refusal + "]}}");
  const auto refused = call_bare("worker_settings_get");
  // These commands hand the page the bare record, so a refusal has no envelope to travel in and
  // the command itself fails. Discovery, in the next test, succeeds with the error inside.
  ASSERT_FALSE(refused.succeeded);
  EXPECT_EQ(refused.body.as_object().at("source"), "backend") << text(refused);
  EXPECT_EQ(json::to_compact(refused.body).find(R"("code":"INTERNAL")") != std::string::npos, true)
      << text(refused);
}

TEST_F(WorkerDependencyCommandsTest, DiscoveryAndPlansPassTheEnvelopeThrough) {
  // The scripted answers are used in order: the three empty ones by the loop, the conflict by the
  // call after it. The "vim" request is refused before sending and uses none, so the last
  // discovery finds the script used up and gets the daemon's usual answer.
  start(
      R"({"replies":{"WorkerDependenciesDiscover":[{},{},{},{"status":"conflict","error":{"code":"INTERNAL",)"
      R"("category":"internal","message_key":"k","retryable":false,"details_schema":"none"}}]}})");
  // A harness of null means the same as none and is left out of what is sent.
  const struct {
    std::string input;
    std::string payload;
  } discoveries[] = {
      {"{}", "{}"}, {R"({"harness":null})", "{}"}, {R"({"harness":"pi"})", R"({"harness":"pi"})"}};
  for (const auto& each : discoveries) {
    SCOPED_TRACE(each.input);
    const auto answer = call("worker_dependencies_discover", each.input);
    ASSERT_TRUE(answer.succeeded) << text(answer);
    // An envelope without data is passed on as it is, where worker_settings_get would answer
    // RESPONSE_DATA_MISSING.
    EXPECT_FALSE(answer.body.as_object().contains("data")) << text(answer);
    EXPECT_EQ(json::to_compact(requests("WorkerDependenciesDiscover").back()), each.payload);
  }
  const auto refused = call("worker_dependencies_discover", "{}");
  // The command succeeded in bringing back the daemon's answer; that the answer is a refusal is
  // for the page to read from the envelope.
  ASSERT_TRUE(refused.succeeded) << text(refused);
  EXPECT_EQ(refused.body.as_object().at("error").at("code"), "INTERNAL");
  const auto outside = call("worker_dependencies_discover", R"({"harness":"vim"})");
  ASSERT_TRUE(outside.body.is_string()) << text(outside);
  const auto listed = call("worker_dependencies_discover", "{}");
  ASSERT_TRUE(listed.succeeded) << text(listed);
  EXPECT_EQ(json::to_compact(listed.body.as_object().at("data")),
            norvane_desktop::testing::fixture_data("WorkerDependenciesDiscover"));

  // An empty array is taken for a request without members, and both forms are sent to the daemon
  // as "{}".
  for (const std::string input : {"{}", "[]"}) {
    const auto plans = call("worker_task_plans", input);
    ASSERT_TRUE(plans.succeeded) << text(plans);
    EXPECT_EQ(json::to_compact(plans.body.as_object().at("data")),
              norvane_desktop::testing::fixture_data("WorkerPlans"));
  }
  // An unknown member is refused while decoding, so the daemon sees two plan requests and not
  // three.
  EXPECT_TRUE(call("worker_task_plans", R"({"all":true})").body.is_string());
  const auto plan_requests = requests("WorkerPlans");
  ASSERT_EQ(plan_requests.size(), 2U);
  EXPECT_EQ(json::to_compact(plan_requests[1]), "{}");
}

TEST_F(WorkerDependencyCommandsTest, OnlyTheMainWindowIsServed) {
  start();
  // The confirmation id "x" is malformed and would be stale in the main window. Getting
  // WINDOW_DENIED shows that the window is judged before the input.
  const std::pair<std::string_view, std::string_view> commands[] = {
      {"worker_dependencies_select_confirm", R"({"confirmation_id":"x"})"},
      {"worker_dependencies_select_cancel", R"({"confirmation_id":"x"})"},
      {"worker_dependencies_discover", "{}"},
      {"worker_task_plans", "{}"},
      {"worker_settings_set", R"({"schema":"norvane.worker-settings/v1","max_concurrent":2})"},
  };
  for (const auto& [command, input] : commands) {
    EXPECT_EQ(text(call(command, input, "second")), native("WINDOW_DENIED")) << command;
  }
  for (std::string_view command : {"worker_settings_get", "worker_executor_availability"}) {
    EXPECT_EQ(text(call_bare(command, "second")), native("WINDOW_DENIED")) << command;
  }
  // The settings sent from the second window were valid, so only the window check kept them from
  // the daemon.
  EXPECT_TRUE(requests("WorkerSettingsSet").empty());
}

}  // namespace
