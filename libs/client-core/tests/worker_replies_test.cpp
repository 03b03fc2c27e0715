// The worker operations' replies as the stand-in resident serves them from its reply data files: what the
// worker commands hand the page is the whole envelope, its data written by the typed reply record. Also the
// worker task calls: which operation each sends, and the deadline a wait gets.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/application_api/command_io/protocol_records.hpp"
#include "norvane/application_api/delegation_tasks/replies.hpp"
#include "norvane/application_api/delegation_tasks/run_view.hpp"
#include "norvane/application_api/work_plans/records.hpp"
#include "norvane/application_api/worker/read_data.hpp"
#include "norvane/application_api/worker/records.hpp"
#include "norvane/client_core/named_calls.hpp"
#include "norvane/client_core/typed_call.hpp"
#include "norvane/client_core/worker_calls.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"
#include "standin_process.hpp"

namespace norvane_client_core {
namespace {

namespace json = norvane_domain::json;
namespace command_io = norvane_application_api::command_io;
namespace delegation_tasks = norvane_application_api::delegation_tasks;
namespace worker = norvane_application_api::worker;
using namespace std::chrono_literals;

// One reply's data, the one line of its file.
std::string worker_reply_data(std::string_view name) {
  std::ifstream file(std::string(NORVANE_STANDIN_FIXTURES) + "/" + std::string(name) + ".json",
                     std::ios::binary);
  std::string line;
  // A missing or empty file is reported here under its name, instead of appearing later as an odd
  // mismatch in a reply.
  EXPECT_TRUE(std::getline(file, line)) << name;
  return line;
}

class WorkerRepliesTest : public ::testing::Test {
 protected:
  // Each operation answers once from its reply data file, then once with `second`.
  void start(const std::vector<std::string_view>& operations, std::string_view second) {
    // The script is put together as text, so the data of each file goes in unparsed. One operation
    // A with data D and second answer S gives {"replies":{"A":[{"data":D},S]}}.
    std::string state = R"({"replies":{)";
    for (std::string_view operation : operations) {
      // The text ends in '{' only before the first entry; after that it ends in ']' and needs a
      // comma.
      if (state.back() != '{') state += ",";
      state += "\"" + std::string(operation) + R"(":[{"data":)" + worker_reply_data(operation) + "}," +
               std::string(second) + "]";
    }
    state += "}}";
    // The unnamed stream closes at the end of this statement, so the whole script is on disk
    // before the next line starts the child.
    std::ofstream(files_.path() / "state.json") << state;
    standin_.emplace(std::vector<std::string>{"--state=" + (files_.path() / "state.json").string()});
  }

  Client client() const {
    return Client("norvane-desktop", LocalEndpoint(standin_->socket_path(), standin_->pid()));
  }

  // Declared before standin_ and so destroyed after it: the child is stopped before the directory
  // with its state file goes away.
  testing::TemporaryDirectory files_;
  // Optional because constructing a StandinProcess starts the child at once, which has to wait
  // until the state file is written.
  std::optional<testing::StandinProcess> standin_;
};

// The command's result for one call of `operation`, or the failure's code and submission state.
template <class Reply>
std::string worker_command_result(const Client& client, std::string_view label, std::string_view operation) {
  // An empty object is the payload for each operation. The answers are scripted, so only the
  // reading and writing of the reply record is under test here.
  auto reply =
      query<json::Value, Reply>(client, testing::request_id(label), operation, json::Value(json::Object{}));
  return reply ? command_io::result_body(*reply) : "failure " + codec::to_compact(reply.error());
}

// Builds the exact text of a successful envelope. The comparison is by string, so it also fixes
// the order of the members and requires the empty warnings and next_actions to be written out.
std::string worker_envelope(std::string_view label, std::string_view data) {
  return R"({"schema_version":{"major":2,"minor":0},"request_id":")" + testing::request_id(label) +
         R"(","status":"succeeded","data":)" + std::string(data) + R"(,"warnings":[],"next_actions":[]})";
}

