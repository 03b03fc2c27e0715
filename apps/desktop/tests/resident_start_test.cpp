// The resident start against the real stand-in daemon: each test spawns "norvaned" as the desktop would.

#include "norvane/desktop/bootstrap/resident_start.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "desktop_test_support.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/diagnostics/queue.hpp"
#include "norvane/diagnostics/record.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/gateway_address.hpp"
#include "norvane/desktop/resident_ownership.hpp"
#include "norvane/host_runtime/gateway_listener.hpp"
#include "norvane/platform/random_id.hpp"

namespace {

namespace fs = std::filesystem;
namespace listener = norvane_host_runtime::gateway_listener;
using namespace norvane_desktop::bootstrap;
using norvane_desktop::native_diagnostics::NativeDiagnostics;
using norvane_desktop::testing::TemporaryDirectory;
using norvane_platform::FileDescriptor;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

using norvane_desktop::testing::standin;

norvane_application_api::protocol::LocalControlWireRequestV2 echo() {
  norvane_application_api::protocol::LocalControlWireRequestV2 request;
  request.request_id = norvane_platform::random_id().value();
  request.operation_id = "Echo";
  request.payload = norvane_domain::json::Value(norvane_domain::json::Object{{"n", 1}});
  return request;
}

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// What the stand-in wrote about its own start.
struct StartRecord {
  pid_t pid = -1;
  std::vector<std::string> arguments;
  std::map<int, std::string> descriptors;
};

StartRecord read_record(const fs::path& path) {
  StartRecord record;
  std::istringstream lines(norvane_desktop::testing::read_file(path));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("pid ")) record.pid = std::stoi(line.substr(4));
    if (line.starts_with("arg ")) record.arguments.push_back(line.substr(4));
    if (line.starts_with("fd ")) {
      const std::size_t space = line.find(' ', 3);
      record.descriptors[std::stoi(line.substr(3, space - 3))] = line.substr(space + 1);
    }
  }
  return record;
}

class ResidentStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A home of our own: no standalone installation and no Codex app can be found there.
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("NORVANE_STANDIN_RECORD", record_path().c_str(), 1);
    // The daemon's sockets lie under the data root unless a test gives a per-user runtime directory.
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  fs::path record_path() const { return home.path() / "start-record"; }
  std::expected<Resident, StartFailure> open(std::optional<FileDescriptor> lock = std::nullopt) {
    return open_resident(root(), standin, cancel, NativeDiagnostics{}, std::move(lock));
  }
  fs::path root() const { return data.path() / root_name; }
  listener::GatewayListenerConfigV1 listener_config() const { return *listener::GatewayListenerStore(root()).load_or_default(); }
  std::string receipt_text() const { return norvane_desktop::testing::read_file(root() / host_lock_name); }

  norvane_desktop::testing::ScopedEnvironment environment{
      {"HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "NORVANE_STANDIN_START",
       "NORVANE_STANDIN_SHUTDOWN", "NORVANE_STANDIN_PROGRESS", "NORVANE_STANDIN_RECORD",
       "NORVANE_STANDIN_HOLD_BEFORE_BIND", "NORVANE_STANDIN_HISTORY", "NORVANE_STANDIN_STATE"}};
  TemporaryDirectory home;
  TemporaryDirectory data;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::string root_name = "ai.norvane.desktop";
};

TEST_F(ResidentStartTest, SpawnsReadsReadyServesControlCallsAndStopsOnDrop) {
  pid_t child = -1;
  {
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
    ASSERT_TRUE(resident->owned);
    child = resident->owned->process;
    const auto& endpoint = std::get<norvane_client_core::LocalEndpoint>(resident->control->transport());
    EXPECT_EQ(endpoint.socket_path(), root() / "run" / "norvane" / "control.sock");
    EXPECT_EQ(endpoint.expected_peer_pid(), child);
    EXPECT_EQ(resident->control->name(), "norvane-desktop");
    auto request = echo();
    const std::string request_id = request.request_id;
    auto reply = resident->control->call_wire(std::move(request));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->request_id, request_id);
    EXPECT_FALSE(reply->error);

    // The receipt names the child and the address the gateway was given; the store has it as applied.
    const auto config = listener_config();
    ASSERT_TRUE(config.applied);
    EXPECT_EQ(config.applied->address, "127.0.0.1");
    EXPECT_FALSE(config.operation);
    auto recorded = norvane_desktop::resident_ownership::recorded_gateway_address(resident->host_lock);
    ASSERT_TRUE(recorded && *recorded);
    EXPECT_EQ((*recorded)->port, config.applied->port);

    const StartRecord record = read_record(record_path());
    EXPECT_EQ(record.pid, child);
    const std::string listen = "127.0.0.1:" + std::to_string(config.applied->port);
    EXPECT_THAT(record.arguments,
                ElementsAre("--role", "all", "--storage-root", (root() / "storage").string(), "--runtime-root",
                            (root() / "run").string(), "--listen", listen, "--lkg", (root() / "gateway.lkg").string(),
                            "--shutdown-fd", "3", "--capability-fd", "4", "--capability-ack-fd", "5"));
    // Exactly the three standard streams and the three channel ends: the host lock stays behind.
    std::vector<int> numbers;
    for (const auto& [number, target] : record.descriptors) numbers.push_back(number);
    EXPECT_THAT(numbers, ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_EQ(record.descriptors.at(0), "/dev/null");
    EXPECT_EQ(record.descriptors.at(2), "/dev/null");
    EXPECT_TRUE(record.descriptors.at(1).starts_with("pipe:"));
    for (int number : {3, 4, 5}) EXPECT_TRUE(record.descriptors.at(number).starts_with("socket:"));

    // A second desktop on the same root is refused while this one holds the lock.
    auto second = open();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), StartFailureKind::desktop_already_running);
  }
  EXPECT_TRUE(process_gone(child));
  // Stopped in order, the daemon took its sockets with it.
  EXPECT_FALSE(fs::exists(root() / "run" / "norvane" / "control.sock"));
  EXPECT_FALSE(fs::exists(root() / "run" / "norvane" / "agent-grant-v1.sock"));
}

