/*
 * Exercises the desktop from start to exit. Starting puts a session into a locked slot or records
 * why it could not; closing a window expires that window's confirmations under a new generation
 * number; exit requests are held back until the session has been dropped. Later tests use child
 * processes and sockets, to read the title bar setting and to hand a second start's window over to
 * the running instance. Tests that change PATH or XDG_RUNTIME_DIR create a ScopedEnvironment for
 * that name first.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <vector>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "norvane/desktop/lifecycle/launch_presentation.hpp"
#include "norvane/desktop/lifecycle/shutdown.hpp"
#include "norvane/desktop/lifecycle/startup.hpp"
#include "norvane/desktop/bridge/window_behavior.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/host_effects/login_item.hpp"
#include "desktop_test_support.hpp"
#include "norvane/host_effects/testing/children.hpp"

namespace norvane_desktop::lifecycle {
namespace {

using namespace startup;

// Reports into counters owned by the test: one counts window closes, the other destruction, which
// shows when a slot has let the session go. It holds references, so the counters must be declared
// before the slot or state and outlive it.
class CountingSession : public Session {
 public:
  explicit CountingSession(std::atomic<int>& closes, std::atomic<int>& drops) : closes_(closes), drops_(drops) {}
  ~CountingSession() override { ++drops_; }
  void on_window_closed() override { ++closes_; }

 private:
  std::atomic<int>& closes_;
  std::atomic<int>& drops_;
};

// Holds the start task until the test lets it run.
struct HeldRunner {
  std::function<void()> task;
  // The returned runner stores the task through this, so the HeldRunner must stay alive and in
  // place. It keeps one task: handing it another replaces the first, even one that has not run.
  BlockingRunner runner() {
    return [this](std::function<void()> next) { task = std::move(next); };
  }
};

TEST(StartSession, TheSlotStaysLockedUntilTheStartRecordsItsFailure) {
  HeldRunner held;
  auto state = start_session(StartArguments{"/root", {}, nullptr, false}, resident_start_unavailable, held.runner());
  // The slot's lock is already taken when start_session returns, although the task has not run.
  // Anyone looking early finds the slot busy rather than empty.
  EXPECT_FALSE(SlotLock::try_take(*state->session));
  held.task();
  EXPECT_EQ(state->startup->failure.get(), StartFailureKind::resident_unavailable);
  const auto lock = SlotLock::try_take(*state->session);
  ASSERT_TRUE(lock);
  EXPECT_EQ(state->session->session, nullptr);
}

TEST(StartSession, RefusedAndRootlessStartsRecordTheirCodesAndFreeTheLock) {
  auto lock_released = std::make_shared<bool>(false);
  HeldRunner held;
  // A shared_ptr calls its deleter even when the pointer is null, so this one serves purely as a
  // release signal. After the reset below, what was handed to start_session is the last owner.
  std::shared_ptr<void> lock(nullptr, [lock_released](void*) { *lock_released = true; });
  auto refused = start_session(StartArguments{"/root", {}, lock, true}, resident_start_unavailable, held.runner());
  lock.reset();
  held.task();
  EXPECT_EQ(refused->startup->failure.get(), StartFailureKind::desktop_already_running);
  // held still stores the finished task here, so the release has to come from running it and not
  // from destroying it.
  EXPECT_TRUE(*lock_released);

  // Without a root, the failure given in the arguments is recorded. resident_start_unavailable
  // would have left resident_unavailable, as in the first test, so its answer did not come into
  // it.
  auto rootless = start_session(StartArguments{std::nullopt, StartFailureKind::private_path_unavailable, nullptr, false},
                                resident_start_unavailable, held.runner());
  held.task();
  EXPECT_EQ(rootless->startup->failure.get(), StartFailureKind::private_path_unavailable);
}

TEST(StartSession, AStartedSessionIsStoredAndTheFirstFailureStays) {
  std::atomic<int> closes = 0, drops = 0;
  HeldRunner held;
  auto state = start_session(
      StartArguments{"/root", {}, nullptr, false},
      [&](StartArguments&) -> StartResult {
        return std::make_unique<CountingSession>(closes, drops);
      },
      held.runner());
  held.task();
  EXPECT_NE(state->session->session, nullptr);
  EXPECT_FALSE(state->startup->failure.get());
  // set answers true for the failure it stores. The second call leaves A in place, so a later
  // problem cannot hide the first cause.
  EXPECT_TRUE(state->startup->failure.set(StartFailure("A")));
  EXPECT_FALSE(state->startup->failure.set(StartFailure("B")));
  EXPECT_EQ(state->startup->failure.code(), "A");
}

TEST(WindowClose, OnlyTheCloseWhoseGenerationIsCurrentTouchesTheSession) {
  std::atomic<int> closes = 0, drops = 0;
  DesktopState state;
  state.session->session = std::make_unique<CountingSession>(closes, drops);
  std::vector<std::string> cancelled;
  state.confirmation_cancellers.push_back([&](std::string_view label) { cancelled.emplace_back(label); });

  expire_window_confirmations(state, "main");
  const std::uint64_t first = state.confirmation_generation.load();
  expire_window_confirmations(state, "main");
  const std::uint64_t second = state.confirmation_generation.load();
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(cancelled, (std::vector<std::string>{"main", "main"}));

  // The first number is out of date once the second expiry has raised the generation, so this
  // close must pass without reaching the session. The close with the current number is counted.
  shutdown::after_window_closed(state, first);
  EXPECT_EQ(closes, 0);
  shutdown::after_window_closed(state, second);
  EXPECT_EQ(closes, 1);
}

TEST(WindowClose, ForgetsOnlyTheClosedWindowsWorkerDependencySelections) {
  auto state = std::make_shared<DesktopState>();
  auto frame = commands::CommandFrame::create(state, commands::WindowAccess{});
  auto& confirmations = frame->worker_dependency_confirmations();
  const norvane_application_api::worker::WorkerDependenciesSelectRequestV1 selection{
      .harness = norvane_domain::delegation::WorkerHarnessV1::opencode,
      .adapter_path = std::nullopt,
      .cli_path = "/usr/bin/opencode",
      .node_path = std::nullopt,
      .expected_selection_revision = 0};
  auto kept = confirmations.prepare("main", selection, 1000).value();
  auto closed = confirmations.prepare("settings", selection, 1000).value();

  // The expiry goes through the shared state and still reaches the confirmations held by the
  // frame. Afterwards the closed window's id is stale, while the other window gets its selection
  // back unchanged.
  expire_window_confirmations(*state, "settings");
  EXPECT_EQ(confirmations.take("settings", closed.confirmation_id, 1000),
            std::unexpected(std::string_view("CONFIRMATION_STALE")));
  EXPECT_EQ(confirmations.take("main", kept.confirmation_id, 1000), selection);
}

TEST(ExitControl, TheFirstRequestsStatusIsCarriedThroughToTheExit) {
  std::atomic<int> closes = 0, drops = 0;
  StartupState startup;
  SessionSlot slot;
  slot.session = std::make_unique<CountingSession>(closes, drops);
  shutdown::ExitControl control;

  EXPECT_EQ(control.on_exit_requested(startup, slot, 1), shutdown::ExitDecision::hold_and_start_shutdown);
  EXPECT_TRUE(startup.exit_requested);
  // A session still in the slot holds every later request back.
  EXPECT_EQ(control.on_exit_requested(startup, slot, 0), shutdown::ExitDecision::hold);
  {
    // The session is gone but the slot is locked, so the control cannot look inside and has to
    // hold. Once the lock is released it sees an empty slot and lets the same request through.
    const SlotLock held(slot);
    slot.session.reset();
    EXPECT_EQ(control.on_exit_requested(startup, slot, 0), shutdown::ExitDecision::hold);
  }
  EXPECT_EQ(control.on_exit_requested(startup, slot, 0), shutdown::ExitDecision::let_through);
  EXPECT_EQ(control.exit_status(), 1);
}

TEST(ExitControl, TheShutdownTasksOwnRequestGoesThroughWhileACommandHoldsTheSlot) {
  StartupState startup;
  SessionSlot slot;
  shutdown::ExitControl control;
  EXPECT_EQ(control.on_exit_requested(startup, slot, 0), shutdown::ExitDecision::hold_and_start_shutdown);
  shutdown::drop_session(slot);
  // A command finishing its read looks at the slot just when the shutdown task asks to exit.
  const SlotLock command(slot);
  EXPECT_EQ(control.on_exit_requested(startup, slot, 0), shutdown::ExitDecision::hold);
  // After this call the last request no longer depends on getting the lock. Without it, a command
  // holding the slot at that moment would keep the process from exiting.
  control.shutdown_finished();
  EXPECT_EQ(control.on_exit_requested(startup, slot, 0), shutdown::ExitDecision::let_through);
}

// Only the first request says whether the process starts again: a restart asked for while a quit is under
// way does not turn the quit into a restart, and a quit after a restart leaves the restart in place.
TEST(ExitControl, TheFirstRequestDecidesWhetherTheProgramStartsAgain) {
  struct Case {
    std::string name;
    bool first_restarts;
    bool restart_expected;
  };
  for (const Case& c : {Case{"a restart, then a quit", true, true}, Case{"a quit, then a restart", false, false}}) {
    std::atomic<int> closes = 0, drops = 0;
    StartupState startup;
    SessionSlot slot;
    slot.session = std::make_unique<CountingSession>(closes, drops);
    shutdown::ExitControl control;
    // The fourth argument is the wish to restart. The second request passes the opposite value, so
    // a row would end wrongly if a later request could overwrite the first.
    EXPECT_EQ(control.on_exit_requested(startup, slot, 0, c.first_restarts),
              shutdown::ExitDecision::hold_and_start_shutdown)
        << c.name;
    EXPECT_EQ(control.on_exit_requested(startup, slot, 0, !c.first_restarts), shutdown::ExitDecision::hold) << c.name;
    shutdown::drop_session(slot);
    EXPECT_EQ(drops, 1) << c.name;
    control.shutdown_finished();
    EXPECT_EQ(control.on_exit_requested(startup, slot, 0), shutdown::ExitDecision::let_through) << c.name;
    EXPECT_EQ(control.restart_requested(), c.restart_expected) << c.name;
    EXPECT_EQ(control.exit_status(), 0) << c.name;
  }
}

TEST(ExitControl, ShutdownDropsTheSessionUnderTheLock) {
  std::atomic<int> closes = 0, drops = 0;
  SessionSlot slot;
  slot.session = std::make_unique<CountingSession>(closes, drops);
  shutdown::drop_session(slot);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(slot.session, nullptr);
  EXPECT_TRUE(SlotLock::try_take(slot));
}

TEST(TitlebarDoubleClick, MapsTheSettingText) {
  using bridge::window_behavior::TitlebarDoubleClickAction;
  struct Case {
    std::string_view text;
    TitlebarDoubleClickAction action;
  };
  // The text is trimmed and compared without regard to case, so a padded Minimize and NONE both
  // match. The other texts, the empty one included, give zoom, so a setting that could not be read
  // still has an action.
  for (const Case& c : std::vector<Case>{{" Minimize\n", TitlebarDoubleClickAction::minimize},
                                         {"NONE", TitlebarDoubleClickAction::do_nothing},
                                         {"Maximize", TitlebarDoubleClickAction::zoom},
                                         {"Fill", TitlebarDoubleClickAction::zoom},
                                         {"toggle-maximize", TitlebarDoubleClickAction::zoom},
                                         {"", TitlebarDoubleClickAction::zoom}}) {
    EXPECT_EQ(bridge::window_behavior::titlebar_double_click_action(c.text), c.action) << c.text;
  }
}

// A stand-in `gsettings` alone on PATH: it writes its arguments and process id down, then runs `body`.
class FakeGsettings {
 public:
  explicit FakeGsettings(const std::string& body) {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/norvane-gsettings-XXXXXX";
    directory_ = ::mkdtemp(pattern);
    const auto tool = directory_ / "gsettings";
    // $$ is the shell's process id and $* its arguments, written as one line. The temporary stream
    // is closed at the end of this statement, so the script is written out before it is made
    // executable. The body runs with the tool's folder as the whole PATH, so it must name outside
    // programs by full path.
    std::ofstream(tool) << "#!/bin/sh\necho \"$$ $*\" > '" << record().string() << "'\n" << body << "\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  }
  ~FakeGsettings() { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory() const { return directory_; }
  std::filesystem::path record() const { return directory_ / "record"; }

 private:
  std::filesystem::path directory_;
};

TEST(TitlebarDoubleClick, ReadsTheGnomeSettingThroughGsettings) {
  norvane_desktop::testing::ScopedEnvironment environment{"PATH"};
  struct Case {
    std::string body;
    std::string setting;
  };
  // Surrounding space and the single quotes that gsettings prints around a string are removed. The
  // last two rows give empty text: one prints a good value but exits with 1, the other prints the
  // bytes 0xff 0xfe, which are not UTF-8.
  for (const Case& c : std::vector<Case>{{"printf \"'minimize'\\n\"", "minimize"},
                                         {"printf \"  'toggle-maximize'\\n\"", "toggle-maximize"},
                                         {"printf \"'none'\"", "none"},
                                         {"printf \"'minimize'\\n\"; exit 1", ""},
                                         {"printf '\\377\\376'", ""}}) {
    const FakeGsettings tool(c.body);
    ::setenv("PATH", tool.directory().c_str(), 1);
    EXPECT_EQ(bridge::window_behavior::read_titlebar_double_click_setting(), c.setting) << c.body;
    std::ifstream record(tool.record());
    pid_t pid = 0;
    std::string arguments;
    record >> pid >> std::ws;
    std::getline(record, arguments);
    EXPECT_EQ(arguments, "get org.gnome.desktop.wm.preferences action-double-click-titlebar");
  }

  // No such tool: the setting is empty, which zooms.
  const FakeGsettings elsewhere("");
  ::setenv("PATH", (elsewhere.directory() / "empty").c_str(), 1);
  EXPECT_EQ(bridge::window_behavior::read_titlebar_double_click_setting(), "");
}

TEST(TitlebarDoubleClick, AToolStillRunningAtTheLimitIsKilledAndZooms) {
  norvane_desktop::testing::ScopedEnvironment environment{"PATH"};
  // exec turns the shell into sleep under the same process id, so killing the child ends the sleep
  // itself. Otherwise sleep could live on as a grandchild.
  const FakeGsettings tool("exec /bin/sleep 30");
  ::setenv("PATH", tool.directory().c_str(), 1);
  // Children of earlier tests may already be waiting to be reaped. The check at the end asks that
  // nothing has been added to this list, not that none are left.
  const auto before = norvane_desktop_host_effects::testing::unreaped_children();
  const auto started = std::chrono::steady_clock::now();
  const std::string setting = bridge::window_behavior::read_titlebar_double_click_setting(std::chrono::milliseconds(300));
  // The limit is 300 ms and the tool would sleep for 30 seconds; 10 seconds gives a slow machine
  // room and still shows that the sleep was cut short.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(setting, "");
  EXPECT_EQ(bridge::window_behavior::titlebar_double_click_action(setting), bridge::window_behavior::TitlebarDoubleClickAction::zoom);
  // Killed and reaped, however far the fake had got.
  EXPECT_TRUE(std::ranges::includes(before, norvane_desktop_host_effects::testing::unreaped_children()));
}

TEST(LaunchPresentation, ReadyActionTable) {
  using launch_presentation::LaunchReason;
  using launch_presentation::ReadyAction;
  struct Case {
    launch_presentation::LaunchPresentation presentation;
    LaunchReason reason;
    ReadyAction action;
  };
  // In the first two rows one of the first two flags is set, and nothing happens although the
  // start is normal. With both clear, a login item does nothing and a normal start shows the
  // window. For an unknown reason the third flag decides: true shows the window, false puts the
  // observer back.
  for (const Case& c : std::vector<Case>{
           {{true, false, true}, LaunchReason::normal, ReadyAction::nothing},
           {{false, true, true}, LaunchReason::normal, ReadyAction::nothing},
           {{false, false, false}, LaunchReason::login_item, ReadyAction::nothing},
           {{false, false, false}, LaunchReason::normal, ReadyAction::present_main_window},
           {{false, false, true}, LaunchReason::unknown, ReadyAction::present_main_window},
           {{false, false, false}, LaunchReason::unknown, ReadyAction::reinstate_observer}}) {
    EXPECT_EQ(launch_presentation::ready_action(c.presentation, c.reason), c.action);
  }
}

TEST(LaunchPresentation, BackgroundSwitchIsMatchedExactly) {
  const char* with_switch[] = {"norvane-desktop", "--other", "--background"};
  EXPECT_TRUE(launch_presentation::background_requested(3, with_switch));
  for (const char* argument : {"--Background", "--background=1", "-background", "background"}) {
    const char* arguments[] = {"norvane-desktop", argument};
    EXPECT_FALSE(launch_presentation::background_requested(2, arguments)) << argument;
  }
}

TEST(LaunchPresentation, AReopenRequestReachesTheRunningInstance) {
  const norvane_desktop::testing::TemporaryDirectory folder;
  const auto path = folder.path() / "reopen.sock";
  // A promise accepts one value and set_value throws on a second, so the callback may run just
  // once here.
  std::promise<void> reopened;
  auto listener = launch_presentation::ReopenListener::listen(path, [&] { reopened.set_value(); });
  ASSERT_NE(listener, nullptr);
  EXPECT_TRUE(launch_presentation::request_reopen(path));
  EXPECT_EQ(reopened.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(launch_presentation::request_reopen(path));
}

// Two desktops started at the same moment: the refused one asks before the other listens, and is heard once
// it does.
TEST(LaunchPresentation, AHandedOverReopenWaitsForTheInstanceToListen) {
  const norvane_desktop::testing::TemporaryDirectory folder;
  const auto path = folder.path() / "reopen.sock";
  std::promise<void> reopened;
  std::unique_ptr<launch_presentation::ReopenListener> listener;
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    listener = launch_presentation::ReopenListener::listen(path, [&] { reopened.set_value(); });
  });
  // The patience is generous: the answer comes as soon as the listener is up.
  EXPECT_TRUE(launch_presentation::hand_over_reopen(path, std::chrono::minutes(2)));
  // The thread writes listener, so it has to be joined before this one reads it.
  late.join();
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(reopened.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
  listener.reset();
  // Nobody listening: the request gives up when its patience is spent.
  EXPECT_FALSE(launch_presentation::hand_over_reopen(path, std::chrono::milliseconds(0)));
}

// The running instance listens in the runtime folder and beside its lock in the data root: with the runtime
// folder removed under it, a second start still hands its window over.
TEST(LaunchPresentation, AReopenReachesTheInstanceWhenItsRuntimeFolderIsGone) {
  norvane_desktop::testing::ScopedEnvironment environment{"XDG_RUNTIME_DIR"};
  const norvane_desktop::testing::TemporaryDirectory folder;
  const auto root = folder.path() / "data";
  const auto runtime = folder.path() / "run";
  std::filesystem::create_directories(root);
  std::filesystem::create_directories(runtime);
  ASSERT_EQ(::chmod(root.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const auto sockets = launch_presentation::reopen_socket_paths(root);
  ASSERT_EQ(sockets.size(), 2u);
  EXPECT_EQ(sockets[0].parent_path(), runtime / "ai.norvane.desktop");
  EXPECT_EQ(sockets[1].parent_path(), root);
  std::atomic<int> reopened = 0;
  std::vector<std::unique_ptr<launch_presentation::ReopenListener>> listeners;
  for (const auto& socket : sockets) {
    listeners.push_back(launch_presentation::ReopenListener::listen(socket, [&] { ++reopened; }));
    ASSERT_NE(listeners.back(), nullptr) << socket;
  }
  // Removing the folder takes the first socket's name away although its listener still exists,
  // leaving the one in the data root to answer. The paths are worked out again for each hand-over,
  // as a second start would do.
  std::filesystem::remove_all(runtime / "ai.norvane.desktop");
  EXPECT_TRUE(launch_presentation::hand_over_reopen(launch_presentation::reopen_socket_paths(root),
                                                    std::chrono::milliseconds(0)));
  std::filesystem::remove_all(runtime);
  EXPECT_TRUE(launch_presentation::hand_over_reopen(launch_presentation::reopen_socket_paths(root),
                                                    std::chrono::milliseconds(0)));
}

// The reopen socket lies beside the daemon's runtime directory: in the per-user runtime directory only
// when that is ours alone, else in the data root; and no listener is made in a folder others may write to.
TEST(LaunchPresentation, TheReopenSocketLiesOnlyInAPrivateFolder) {
  norvane_desktop::testing::ScopedEnvironment environment{"XDG_RUNTIME_DIR"};
  const norvane_desktop::testing::TemporaryDirectory folder;
  const auto root = folder.path() / "data";
  const auto runtime = folder.path() / "run";
  std::filesystem::create_directories(root);
  std::filesystem::create_directories(runtime);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const auto private_socket = launch_presentation::reopen_socket_path(root);
  ASSERT_TRUE(private_socket);
  EXPECT_EQ(private_socket->parent_path(), runtime / "ai.norvane.desktop");
  // The test has not made the ai.norvane.desktop folder, so asking for the path or listening on it
  // has to create it. The listener is a temporary and is gone again at the end of the statement.
  EXPECT_NE(launch_presentation::ReopenListener::listen(*private_socket, [] {}), nullptr);

  // With 01777 everybody may write and the sticky bit just limits deletion, so the folder is not
  // private and the data root is used instead.
  ASSERT_EQ(::chmod(runtime.c_str(), 01777), 0);
  EXPECT_EQ(launch_presentation::reopen_socket_path(root)->parent_path(), root) << "a shared folder";
  ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
  // Giving a folder away normally takes root, so for other users chown fails and this check is
  // left out. The mode was put back to 0700 first, which leaves ownership as the reason for the
  // refusal.
  if (::chown(runtime.c_str(), 65534, 65534) == 0) {
    EXPECT_EQ(launch_presentation::reopen_socket_path(root)->parent_path(), root) << "another user's folder";
  }

  const auto shared = folder.path() / "shared";
  std::filesystem::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  EXPECT_EQ(launch_presentation::ReopenListener::listen(shared / "reopen.sock", [] {}), nullptr);
  EXPECT_FALSE(std::filesystem::exists(shared / "reopen.sock"));
}

// A process of another user listening at the path is not asked: its acknowledgement is not taken.
TEST(LaunchPresentation, AReopenAnsweredByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to start a process of another user";
  const norvane_desktop::testing::TemporaryDirectory folder;
  // After it has changed its user id, the child still has to create the socket in this folder.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  const auto path = folder.path() / "reopen.sock";
  // The pipe carries one byte once the child is listening, so the parent does not ask too early
  // and get a refusal for the wrong reason.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    // The group goes first, because the process may no longer change it after giving up root.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    const int socket = norvane_desktop::testing::bind_socket(path, true);
    [[maybe_unused]] const auto told = ::write(ready[1], "r", 1);
    const int connection = ::accept(socket, nullptr, nullptr);
    char buffer[16];
    [[maybe_unused]] const auto got = ::read(connection, buffer, sizeof buffer);
    [[maybe_unused]] const auto sent = ::write(connection, "ok\n", 3);
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  // If the child fails before listening, it exits and closes its end of the pipe. The parent has
  // closed its own write end, so read returns 0 and the assertion fails instead of waiting for
  // good.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_FALSE(launch_presentation::request_reopen(path));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(LaunchPresentation, ABuildTreeIsNoInstallation) {
  const auto prefix = std::filesystem::temp_directory_path() / ("norvane-prefix-" + std::to_string(getpid()));
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(prefix / "share" / "applications");
  using norvane_desktop_host_effects::login_item::own_bundle;
  // A bin folder is not enough: the desktop entry under share/applications has to exist as well.
  EXPECT_FALSE(own_bundle(prefix / "bin" / "norvane-desktop"));
  std::ofstream(prefix / "share" / "applications" / "ai.norvane.desktop.desktop") << "[Desktop Entry]\n";
  EXPECT_EQ(own_bundle(prefix / "bin" / "norvane-desktop"), prefix);
  // The entry is in place by now, yet a program in build rather than bin still has no bundle.
  EXPECT_FALSE(own_bundle(prefix / "build" / "norvane-desktop"));
  std::filesystem::remove_all(prefix);
}

}  // namespace
}  // namespace norvane_desktop::lifecycle