// Calls each operation twice, once for a reply its record must carry through unchanged and once
// for a reply it must refuse.
TEST_F(WorkerRepliesTest, EachReplyComesBackAsItsRecordWritesIt) {
  using Result = std::string (*)(const Client&, std::string_view, std::string_view);
  // The instantiations differ only in the reply record, so plain function pointers are enough.
  // WorkerSettingsGet and WorkerSettingsSet share one record.
  const std::pair<std::string_view, Result> calls[] = {
      {"WorkerList", &worker_command_result<delegation_tasks::DelegationListV1>},
      {"WorkerStatus", &worker_command_result<delegation_tasks::DelegationGetV1>},
      {"WorkerWait", &worker_command_result<delegation_tasks::DelegationWaitV1>},
      {"WorkerRead", &worker_command_result<norvane_application_api::worker::WorkerReadDataV1>},
      {"WorkerResult", &worker_command_result<delegation_tasks::DelegationResultV1>},
      {"WorkerCancel", &worker_command_result<delegation_tasks::DelegationCancelV1>},
      {"WorkerContinue", &worker_command_result<delegation_tasks::DelegationAcceptedV1>},
      {"WorkerConfirmResidual", &worker_command_result<delegation_tasks::DelegationRunViewV1>},
      {"WorkerPlans", &worker_command_result<norvane_application_api::work_plans::WorkPlanListV1>},
      {"WorkerDependenciesDiscover", &worker_command_result<worker::WorkerDependenciesViewV1>},
      {"WorkerExecutorAvailability", &worker_command_result<worker::WorkerExecutorAvailabilityListV1>},
      {"WorkerSettingsGet", &worker_command_result<worker::WorkerSettingsV1>},
      {"WorkerSettingsSet", &worker_command_result<worker::WorkerSettingsV1>},
  };
  // Holds views of the string literals in the table, which outlive the loop and the call to
  // start().
  std::vector<std::string_view> operations;
  for (const auto& entry : calls) operations.push_back(entry.first);
  // The second answer holds data no reply record reads: the call fails as a frame the daemon may have acted
  // on.
  start(operations, R"({"data":{"schema":"s","unknown_member":1}})");
  const Client client = this->client();
  // One text serves for all operations, as the failure carries the code and submission state but
  // no operation name.
  const std::string undecodable =
      R"(failure {"code":"frame_invalid","submission":"may_have_reached_server"})";
  for (const auto& [operation, call] : calls) {
    // The digit keeps the ids of an operation's two calls apart. The longest names have 26 bytes,
    // so a label has at most 27 of the 32 allowed.
    const std::string first = std::string(operation) + "1";
    // This call has to come first, because the scripted answers are used up in order. The data is
    // compared with the file's line as it stands, so a member the record dropped, added or moved
    // would show.
    EXPECT_EQ(call(client, first, operation), worker_envelope(first, worker_reply_data(operation)))
        << operation;
    // Takes the second scripted answer, the one with the unknown member.
    EXPECT_EQ(call(client, std::string(operation) + "2", operation), undecodable) << operation;
  }
}

// Writes the state file itself, because start() would wrap the file's line in {"data":...} and
// append a second answer. Here the line already is a complete answer and goes into the list as it
// is.
TEST_F(WorkerRepliesTest, DependencySelectionReplyCarriesItsOperation) {
  // The selection's reply data file is a whole reply script: the view and the operation that recorded it.
  std::ofstream(files_.path() / "state.json")
      << R"({"replies":{"SelectWorkerDependencies":[)" + worker_reply_data("SelectWorkerDependencies") + "]}}";
  standin_.emplace(std::vector<std::string>{"--state=" + (files_.path() / "state.json").string()});
  auto reply = query<json::Value, worker::WorkerDependenciesViewV1>(
      client(), testing::request_id("select"), "SelectWorkerDependencies", json::Value(json::Object{}));
  // ASSERT ends the test here on a failed call, before the reply is dereferenced below.
  ASSERT_TRUE(reply);
  // Data and operation may each be absent from a reply, so both are checked before they are read.
  ASSERT_TRUE(reply->data && reply->operation);
  EXPECT_TRUE(reply->data->valid());
  EXPECT_EQ(reply->operation->operation_id, "op-31");
}

TEST_F(WorkerRepliesTest, DiscoveryDefaultsToAValidView) {
  start({}, "");
  auto discovered = worker_dependencies_discover(client(), testing::request_id("discover"), {});
  ASSERT_TRUE(discovered);
  ASSERT_TRUE(discovered->data);
  EXPECT_TRUE(discovered->data->valid());
  // Being valid is not enough: the record must also write back the same text that the reply data
  // file holds.
  EXPECT_EQ(command_io::result_body(*discovered),
            worker_envelope("discover", worker_reply_data("WorkerDependenciesDiscover")));
}

Client client_of(const testing::StandinProcess& standin, std::chrono::nanoseconds deadline) {
  return Client("norvane-desktop", LocalEndpoint(standin.socket_path(), standin.pid()))
      .with_timeout_for_testing(deadline);
}

// The call's envelope as the page gets it, or the failure.
template <class Data>
std::string written(const TypedReply<Data>& reply) {
  return reply ? command_io::result_body(*reply) : "failure " + codec::to_compact(reply.error());
}

// Text that is not a JSON object, such as "failure ..." from written, is returned whole, so that
// the failed comparison prints the reason.
std::string data_of(const std::string& body) {
  const auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object()) return body;
  const auto* data = parsed->as_object().if_contains("data");
  return data ? json::to_compact(*data) : "no data";
}

