// The session's worker task commands over a scripted daemon: the order of their checks, what reaches the
// daemon, and what comes back.
#include "norvane/product_session/commands/worker_tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <string_view>

#include "norvane/application_api/command_io/protocol_records.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "session_test_support.hpp"

namespace norvane_product_session::commands::worker_tasks {
namespace {

namespace codec = norvane_domain::json::codec;
namespace json = norvane_domain::json;
namespace protocol = norvane_application_api::protocol;
using testing::ScriptedDaemon;

// The desktop's slot and the calling window as the commands see them; counts how often the slot is locked.
struct Desktop {
  std::shared_ptr<ScriptedDaemon> daemon = std::make_shared<ScriptedDaemon>();
  std::optional<session::ProductSession> session{std::in_place, testing::client_of(daemon),
                                                 std::make_shared<testing::FakeHost>()};
  std::binary_semaphore gate{1};
  std::atomic<std::uint64_t> expiry{0};
  int locks = 0;
  bool window_answers = true;
  norvane_product_session::web_confirmation::ConfirmationBroker broker;

  SessionScope scope() {
    return SessionScope{.lock =
                            [this] {
                              ++locks;
                              gate.acquire();
                              return confirmation::SessionLock(session ? &*session : nullptr,
                                                               [this] { gate.release(); });
                            },
                        // A recorded start-up failure is for the optimistic reads only.
                        .startup_failure = [] { return std::optional<std::string>("DAEMON_STORAGE_LOCKED"); },
                        .expiry_generation = &expiry,
                        .diagnostics = {}};
  }
  ClientContext context() {
    return ClientContext("main", broker, [this] { return window_answers; }, [] { return true; });
  }
};

// One command run on a record given as JSON text: the failure's JSON, or "sent" and the envelope written as
// the page gets it.
using Runner = std::function<std::string(Desktop&, std::string_view)>;

template <class Request, class Data>
Runner runner(WorkerReply<Data> (*command)(const ClientContext&, const SessionScope&, const Request&)) {
  return [command](Desktop& desktop, std::string_view input) {
    auto request = codec::from_value<Request>(json::parse(input).value());
    if (!request) return "unreadable " + request.error().message;
    auto reply = command(desktop.context(), desktop.scope(), *request);
    if (!reply) return reply.error().to_compact();
    return "sent " + norvane_application_api::command_io::result_body(*reply);
  };
}

struct Member {
  std::string_view operation;
  Runner run;
  std::string_view valid_input;
};

const Member members[] = {
    {"WorkerList", runner(&worker_task_list), R"({})"},
    {"WorkerStatus", runner(&worker_task_status), R"({"run_id":"run-1"})"},
    {"WorkerWait", runner(&worker_task_wait), R"({"run_id":"run-1","wait_timeout_secs":1})"},
    {"WorkerRead", runner(&worker_task_read), R"({"run_id":"run-1"})"},
    {"WorkerResult", runner(&worker_task_result), R"({"run_id":"run-1"})"},
    {"WorkerCancel", runner(&worker_task_cancel), R"({"run_id":"run-1","idempotency_key":"cancel-1","reason":""})"},
    {"WorkerContinue", runner(&worker_task_continue),
     R"({"schema":"norvane.worker-continue-request/v1","task_id":"task-1","expected_latest_run_id":"run-1",)"
     R"("permission_policy":"approve_reads","run_timeout_secs":600,)"
     R"("input":{"goal":"g","context":"","constraints":"","acceptance_criteria":""},"submission_key":"submit-1"})"},
    {"WorkerConfirmResidual", runner(&worker_task_confirm_residual),
     R"({"run_id":"run-1","expected_revision":3,"idempotency_key":"residual-1","user_confirmed":true})"},
};

const Member& member(std::string_view operation) {
  for (const Member& each : members) {
    if (each.operation == operation) return each;
  }
  throw std::logic_error("no such member");
}

const std::string refusal_error =
    R"("error":{"code":"REVISION_CONFLICT","category":"conflict","message_key":"error.test","retryable":false,)"
    R"("details_schema":"none"})";
const std::string refusal = R"({"schema_version":{"major":2,"minor":0},"status":"conflict","warnings":[],)"
                            R"("next_actions":[],)" + refusal_error + "}";
const std::string request_invalid = R"({"source":"native","code":"REQUEST_INVALID"})";

TEST(WorkerTasks, EachRecordIsJudgedBeforeTheSlotAndSentAsReceived) {
  const std::string long_title = R"({"title":")" + std::string(4097, 'a') + R"("})";
  const std::string spaced_title = R"({"title":")" + std::string(10, ' ') + "x" + std::string(4086, ' ') + R"("})";
  const std::string long_key = R"({"run_id":"run-1","idempotency_key":")" + std::string(201, 'k') + R"(","reason":""})";
  const struct {
    std::string_view operation;
    std::string input;
    bool valid;
  } cases[] = {
      {"WorkerWait", R"({"run_id":"run-1","wait_timeout_secs":0})", false},
      {"WorkerWait", R"({"run_id":"run-1","wait_timeout_secs":31})", false},
      {"WorkerWait", R"({"run_id":"run-1","wait_timeout_secs":1})", true},
      {"WorkerWait", R"({"run_id":"run-1","after_revision":0,"wait_timeout_secs":30})", true},
      {"WorkerList", R"({})", true},
      {"WorkerList", R"({"limit":0})", false},
      {"WorkerList", R"({"limit":201})", false},
      {"WorkerList", R"({"limit":200})", true},
      // Judged in its normalised form, sent as received.
      {"WorkerList", R"({"title":"a\tb"})", true},
      {"WorkerList", "{\"title\":\"a\u200Eb\"}", false},
      {"WorkerList", R"({"title":"   "})", false},
      // Too long as received, although it normalises to one byte.
      {"WorkerList", spaced_title, false},
      {"WorkerList", long_title, false},
      {"WorkerList", R"({"cursor":"c\td"})", false},
      {"WorkerStatus", R"({"run_id":"run-1"})", true},
      {"WorkerStatus", R"({"task_id":"task-1","submission_key":"submit-1"})", false},
      {"WorkerStatus", R"({})", false},
      {"WorkerRead", R"({"run_id":"run-1","max_bytes":32768})", true},
      {"WorkerRead", R"({"run_id":"run-1","max_bytes":32769})", false},
      {"WorkerResult", R"({"run_id":"run-1","offset":4000000000,"max_bytes":1048576})", true},
      {"WorkerResult", R"({"run_id":"run-1","max_bytes":1048577})", false},
      {"WorkerCancel", R"({"run_id":"run-1","idempotency_key":"cancel-1","reason":""})", true},
      {"WorkerCancel", R"({"run_id":"run-1","idempotency_key":"cancel/1","reason":""})", false},
      {"WorkerCancel", long_key, false},
      {"WorkerCancel", R"({"run_id":"/run-1","idempotency_key":"cancel-1","reason":""})", false},
      {"WorkerContinue",
       R"({"schema":"norvane.worker-continue-request/v1","task_id":"task-1","expected_latest_run_id":"run-1",)"
       R"("cwd":"work/here","permission_policy":"approve_reads","run_timeout_secs":600,)"
       R"("input":{"goal":"g","context":"","constraints":"","acceptance_criteria":""},"submission_key":"submit-1"})",
       false},
      {"WorkerContinue",
       R"({"schema":"norvane.worker-continue-request/v1","task_id":"task-1","expected_latest_run_id":"run-1",)"
       R"("cwd":"/work/here","permission_policy":"approve_reads","run_timeout_secs":86401,)"
       R"("input":{"goal":"g","context":"","constraints":"","acceptance_criteria":""},"submission_key":"submit-1"})",
       false},
      {"WorkerContinue",
       R"({"schema":"norvane.worker-continue-request/v1","task_id":"task-1","expected_latest_run_id":"run-1",)"
       R"("cwd":"/work/here","permission_policy":"deny_all","run_timeout_secs":86400,)"
       R"("input":{"goal":"g","context":"c","constraints":"","acceptance_criteria":"a"},"submission_key":"submit-1"})",
       true},
      {"WorkerConfirmResidual",
       R"({"run_id":"run-1","expected_revision":3,"idempotency_key":"residual-1","user_confirmed":false})", false},
      {"WorkerConfirmResidual",
       R"({"run_id":"run-1","expected_revision":0,"idempotency_key":"residual-1","user_confirmed":true})", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.operation) + " " + row.input.substr(0, 120));
    Desktop desktop;
    desktop.daemon->answer(std::string(row.operation), testing::envelope(refusal));
    const std::string outcome = member(row.operation).run(desktop, row.input);
    if (!row.valid) {
      EXPECT_EQ(outcome, request_invalid);
      EXPECT_EQ(desktop.locks, 0);
      EXPECT_TRUE(desktop.daemon->requests().empty());
      continue;
    }
    const auto requests = desktop.daemon->requests();
    ASSERT_EQ(requests.size(), 1u) << outcome;
    EXPECT_EQ(desktop.locks, 1);
    EXPECT_EQ(requests[0].operation_id, row.operation);
    EXPECT_EQ(json::to_compact(requests[0].payload), json::to_compact(json::parse(row.input).value()));
    EXPECT_FALSE(requests[0].protected_grant);
  }
}

TEST(WorkerTasks, TheDaemonsRefusalIsTheResultWithoutData) {
  for (const Member& each : members) {
    SCOPED_TRACE(each.operation);
    Desktop desktop;
    desktop.daemon->answer(std::string(each.operation), testing::envelope(refusal));
    EXPECT_EQ(each.run(desktop, each.valid_input), "sent " + refusal);
  }
}

TEST(WorkerTasks, DataTheReplyRecordDoesNotDefineIsATransportFailure) {
  for (const Member& each : members) {
    SCOPED_TRACE(each.operation);
    Desktop desktop;
    desktop.daemon->answer(std::string(each.operation),
                           testing::data_reply(R"({"schema":"s","unknown_member":1})"));
    EXPECT_EQ(each.run(desktop, each.valid_input),
              R"({"source":"transport","failure":{"code":"frame_invalid","submission":"may_have_reached_server"}})");
  }
}

TEST(WorkerTasks, AnEmptySlotIsResidentUnavailableWhateverTheStartRecorded) {
  for (const Member& each : members) {
    SCOPED_TRACE(each.operation);
    Desktop desktop;
    desktop.session.reset();
    EXPECT_EQ(each.run(desktop, each.valid_input), R"({"source":"native","code":"RESIDENT_UNAVAILABLE"})");
    EXPECT_EQ(desktop.locks, 1);
  }
}

TEST(WorkerTasks, AWindowThatNoLongerAnswersIsRefusedBeforeTheRecordIsJudged) {
  Desktop desktop;
  desktop.window_answers = false;
  EXPECT_EQ(member("WorkerList").run(desktop, R"({"limit":0})"),
            R"({"source":"native","code":"CLIENT_CONTEXT_INVALID"})");
  EXPECT_EQ(desktop.locks, 0);
}

// Answers every request with a refusal, noting whether the slot was free while the daemon had the call.
class SlotProbe final : public norvane_client_core::ControlDispatch {
 public:
  explicit SlotProbe(std::binary_semaphore& gate) : gate_(&gate) {}
  std::expected<protocol::MachineEnvelope, norvane_client_core::DispatchFailed> dispatch(
      protocol::LocalControlWireRequestV2 request) override {
    const bool free = gate_->try_acquire();
    if (free) gate_->release();
    slot_free.push_back(free);
    request_ids.push_back(request.request_id);
    return testing::envelope(refusal);
  }
  std::vector<bool> slot_free;
  std::vector<std::string> request_ids;

 private:
  std::binary_semaphore* gate_;
};

TEST(WorkerTasks, TheCallRunsOnACopyWithTheSlotFreeAndAFreshRequestId) {
  Desktop desktop;
  auto probe = std::make_shared<SlotProbe>(desktop.gate);
  desktop.session.emplace(norvane_client_core::Client("desktop", probe), std::make_shared<testing::FakeHost>());
  const Member& list = member("WorkerList");
  ASSERT_EQ(list.run(desktop, list.valid_input), "sent " + refusal);
  ASSERT_EQ(list.run(desktop, list.valid_input), "sent " + refusal);
  EXPECT_EQ(probe->slot_free, (std::vector<bool>{true, true}));
  ASSERT_EQ(probe->request_ids.size(), 2u);
  EXPECT_NE(probe->request_ids[0], probe->request_ids[1]);
  for (const std::string& id : probe->request_ids) {
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  }
}

}  // namespace
}  // namespace norvane_product_session::commands::worker_tasks
