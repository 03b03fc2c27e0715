// The worker task commands through the dispatcher, against the stand-in daemon the session start spawns: the
// page's record reaches the daemon as sent, and the daemon's envelope comes back whole.

#include "norvane/desktop/commands/worker_task_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "desktop_test_support.hpp"
#include "command_test_support.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace json = norvane_domain::json;
using namespace std::chrono_literals;
using norvane_desktop::commands::WindowAccess;

// A valid record of each command, and the operation it is sent as.
const struct Member {
  // The views point into string literals, so they stay valid for the whole run. Row order matters:
  // the first test matches the daemon's requests to rows by index, and the refusal test takes its
  // record from row 5.
  std::string_view command;
  // Serves both as the operation_id expected in the daemon's request and as the key of the fixture
  // whose data the envelope must carry. worker_requests() finds these requests by their "Worker"
  // prefix, so an operation named otherwise would go uncounted.
  std::string_view operation;
  std::string_view input;
} members[] = {
    {"worker_task_list", "WorkerList", R"({"title":"a\tb","limit":200})"},
    {"worker_task_status", "WorkerStatus", R"({"run_id":"run-1"})"},
    {"worker_task_wait", "WorkerWait", R"({"run_id":"run-1","after_revision":0,"wait_timeout_secs":1})"},
    {"worker_task_read", "WorkerRead", R"({"run_id":"run-1","cursor":"c-1","max_bytes":32768})"},
    {"worker_task_result", "WorkerResult", R"({"run_id":"run-1","offset":7})"},
    {"worker_task_cancel", "WorkerCancel", R"({"run_id":"run-1","idempotency_key":"cancel-1","reason":""})"},
    {"worker_task_continue", "WorkerContinue",
     R"({"schema":"norvane.worker-continue-request/v1","task_id":"task-1","expected_latest_run_id":"run-1",)"
     R"("permission_policy":"approve_reads","run_timeout_secs":600,)"
     R"("input":{"goal":"g","context":"","constraints":"","acceptance_criteria":""},"submission_key":"submit-1"})"},
    {"worker_task_confirm_residual", "WorkerConfirmResidual",
     R"({"run_id":"run-1","expected_revision":3,"idempotency_key":"residual-1","user_confirmed":true})"},
};

class WorkerTaskCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  WorkerTaskCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_worker_task_commands) {}

  void start() {
    // Every window counts as visible, whatever its label, so a denial of "second" cannot come from
    // its being hidden.
    start_standin(
        std::nullopt,
        WindowAccess{.visibility = [](std::string_view) -> std::optional<bool> { return true; }, .emit = {}});
  }

  // Invokes a command as the shell does, with its record under "input", and waits for the answer.
  bridge::Answer call(std::string_view command, std::string_view input, const std::string& label = "main") {
    // The text must be well-formed JSON, but its members are not checked here: a record with an
    // unknown member still reaches the command, which has to refuse it.
    return StandinCommandTest::call(std::string(command), {{"input", json::parse(input).value()}}, label);
  }

  // The worker requests the daemon received, each as its request line.
  std::vector<json::Value> worker_requests() const {
    std::vector<json::Value> requests;
    for (auto& request : request_lines()) {
      // Requests of other operations are dropped and the rest keep their order of arrival, so
      // counts and indexes refer to worker commands alone.
      if (std::string_view(request.as_object().at("operation_id").as_string()).starts_with("Worker")) {
        requests.push_back(std::move(request));
      }
    }
    return requests;
  }
};

