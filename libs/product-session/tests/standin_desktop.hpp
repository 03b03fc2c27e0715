#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "change_test_support.hpp"
#include "standin_process.hpp"

// A desktop of one window around a session whose daemon is the stand-in resident as a real process, started
// on a state a test writes and logging every request line it receives. The desktop knows the process it
// started, so requests that carry the desktop's own grant reach it.
namespace norvane_product_session::testing {

struct StandinChangeDesktop {
  norvane_client_core::testing::TemporaryDirectory directory;
  std::filesystem::path requests = directory.path() / "requests.log";
  std::unique_ptr<norvane_client_core::testing::StandinProcess> process;
  std::unique_ptr<ChangeDesktop> desktop;

  explicit StandinChangeDesktop(const std::string& state) {
    const auto file = directory.path() / "state.json";
    std::ofstream(file) << state;
    process = std::make_unique<norvane_client_core::testing::StandinProcess>(
        std::vector<std::string>{"--state=" + file.string(), "--request-log=" + requests.string()});
    desktop = std::make_unique<ChangeDesktop>(norvane_client_core::Client(
        "norvane-desktop-test", norvane_client_core::LocalEndpoint{process->socket_path(), process->pid()}));
  }

  // The request lines that reached the resident, in order.
  std::vector<std::string> request_lines() const {
    std::ifstream log(requests);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(std::move(line));
    return lines;
  }
};

}  // namespace norvane_product_session::testing