// The generation of the model feed the daemon answers `operation` with, as JSON text; "none" for a failed call.
std::string feed_generation(const Resident& resident, std::string_view operation) {
  auto request = echo();
  request.operation_id = std::string(operation);
  request.payload = norvane_domain::json::Value(norvane_domain::json::Object{});
  auto reply = resident.control->call_wire(std::move(request));
  if (!reply || reply->error || !reply->data || !reply->data->is_object()) return "none";
  const auto* selected = reply->data->get_object().if_contains("selected");
  const auto* generation = selected && selected->is_object() ? selected->get_object().if_contains("generation") : nullptr;
  return generation ? norvane_domain::json::to_compact(*generation) : "none";
}

// A demo that follows changes keeps them in the daemon's storage root, as the daemon keeps its data: a new
// start of the desktop finds them, and a start from another state, or with the kept file removed, begins
// afresh.
TEST_F(ResidentStartTest, AFollowedStateIsKeptInTheStorageRootAcrossANewStart) {
  const std::string state = R"({"follows_changes":true,"data":{"GetModelFeedStatus":{"selected":{"generation":3}}}})";
  ::setenv("NORVANE_STANDIN_STATE", state.c_str(), 1);
  {
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
    EXPECT_EQ(feed_generation(*resident, "GetModelFeedStatus"), "3");
    EXPECT_EQ(feed_generation(*resident, "RefreshModelFeed"), "4");
  }
  const auto kept = [&] {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root() / "storage"))
      if (entry.path().filename().string().starts_with("standin-followed-")) files.push_back(entry.path());
    return files;
  };
  ASSERT_EQ(kept().size(), 1u);
  {
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
    EXPECT_EQ(feed_generation(*resident, "GetModelFeedStatus"), "4");
  }
  fs::remove(kept().front());
  {
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
    EXPECT_EQ(feed_generation(*resident, "GetModelFeedStatus"), "3");
    EXPECT_EQ(feed_generation(*resident, "RefreshModelFeed"), "4");
  }
  // Another beginning does not take up what was kept from this one, which stays for a start from it.
  const std::string other = R"({"follows_changes":true,"data":{"GetModelFeedStatus":{"selected":{"generation":7}}}})";
  ::setenv("NORVANE_STANDIN_STATE", other.c_str(), 1);
  {
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
    EXPECT_EQ(feed_generation(*resident, "GetModelFeedStatus"), "7");
    EXPECT_EQ(feed_generation(*resident, "RefreshModelFeed"), "4");
  }
  EXPECT_EQ(kept().size(), 2u);
  ::setenv("NORVANE_STANDIN_STATE", state.c_str(), 1);
  {
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
    EXPECT_EQ(feed_generation(*resident, "GetModelFeedStatus"), "4");
  }
}

// Reads leave the kept file as it is, but a scripted reply a read takes is a change like any other: a new
// start does not answer with it again.
TEST_F(ResidentStartTest, AScriptedReplyTakenByAReadStaysTakenAcrossANewStart) {
  const std::string state =
      R"({"follows_changes":true,"data":{"GetModelFeedStatus":{"selected":{"generation":3}}},)"
      R"("replies":{"GetClientServiceStatus":[{"data":{"selected":{"generation":9}}}]}})";
  ::setenv("NORVANE_STANDIN_STATE", state.c_str(), 1);
  {
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
    EXPECT_EQ(feed_generation(*resident, "GetModelFeedStatus"), "3");
    EXPECT_EQ(feed_generation(*resident, "GetClientServiceStatus"), "9");
    EXPECT_EQ(feed_generation(*resident, "GetClientServiceStatus"), "none");
  }
  {
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
    EXPECT_EQ(feed_generation(*resident, "GetClientServiceStatus"), "none");
    EXPECT_EQ(feed_generation(*resident, "GetModelFeedStatus"), "3");
  }
}

