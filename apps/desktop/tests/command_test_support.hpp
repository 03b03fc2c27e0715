#pragma once

// What the command tests share: the desktop's own resident start spawning the stand-in daemon built beside
// the tests, and invoking a command as the shell does.

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "desktop_test_support.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/bridge/resident_session.hpp"
#include "norvane/desktop/bridge/startup.hpp"
#include "norvane/domain/json/parse.hpp"

namespace norvane_desktop::testing {

// `adjust`, when given, sees the spawned resident before the session takes it (to observe its channel).
inline bridge::startup::ResidentStart standin_start(std::function<void(bootstrap::Resident&)> adjust = {}) {
  return [adjust =
              std::move(adjust)](bridge::startup::StartArguments& arguments) -> bridge::startup::StartResult {
    auto resident = bootstrap::open_resident(*arguments.root, standin, arguments.exit_requested,
                                             native_diagnostics::NativeDiagnostics{}, std::nullopt);
    if (!resident) return std::unexpected(resident.error());
    // A loaded test machine can hold the stand-in longer than the two seconds an acknowledgement gets; the
    // tests that let one run out set their own wait in `adjust`.
    if (resident->owned) resident->owned->timing.acknowledgement = std::chrono::seconds(10);
    if (adjust) adjust(*resident);
    return bridge::resident_session::session_from_resident(std::move(*resident));
  };
}

// Spawns the stand-in under `root` as another desktop would and lets go of its host lock, leaving the daemon
// running: a desktop started on `root` afterwards adopts it, and an adopted daemon is no trusted authority.
// The daemon answers from the stand-in state set at this call; keep the result alive while the test runs.
inline std::expected<bootstrap::Resident, bootstrap::StartFailure> adopted_standin(
    const std::filesystem::path& root) {
  auto earlier = bootstrap::open_resident(root, standin, std::make_shared<std::atomic<bool>>(false),
                                          native_diagnostics::NativeDiagnostics{}, std::nullopt);
  if (earlier) earlier->host_lock.reset();
  return earlier;
}

// Invokes a command as the shell does; the answer comes from the command's own thread.
inline std::future<bridge::Answer> invoke_command(bridge::Dispatcher& dispatcher, const std::string& command,
                                                  boost::json::object arguments, const std::string& label) {
  auto promise = std::make_shared<std::promise<bridge::Answer>>();
  auto answer = promise->get_future();
  bridge::Invocation invocation{command, std::move(arguments), label,
                                [promise](bridge::Answer answer) { promise->set_value(std::move(answer)); }};
  EXPECT_TRUE(dispatcher.dispatch(invocation)) << command;
  return answer;
}

// The same, waiting at most 30 s for the answer.
inline bridge::Answer call_command(bridge::Dispatcher& dispatcher, const std::string& command,
                                   boost::json::object arguments, const std::string& label) {
  auto answer = invoke_command(dispatcher, command, std::move(arguments), label);
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    throw std::runtime_error(command + " did not answer");
  }
  return answer.get();
}

// The requests of `operation` the stand-in wrote to its request log, in order, each as its whole line.
inline std::vector<boost::json::object> standin_requests(const std::filesystem::path& request_log,
                                                         std::string_view operation) {
  std::vector<boost::json::object> found;
  if (!std::filesystem::exists(request_log)) return found;
  std::istringstream lines(read_file(request_log));
  for (std::string line; std::getline(lines, line);) {
    auto request = norvane_domain::json::parse(line).value().as_object();
    if (request.at("operation_id").as_string() == operation) found.push_back(std::move(request));
  }
  return found;
}

// The stand-in journal's requests and grant frames, in order: "request <operation>" and "grant <kind>
// <digest>[ refused]".
inline std::vector<std::string> journal_channel_lines(const std::filesystem::path& journal) {
  std::vector<std::string> lines;
  if (!std::filesystem::exists(journal)) return lines;
  std::istringstream text(read_file(journal));
  const std::regex request(R"(^request (\S+) \S+$)");
  const std::regex grant(R"(^grant (\S+) \S+ (\S+)( refused)?$)");
  for (std::string line; std::getline(text, line);) {
    std::smatch match;
    if (std::regex_match(line, match, request)) {
      lines.push_back("request " + match[1].str());
    } else if (std::regex_match(line, match, grant)) {
      lines.push_back("grant " + match[1].str() + " " + match[2].str() + match[3].str());
    }
  }
  return lines;
}

}  // namespace norvane_desktop::testing
