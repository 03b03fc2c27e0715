// The desktop executable as the update helper, started the way a desktop starts it: a stand-in desktop
// hands over two installed trees in a temporary HOME's `.local/opt`, the installed one holding this build's
// desktop executable, the staged one a program that writes down that it was started.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../desktop_test_support.hpp"
#include "../update_helper_trees.hpp"
#include "norvane/host_effects/child_process.hpp"

namespace norvane_desktop::updates::installer {
namespace {

namespace fs = std::filesystem;
namespace child_process = norvane_desktop_host_effects::child_process;
namespace host_testing = norvane_desktop_host_effects::testing;
using norvane_desktop::testing::read_file;
using norvane_desktop::testing::ScopedEnvironment;
using norvane_desktop::testing::TemporaryDirectory;
using norvane_desktop::testing::write_file;
using namespace std::chrono_literals;

// Collects the output with the error stream appended to it, looking every 20 ms for up to 120 s. A
// run that gives no result fails the test through EXPECT_TRUE and comes back as status -1 with
// empty output, so a caller can go on comparing without a check of its own.
child_process::Finished run_program(const fs::path& program, std::vector<std::string> arguments,
                                    std::vector<std::pair<std::string, std::string>> environment = {}) {
  const auto finished = child_process::run_to_completion(
      {.program = program, .arguments = std::move(arguments), .environment = std::move(environment)},
      {.output = child_process::OutputMode::collected, .error = child_process::ErrorMode::appended},
      {.timeout = 120s, .poll = 20ms});
  EXPECT_TRUE(finished) << program;
  return finished.value_or(child_process::Finished{.status = -1, .output = {}});
}

// The condition is tried before the clock, so it is checked at least once and one that already
// holds counts even with a limit of zero. The wait can outlast the limit by one 20 ms sleep and
// one run of the condition.
bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(UpdateHelperEndToEnd, TheDesktopExecutableIsTheHelperOnlyForAFirstFinishUpgradeArgument) {
  TemporaryDirectory directory;
  ScopedEnvironment environment{"HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY"};
  const fs::path home = directory.path() / "home";
  fs::create_directory(home);
  ::setenv("HOME", home.c_str(), 1);
  const std::string handoff = (home / "handoff.json").native();
  // One argument too few and one too many: the option without a handoff path, and with two. The
  // size in the failure message, 1 or 3, tells which of them broke.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--finish-upgrade"}, {"--finish-upgrade", handoff, handoff}}) {
    const auto refused = run_program(NORVANE_DESKTOP_EXECUTABLE, arguments);
    EXPECT_EQ(refused.status, 1) << arguments.size();
    EXPECT_EQ(refused.output, "UPGRADE_INSTALLER_INVALID\n") << arguments.size();
  }
  // The refusal comes before anything is written under HOME. The test never created the handoff
  // file itself, so the folder must still be empty.
  EXPECT_TRUE(fs::is_empty(home));

  // Any other first argument is an ordinary start, which here finds no display.
  const auto ordinary = run_program(NORVANE_DESKTOP_EXECUTABLE, {"--background", "--finish-upgrade", handoff},
                                    {{"GDK_BACKEND", "x11"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_EQ(ordinary.status, 101);
  // The output holds the error stream too, so the message is searched for and other lines may
  // surround it.
  EXPECT_NE(ordinary.output.find("no display"), std::string::npos) << ordinary.output;
}

TEST(UpdateHelperEndToEnd, AStandInDesktopHandsTwoTreesToTheHelperWhichSwapsThemAndRelaunches) {
  TemporaryDirectory directory;
  ScopedEnvironment environment{"HOME", "NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE",
                                "NORVANE_TEST_RELAUNCH_RECORD"};
  // Symbolic links in the temporary path are resolved first, because paths built from it are later
  // compared as text with what other processes wrote down.
  const fs::path base = fs::canonical(directory.path());
  const fs::path home = base / "home";
  const fs::path record = base / "relaunched";
  const auto key = host_testing::make_test_key(base / "keys");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE", key.public_pem.c_str(), 1);
  ::setenv("NORVANE_TEST_RELAUNCH_RECORD", record.c_str(), 1);

  helper_testing::HelperTrees trees{.applications = home / ".local/opt",
                                    .data_root = home / ".local/share/norvane"};
  const auto tools = norvane_desktop_host_effects::host_tools::linux_backend({.release_key = key.raw});
  // Both trees carry their program under the same name, the installed one the real desktop and the
  // staged one the recorder. After the swap the same path therefore starts a different program,
  // which is how the test sees that the swap took place.
  const Handoff handoff =
      helper_testing::make_helper_trees(trees, key, *tools, {{"norvane-desktop", NORVANE_DESKTOP_EXECUTABLE}},
                                        {{"norvane-desktop", NORVANE_RELAUNCH_RECORDER}});
  const fs::path handoff_template = base / "handoff-template.json";
  write_file(handoff_template, handoff_text(handoff).value());

  // The stand-in desktop has ended and is reaped when this returns; the helper goes on by itself.
  const auto desktop =
      run_program(NORVANE_UPDATE_STANDIN_DESKTOP, {(trees.current() / "bin/norvane-desktop").native(),
                                                   handoff_template.native(), trees.handoff_path().native()});
  // A failed hand-over ends the test here with its output, not after the 60 s wait below.
  ASSERT_EQ(desktop.status, 0) << desktop.output;
  EXPECT_EQ(desktop.output, "");

  const fs::path install = trees.install_directory();
  // The helper is not a child of this process, so its end is seen only through files. Both
  // conditions are needed: the record can appear while the staging folder is still there, and the
  // checks below would then look at an unfinished state.
  const bool finished =
      wait_until([&] { return fs::exists(record) && !fs::exists(trees.staging_folder()); }, 60s);
  ASSERT_TRUE(finished) << "installer.log: " << read_file(install / log_file)
                        << " failed.json: " << read_file(install / failed_file);
  // The path is the one in the installed tree, so the new program was started from its final place
  // and not from the staging folder.
  EXPECT_EQ(read_file(record), (trees.current() / "bin/norvane-desktop").native() + "\n");
  // Compared byte for byte, so the order of the keys and the lack of spaces count.
  EXPECT_EQ(read_file(install / installed_file),
            R"({"version":"1.4.0","previous_app":")" + trees.previous().native() + R"("})");
  EXPECT_EQ(read_file(install / log_file), "");
  EXPECT_FALSE(fs::exists(install / failed_file));
  EXPECT_EQ(read_file(install / decision_file), commit_decision);
  // The versions are read from the trees themselves: 1.4.0 now stands at the current path, and
  // 1.3.0 is kept at the previous one, not deleted.
  EXPECT_NE(read_file(trees.current() / "share/norvane/info.json").find("1.4.0"), std::string::npos);
  EXPECT_NE(read_file(trees.previous() / "share/norvane/info.json").find("1.3.0"), std::string::npos);
}

}  // namespace
}  // namespace norvane_desktop::updates::installer