TEST_F(ResidentStartTest, AdoptsALiveDaemonCheckingTheProcessTheReceiptNames) {
  auto first = open();
  ASSERT_TRUE(first) << first.error();
  const pid_t child = first->owned->process;
  // The first desktop goes away without stopping its daemon.
  first->host_lock.reset();

  auto adopted = open();
  ASSERT_TRUE(adopted) << adopted.error();
  EXPECT_FALSE(adopted->owned);
  const auto& endpoint = std::get<norvane_client_core::LocalEndpoint>(adopted->control->transport());
  EXPECT_EQ(endpoint.expected_peer_pid(), child);
  EXPECT_TRUE(adopted->control->call_wire(echo()));
  adopted = std::unexpected(StartFailure("dropped"));
  EXPECT_FALSE(process_gone(child));

  // A receipt that names other sockets proves nothing: the daemon is still adopted, checked by user only.
  norvane_desktop::testing::write_file(root() / host_lock_name, "");
  auto unproven = open();
  ASSERT_TRUE(unproven) << unproven.error();
  EXPECT_FALSE(unproven->owned);
  EXPECT_EQ(std::get<norvane_client_core::LocalEndpoint>(unproven->control->transport()).expected_peer_pid(),
            std::nullopt);
  EXPECT_TRUE(unproven->control->call_wire(echo()));
}

TEST_F(ResidentStartTest, LeftoverSocketsOfAGoneDaemonAreReplacedByASpawn) {
  pid_t first_child = -1;
  {
    auto first = open();
    ASSERT_TRUE(first) << first.error();
    first_child = first->owned->process;
    // Killed, the daemon leaves its sockets behind.
    ::kill(first_child, SIGKILL);
  }
  ASSERT_TRUE(fs::exists(root() / "run" / "norvane" / "control.sock"));
  auto second = open();
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(second->owned);
  EXPECT_NE(second->owned->process, first_child);
  EXPECT_TRUE(second->control->call_wire(echo()));
}

// A home long enough that the agent-grant socket under the data root no longer fits in a socket address,
// while the control socket still does.
TEST_F(ResidentStartTest, ASocketPathTooLongFailsTheStartSayingWhichAndByHowMuch) {
  root_name = std::string(80 - data.path().native().size() - 1, 'h');
  const fs::path grant = root() / "run" / "norvane" / "agent-grant-v1.sock";
  ASSERT_EQ(grant.native().size(), 112u);
  auto refused = open();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), StartFailureKind::resident_endpoint_invalid);
  EXPECT_EQ(refused.error().cause, "The socket path " + grant.native() +
                                       " is 5 bytes too long (112 bytes, a Unix socket path holds at most 107)");
  // Nothing was spawned or made for the daemon, and the lock is free again.
  EXPECT_FALSE(fs::exists(record_path()));
  EXPECT_FALSE(fs::exists(root() / "run"));
  EXPECT_EQ(receipt_text(), "");
  EXPECT_TRUE(acquire_host_lock(root()));

  // The same home with a per-user runtime directory: the sockets lie there, private, and the daemon starts.
  const fs::path runtime = home.path() / "runtime";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const fs::path run = runtime / "ai.norvane.desktop" / "run";
  ASSERT_EQ(runtime_directory(root()), run);
  auto first = open();
  ASSERT_TRUE(first) << first.error();
  const pid_t child = first->owned->process;
  EXPECT_EQ(std::get<norvane_client_core::LocalEndpoint>(first->control->transport()).socket_path(),
            run / "norvane" / "control.sock");
  EXPECT_TRUE(fs::exists(run / "norvane" / "agent-grant-v1.sock"));
  EXPECT_FALSE(fs::exists(root() / "run"));
  for (const fs::path& made : {runtime / "ai.norvane.desktop", run}) {
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
  }
  const auto arguments = read_record(record_path()).arguments;
  const auto runtime_root = std::find(arguments.begin(), arguments.end(), "--runtime-root");
  ASSERT_NE(runtime_root, arguments.end());
  ASSERT_NE(runtime_root + 1, arguments.end());
  EXPECT_EQ(*(runtime_root + 1), run.string());

  // The receipt names the sockets actually used: a later desktop adopts the daemon there, checking its process.
  first->host_lock.reset();
  auto adopted = open();
  ASSERT_TRUE(adopted) << adopted.error();
  EXPECT_FALSE(adopted->owned);
  EXPECT_EQ(std::get<norvane_client_core::LocalEndpoint>(adopted->control->transport()).expected_peer_pid(), child);
  EXPECT_TRUE(adopted->control->call_wire(echo()));
}