TEST_F(WorkerTaskCommandsTest, EachRecordIsSentAsReceivedAndTheEnvelopeComesBackWhole) {
  start();
  for (const Member& each : members) {
    SCOPED_TRACE(each.command);
    const auto answer = call(each.command, each.input);
    // Stops the test before the body is read as an object, which holds only for a successful
    // answer.
    ASSERT_TRUE(answer.succeeded) << text(answer);
    const auto& envelope = answer.body.as_object();
    EXPECT_EQ(envelope.at("status"), "succeeded");
    EXPECT_EQ(json::to_compact(envelope.at("data")), norvane_desktop::testing::fixture_data(each.operation));
  }
  const auto requests = worker_requests();
  // Guards the indexing of the table below, and shows that eight calls made eight requests, none
  // lost or sent twice.
  ASSERT_EQ(requests.size(), std::size(members));
  std::set<std::string> request_ids;
  // call() waits for each answer before the next command goes out, so request n belongs to row n.
  for (std::size_t index = 0; index < requests.size(); ++index) {
    const auto& request = requests[index].as_object();
    EXPECT_EQ(request.at("operation_id").as_string(), members[index].operation);
    // Both sides are written compactly, so spacing does not count, while values do: the tab in the
    // list's title, the zero after_revision and the empty reason must all arrive.
    EXPECT_EQ(json::to_compact(request.at("payload")), json::to_compact(json::parse(members[index].input).value()));
    EXPECT_FALSE(request.contains("protected_grant"));
    request_ids.insert(std::string(request.at("request_id").as_string()));
  }
  // The set drops duplicates, so equal sizes mean that no two requests shared an id.
  EXPECT_EQ(request_ids.size(), requests.size());
}

TEST_F(WorkerTaskCommandsTest, ARefusalIsASuccessfulAnswerWithItsErrorAndNoData) {
  ::setenv("NORVANE_STANDIN_STATE",
           R"({"replies":{"WorkerCancel":[{"status":"not_found","error":{"code":"RESOURCE_NOT_FOUND",)"
           R"("category":"not_found","message_key":"worker.run_missing","retryable":false,"details_schema":"none"}}]}})",
           1);
  start();
  // Index 5 is the cancel row; a row inserted above it would send another command's record here.
  const auto answer = call("worker_task_cancel", members[5].input);
  // Success here means only that an envelope came back; the daemon's refusal shows in the
  // envelope's own status.
  ASSERT_TRUE(answer.succeeded) << text(answer);
  const auto& envelope = answer.body.as_object();
  EXPECT_EQ(envelope.at("status"), "not_found");
  EXPECT_EQ(envelope.at("error").at("code"), "RESOURCE_NOT_FOUND");
  EXPECT_FALSE(envelope.contains("data"));
}

TEST_F(WorkerTaskCommandsTest, TheRecordIsReadBeforeTheCallerAndOnlyTheMainWindowReachesTheDaemon) {
  start();
  // This call is wrong twice, with an unknown member and from the wrong window. The answer names
  // the record's fault, which shows the order of the two checks.
  const auto unreadable = call("worker_task_list", R"({"limit":1,"bogus":true})", "second");
  ASSERT_TRUE(unreadable.body.is_string()) << text(unreadable);
  EXPECT_TRUE(std::string(unreadable.body.as_string()).starts_with("invalid args `input` for command `worker_task_list`: "))
      << text(unreadable);
  for (const Member& each : members) {
    SCOPED_TRACE(each.command);
    EXPECT_EQ(text(call(each.command, each.input, "second")), R"({"source":"native","code":"WINDOW_DENIED"})");
  }
  // Covers the unreadable record as well as the eight denied calls: a command that answered with a
  // refusal but still sent its request would fail here.
  EXPECT_TRUE(worker_requests().empty());
}

TEST_F(WorkerTaskCommandsTest, AfterAFailedStartEveryCommandIsResidentUnavailable) {
  ::setenv("NORVANE_STANDIN_START", "fail:storage_locked", 1);
  start();
  // The records are valid and the label is the default "main", so neither of the earlier checks
  // can answer in place of the missing daemon.
  for (const Member& each : members) {
    SCOPED_TRACE(each.command);
    EXPECT_EQ(text(call(each.command, each.input)), R"({"source":"native","code":"RESIDENT_UNAVAILABLE"})");
  }
  // Judging the record comes first.
  EXPECT_EQ(text(call("worker_task_confirm_residual",
                      R"({"run_id":"run-1","expected_revision":3,"idempotency_key":"k","user_confirmed":false})")),
            R"({"source":"native","code":"REQUEST_INVALID"})");
}

}  // namespace
