// The worker operations' replies as the stand-in resident serves them from its reply data files: what the
// worker commands hand the page is the whole envelope, its data written by the typed reply record.
#include <gtest/gtest.h>

#include <fstream>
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
  EXPECT_TRUE(std::getline(file, line)) << name;
  return line;
}

class WorkerRepliesTest : public ::testing::Test {
 protected:
  // Each operation answers once from its reply data file, then once with `second`.
  void start(const std::vector<std::string_view>& operations, std::string_view second) {
    std::string state = R"({"replies":{)";
    for (std::string_view operation : operations) {
      if (state.back() != '{') state += ",";
      state += "\"" + std::string(operation) + R"(":[{"data":)" + worker_reply_data(operation) + "}," +
               std::string(second) + "]";
    }
    state += "}}";
    std::ofstream(files_.path() / "state.json") << state;
    standin_.emplace(std::vector<std::string>{"--state=" + (files_.path() / "state.json").string()});
  }

  Client client() const {
    return Client("norvane-desktop", LocalEndpoint(standin_->socket_path(), standin_->pid()))
        .with_timeout_for_testing(5s);
  }

  testing::TemporaryDirectory files_;
  std::optional<testing::StandinProcess> standin_;
};

// The command's result for one call of `operation`, or the failure's code and submission state.
template <class Reply>
std::string worker_command_result(const Client& client, std::string_view label, std::string_view operation) {
  auto reply =
      query<json::Value, Reply>(client, testing::request_id(label), operation, json::Value(json::Object{}));
  return reply ? command_io::result_body(*reply) : "failure " + codec::to_compact(reply.error());
}

std::string worker_envelope(std::string_view label, std::string_view data) {
  return R"({"schema_version":{"major":2,"minor":0},"request_id":")" + testing::request_id(label) +
         R"(","status":"succeeded","data":)" + std::string(data) + R"(,"warnings":[],"next_actions":[]})";
}

TEST_F(WorkerRepliesTest, EachReplyComesBackAsItsRecordWritesIt) {
  using Result = std::string (*)(const Client&, std::string_view, std::string_view);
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
  std::vector<std::string_view> operations;
  for (const auto& entry : calls) operations.push_back(entry.first);
  // The second answer holds data no reply record reads: the call fails as a frame the daemon may have acted
  // on.
  start(operations, R"({"data":{"schema":"s","unknown_member":1}})");
  const Client client = this->client();
  const std::string undecodable =
      R"(failure {"code":"frame_invalid","submission":"may_have_reached_server"})";
  for (const auto& [operation, call] : calls) {
    const std::string first = std::string(operation) + "1";
    EXPECT_EQ(call(client, first, operation), worker_envelope(first, worker_reply_data(operation)))
        << operation;
    EXPECT_EQ(call(client, std::string(operation) + "2", operation), undecodable) << operation;
  }
}

TEST_F(WorkerRepliesTest, DependencySelectionReplyCarriesItsOperation) {
  // The selection's reply data file is a whole reply script: the view and the operation that recorded it.
  std::ofstream(files_.path() / "state.json")
      << R"({"replies":{"SelectWorkerDependencies":[)" + worker_reply_data("SelectWorkerDependencies") + "]}}";
  standin_.emplace(std::vector<std::string>{"--state=" + (files_.path() / "state.json").string()});
  auto reply = query<json::Value, worker::WorkerDependenciesViewV1>(
      client(), testing::request_id("select"), "SelectWorkerDependencies", json::Value(json::Object{}));
  ASSERT_TRUE(reply);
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
  EXPECT_EQ(command_io::result_body(*discovered),
            worker_envelope("discover", worker_reply_data("WorkerDependenciesDiscover")));
}

}  // namespace
}  // namespace norvane_client_core