// Only a real directory of this user that nobody else can write into holds the daemon's runtime directory.
TEST_F(ResidentStartTest, TheRuntimeDirectoryIsThePerUserOneOnlyWhenItIsPrivate) {
  const fs::path base = home.path() / "base";
  fs::create_directory(base);
  fs::create_directory_symlink(base, home.path() / "link");
  norvane_desktop::testing::write_file(home.path() / "file", "");
  const fs::path fallback = root() / "run";
  struct Case {
    std::optional<std::string> variable;
    fs::perms mode;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, fs::perms::owner_all, fallback},
      {base.string(), fs::perms::owner_all, base / "ai.norvane.desktop" / "run"},
      {base.string(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
       base / "ai.norvane.desktop" / "run"},
      {base.string(), fs::perms::owner_all | fs::perms::group_write, fallback},
      {base.string(), fs::perms::owner_all | fs::perms::others_write, fallback},
      {(home.path() / "link").string(), fs::perms::owner_all, fallback},
      {(home.path() / "file").string(), fs::perms::owner_all, fallback},
      {(home.path() / "missing").string(), fs::perms::owner_all, fallback},
      {"relative/run", fs::perms::owner_all, fallback},
      {"", fs::perms::owner_all, fallback},
  };
  for (const Case& check : cases) {
    fs::permissions(base, check.mode, fs::perm_options::replace);
    if (check.variable) {
      ::setenv("XDG_RUNTIME_DIR", check.variable->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(runtime_directory(root()), check.expected) << check.variable.value_or("(unset)");
  }
}

// A private runtime directory so deep that the sockets would not fit gives way to the data root's when that
// one fits; when neither fits the private one stays, and the start names what is too long, one byte as one.
TEST_F(ResidentStartTest, ARuntimeDirectoryTooDeepForTheSocketsGivesWayToTheDataRoots) {
  const fs::path deep = home.path() / std::string(80, 'd');
  fs::create_directory(deep);
  fs::permissions(deep, fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
  ASSERT_TRUE(socket_path_overrun(deep / "ai.norvane.desktop" / "run"));
  EXPECT_EQ(runtime_directory(root()), root() / "run");

  root_name = std::string(80 - data.path().native().size() - 1 - 4, 'h');
  const fs::path grant = root() / "run" / "norvane" / "agent-grant-v1.sock";
  ASSERT_EQ(grant.native().size(), 108u);
  EXPECT_EQ(runtime_directory(root()), deep / "ai.norvane.desktop" / "run");
  EXPECT_EQ(socket_path_overrun(root() / "run"),
            "The socket path " + grant.native() +
                " is 1 byte too long (108 bytes, a Unix socket path holds at most 107)");
}

TEST_F(ResidentStartTest, EachFailedStartHasItsCodeStopsTheChildAndWritesNoReceipt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fail:storage_locked", "DAEMON_STORAGE_LOCKED"},
      {"fail:gateway_unavailable", "DAEMON_GATEWAY_UNAVAILABLE"},
      {"fail:no_such_code", "DAEMON_READY_INVALID"},
      {"exit", "PROTECTED_CHANNEL_CLOSED"},
      {"garbage", "DAEMON_READY_INVALID"},
      {"mismatch:role", "DAEMON_READY_MISMATCH"},
      {"mismatch:schema", "DAEMON_READY_MISMATCH"},
      {"mismatch:process_id", "DAEMON_READY_MISMATCH"},
      {"mismatch:control_endpoint", "DAEMON_READY_MISMATCH"},
      {"mismatch:gateway_listen", "DAEMON_READY_MISMATCH"},
  };
  for (const auto& [mode, code] : cases) {
    // A root of its own: the sockets a failed daemon leaves without a receipt would be adopted.
    root_name = mode.substr(mode.find(':') + 1);
    ::setenv("NORVANE_STANDIN_START", mode.c_str(), 1);
    auto resident = open();
    ASSERT_FALSE(resident) << mode;
    EXPECT_EQ(resident.error().code(), code) << mode;
    const StartRecord record = read_record(record_path());
    EXPECT_TRUE(process_gone(record.pid)) << mode;
    EXPECT_EQ(receipt_text(), "") << mode;
    // The lock is free again.
    EXPECT_TRUE(acquire_host_lock(root())) << mode;
  }
  ::unsetenv("NORVANE_STANDIN_START");
  root_name = "fresh";
  auto missing = open_resident(root(), home.path() / "norvaned", cancel, NativeDiagnostics{}, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), StartFailureKind::daemon_binary_unavailable);
  // A file that resolves but cannot be executed fails the spawn itself.
  norvane_desktop::testing::write_file(home.path() / "norvaned", "#!/bin/sh\n");
  ::chmod((home.path() / "norvaned").c_str(), 0644);
  auto not_executable = open_resident(root(), home.path() / "norvaned", cancel, NativeDiagnostics{}, std::nullopt);
  ASSERT_FALSE(not_executable);
  EXPECT_EQ(not_executable.error(), StartFailureKind::daemon_start_failed);

  cancel->store(true);
  auto cancelled = open();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), StartFailureKind::daemon_start_cancelled);
}

