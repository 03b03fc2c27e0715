// The stand-in daemon as the desktop spawns it, without flags: what tests give it through the environment
// works as the flags do, operations are answered late on request, and an operation without a handler answers
// its reply data file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>

#include "desktop_test_support.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/client_core/endpoint.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "standin_process.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
namespace protocol = norvane_application_api::protocol;
using namespace std::chrono_literals;
using norvane_client_core::Client;
using norvane_desktop::testing::fixture_data;
using norvane_desktop::testing::standin;
using norvane_desktop::testing::TemporaryDirectory;
using norvane_desktop::testing::write_file;

struct Call {
  std::string label;
  std::string operation;
  std::string payload;
};

std::string request_id(std::string_view label) { return norvane_client_core::testing::request_id(label); }

// The answer's envelope as compact text, or the client's failure named.
std::string call(const Client& client, const Call& request) {
  protocol::LocalControlWireRequestV2 wire;
  wire.request_id = request_id(request.label);
  wire.operation_id = request.operation;
  wire.payload = json::parse(request.payload).value();
  auto envelope = client.call_wire(std::move(wire));
  if (!envelope) return "client failure";
  return norvane_domain::json::codec::to_compact(*envelope);
}

// The lines of a request log that belong to the test's own calls (the desktop's start sends some of its own).
std::vector<std::string> logged_calls(const fs::path& log, const std::vector<Call>& calls) {
  std::vector<std::string> lines;
  std::ifstream file(log);
  for (std::string line; std::getline(file, line);) {
    for (const Call& request : calls) {
      if (line.contains(request_id(request.label))) lines.push_back(line);
    }
  }
  return lines;
}

class StandinEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("HOME", home.path().c_str(), 1); }

  // The stand-in spawned through the desktop's own start, as the application starts it.
  std::optional<norvane_desktop::bootstrap::Resident> spawn() {
    auto resident = norvane_desktop::bootstrap::open_resident(
        data.path() / "ai.norvane.desktop", standin, std::make_shared<std::atomic<bool>>(false),
        norvane_desktop::native_diagnostics::NativeDiagnostics{}, std::nullopt);
    EXPECT_TRUE(resident) << (resident ? "" : resident.error().code());
    if (!resident) return std::nullopt;
    return std::move(*resident);
  }

  norvane_desktop::testing::ScopedEnvironment environment{
      {"HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "NORVANE_STANDIN_START",
       "NORVANE_STANDIN_SHUTDOWN", "NORVANE_STANDIN_STATE", "NORVANE_STANDIN_STATE_FILE",
       "NORVANE_STANDIN_REQUEST_LOG", "NORVANE_STANDIN_JOURNAL"}};
  TemporaryDirectory home;
  TemporaryDirectory data;
  TemporaryDirectory files;
};

TEST_F(StandinEnvironmentTest, TheStateFileAndRequestLogWorkAsTheirFlagsDo) {
  // The file scripts one operation's data and a reply; the inline state replaces the file's data member.
  const fs::path state_file = files.path() / "state.json";
  write_file(state_file, R"({"data":{"GetModelFeedStatus":{"from":"file"}},)"
                         R"("replies":{"GetModelMetadata":[{"data":{"scripted":true}}]}})");
  const std::string inline_state = R"({"data":{"GetModelFeedStatus":{"from":"inline"}}})";
  const std::vector<Call> calls = {
      {"data", "GetModelFeedStatus", "{}"},
      {"scripted", "GetModelMetadata", R"({"model":"m"})"},
      // Its reply was used up: the operation's reply data file answers now.
      {"file", "GetModelMetadata", R"({"model":"m"})"},
      {"echo", "Echo", R"({"payload":[1,"two"]})"},
      {"unknown", "NoSuchOperation", "{}"},
  };

  const fs::path flags_log = files.path() / "flags.log";
  std::vector<std::string> flag_answers;
  {
    norvane_client_core::testing::StandinProcess process(std::vector<std::string>{
        "--state=" + state_file.string(), "--state-json=" + inline_state, "--request-log=" + flags_log.string()});
    const Client client("norvane-desktop", norvane_client_core::LocalEndpoint(process.socket_path(), process.pid()));
    for (const Call& request : calls) flag_answers.push_back(call(client, request));
  }

  const fs::path environment_log = files.path() / "environment.log";
  ::setenv("NORVANE_STANDIN_STATE_FILE", state_file.c_str(), 1);
  ::setenv("NORVANE_STANDIN_STATE", inline_state.c_str(), 1);
  ::setenv("NORVANE_STANDIN_REQUEST_LOG", environment_log.c_str(), 1);
  auto resident = spawn();
  ASSERT_TRUE(resident);
  std::vector<std::string> environment_answers;
  for (const Call& request : calls) environment_answers.push_back(call(*resident->control, request));

  EXPECT_EQ(environment_answers, flag_answers);
  EXPECT_EQ(logged_calls(environment_log, calls), logged_calls(flags_log, calls));
  ASSERT_EQ(logged_calls(environment_log, calls).size(), calls.size());
  EXPECT_EQ(logged_calls(environment_log, calls)[3],
            R"({"schema_version":{"major":2,"minor":0},"request_id":")" + request_id("echo") +
                R"(","operation_id":"Echo","payload":{"payload":[1,"two"]}})");

  const auto answer_data = [](const std::string& envelope) {
    const auto parsed = json::parse(envelope).value();
    const auto* data = parsed.as_object().if_contains("data");
    return data ? json::to_compact(*data) : std::string("none");
  };
  EXPECT_EQ(answer_data(environment_answers[0]), R"({"from":"inline"})");
  EXPECT_EQ(answer_data(environment_answers[1]), R"({"scripted":true})");
  EXPECT_EQ(answer_data(environment_answers[2]), fixture_data("GetModelMetadata"));
  EXPECT_TRUE(environment_answers[4].contains(R"("code":"UNKNOWN_COMMAND")")) << environment_answers[4];
}

TEST_F(StandinEnvironmentTest, AHeldOrDelayedOperationAnswersLateAndOthersAtOnce) {
  // Held until the test has had the other answer, however long a busy machine takes; delayed on top of that.
  const fs::path release = files.path() / "release";
  const std::string state =
      R"({"delays":{"GetModelAvailability":300},"holds":{"GetModelAvailability":")" + release.native() + R"("}})";
  ::setenv("NORVANE_STANDIN_STATE", state.c_str(), 1);
  auto resident = spawn();
  ASSERT_TRUE(resident);
  const Client& client = *resident->control;
  const auto started = std::chrono::steady_clock::now();
  auto delayed = std::async(std::launch::async, [&] {
    const std::string answer = call(client, {"delayed", "GetModelAvailability", "{}"});
    return std::pair(answer, std::chrono::steady_clock::now() - started);
  });
  // Another operation, and the held one's neighbour on the same daemon, answer while it is held.
  const std::string quick = call(client, {"quick", "GetModelFeedStatus", "{}"});
  EXPECT_EQ(delayed.wait_for(0s), std::future_status::timeout);
  EXPECT_TRUE(quick.contains(R"("data":)" + fixture_data("GetModelFeedStatus"))) << quick;
  std::ofstream{release};
  const auto [answer, took] = delayed.get();
  EXPECT_GE(took, 300ms);
  EXPECT_TRUE(answer.contains(R"("data":)" + fixture_data("GetModelAvailability"))) << answer;
}

}  // namespace
