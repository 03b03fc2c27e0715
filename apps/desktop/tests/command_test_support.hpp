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
#include <stdexcept>
#include <string>
#include <utility>

#include "desktop_test_support.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/bridge/resident_session.hpp"
#include "norvane/desktop/bridge/startup.hpp"

namespace norvane_desktop::testing {

// `adjust`, when given, sees the spawned resident before the session takes it (to observe its channel).
inline bridge::startup::ResidentStart standin_start(std::function<void(bootstrap::Resident&)> adjust = {}) {
  return [adjust =
              std::move(adjust)](bridge::startup::StartArguments& arguments) -> bridge::startup::StartResult {
    auto resident = bootstrap::open_resident(*arguments.root, standin, arguments.exit_requested,
                                             native_diagnostics::NativeDiagnostics{}, std::nullopt);
    if (!resident) return std::unexpected(resident.error());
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

}  // namespace norvane_desktop::testing