TEST_F(ResidentStartTest, CancelDuringTheReadyWaitKillsADaemonThatIgnoresShutdown) {
  ::setenv("NORVANE_STANDIN_START", "stall", 1);
  ::setenv("NORVANE_STANDIN_SHUTDOWN", "ignore", 1);
  // The exit is asked for once the daemon runs (it writes its record first), however long its start takes.
  std::chrono::steady_clock::time_point asked;
  std::thread exit_request([this, &asked] {
    for (int turn = 0; turn < 12'000 && !fs::exists(record_path()); ++turn) std::this_thread::sleep_for(5ms);
    asked = std::chrono::steady_clock::now();
    cancel->store(true);
  });
  auto resident = open();
  exit_request.join();
  const auto elapsed = std::chrono::steady_clock::now() - asked;
  ASSERT_FALSE(resident);
  EXPECT_EQ(resident.error(), StartFailureKind::daemon_start_cancelled);
  EXPECT_TRUE(process_gone(read_record(record_path()).pid));
  // 2 s for the shutdown to be heeded, then the kill (with room for a busy machine).
  EXPECT_GE(elapsed, 2s);
  EXPECT_LT(elapsed, 25s);
}

TEST_F(ResidentStartTest, ProgressFramesComeBeforeTheReady) {
  ::setenv("NORVANE_STANDIN_PROGRESS", "source_check,backup", 1);
  NativeDiagnostics diagnostics;
  diagnostics.upgrade_phase = std::make_shared<norvane_host_runtime::storage_progress::UpgradePhaseCell>();
  auto resident = open_resident(root(), standin, cancel, diagnostics, std::nullopt);
  ASSERT_TRUE(resident) << resident.error();
  EXPECT_TRUE(resident->owned);
  EXPECT_EQ(diagnostics.upgrade_phase->load(), norvane_host_runtime::storage_progress::StorageUpgradePhase::backup);
}

TEST_F(ResidentStartTest, AChangedListenerThatFailedToStartIsRefusedUntilRecovered) {
  {
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
  }
  // The daemon keeps a last-known-good file from now on; the user asks for every interface.
  norvane_desktop::testing::write_file(root() / "gateway.lkg", "{}");
  const auto port = listener_config().applied->port;
  ASSERT_TRUE(norvane_desktop::gateway_address::configure(
      root(), {.address = "0.0.0.0", .port_mode = listener::GatewayPortModeV1::automatic, .port = {}}));

  ::setenv("NORVANE_STANDIN_START", "fail:gateway_unavailable", 1);
  auto failed = open();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), StartFailureKind::daemon_gateway_unavailable);
  auto config = listener_config();
  ASSERT_TRUE(config.operation);
  EXPECT_EQ(config.operation->state, listener::GatewayListenerOperationStateV1::failed);
  EXPECT_EQ(config.operation->error_code, "GATEWAY_START_FAILED");
  EXPECT_EQ(config.desired.port, port);

  ::unsetenv("NORVANE_STANDIN_START");
  auto refused = open();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), StartFailureKind::gateway_listener_change_not_authorized);

  ASSERT_TRUE(norvane_desktop::gateway_address::recover(root()));
  auto recovered = open();
  ASSERT_TRUE(recovered) << recovered.error();
  config = listener_config();
  EXPECT_EQ(config.applied->address, "127.0.0.1");
  EXPECT_EQ(config.applied->port, port);
  EXPECT_EQ(config.operation->state, listener::GatewayListenerOperationStateV1::succeeded);
}

TEST_F(ResidentStartTest, AChangeToAllInterfacesGoesThroughThePendingOperation) {
  {
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
  }
  norvane_desktop::testing::write_file(root() / "gateway.lkg", "{}");
  const auto port = listener_config().applied->port;
  ASSERT_TRUE(norvane_desktop::gateway_address::configure(
      root(), {.address = "0.0.0.0", .port_mode = listener::GatewayPortModeV1::automatic, .port = {}}));
  auto resident = open();
  ASSERT_TRUE(resident) << resident.error();
  const auto config = listener_config();
  EXPECT_EQ(config.applied->address, "0.0.0.0");
  EXPECT_EQ(config.applied->port, port);
  EXPECT_EQ(config.operation->state, listener::GatewayListenerOperationStateV1::succeeded);
}

