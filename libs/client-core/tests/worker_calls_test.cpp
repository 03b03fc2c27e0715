// The worker task calls against the stand-in resident: which operation each sends, the reply each reads by
// default, and the deadline a wait gets.
#include "norvane/client_core/worker_calls.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/command_io/protocol_records.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "standin_process.hpp"

namespace norvane_client_core {
namespace {

namespace command_io = norvane_application_api::command_io;
namespace json = norvane_domain::json;
using namespace std::chrono_literals;

// Parsing and writing the line again gives it the same compact form as data_of, so spacing in the
// file does not affect the comparison.
std::string reply_data_file(std::string_view operation) {
  std::ifstream file(std::string(NORVANE_STANDIN_FIXTURES) + "/" + std::string(operation) + ".json",
                     std::ios::binary);
  std::string line;
  std::getline(file, line);
  return json::to_compact(json::parse(line).value());
}

// The deadline is a parameter because the tests need different ones: ample time for ordinary
// replies, or a short limit that a delayed reply overruns.
Client client_of(const testing::StandinProcess& standin, std::chrono::nanoseconds deadline) {
  return Client("norvane-desktop", LocalEndpoint(standin.socket_path(), standin.pid()))
      .with_timeout_for_testing(deadline);
}

// The call's envelope as the page gets it, or the failure.
template <class Data>
std::string written(const TypedReply<Data>& reply) {
  return reply ? command_io::result_body(*reply) : "failure " + codec::to_compact(reply.error());
}

// A body that is not a JSON object, such as the "failure ..." text from written, comes back
// unchanged, so a failed call shows its code in the assertion message.
std::string data_of(const std::string& body) {
  const auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object()) return body;
  const auto* data = parsed->as_object().if_contains("data");
  return data ? json::to_compact(*data) : "no data";
}

// The last member is the wait in seconds. With the ten seconds that worker_wait_client adds, a
// call with this request gets 11 seconds.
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
  // Each lambda hides its own request and reply types behind one signature, so a single loop can
  // run them all. The order of the table is also the order expected in the journal.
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
  const Client client = client_of(standin, 5s);
  std::vector<std::string> expected_journal;
  for (const auto& [operation, call] : calls) {
    SCOPED_TRACE(operation);
    // The operation name serves as the label, which ties each journal line to its call. The
    // longest, WorkerConfirmResidual, has 21 bytes, within the 32 that request_id takes.
    const std::string id = testing::request_id(operation);
    EXPECT_EQ(data_of(call(client, id)), reply_data_file(operation));
    expected_journal.push_back("request " + std::string(operation) + " " + id);
  }
  std::vector<std::string> requests;
  // The journal also records connections and hellos. Leaving them out keeps the check independent
  // of how many connections the client opens.
  for (const std::string& line : standin.journal()) {
    if (line.starts_with("request ")) requests.push_back(line);
  }
  // Comparing the whole lists also catches a request that was sent twice, left out or sent out of
  // order.
  EXPECT_EQ(requests, expected_journal);
}

TEST(WorkerCalls, AWaitOutlastsTheOrdinaryDeadlineOtherCallsDoNot) {
  // Both answers come half a second after the ordinary deadline of this client.
  testing::StandinProcess standin(
      std::vector<std::string>{R"(--state-json={"delays":{"WorkerWait":1500,"WorkerStatus":1500}})"});
  // The delayed answers take 1500 ms. The status call gives up after 1 second, while the wait has
  // 1 + 10 = 11 seconds.
  const Client client = client_of(standin, 1s);
  const std::string waited = written(worker_wait(client, testing::request_id("wait"), wait_one_second));
  EXPECT_EQ(data_of(waited), reply_data_file("WorkerWait"));
  // The deadline passes while the answer is outstanding, so the failure has to say that the
  // request may have reached the server.
  EXPECT_EQ(written(worker_status(client, testing::request_id("status"), of_run<worker::WorkerStatusRequestV1>())),
            R"(failure {"code":"deadline","submission":"may_have_reached_server"})");
}

TEST(WorkerCalls, TheWaitClientsDeadlineIsTheWaitPlusTenSeconds) {
  // The dispatch pointer is null because this test only reads timeouts and sends nothing.
  const Client client =
      Client("norvane-desktop", std::shared_ptr<ControlDispatch>()).with_timeout_for_testing(1s);
  for (const std::uint32_t wait : {1u, 30u}) {
    // A wait of 1 second gives 11 seconds and one of 30 gives 40, whatever the client's own 1
    // second is.
    EXPECT_EQ(worker_wait_client(client, {"run-1", std::nullopt, wait}).timeout(), std::chrono::seconds(wait + 10));
  }
  // The longer deadline belongs to the returned client; the one passed in keeps its own for other
  // calls.
  EXPECT_EQ(client.timeout(), 1s);
}

}  // namespace
}  // namespace norvane_client_core
