// Real windows under Xvfb: the shell, its page, the command bridge and the process's own start rules.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <brotli/encode.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/bridge/launch_presentation.hpp"
#include "norvane/desktop/bridge/run.hpp"

extern char** environ;

namespace norvane_desktop::bridge {
namespace {

std::filesystem::path scratch(const std::string& name) {
  auto path = std::filesystem::temp_directory_path() / ("norvane-window-" + std::to_string(getpid())) / name;
  std::filesystem::create_directories(path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// Pumps the main loop until `done` holds or the limit passes.
bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

std::optional<std::string> evaluate(Shell& shell, std::string_view label, std::string_view script) {
  std::optional<std::optional<std::string>> result;
  shell.evaluate_for_testing(label, script, [&](std::optional<std::string> value) { result = std::move(value); });
  if (!pump_until([&] { return result.has_value(); })) return std::nullopt;
  return *result;
}

// Waits for a script's JSON answer to stop being null.
std::optional<std::string> wait_for(Shell& shell, std::string_view label, std::string_view script) {
  std::optional<std::string> answer;
  pump_until([&] {
    answer = evaluate(shell, label, script);
    return answer && *answer != "null";
  });
  return answer;
}

class ApplicationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", scratch(test_name() + "-data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", scratch(test_name() + "-run").c_str(), 1);
  }
  static std::string test_name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
};

TEST_F(ApplicationFixture, ThePageLoadsAndItsCommandReachesTheDispatcher) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  EXPECT_EQ(shell.is_visible("main"), true);
  const auto answer = wait_for(shell, "main", "window.placeholderAnswer ?? null");
  ASSERT_TRUE(answer);
  // No command body exists yet, so the call takes the dispatcher's not-handled road.
  EXPECT_EQ(*answer, R"({"state":"failed","value":"command startup_status not found"})");
  EXPECT_EQ(application->state().startup->failure.get(), "RESIDENT_UNAVAILABLE");

  if (const char* output = std::getenv("NORVANE_TEST_OUTPUT")) {
    std::optional<bool> written;
    shell.screenshot_for_testing("main", std::filesystem::path(output) / "main-window.png",
                                 [&](bool ok) { written = ok; });
    ASSERT_TRUE(pump_until([&] { return written.has_value(); }));
    EXPECT_TRUE(*written);
  }
}

TEST_F(ApplicationFixture, ACommandFromASecondWindowIsRefusedByThePermissionTable) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  WindowConfig second = main_window_config();
  second.label = "second";
  shell.create_window(second);
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("second"); }));
  const auto answer = wait_for(shell, "second", "window.placeholderAnswer ?? null");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, R"({"state":"failed","value":"Command startup_status not allowed by ACL"})");
}

TEST_F(ApplicationFixture, ClosingHidesTheWindowAndExpiresItsConfirmations) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  std::vector<std::string> cancelled;
  application->state().confirmation_cancellers.push_back(
      [&](std::string_view label) { cancelled.emplace_back(label); });
  ASSERT_TRUE(pump_until([&] { return shell.is_visible("main") == true; }));
  shell.request_close_for_testing("main");
  ASSERT_TRUE(pump_until([&] { return shell.is_visible("main") == false; }));
  EXPECT_TRUE(shell.has_window("main"));
  EXPECT_EQ(application->state().confirmation_generation.load(), 1u);
  EXPECT_EQ(cancelled, std::vector<std::string>{"main"});
}

TEST_F(ApplicationFixture, ABackgroundStartStaysHidden) {
  auto application = Application::create({.background = true});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  pump_until([] { return false; }, std::chrono::seconds(1));
  EXPECT_EQ(shell.is_visible("main"), false);
}

std::vector<unsigned char> compressed(std::string_view plain) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const unsigned char*>(plain.data()), &size, out.data());
  out.resize(size);
  return out;
}

TEST_F(ApplicationFixture, AnInlineScriptWithoutAListedHashDoesNotRun) {
  const std::string page =
      "<!doctype html><html><head><title>t</title>"
      "<script>window.inlineRan = true;</script>"
      "<script src=\"/assets/probe.js\"></script></head><body></body></html>";
  const std::string probe = "window.externalRan = true;";
  const auto page_bytes = compressed(page);
  const auto probe_bytes = compressed(probe);
  const std::vector<AssetEntry> entries{{"/index.html", page_bytes, page.size()},
                                        {"/assets/probe.js", probe_bytes, probe.size()}};
  const AssetTable assets(entries);
  auto application = Application::create({.assets = &assets});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  EXPECT_EQ(wait_for(shell, "main", "window.externalRan ?? null"), "true");
  EXPECT_EQ(evaluate(shell, "main", "window.inlineRan ?? false"), "false");
}

struct Finished {
  int status = -1;
  std::string error_output;
};

pid_t spawn_desktop(const std::vector<std::string>& arguments, const std::filesystem::path& error_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

Finished wait_desktop(pid_t child, const std::filesystem::path& error_file, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return {};
    }
    g_usleep(20000);
  }
  std::ifstream in(error_file);
  std::stringstream text;
  text << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST_F(ApplicationFixture, ASecondInstanceIsRefusedAndExits) {
  const auto logs = scratch(test_name() + "-logs");
  // Until the daemon start exists every start fails and frees the lock, so this test holds it itself, as a
  // running desktop with a started daemon does.
  const auto root = local_data_directory_from_environment();
  ASSERT_TRUE(root);
  auto held = bootstrap::acquire_host_lock(*root);
  ASSERT_TRUE(held);

  const std::string refusal = std::string(launch_presentation::refusal_line) + "\n";
  const auto second = wait_desktop(spawn_desktop({NORVANE_DESKTOP_EXECUTABLE}, logs / "second.err"),
                                   logs / "second.err", std::chrono::seconds(30));
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.error_output.find(refusal), std::string::npos) << second.error_output;

  const auto background = wait_desktop(
      spawn_desktop({NORVANE_DESKTOP_EXECUTABLE, "--background"}, logs / "third.err"), logs / "third.err",
      std::chrono::seconds(30));
  EXPECT_EQ(background.status, 0);
  EXPECT_NE(background.error_output.find(refusal), std::string::npos) << background.error_output;

}

TEST_F(ApplicationFixture, AnUpgradeHelperStartShowsNothingAndFails) {
  const auto logs = scratch(test_name() + "-logs");
  const auto finished = wait_desktop(spawn_desktop({NORVANE_DESKTOP_EXECUTABLE, "--finish-upgrade"}, logs / "e"),
                                     logs / "e", std::chrono::seconds(30));
  EXPECT_EQ(finished.status, 1);
}

}  // namespace
}  // namespace norvane_desktop::bridge

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init(&argc, &argv);
  return RUN_ALL_TESTS();
}