TEST(DaemonArguments, OptionalArgumentsFollowTheFixedOnesInTheirOrder) {
  const auto listen = *norvane_host_runtime::socket_address::SocketAddress::parse("[::1]:4100");
  const auto session = norvane_diagnostics::identity::SpanId::parse("00112233445566778899aabbccddeeff").value();
  const std::vector<std::string> fixed = {"--role", "all", "--storage-root", "/d/storage", "--runtime-root", "/d/run",
                                          "--listen", "[::1]:4100", "--lkg", "/d/gateway.lkg", "--shutdown-fd", "3",
                                          "--capability-fd", "4", "--capability-ack-fd", "5"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> all = fixed;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  struct Case {
    DaemonArguments arguments;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{.root = "/d", .runtime_dir = "/d/run", .listen = listen, .diagnostics_root = "", .parent_session = session}, fixed},
      {{.root = "/d", .runtime_dir = "/d/run", .listen = listen, .diagnostics_root = "logs", .parent_session = session}, fixed},
      {{.root = "/d", .runtime_dir = "/d/run", .listen = listen, .diagnostics_root = "/logs"}, with({"--diagnostics-root", "/logs"})},
      {{.root = "/d",
        .runtime_dir = "/d/run",
        .listen = listen,
        .diagnostics_root = "/logs",
        .parent_session = session,
        .sidecar = std::pair{fs::path("/bin/cliproxyapi"), std::string(64, 'a')},
        .codex_desktop_engine = fs::path("/opt/codex/engine")},
       with({"--diagnostics-root", "/logs", "--diagnostics-parent-session", "00112233445566778899aabbccddeeff",
             "--cpa-binary", "/bin/cliproxyapi", "--cpa-sha256", std::string(64, 'a'), "--codex-desktop-engine",
             "/opt/codex/engine"})},
  };
  for (const Case& check : cases) EXPECT_EQ(daemon_arguments(check.arguments), check.expected);
}

TEST(DaemonExecutable, LiesBesideTheRunningExecutable) {
  auto path = daemon_executable_beside_self();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "norvaned");
  EXPECT_EQ(path->parent_path(), fs::read_symlink("/proc/self/exe").parent_path());
}

// Diagnostics whose records stay in a queue for the test to read.
struct CapturedPort {
  NativeDiagnostics native;
  norvane_diagnostics::queue::QueueReceiver receiver;
};

CapturedPort captured_port() {
  namespace diagnostics = norvane_diagnostics;
  auto [emitter, receiver] = norvane_desktop::testing::captured_emitter();
  auto stages = std::make_shared<diagnostics::runtime::StageInner>();
  stages->emitter = emitter;
  stages->clock = diagnostics::clock::system_clock();
  NativeDiagnostics native;
  native.port = {diagnostics::context::DiagnosticHandle(emitter), diagnostics::runtime::StageReporter(stages), {}};
  return {std::move(native), std::move(receiver)};
}

// The stages, the ready read and the child's exit go through the port handed to the start.
TEST_F(ResidentStartTest, ReportsItsStagesTheReadyReadAndTheChildsExit) {
  namespace diagnostics = norvane_diagnostics;
  auto [native, receiver] = captured_port();
  {
    auto resident = open_resident(root(), standin, cancel, native, std::nullopt);
    ASSERT_TRUE(resident) << resident.error();
  }
  std::vector<std::string> startup_events;
  for (const auto& line : receiver.drain()) {
    auto record = diagnostics::record::decode_jsonl(line).value();
    const std::string tag(record.event.tag());
    if (auto* begin = std::get_if<diagnostics::event::startup::StageBegin>(&record.event)) {
      startup_events.push_back(tag + " " + std::string(norvane_domain::json::codec::to_compact(begin->stage)));
    } else if (auto* end = std::get_if<diagnostics::event::startup::StageEnd>(&record.event)) {
      startup_events.push_back(tag + " " + norvane_domain::json::codec::to_compact(end->outcome));
    } else if (tag == "ready_read" || tag == "child_exit") {
      startup_events.push_back(tag + " " + norvane_domain::json::codec::to_compact(record.event));
    }
  }
  ASSERT_EQ(startup_events.size(), 12u) << ::testing::PrintToString(startup_events);
  EXPECT_EQ(startup_events[0], R"(stage_begin "root_validate")");
  EXPECT_EQ(startup_events[1], R"(stage_end "completed")");
  EXPECT_EQ(startup_events[6], R"(stage_begin "spawn")");
  EXPECT_EQ(startup_events[8], R"(stage_begin "ready_wait")");
  EXPECT_TRUE(startup_events[9].starts_with(R"(ready_read {"ready_read":{"direction":"read","ok":true,)"))
      << startup_events[9];
  EXPECT_EQ(startup_events[10], R"(stage_end "completed")");
  EXPECT_EQ(startup_events[11], R"(child_exit {"child_exit":{"exit_code":0,"verified":true}})");
}

