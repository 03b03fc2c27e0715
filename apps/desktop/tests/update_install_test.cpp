// The update installation through the dispatcher, against the stand-in daemon spawned by the desktop's own
// session start: a prepared update on two generated signed Linux trees, the stand-in as the staged daemon
// (for the preflight) and as the replacement, and the scripted helper program in place of the update helper.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <mutex>
#include <thread>

#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/desktop/bootstrap/authority.hpp"
#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/commands/update_commands.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/product_session/session.hpp"
#include "update_helper_trees.hpp"
#include "update_test_support.hpp"

namespace norvane_desktop::commands {
namespace {

namespace fs = std::filesystem;
namespace startup = norvane_desktop::lifecycle::startup;
namespace host_tools = norvane_desktop_host_effects::host_tools;
namespace host_testing = norvane_desktop_host_effects::testing;
namespace helper_testing = updates::installer::helper_testing;
using bridge::Answer;
using norvane_desktop::testing::read_file;
using norvane_desktop::testing::ScopedEnvironment;
using norvane_desktop::testing::TemporaryDirectory;
using updates::UpdateInner;
using updates::UpdatePhase;
using updates::UpdateRecovery;
using updates::UpdateView;
using namespace std::chrono_literals;
using InstallTestClock = std::chrono::steady_clock;

// Waits up to 20 s for `done`, looking every 5 ms.
bool install_test_eventually(const std::function<bool()>& done) {
  const auto deadline = InstallTestClock::now() + 20s;
  while (!done()) {
    if (InstallTestClock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class UpdateInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("HOME", (directory.path() / "home").c_str(), 1);
    ::setenv("NORVANE_STANDIN_JOURNAL", journal().c_str(), 1);
    trees.applications = directory.path() / "home/.local/opt";
    trees.data_root = directory.path() / "data/ai.norvane.desktop";
    key = host_testing::make_test_key(directory.path() / "keys");
    tools = host_tools::linux_backend({.release_key = key.raw, .limits = {}});
    const auto handoff =
        helper_testing::make_helper_trees(trees, key, *tools, {}, {{"norvaned", testing::standin}});
    prepared = {.release = handoff.release,
                .current_app = trees.current(),
                .staged_app = trees.staged(),
                .staging_dir = trees.data_root / "updates" / trees.staging_id,
                .current_identity = handoff.old_identity,
                .staged_identity = handoff.new_identity};
    state = updates::UpdateState::create_for_testing(
        "1.3.0", trees.data_root,
        {trees.current() / "bin/norvane-desktop", host_tools::linux_layout, *tools});
    ASSERT_TRUE(state->edit([&](UpdateInner& inner) {
      inner.prepared = prepared;
      inner.view.phase = UpdatePhase::ready;
      inner.view.package_ready = true;
    }));
  }

  void TearDown() override {
    state->cancel_requested() = true;
    join_threads();
    // The dispatcher's bodies still share the desktop state: the session leaves the slot, which stops the
    // daemon and lets go of the host lock.
    if (desktop) {
      startup::SlotLock lock(*desktop->session);
      desktop->session->session.reset();
    }
    desktop.reset();
    adopted.reset();
  }

  void join_threads() {
    std::vector<std::thread> running;
    {
      std::lock_guard lock(threads_mutex);
      running.swap(threads);
    }
    for (auto& thread : running) thread.join();
  }

  fs::path journal() const { return directory.path() / "journal.log"; }

  // Starts the desktop's session on the stand-in, holding the data root's host lock as the desktop does;
  // `adopt` leaves a daemon running under the root first, which the start then adopts.
  void start_session(bool adopt = false) {
    if (adopt) {
      auto earlier = testing::adopted_standin(trees.data_root);
      ASSERT_TRUE(earlier) << earlier.error();
      adopted.emplace(std::move(*earlier));
    }
    exchange_times.clear();
    startup::StartArguments arguments;
    arguments.root = trees.data_root;
    auto lock = bootstrap::acquire_host_lock(trees.data_root);
    ASSERT_TRUE(lock) << lock.error();
    arguments.host_lock = std::make_shared<norvane_platform::FileDescriptor>(std::move(*lock));
    desktop = startup::start_session(
        std::move(arguments),
        [](startup::StartArguments& start) {
          return bootstrap::resident_session::start_with_daemon(start, testing::standin);
        },
        [this](std::function<void()> task) { spawn(std::move(task)); });
    desktop->confirmation_cancellers.emplace_back([this](std::string_view label) {
      std::lock_guard lock(threads_mutex);
      expired_windows.emplace_back(label);
    });
    {
      startup::SlotLock started(*desktop->session);
      ASSERT_TRUE(desktop->session->session) << desktop->startup->failure.code().value_or("");
    }
    with_resident([this](bootstrap::Resident& resident) {
      if (!resident.owned) return;
      resident.owned->timing.upgrade_reply = upgrade_reply;
      resident.owned->timing.upgrade_exit = upgrade_exit;
      resident.owned->exchange_observer_for_testing = [this](const bootstrap::ProtectedExchange& event) {
        if (event.kind != norvane_diagnostics::event::protected_channel::ProtectedExchangeKind::upgrade)
          return;
        std::lock_guard lock(threads_mutex);
        exchange_times.push_back(InstallTestClock::now());
        if (after_exchange) after_exchange(exchange_times.size());
      };
    });
    bind_update_commands(
        dispatcher, {.state = state, .install = install_host(), .tasks = [this](std::function<void()> task) {
                       spawn(std::move(task));
                     }});
  }

  updates::install::InstallHost install_host() {
    return {.desktop = desktop,
            .request_exit =
                [this](int status) {
                  std::lock_guard lock(threads_mutex);
                  exit_requests.push_back(status);
                },
            .diagnostics = {},
            .daemon_executable = [this]() -> std::optional<fs::path> {
              if (before_recovery) before_recovery();
              return testing::standin;
            },
            .verification =
                [this] {
                  return norvane_host_runtime::desktop_package::VerificationHost{*tools,
                                                                                 host_tools::linux_layout};
                },
            .start_helper =
                [this](const fs::path& handoff) {
                  // The scripted helper reads its steps from the file it is handed.
                  norvane_desktop::testing::write_file(handoff, helper_script);
                  auto started = updates::installer::control::start_for_testing(
                      handoff, NORVANE_SCRIPTED_HELPER_PATH, {10s, 5ms});
                  if (started) {
                    helper_directory = handoff.parent_path();
                    helper_pid = started->helper_pid();
                  }
                  return started;
                },
            .blocking = [this](std::function<void()> task) { spawn(std::move(task)); },
            .poll = poll};
  }

  void spawn(std::function<void()> task) {
    std::lock_guard lock(threads_mutex);
    threads.emplace_back(std::move(task));
  }

  template <class Operation>
  void with_resident(Operation operation) {
    startup::SlotLock lock(*desktop->session);
    auto* product = desktop->session->session->product_session();
    auto access = bootstrap::authority::resident(*product->authority);
    ASSERT_TRUE(access) << access.error();
    operation(access->resident());
  }

  pid_t daemon_pid() {
    pid_t pid = -1;
    with_resident([&](bootstrap::Resident& resident) {
      if (resident.owned) pid = resident.owned->process;
    });
    return pid;
  }

  Answer call(std::string_view command) {
    return testing::call_command(dispatcher, std::string(command), {}, "main");
  }
  UpdateView view() { return state->view().value_or(UpdateView{}); }
  UpdateView install() { return testing::answered_view(call("update_install"), "update_install"); }
  // Waits until the installation has left "waiting" and "installing" (or has asked for the exit).
  UpdateView settled() {
    EXPECT_TRUE(install_test_eventually([&] {
      const UpdatePhase phase = view().phase;
      std::lock_guard lock(threads_mutex);
      return (phase != UpdatePhase::waiting && phase != UpdatePhase::installing) || !exit_requests.empty();
    }));
    join_threads();
    return view();
  }
  // The stand-ins' journal lines that start with `prefix`.
  std::vector<std::string> noted(std::string_view prefix) const {
    std::vector<std::string> lines;
    std::istringstream text(read_file(journal()));
    for (std::string line; std::getline(text, line);) {
      if (line.starts_with(prefix)) lines.push_back(line);
    }
    return lines;
  }
  bool prepared_kept() {
    bool kept = false;
    EXPECT_TRUE(state->edit([&](UpdateInner& inner) { kept = inner.prepared == prepared; }));
    return kept;
  }

  ScopedEnvironment environment{{"HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                 "NORVANE_STANDIN_START", "NORVANE_STANDIN_SHUTDOWN",
                                 "NORVANE_STANDIN_CHANNEL", "NORVANE_STANDIN_JOURNAL",
                                 "NORVANE_STANDIN_STATE", "NORVANE_STANDIN_PREFLIGHT_EXIT",
                                 "NORVANE_STANDIN_PREFLIGHT_REPORT", "NORVANE_STANDIN_PREFLIGHT_RECORD"}};
  TemporaryDirectory directory;
  helper_testing::HelperTrees trees;
  host_testing::TestKey key;
  std::unique_ptr<host_tools::HostTools> tools;
  updates::PreparedUpdate prepared;
  updates::UpdateState state = updates::UpdateState::create_for_testing(
      "1.3.0", std::nullopt, {fs::path(), host_tools::linux_layout, host_tools::system_host_tools()});
  std::shared_ptr<startup::DesktopState> desktop;
  std::optional<bootstrap::Resident> adopted;
  std::chrono::milliseconds poll = 20ms;
  // Our waits for the daemon's upgrade answers and its exit: long enough for a busy machine, short only in the
  // tests where the daemon never answers in time.
  std::chrono::milliseconds upgrade_reply = 5s;
  std::chrono::milliseconds upgrade_exit = 5s;
  std::string helper_script = "started\nawait decision\nexit 0";
  std::function<void()> before_recovery;
  std::function<void(std::size_t exchanges)> after_exchange;
  fs::path helper_directory;
  pid_t helper_pid = -1;

  std::mutex threads_mutex;
  std::vector<std::thread> threads;
  std::vector<std::string> expired_windows;
  std::vector<InstallTestClock::time_point> exchange_times;
  std::vector<int> exit_requests;
  bridge::Dispatcher dispatcher{[this](std::function<void()> task) { spawn(std::move(task)); }};
};

TEST_F(UpdateInstallTest, AnIdleDaemonIsStoppedTheHelperToldToGoOnAndTheExitRequested) {
  start_session();
  const pid_t daemon = daemon_pid();
  const UpdateView waiting = install();
  EXPECT_EQ(waiting.phase, UpdatePhase::waiting);
  EXPECT_EQ(waiting.error, std::nullopt);
  EXPECT_EQ(waiting.recovery, std::nullopt);

  const UpdateView done = settled();
  EXPECT_EQ(exit_requests, std::vector<int>{0});
  EXPECT_EQ(done.phase, UpdatePhase::installing);
  EXPECT_EQ(done.error, std::nullopt);
  // One pause, the idle status, and the stop's own status; then the daemon has exited.
  EXPECT_EQ(noted("upgrade "),
            (std::vector<std::string>{"upgrade prepare", "upgrade status", "upgrade status"}));
  EXPECT_NE(::kill(daemon, 0), 0);
  // The helper saw the commit.
  const fs::path install_directory = [&] {
    for (const auto& entry : fs::directory_iterator(prepared.staging_dir)) {
      if (entry.path().filename().native().starts_with("install-") && fs::exists(entry.path() / "decision"))
        return entry.path();
    }
    return fs::path();
  }();
  ASSERT_FALSE(install_directory.empty());
  EXPECT_EQ(read_file(install_directory / "decision"), updates::installer::commit_decision);
}

// The daemon keeps reporting work: the view shows the counts while the task asks every 500 ms, until the
// user cancels; then one "cancel" withdraws the pause and the prepared update can be installed again.
TEST_F(UpdateInstallTest, ABusyDaemonKeepsTheTaskWaitingUntilACancel) {
  // Busy far longer than both installations below last.
  std::string steps = "accept";
  for (int frame = 0; frame < 30; ++frame) steps += ",busy";
  ::setenv("NORVANE_STANDIN_CHANNEL", steps.c_str(), 1);
  poll = 500ms;
  start_session();
  install();
  ASSERT_TRUE(install_test_eventually([&] {
    std::lock_guard lock(threads_mutex);
    return exchange_times.size() >= 3;
  }));
  const UpdateView busy = view();
  EXPECT_EQ(busy.phase, UpdatePhase::waiting);
  EXPECT_EQ(busy.active_calls, 1u);
  EXPECT_EQ(busy.active_tasks, 1u);
  {
    std::lock_guard lock(threads_mutex);
    const auto between = exchange_times[2] - exchange_times[1];
    EXPECT_GE(between, 500ms);
    EXPECT_LT(between, 5s);
  }
  // No second installation while one waits.
  const Answer again = call("update_install");
  EXPECT_FALSE(again.succeeded);
  EXPECT_EQ(boost::json::serialize(again.body), "\"UPGRADE_INSTALL_NOT_READY\"");

  ASSERT_TRUE(call("update_cancel").succeeded);
  const UpdateView cancelled = settled();
  EXPECT_EQ(cancelled.phase, UpdatePhase::ready);
  EXPECT_EQ(cancelled.active_calls, 0u);
  EXPECT_EQ(cancelled.active_tasks, 0u);
  EXPECT_EQ(cancelled.error, std::nullopt);
  EXPECT_EQ(cancelled.recovery, std::nullopt);
  EXPECT_EQ(noted("upgrade cancel").size(), 1u);
  EXPECT_EQ(noted("upgrade prepare").size(), 1u);
  EXPECT_TRUE(exit_requests.empty());
  EXPECT_TRUE(prepared_kept());

  // The prepared update is still there: a new installation starts, and is cancelled again.
  EXPECT_EQ(install().phase, UpdatePhase::waiting);
  ASSERT_TRUE(call("update_cancel").succeeded);
  EXPECT_EQ(settled().phase, UpdatePhase::ready);
}

// A cancel that comes in while the last, idle, status exchange runs is still honoured: after one more
// pause the task withdraws the pause request instead of installing.
TEST_F(UpdateInstallTest, ACancelDuringTheIdleReplyStillCancels) {
  poll = 300ms;
  start_session();
  after_exchange = [this](std::size_t exchanges) {
    if (exchanges == 2) state->cancel_requested() = true;
  };
  install();
  const UpdateView cancelled = settled();
  EXPECT_EQ(cancelled.phase, UpdatePhase::ready);
  EXPECT_EQ(noted("upgrade "),
            (std::vector<std::string>{"upgrade prepare", "upgrade status", "upgrade cancel"}));
  std::lock_guard lock(threads_mutex);
  ASSERT_EQ(exchange_times.size(), 3u);
  EXPECT_GE(exchange_times[2] - exchange_times[1], 300ms);
  EXPECT_TRUE(exit_requests.empty());
}

// Failures before the daemon was stopped: the pause is withdrawn where the channel still works; where it
// does not, the service is left for a restart. The failure stays the one that ended the installation.
TEST_F(UpdateInstallTest, AFailureBeforeTheStopRecordsItsCodeAndHowTheDaemonWasLeft) {
  const struct {
    const char* name;
    bool adopt;
    const char* channel;
    const char* helper;
    std::string error;
    UpdateRecovery recovery;
    std::vector<std::string> exchanges;
  } cases[] = {
      {"an adopted daemon", true, "", "", "UPGRADE_RESIDENT_NOT_OWNED", UpdateRecovery::restart_required, {}},
      {"a stalled pause",
       false,
       "delay:4000",
       "",
       "PROTECTED_CHANNEL_TIMEOUT",
       UpdateRecovery::restart_required,
       {"upgrade prepare"}},
      // The helper never starts: the pause is withdrawn and the daemon probed.
      {"a helper that fails",
       false,
       "",
       "log UPGRADE_INSTALLER_INVALID\nexit 1",
       "UPGRADE_INSTALLER_INVALID",
       UpdateRecovery::service_available,
       {"upgrade prepare", "upgrade status", "upgrade cancel"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ::setenv("NORVANE_STANDIN_CHANNEL", row.channel, 1);
    upgrade_reply = *row.channel != '\0' ? 400ms : 5s;
    if (*row.helper != '\0') helper_script = row.helper;
    start_session(row.adopt);
    install();
    const UpdateView failed = settled();
    EXPECT_EQ(failed.phase, UpdatePhase::failed);
    EXPECT_EQ(failed.error, row.error);
    EXPECT_EQ(failed.recovery, row.recovery);
    EXPECT_EQ(noted("upgrade "), row.exchanges);
    EXPECT_EQ(noted("request GetSystemStatus").size(),
              row.recovery == UpdateRecovery::service_available ? 1u : 0u);
    EXPECT_TRUE(exit_requests.empty());
    EXPECT_TRUE(prepared_kept());
    TearDown();
    fs::remove(journal());
    ASSERT_TRUE(state->edit([](UpdateInner& inner) { inner.view.phase = UpdatePhase::ready; }));
    helper_script = "started\nawait decision\nexit 0";
  }
}

// A stop the daemon ignores: while it still runs the recovery can only say so; once it has exited, a
// replacement is started and probed.
TEST_F(UpdateInstallTest, AStopThatDoesNotEndTheDaemonIsPendingUntilItHasExited) {
  ::setenv("NORVANE_STANDIN_SHUTDOWN", "ignore", 1);
  upgrade_exit = 400ms;
  for (const bool exits_before_recovery : {false, true}) {
    SCOPED_TRACE(exits_before_recovery ? "exited by the recovery" : "still running");
    start_session();
    const pid_t daemon = daemon_pid();
    if (exits_before_recovery) {
      before_recovery = [daemon] {
        // The replacement is started normally.
        ::unsetenv("NORVANE_STANDIN_SHUTDOWN");
        ::kill(daemon, SIGKILL);
        siginfo_t ended{};
        ::waitid(P_PID, static_cast<id_t>(daemon), &ended, WEXITED | WNOWAIT);
      };
    }
    install();
    const UpdateView failed = settled();
    EXPECT_EQ(failed.phase, UpdatePhase::failed);
    EXPECT_EQ(failed.error, "UPGRADE_STOP_PENDING");
    EXPECT_EQ(failed.recovery,
              exits_before_recovery ? UpdateRecovery::service_available : UpdateRecovery::stop_pending);
    EXPECT_EQ(daemon_pid() != daemon, exits_before_recovery);
    EXPECT_EQ(noted("request GetSystemStatus").size(), exits_before_recovery ? 1u : 0u);
    EXPECT_TRUE(exit_requests.empty());
    before_recovery = nullptr;
    if (!exits_before_recovery) ::kill(daemon, SIGKILL);
    TearDown();
    fs::remove(journal());
    ASSERT_TRUE(state->edit([](UpdateInner& inner) { inner.view.phase = UpdatePhase::ready; }));
  }
}

// The helper ends before the commit, after the daemon was stopped: a replacement daemon runs under a new
// session, the main window's confirmations are over, and one readiness probe with its fixed id decides.
TEST_F(UpdateInstallTest, ACommitThatFailsAfterTheStopStartsAReplacementAndProbesIt) {
  // The helper ends once the stop's status exchange is over, before the daemon's exit is awaited.
  helper_script = "started\nawait go\nlog UPGRADE_REPLACE_FAILED\nexit 1";
  after_exchange = [this](std::size_t exchanges) {
    if (exchanges != 3) return;
    norvane_desktop::testing::write_file(helper_directory / "go", "");
    siginfo_t ended{};
    ::waitid(P_PID, static_cast<id_t>(helper_pid), &ended, WEXITED | WNOWAIT);
  };
  const struct {
    const char* name;
    const char* standin_state;
    UpdateRecovery recovery;
  } cases[] = {
      {"a ready daemon", "{}", UpdateRecovery::service_available},
      {"a gateway not ready",
       R"({"data":{"GetSystemStatus":{"schema":"norvane.system-status/v1","daemon":"role_all",)"
       R"("local_control":"ready","control_store":"ready","observation_store":"ready","discovery":"ready",)"
       R"("gateway":"starting","setup_revision":1,"recoverable_operations":0}}})",
       UpdateRecovery::restart_required},
      {"a daemon with fewer roles",
       R"({"data":{"GetSystemStatus":{"schema":"norvane.system-status/v1","daemon":"role_control",)"
       R"("local_control":"ready","control_store":"ready","observation_store":"ready","discovery":"ready",)"
       R"("gateway":"ready","setup_revision":1,"recoverable_operations":0}}})",
       UpdateRecovery::restart_required},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ::setenv("NORVANE_STANDIN_STATE", row.standin_state, 1);
    start_session();
    const pid_t daemon = daemon_pid();
    const startup::Session* before = desktop->session->session.get();
    const std::uint64_t generation = desktop->confirmation_generation;
    install();
    const UpdateView failed = settled();
    EXPECT_EQ(failed.phase, UpdatePhase::failed);
    EXPECT_EQ(failed.error, "UPGRADE_REPLACE_FAILED");
    EXPECT_EQ(failed.recovery, row.recovery);
    EXPECT_NE(::kill(daemon, 0), 0);
    const pid_t replacement = daemon_pid();
    EXPECT_GT(replacement, 0);
    EXPECT_NE(replacement, daemon);
    EXPECT_NE(desktop->session->session.get(), before);
    EXPECT_EQ(desktop->confirmation_generation.load(), generation + 1);
    EXPECT_EQ(expired_windows, std::vector<std::string>{"main"});
    EXPECT_EQ(noted("request GetSystemStatus"),
              std::vector<std::string>{"request GetSystemStatus update-recovery-readiness"});
    EXPECT_TRUE(exit_requests.empty());
    EXPECT_TRUE(prepared_kept());
    TearDown();
    expired_windows.clear();
    fs::remove(journal());
    ASSERT_TRUE(state->edit([](UpdateInner& inner) { inner.view.phase = UpdatePhase::ready; }));
  }
}

// The command alone: only the main window, a usable state and a prepared update in "ready" or "failed"
// start an installation; nothing changes otherwise.
TEST_F(UpdateInstallTest, TheCommandRefusesWithoutAPreparedUpdateInAnInstallablePhase) {
  bind_update_commands(dispatcher, {.state = state, .tasks = [](std::function<void()>) {
                                      ADD_FAILURE() << "no installation may start";
                                    }});
  const struct {
    const char* name;
    UpdatePhase phase;
    bool prepared;
    const char* label;
    const char* code;
  } cases[] = {
      {"another window", UpdatePhase::ready, true, "settings", "WINDOW_DENIED"},
      {"ready without a prepared update", UpdatePhase::ready, false, "main", "UPGRADE_INSTALL_NOT_READY"},
      {"failed without a prepared update", UpdatePhase::failed, false, "main", "UPGRADE_INSTALL_NOT_READY"},
      {"idle", UpdatePhase::idle, true, "main", "UPGRADE_INSTALL_NOT_READY"},
      {"available", UpdatePhase::available, true, "main", "UPGRADE_INSTALL_NOT_READY"},
      {"downloading", UpdatePhase::downloading, true, "main", "UPGRADE_INSTALL_NOT_READY"},
      {"waiting", UpdatePhase::waiting, true, "main", "UPGRADE_INSTALL_NOT_READY"},
      {"installing", UpdatePhase::installing, true, "main", "UPGRADE_INSTALL_NOT_READY"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(state->edit([&](UpdateInner& inner) {
      inner.view.phase = row.phase;
      inner.view.error = "UPGRADE_STOP_PENDING";
      if (!row.prepared) inner.prepared.reset();
    }));
    const auto before = state->view();
    const Answer answer = testing::call_command(dispatcher, "update_install", {}, row.label);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(boost::json::serialize(answer.body), "\"" + std::string(row.code) + "\"");
    EXPECT_EQ(state->view(), before);
    ASSERT_TRUE(state->edit([&](UpdateInner& inner) { inner.prepared = prepared; }));
  }
  state->poison_for_testing();
  EXPECT_EQ(boost::json::serialize(call("update_install").body), "\"UPGRADE_STATE_UNAVAILABLE\"");
}

}  // namespace
}  // namespace norvane_desktop::commands
