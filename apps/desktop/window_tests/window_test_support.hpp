#pragma once

// What both window test programs use: the main loop pumped until a condition holds, scripts evaluated in a
// window's page, screenshots kept for the run, and a fixture whose home is a fresh folder of its own.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/desktop/bridge/shell.hpp"
#include "norvane/platform/remove_tree.hpp"

namespace norvane_desktop::bridge::window_test {

// How long pump_until waits when its caller names no limit. Each test program defines its own.
extern const std::chrono::seconds default_wait;

// Pumps the main loop until `done` holds or the limit passes.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = default_wait) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// The JSON answer of a script run in the window's page; none when the page gave none within `limit`. The
// answer may still come after the wait gave up (a busy page, a slow machine): the callback then writes into
// state it shares with this call, never into this call's frame, and the late answer is dropped.
inline std::optional<std::string> evaluate(Shell& shell, std::string_view label, std::string_view script,
                                           std::chrono::milliseconds limit = default_wait) {
  auto result = std::make_shared<std::optional<std::optional<std::string>>>();
  shell.evaluate_for_testing(label, script,
                             [result](std::optional<std::string> value) { *result = std::move(value); });
  if (!pump_until([&] { return result->has_value(); }, limit)) return std::nullopt;
  return **result;
}

// Writes a picture of the window into the folder NORVANE_TEST_OUTPUT names; nothing when it names none.
inline void keep_screenshot(Shell& shell, std::string_view label, std::string_view file) {
  const char* output = std::getenv("NORVANE_TEST_OUTPUT");
  if (output == nullptr) return;
  auto written = std::make_shared<std::optional<bool>>();
  shell.screenshot_for_testing(label, std::filesystem::path(output) / file, [written](bool ok) { *written = ok; });
  ASSERT_TRUE(pump_until([&] { return written->has_value(); })) << "no picture of the window came: " << file;
  EXPECT_TRUE(**written) << file;
}

// The main window's web view: the first one found among the process's windows.
inline WebKitWebView* main_web_view() {
  WebKitWebView* found = nullptr;
  const std::function<void(GtkWidget*)> look = [&](GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) found = WEBKIT_WEB_VIEW(widget);
    if (found != nullptr || !GTK_IS_CONTAINER(widget)) return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* each = children; each != nullptr; each = each->next) look(GTK_WIDGET(each->data));
    g_list_free(children);
  };
  GList* windows = gtk_window_list_toplevels();
  for (GList* each = windows; each != nullptr && found == nullptr; each = each->next) look(GTK_WIDGET(each->data));
  g_list_free(windows);
  return found;
}

// The processes this test program started whose name begins with `name`: its children, and their
// descendants, since the engine starts its web process through its sandbox's launcher.
inline std::vector<pid_t> children_named(std::string_view name) {
  struct Process {
    pid_t parent = 0;
    char state = 0;
    std::string name;
  };
  std::map<pid_t, Process> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string process = entry.path().filename().string();
    if (process.empty() || process.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    Process read;
    rest >> read.state >> read.parent;
    read.name = line.substr(open + 1, close - open - 1);
    processes[static_cast<pid_t>(std::stoi(process))] = read;
  }
  const auto ours = [&](pid_t process) {
    for (int depth = 0; depth < 8; ++depth) {
      const auto found = processes.find(process);
      if (found == processes.end()) return false;
      if (found->second.parent == ::getpid()) return true;
      process = found->second.parent;
    }
    return false;
  };
  std::vector<pid_t> found;
  for (const auto& [process, read] : processes) {
    if (read.state != 'Z' && read.name.starts_with(name) && ours(process)) found.push_back(process);
  }
  return found;
}

// GLib reads the XDG folders once per process, so the web engine's launcher (its sandbox notes under the
// runtime folder) and GTK's list of recent files go on writing into the first test's home after that test
// removed it: every home is removed once more when the program ends.
class HomesRemovedAtExit {
 public:
  static void add(std::filesystem::path home) { instance().homes_.push_back(std::move(home)); }

 private:
  HomesRemovedAtExit() = default;
  ~HomesRemovedAtExit() {
    for (const auto& home : homes_) norvane_platform::remove_tree_patiently(home, std::chrono::seconds(1));
  }
  static HomesRemovedAtExit& instance() {
    static HomesRemovedAtExit homes;
    return homes;
  }
  std::vector<std::filesystem::path> homes_;
};

// A test whose HOME and XDG folders lie in a fresh folder of its own, removed afterwards, so that nothing of
// the machine's own installation is found.
class PrivateHomeFixture : public ::testing::Test {
 protected:
  // `pattern` is mkdtemp's. Keep it short: the daemon's sockets lie under the data root, and a socket path
  // holds at most 107 bytes.
  explicit PrivateHomeFixture(std::string pattern) : pattern_(std::move(pattern)) {}

  void SetUp() override {
    ASSERT_NE(mkdtemp(pattern_.data()), nullptr);
    base_ = pattern_;
    HomesRemovedAtExit::add(base_);
    for (const auto& [variable, name] : {std::pair{"HOME", "home"}, {"XDG_DATA_HOME", "data"},
                                         {"XDG_RUNTIME_DIR", "run"}, {"XDG_CONFIG_HOME", "config"},
                                         {"XDG_STATE_HOME", "state"}}) {
      setenv(variable, scratch(name).c_str(), 1);
    }
  }
  // The web engine's helper processes end a moment after the application and may still write into the
  // home until then (its network process adds storage folders as it closes): waits for them first.
  void TearDown() override {
    pump_until([] { return children_named("WebKit").empty(); }, std::chrono::seconds(30));
    norvane_platform::remove_tree_patiently(base_);
  }

  // A folder of that name under the test's own, readable by this user alone.
  std::filesystem::path scratch(const std::string& name) const {
    const auto path = base_ / name;
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  std::filesystem::path base_;

 private:
  std::string pattern_;
};

}  // namespace norvane_desktop::bridge::window_test