// A start refused for its socket path ends the lock stage as failed, so the log says where and why it stopped.
TEST_F(ResidentStartTest, ASocketPathTooLongIsLoggedWithItsStage) {
  namespace diagnostics = norvane_diagnostics;
  root_name = std::string(80 - data.path().native().size() - 1, 'h');
  auto [native, receiver] = captured_port();
  auto refused = open_resident(root(), standin, cancel, native, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), StartFailureKind::resident_endpoint_invalid);
  std::vector<std::string> ends;
  for (const auto& line : receiver.drain()) {
    auto record = diagnostics::record::decode_jsonl(line).value();
    if (auto* end = std::get_if<diagnostics::event::startup::StageEnd>(&record.event)) {
      ends.push_back(norvane_domain::json::codec::to_compact(end->stage) + " " +
                     norvane_domain::json::codec::to_compact(end->outcome));
    }
  }
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(ends.back(), R"("resident_lock" {"failed":{"code":"invalid_configuration"}})");
}

// A daemon that died and was reaped by a question about it still has its end reported by the stop.
TEST_F(ResidentStartTest, TheStopReportsTheExitOfADaemonAlreadyReaped) {
  auto [native, receiver] = captured_port();
  {
    auto resident = open_resident(root(), standin, cancel, native, std::nullopt);
    ASSERT_TRUE(resident) << resident.error();
    ASSERT_EQ(::kill(resident->owned->process, SIGKILL), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (resident->owned->running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(resident->owned->process_exited);
  }
  std::vector<std::string> exits;
  for (const auto& line : receiver.drain()) {
    auto record = norvane_diagnostics::record::decode_jsonl(line).value();
    if (record.event.tag() == "child_exit") exits.push_back(norvane_domain::json::codec::to_compact(record.event));
  }
  EXPECT_EQ(exits, std::vector<std::string>{R"({"child_exit":{"signal":9,"verified":true}})"});
}

// A socket listening on the loopback address with `port`, as another program's server would; invalid when
// the port is taken.
FileDescriptor listening_on(std::uint16_t port) {
  FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in wanted{};
  wanted.sin_family = AF_INET;
  wanted.sin_port = htons(port);
  wanted.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&wanted), sizeof wanted) != 0 ||
      ::listen(socket.get(), 4) != 0) {
    socket.reset();
  }
  return socket;
}

// Another program that takes the gateway's port after the desktop let go of it and before the daemon binds
// it: the stand-in tells the address and waits, the test listens there, then lets the stand-in bind.
class PortTaker {
 public:
  explicit PortTaker(fs::path hold) : hold_(std::move(hold)) {
    ::setenv("NORVANE_STANDIN_HOLD_BEFORE_BIND", hold_.c_str(), 1);
  }
  ~PortTaker() { ::unsetenv("NORVANE_STANDIN_HOLD_BEFORE_BIND"); }

  // The port taken, once the stand-in has said which; none when it never did.
  std::optional<std::uint16_t> take() {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!fs::exists(hold_) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    if (!fs::exists(hold_)) return std::nullopt;
    auto address = norvane_host_runtime::socket_address::SocketAddress::parse(norvane_desktop::testing::read_file(hold_));
    if (!address || address->text() != "127.0.0.1:" + std::to_string(address->port)) return std::nullopt;
    socket_ = listening_on(address->port);
    if (!socket_.valid()) return std::nullopt;
    norvane_desktop::testing::write_file(fs::path(hold_.native() + ".taken"), "");
    return address->port;
  }

 private:
  fs::path hold_;
  FileDescriptor socket_;
};

std::size_t starts_in(const fs::path& history) {
  std::istringstream lines(norvane_desktop::testing::read_file(history));
  std::size_t starts = 0;
  for (std::string line; std::getline(lines, line);) starts += line.starts_with("start ") ? 1 : 0;
  return starts;
}