// The last member is the wait in seconds, which gives a call with this request a deadline of 1 +
// 10 = 11 seconds.
const worker::WorkerWaitRequestV1 wait_one_second{"run-1", std::nullopt, 1};

// A record naming the run "run-1", every other member left as it is by default.
template <class Request>
Request of_run() {
  Request request;
  request.run_id = "run-1";
  return request;
}

TEST(WorkerCalls, EachSendsItsOperationAndReadsItsReplyDataFileByDefault) {
  using Call = std::function<std::string(const Client&, std::string_view)>;
  // The lambdas bring calls with different request and reply types under one signature. Requests
  // are sent in table order, which the journal check relies on.
  const std::pair<std::string_view, Call> calls[] = {
      {"WorkerList", [](const Client& c, std::string_view id) { return written(worker_list(c, id, {})); }},
      {"WorkerStatus",
       [](const Client& c, std::string_view id) { return written(worker_status(c, id, of_run<worker::WorkerStatusRequestV1>())); }},
      {"WorkerWait", [](const Client& c, std::string_view id) { return written(worker_wait(c, id, wait_one_second)); }},
      {"WorkerRead",
       [](const Client& c, std::string_view id) { return written(worker_read(c, id, of_run<worker::WorkerReadRequestV1>())); }},
      {"WorkerResult",
       [](const Client& c, std::string_view id) { return written(worker_result(c, id, of_run<worker::WorkerResultRequestV1>())); }},
      {"WorkerCancel",
       [](const Client& c, std::string_view id) { return written(worker_cancel(c, id, {"run-1", "cancel-1", ""})); }},
      {"WorkerContinue",
       [](const Client& c, std::string_view id) { return written(worker_continue(c, id, worker::WorkerContinueRequestV1())); }},
      {"WorkerConfirmResidual",
       [](const Client& c, std::string_view id) {
         return written(worker_confirm_residual(c, id, {"run-1", 3, "residual-1", true}));
       }},
  };
  testing::StandinProcess standin;
  const Client client = client_of(standin, call_timeout);
  std::vector<std::string> expected_journal;
  for (const auto& [operation, call] : calls) {
    SCOPED_TRACE(operation);
    const std::string id = testing::request_id(operation);
    // The file's line is compared as it stands, while data_of writes its side compactly. The line
    // must therefore hold compact JSON with its members in the order the record writes them.
    EXPECT_EQ(data_of(call(client, id)), worker_reply_data(operation));
    expected_journal.push_back("request " + std::string(operation) + " " + id);
  }
  std::vector<std::string> requests;
  // Connection and hello lines are skipped, so the result does not depend on how often the client
  // connects.
  for (const std::string& line : standin.journal()) {
    if (line.starts_with("request ")) requests.push_back(line);
  }
  // Equal lists mean one request for each call, in the order of the calls, with the right
  // operation and id.
  EXPECT_EQ(requests, expected_journal);
}

TEST(WorkerCalls, AWaitOutlastsTheOrdinaryDeadlineOtherCallsDoNot) {
  // Both answers come half a second after the ordinary deadline of this client, which leaves a busy machine
  // time for the connection and the hello.
  testing::StandinProcess standin(
      std::vector<std::string>{R"(--state-json={"delays":{"WorkerWait":3500,"WorkerStatus":3500}})"});
  // Declared before status, whose destructor waits for its task, so the client outlives the thread
  // that refers to it. Its 3 seconds end before the 3500 ms delay; the wait's 11 seconds do not.
  const Client client = client_of(standin, 3s);
  // Side by side: the test waits for the later of the two, not for both in turn.
  auto status = std::async(std::launch::async, [&client] {
    return written(worker_status(client, testing::request_id("status"), of_run<worker::WorkerStatusRequestV1>()));
  });
  const std::string waited = written(worker_wait(client, testing::request_id("wait"), wait_one_second));
  EXPECT_EQ(data_of(waited), worker_reply_data("WorkerWait"));
  // get() blocks until the status call has ended, and by then its deadline must have passed with
  // the answer still on its way.
  EXPECT_EQ(status.get(), R"(failure {"code":"deadline","submission":"may_have_reached_server"})");
}

TEST(WorkerCalls, TheWaitClientsDeadlineIsTheWaitPlusTenSeconds) {
  const Client client =
      Client("norvane-desktop", std::shared_ptr<ControlDispatch>()).with_timeout_for_testing(1s);
  for (const std::uint32_t wait : {1u, 30u}) {
    // Waits of 1 and 30 seconds give 11 and 40. The client's own 1 second plays no part in the
    // sum.
    EXPECT_EQ(worker_wait_client(client, {"run-1", std::nullopt, wait}).timeout(), std::chrono::seconds(wait + 10));
  }
  // Asking for a wait client leaves the original's deadline as it was.
  EXPECT_EQ(client.timeout(), 1s);
}

}  // namespace
}  // namespace norvane_client_core
