#include "norvane/desktop/gateway_address.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "desktop_test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace listener = norvane_host_runtime::gateway_listener;
using namespace norvane_desktop::gateway_address;
using norvane_desktop::bootstrap::StartFailureKind;
using norvane_desktop::testing::TemporaryDirectory;
using State = listener::GatewayListenerOperationStateV1;

// Whether `body` holds in a child process that `prepare` set up (its limits, its user), so that they
// never reach the test process.
bool holds_in_child(const std::function<void()>& prepare, const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    prepare();
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Files may not grow past one byte: every write of the store fails, as on a full disk.
void full_disk() {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit one_byte{1, 1};
  ::setrlimit(RLIMIT_FSIZE, &one_byte);
}

class GatewayAddressTest : public ::testing::Test {
 protected:
  const fs::path& root() const { return directory.path(); }
  listener::GatewayListenerStore store() const { return listener::GatewayListenerStore(root()); }
  bool file_exists() const { return fs::exists(root() / listener::file_name); }

  // A daemon started once on a port the system chose, with its address applied.
  SocketAddress started_once() {
    auto reserved = reserve(root(), std::nullopt, false);
    EXPECT_TRUE(reserved);
    const SocketAddress address = std::move(reserved->first).release();
    ActivationGuard guard(root());
    EXPECT_TRUE(guard.succeeded(address));
    return address;
  }

  TemporaryDirectory directory;
};

TEST_F(GatewayAddressTest, FreshRootBindsLoopbackAndRecordsItWithoutAnOperation) {
  const SocketAddress address = started_once();
  EXPECT_EQ(address.text().substr(0, 10), "127.0.0.1:");
  auto config = norvane_desktop::gateway_address::status(root());
  ASSERT_TRUE(config);
  ASSERT_TRUE(config->applied);
  EXPECT_EQ(config->applied->port, address.port);
  EXPECT_FALSE(config->operation);
}

// A refusal of the store fails the start with the store's own code.
TEST(GatewayStartFailureTest, EachStoreRefusalIsTheStartFailureOfItsCode) {
  using listener::GatewayListenerError;
  for (const auto error : {GatewayListenerError::config_invalid, GatewayListenerError::config_unavailable,
                           GatewayListenerError::address_unavailable, GatewayListenerError::config_unreadable}) {
    EXPECT_EQ(code_text(start_failure_kind(error)), listener::text(error));
  }
}

TEST_F(GatewayAddressTest, LastKnownGoodRequiresTheAddressTheReceiptAndTheStoreAgreeOn) {
  auto missing = reserve(root(), std::nullopt, true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), StartFailureKind::gateway_listener_config_missing);
  EXPECT_FALSE(file_exists());

  const SocketAddress address = started_once();
  SocketAddress other_port = address;
  other_port.port = address.port == 65535 ? 1 : address.port + 1;
  struct Case {
    std::optional<SocketAddress> recorded;
    StartFailureKind kind;
  };
  for (const Case& check : {Case{std::nullopt, StartFailureKind::gateway_listener_applied_missing},
                            Case{other_port, StartFailureKind::gateway_listener_applied_mismatch}}) {
    auto refused = reserve(root(), check.recorded, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), check.kind);
  }
  // Refusals closed their sockets: the address can be reserved again, and unchanged it is accepted.
  auto accepted = reserve(root(), address, true);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(accepted->second, address);
}

TEST_F(GatewayAddressTest, AFailedChangeIsRefusedUntilRecovered) {
  const SocketAddress address = started_once();
  ASSERT_TRUE(configure(root(), {.address = "0.0.0.0", .port_mode = listener::GatewayPortModeV1::automatic, .port = {}}));
  {
    auto reserved = reserve(root(), address, true);
    ASSERT_TRUE(reserved) << reserved.error();
    EXPECT_EQ(reserved->second.text(), "0.0.0.0:" + std::to_string(address.port));
    ActivationGuard dropped_armed(root());
  }
  auto config = norvane_desktop::gateway_address::status(root());
  EXPECT_EQ(config->operation->state, State::failed);
  EXPECT_EQ(config->operation->error_code, "GATEWAY_START_FAILED");

  auto refused = reserve(root(), address, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), StartFailureKind::gateway_listener_change_not_authorized);

  ASSERT_TRUE(recover(root()));
  auto back = reserve(root(), address, true);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->second, address);
}

TEST_F(GatewayAddressTest, ADisarmedGuardWritesNothing) {
  const SocketAddress address = started_once();
  struct stat before {};
  ::stat((root() / listener::file_name).c_str(), &before);
  {
    ActivationGuard guard(root());
    ASSERT_TRUE(guard.succeeded(address));
    EXPECT_FALSE(guard.armed());
    ::stat((root() / listener::file_name).c_str(), &before);
  }
  struct stat after {};
  ::stat((root() / listener::file_name).c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
  // A failing mark leaves the guard armed.
  ActivationGuard guard(root());
  SocketAddress elsewhere = address;
  elsewhere.port = address.port == 65535 ? 1 : address.port + 1;
  auto refused = guard.succeeded(elsewhere);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), StartFailureKind::gateway_listener_config_invalid);
  EXPECT_TRUE(guard.armed());
}

TEST_F(GatewayAddressTest, OnAFullDiskAnUnchangedListenerStartsAndAChangeIsRefused) {
  const SocketAddress address = started_once();
  const auto before = norvane_desktop::gateway_address::status(root());
  ASSERT_TRUE(before);
  EXPECT_TRUE(holds_in_child(full_disk, [&] {
    auto reserved = reserve(root(), address, true);
    if (!reserved || reserved->second != address) return false;
    std::move(reserved->first).release();
    ActivationGuard guard(root());
    return guard.succeeded(address).has_value() && !guard.armed();
  }));
  EXPECT_EQ(norvane_desktop::gateway_address::status(root()), before);

  // A change cannot even be asked for: the restart is never reached.
  EXPECT_TRUE(holds_in_child(full_disk, [&] {
    auto configured = configure(root(), {.address = "0.0.0.0", .port_mode = listener::GatewayPortModeV1::automatic, .port = {}});
    return !configured && configured.error() == "GATEWAY_LISTENER_CONFIG_UNAVAILABLE";
  }));
  EXPECT_EQ(norvane_desktop::gateway_address::status(root()), before);
}

// An unreadable store is not called invalid, whose remedy (a reset) would rewrite the user's file: its code
// says it cannot be read, and the cause names the file and the permission to give back.
TEST_F(GatewayAddressTest, AnUnreadableStoreSaysWhichFileAndWhatToDo) {
  started_once();
  const fs::path file = root() / listener::file_name;
  fs::permissions(file, fs::perms::none);
  // The administrator reads every file: the check runs as a user without that right.
  const auto as_other_user = [&] {
    if (::geteuid() != 0) return;
    fs::permissions(root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
  };
  EXPECT_TRUE(holds_in_child(as_other_user, [&] {
    auto refused = reserve(root(), std::nullopt, false);
    const auto status = norvane_desktop::gateway_address::status(root());
    return !refused && refused.error() == StartFailureKind::gateway_listener_config_unreadable && refused.error().cause &&
           refused.error().cause->find(file.native()) != std::string::npos &&
           refused.error().cause->find("cannot read") != std::string::npos && !status &&
           status.error() == "GATEWAY_LISTENER_CONFIG_UNREADABLE";
  }));
}

}  // namespace