// A port the start chose itself and lost to another program before the daemon bound it is given up: the
// start chooses another, says so in the log, and the daemon comes up there.
TEST_F(ResidentStartTest, AnAutomaticPortTakenBeforeTheDaemonBindsItIsChosenAfresh) {
  namespace diagnostics = norvane_diagnostics;
  ::setenv("NORVANE_STANDIN_HISTORY", (home.path() / "history").c_str(), 1);
  auto [native, receiver] = captured_port();
  PortTaker taker(home.path() / "hold");
  auto start = std::async(std::launch::async, [&, native = native] {
    return open_resident(root(), standin, cancel, native, std::nullopt);
  });
  const auto taken = taker.take();
  auto resident = start.get();
  ASSERT_TRUE(taken);
  ASSERT_TRUE(resident) << resident.error();

  const auto config = listener_config();
  ASSERT_TRUE(config.applied);
  const std::uint16_t port = config.applied->port;
  EXPECT_NE(port, *taken);
  EXPECT_EQ(config.desired.port, port);
  EXPECT_EQ(config.desired.port_mode, listener::GatewayPortModeV1::automatic);
  auto recorded = norvane_desktop::resident_ownership::recorded_gateway_address(resident->host_lock);
  ASSERT_TRUE(recorded && *recorded);
  EXPECT_EQ((*recorded)->port, port);
  EXPECT_EQ(starts_in(home.path() / "history"), 2u);
  // Both ports lie outside the range the kernel gives out by itself.
  if (const auto ephemeral = listener::read_port_range()) {
    for (std::uint16_t chosen : {*taken, port}) {
      EXPECT_TRUE(chosen < ephemeral->first || chosen > ephemeral->last) << chosen;
    }
  }

  std::vector<std::string> retries;
  for (const auto& line : receiver.drain()) {
    auto record = diagnostics::record::decode_jsonl(line).value();
    if (record.event.tag() == "gateway_port_retry") retries.push_back(norvane_domain::json::codec::to_compact(record.event));
  }
  EXPECT_EQ(retries, std::vector<std::string>{R"({"gateway_port_retry":{"taken_port":)" + std::to_string(*taken) +
                                              R"(,"port":)" + std::to_string(port) + "}}"});
}

// A port the listener already had (the user's own, or one an earlier start chose) is not given up: held by
// another program before the start it is refused at once, taken before the daemon binds it the start fails.
TEST_F(ResidentStartTest, APortTheListenerAlreadyHadKeepsItsRefusalWhenAnotherProgramHoldsIt) {
  struct Case {
    std::string name;
    bool fixed;         // the user's port, else the one the first start chose
    bool held_before;   // held from before the start, else taken between the release and the daemon's bind
    std::string code;
  };
  const std::vector<Case> cases = {
      {"fixed-held", true, true, "GATEWAY_LISTENER_ADDRESS_UNAVAILABLE"},
      {"fixed-taken", true, false, "DAEMON_GATEWAY_UNAVAILABLE"},
      {"automatic-held", false, true, "GATEWAY_LISTENER_ADDRESS_UNAVAILABLE"},
      {"automatic-taken", false, false, "DAEMON_GATEWAY_UNAVAILABLE"},
  };
  for (const auto& [name, fixed, held_before, code] : cases) {
    root_name = name;
    const fs::path history = home.path() / (name + ".history");
    ::setenv("NORVANE_STANDIN_HISTORY", history.c_str(), 1);
    {
      auto first = open();
      ASSERT_TRUE(first) << name << ": " << first.error();
    }
    std::uint16_t port = listener_config().applied->port;
    if (fixed) {
      // A port of the user's choosing that nothing holds now, chosen where nothing else is handed it.
      const fs::path scratch = home.path() / (name + ".scratch");
      fs::create_directory(scratch);
      auto free = listener::GatewayListenerStore(scratch).reserve();
      ASSERT_TRUE(free) << name;
      port = std::move(*free).release().port;
      ASSERT_TRUE(norvane_desktop::gateway_address::configure(
          root(), {.address = "127.0.0.1", .port_mode = listener::GatewayPortModeV1::fixed, .port = port}));
    }
    FileDescriptor holder;
    std::optional<PortTaker> taker;
    if (held_before) {
      holder = listening_on(port);
      ASSERT_TRUE(holder.valid()) << name;
    } else {
      taker.emplace(home.path() / (name + ".hold"));
    }
    const std::size_t starts_before = starts_in(history);
    auto start = std::async(std::launch::async, [&] { return open(); });
    if (taker) {
      EXPECT_EQ(taker->take(), port) << name;
    }
    auto refused = start.get();
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().code(), code) << name;
    EXPECT_EQ(starts_in(history) - starts_before, held_before ? 0u : 1u) << name;
    EXPECT_EQ(listener_config().desired.port, port) << name;
  }
}

// Not a check: the time from the start to a first answered control call, for the record.
TEST_F(ResidentStartTest, TimeToAUsableControlClient) {
  std::vector<double> milliseconds;
  for (int run = 0; run < 7; ++run) {
    const auto start = std::chrono::steady_clock::now();
    auto resident = open();
    ASSERT_TRUE(resident) << resident.error();
    ASSERT_TRUE(resident->control->call_wire(echo()));
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  RecordProperty("median_ms", std::to_string(milliseconds[milliseconds.size() / 2]));
  std::printf("open_resident to a usable control client: median %.1f ms (min %.1f, max %.1f)\n",
              milliseconds[milliseconds.size() / 2], milliseconds.front(), milliseconds.back());
}

}  // namespace
