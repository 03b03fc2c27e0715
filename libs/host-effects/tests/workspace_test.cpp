/*
 * Tests opening a path with the desktop's opener, running child processes, looking up applications
 * by desktop entry, and asking a running desktop to show itself. Small shell scripts placed first
 * on PATH replace the opener, so its arguments, exit status and duration are under the test's
 * control. Processes and sockets are real, which is why time limits and leftover children are
 * checked too.
 */
#include "norvane/host_effects/workspace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include "norvane/host_effects/child_process.hpp"
#include "norvane/host_effects/testing/children.hpp"
#include "test_directory.hpp"

namespace norvane_desktop_host_effects::workspace {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestDirectory;
using testing::write_file;

// Puts a directory of stand-in tools first on PATH for the life of the object.
class StandInPath {
 public:
  // The old PATH stays behind the new directory, so scripts still find tools such as `sleep`.
  explicit StandInPath(const fs::path& directory) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", (directory.native() + ":" + saved_).c_str(), 1);
  }
  ~StandInPath() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(OpenPath, RunsTheOpenerWithThePathAsItsOneArgument) {
  TestDirectory base;
  // Writes a bar after each argument, so a path split at its space would leave more than one bar.
  write_file(base / "tools/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"" + (base / "calls").native() + "\"\n",
             true);
  StandInPath path(base / "tools");
  EXPECT_TRUE(open_path(base / "a folder/with 'quotes' $HOME"));
  // Read at once without polling, since open_path returns only after the opener has ended.
  EXPECT_EQ(read_file(base / "calls"), (base / "a folder/with 'quotes' $HOME").native() + "|");
  // A leading dash could be taken for an option. The unchanged call log below shows that the
  // opener was not run.
  EXPECT_FALSE(open_path("-relative"));
  EXPECT_EQ(read_file(base / "calls"), (base / "a folder/with 'quotes' $HOME").native() + "|");
}

TEST(OpenPath, FailureStatusAndTimeoutKill) {
  TestDirectory base;
  write_file(base / "tools/xdg-open", "#!/bin/sh\nexit 3\n", true);
  StandInPath path(base / "tools");
  EXPECT_FALSE(open_path(base.path()));

  // exec makes the sleeping process the started child itself, so killing that child leaves no
  // sleeper behind.
  write_file(base / "tools/xdg-open", "#!/bin/sh\nexec sleep 30\n", true);
  const auto before = norvane_desktop_host_effects::testing::unreaped_children();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(open_path(base.path(), std::chrono::milliseconds(300)));
  // Far below the 30 seconds of sleep, so the limit must have ended the call, with room for a slow
  // machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // Killed and reaped, however far the opener had got.
  EXPECT_TRUE(std::ranges::includes(before, norvane_desktop_host_effects::testing::unreaped_children()));
}

child_process::Command command(std::filesystem::path program, std::vector<std::string> arguments = {}) {
  child_process::Command made;
  made.program = std::move(program);
  made.arguments = std::move(arguments);
  return made;
}

TEST(ChildProcess, Outcomes) {
  using child_process::RunFailure;
  // A non-zero exit is still an ordinary result; the failures below are for runs that have no exit
  // status to give.
  EXPECT_EQ(child_process::run(command("/bin/sh", {"-c", "exit 4"})), 4);
  EXPECT_EQ(child_process::run(command("/nonexistent/tool")), std::unexpected(RunFailure::not_started));
  EXPECT_EQ(child_process::run(command("no-such-tool-anywhere")), std::unexpected(RunFailure::not_started));
  EXPECT_EQ(child_process::run(command("/bin/sh", {"-c", "kill -9 $$"})), std::unexpected(RunFailure::signaled));
  child_process::Limits short_wait;
  short_wait.timeout = std::chrono::milliseconds(200);
  EXPECT_EQ(child_process::run(command("/bin/sh", {"-c", "sleep 30"}), short_wait),
            std::unexpected(RunFailure::timed_out));
  // The shell exits with 0 only if the variable reached it with this value.
  auto probe = command("/bin/sh", {"-c", "test \"$NORVANE_PROBE\" = set"});
  probe.environment = {{"NORVANE_PROBE", "set"}};
  EXPECT_EQ(child_process::run(probe), 0);
}

TEST(FindApplication, EntriesInOrder) {
  TestDirectory base;
  write_file(base / "bin/app", "#!/bin/sh\n", true);
  // Its program does not exist, so the search must pass over this entry and go on to the next
  // directory.
  write_file(base / "first/applications/x.y.desktop", "[Desktop Entry]\nExec=/nonexistent/app\n");
  // The Exec under `[Other]` must be ignored, and the right one unquoted and freed of its `%F`
  // field.
  write_file(base / "second/applications/x.y.desktop",
             "# comment\n[Other]\nExec=/bin/false\n[Desktop Entry]\nExec=\"" + (base / "bin/app").native() + "\" %F\n");
  Lookup lookup{{base / "first/applications", base / "second/applications"}, std::nullopt};
  auto found = find_application("x.y", lookup);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->desktop_file, base / "second/applications/x.y.desktop");
  EXPECT_EQ(found->executable, base / "bin/app");
  EXPECT_EQ(find_application("../x.y", lookup), std::nullopt);
  EXPECT_EQ(codex_desktop_bundle(lookup), std::nullopt);
}

TEST(ShowRequests, ReachTheListeningDesktop) {
  TestDirectory base;
  fs::path socket = base / "runtime/ai.norvane.desktop/show.sock";
  EXPECT_FALSE(request_show(socket));
  // Atomic because the callback may run on a thread other than the test's.
  std::atomic<int> shown{0};
  {
    auto listener = ShowListener::start(socket, [&] { ++shown; });
    ASSERT_TRUE(listener);
    EXPECT_FALSE(ShowListener::start(socket, [] {}));  // a live desktop keeps its socket
    EXPECT_TRUE(request_show(socket));
    EXPECT_TRUE(request_show(socket));
  }
  EXPECT_EQ(shown.load(), 2);
  // With the listener gone, a request fails again, just as it did before one was started.
  EXPECT_FALSE(request_show(socket));
}

}  // namespace
}  // namespace norvane_desktop_host_effects::workspace
