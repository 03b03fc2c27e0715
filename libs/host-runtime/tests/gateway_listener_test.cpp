/*
 * Exercises saving, reserving, changing, confirming and recovering the gateway's listening
 * address, using a temporary folder and real sockets, and checks how an automatic port is picked.
 * Store calls share state through the saved file, because the fixture makes a new store each time;
 * the bound sockets live apart, in the reservation objects. A change runs through configure,
 * reserve, release and then mark_applied or mark_failed. A reserved port stays taken until its
 * reservation is released, so the order of the releases matters throughout. The port arithmetic
 * and the range parser are tested directly, without a store.
 */
#include "norvane/host_runtime/gateway_listener.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "norvane/domain/json/codec.hpp"

namespace {

namespace fs = std::filesystem;
using namespace norvane_host_runtime::gateway_listener;
using State = GatewayListenerOperationStateV1;

class GatewayListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
    // writable array and not a string literal.
    char pattern[] = "/tmp/gateway-listener-XXXXXX";
    root = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(root); }

  // Each call makes a new store, so two calls can agree only through what is on disk. The clock is
  // pinned to 1700000000, which lets a test compare a completion time exactly.
  GatewayListenerStore store() const {
    return GatewayListenerStore(root, [] { return std::optional<std::uint64_t>(1700000000); });
  }
  // A missing file also reads as an empty string, so use exists() to tell absent from empty.
  std::string file() const {
    std::ifstream in(root / file_name);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Replaces the whole contents. The temporary stream closes at the end of the statement, so a
  // load that follows sees every byte.
  void write(const std::string& text) const { std::ofstream(root / file_name) << text; }
  // symlink_status looks at the name itself and does not follow it, so a link counts as present
  // even when its target does not exist.
  bool exists() const { return fs::exists(fs::symlink_status(root / file_name)); }

  fs::path root;
};

// Kept outside the tests because the loop in FilesThatDoNotLoad has a variable named text, which
// hides the function text there.
std::string code_of(GatewayListenerError error) { return std::string(text(error)); }

TEST_F(GatewayListenerTest, FirstReservationBindsALoopbackPortAndKeepsIt) {
  // A missing file is a success holding an empty optional, so callers test two levels: whether the
  // read worked, then whether a configuration was there. load_or_default fills the gap without
  // writing the default to disk.
  auto absent = store().load();
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
  EXPECT_EQ(store().load_or_default(), GatewayListenerConfigV1::default_config());
  EXPECT_FALSE(exists());

  auto reservation = store().reserve();
  ASSERT_TRUE(reservation);
  ASSERT_TRUE(reservation->holds_socket());
  const auto address = reservation->address();
  EXPECT_EQ(address.text().substr(0, 10), "127.0.0.1:");
  EXPECT_NE(address.port, 0);
  const std::string port = std::to_string(address.port);
  // Pins the exact bytes: two-space indentation, no applied or operation member while they are
  // absent, and no line feed at the end. The port is already on disk when reserve returns.
  EXPECT_EQ(file(), "{\n  \"schema_version\": \"norvane.gateway-listener/v1\",\n  \"desired\": {\n    \"address\": "
                    "\"127.0.0.1\",\n    \"port_mode\": \"automatic\",\n    \"port\": " +
                        port + "\n  }\n}");
  // While held, nobody else may have the port.
  auto second = store().reserve();
  // Once an automatic port is recorded, a busy port makes reserve fail; it does not quietly move
  // to another one. forget_port is the way to allow that.
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), GatewayListenerError::address_unavailable);
  // Hands back the address and gives up the port. If it were still held, the reserve below would
  // fail like the one above.
  EXPECT_EQ(std::move(*reservation).release(), address);

  // The same automatic port and no operation: nothing is written.
  struct stat before {};
  ::stat((root / file_name).c_str(), &before);
  auto again = store().reserve();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->address(), address);
  struct stat after {};
  ::stat((root / file_name).c_str(), &after);
  // A save that put a new file in the place of the old one would show up as a different inode
  // number.
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(GatewayListenerTest, AChangeRunsFromSubmittedThroughRestartingToSucceeded) {
  auto first = store().reserve();
  ASSERT_TRUE(first);
  const auto port = std::move(*first).release().port;
  // There is no operation yet, and mark_applied accepts that as long as the address agrees with
  // the desired one.
  ASSERT_TRUE(store().mark_applied(*parse_ipv4("127.0.0.1", port)));

  // Only the address changes: the automatic port stays.
  auto configured = store().configure({.address = "0.0.0.0", .port_mode = GatewayPortModeV1::automatic, .port = {}});
  ASSERT_TRUE(configured);
  // An empty port in automatic mode means "keep the recorded one", not "choose again".
  EXPECT_EQ(configured->desired.port, port);
  ASSERT_TRUE(configured->operation);
  EXPECT_EQ(configured->operation->state, State::submitted);
  EXPECT_EQ(configured->operation->operation_id.size(), 32u);

  auto reserved = store().reserve();
  ASSERT_TRUE(reserved);
  EXPECT_EQ(reserved->config().operation->state, State::restarting);
  const auto address = std::move(*reserved).release();
  EXPECT_EQ(address.text(), "0.0.0.0:" + std::to_string(port));

  // Confirming the address both ends the operation, stamped with the pinned clock, and records the
  // address as applied.
  auto applied = store().mark_applied(address);
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->operation->state, State::succeeded);
  EXPECT_EQ(applied->operation->completed_at_unix, 1700000000u);
  EXPECT_EQ(applied->applied->address, "0.0.0.0");
  // A finished operation stays as it is.
  auto failed = store().mark_failed("GATEWAY_START_FAILED");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->operation->state, State::succeeded);
  auto loaded = store().load();
  ASSERT_TRUE(loaded && *loaded);
  // mark_failed reported success above, yet the configuration on disk still equals what
  // mark_applied returned.
  EXPECT_EQ(**loaded, *applied);
}

TEST_F(GatewayListenerTest, MarkFailedAndRecover) {
  // The error code is checked even when there is no operation to fail: lower-case letters and a
  // length of 129 are both refused.
  EXPECT_THAT(store().mark_failed("lower_case"), FailedWith(GatewayListenerError::config_invalid));
  EXPECT_THAT(store().mark_failed(std::string(129, 'A')), FailedWith(GatewayListenerError::config_invalid));
  // No operation: the configuration comes back and nothing is written.
  ASSERT_TRUE(store().mark_failed("GATEWAY_START_FAILED"));
  EXPECT_FALSE(exists());

  ASSERT_TRUE(store().configure({.address = "127.0.0.1", .port_mode = GatewayPortModeV1::fixed, .port = 40123}));
  auto failed = store().mark_failed("GATEWAY_START_FAILED");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->operation->state, State::failed);
  EXPECT_EQ(failed->operation->error_code, "GATEWAY_START_FAILED");
  // The confirmed address has to be the desired one, so port 40124 is refused against the
  // configured 40123.
  EXPECT_THAT(store().mark_applied(*parse_ipv4("127.0.0.1", 40124)),
              FailedWith(GatewayListenerError::config_invalid));

  write("{not json");
  // Text that is not JSON leaves nothing to go back to, so recover starts from the default desired
  // address and submits an operation for it.
  auto recovered = store().recover();
  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->desired, GatewayListenerConfigV1::default_config().desired);
  EXPECT_EQ(recovered->operation->state, State::submitted);
  EXPECT_FALSE(recovered->applied);

  // With an applied address on record, recover returns to that and drops the desired one. Desired
  // is automatic on 40200 and applied is 40100, so the result is 40100, and the mode becomes
  // fixed.
  GatewayListenerConfigV1 with_applied;
  with_applied.desired = {.address = "127.0.0.1", .port_mode = GatewayPortModeV1::automatic, .port = 40200};
  with_applied.applied = GatewayListenerAppliedV1{.address = "127.0.0.1", .port = 40100, .applied_at_unix = 5};
  ASSERT_TRUE(store().save(with_applied));
  auto back = store().recover();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->desired,
            (GatewayListenerDesiredV1{.address = "127.0.0.1", .port_mode = GatewayPortModeV1::fixed, .port = 40100}));
}

TEST_F(GatewayListenerTest, FilesThatDoNotLoad) {
  // Ends right after the desired key, so each case supplies that value and the closing brace
  // itself.
  const std::string valid_head = R"({"schema_version":"norvane.gateway-listener/v1","desired":)";
  const std::string operation_id = std::string(32, 'a');
  // The last case is a valid object followed by 16385 spaces. White space after the object is
  // accepted further down, so only the length can be the reason for refusing it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"unknown member", valid_head + R"({"address":"127.0.0.1","port_mode":"automatic"},"extra":1})"},
      {"leading zero", valid_head + R"({"address":"127.0.0.01","port_mode":"automatic"}})"},
      {"ipv6", valid_head + R"({"address":"::1","port_mode":"automatic"}})"},
      {"host name", valid_head + R"({"address":"localhost","port_mode":"automatic"}})"},
      {"fixed without port", valid_head + R"({"address":"127.0.0.1","port_mode":"fixed"}})"},
      {"fixed port 0", valid_head + R"({"address":"127.0.0.1","port_mode":"fixed","port":0}})"},
      {"unknown mode", valid_head + R"({"address":"127.0.0.1","port_mode":"manual"}})"},
      {"wrong schema", R"({"schema_version":"norvane.gateway-listener/v2","desired":{"address":"127.0.0.1","port_mode":"automatic"}})"},
      {"succeeded on another port",
       valid_head + R"({"address":"127.0.0.1","port_mode":"automatic","port":5000},)" +
           R"("applied":{"address":"127.0.0.1","port":5001,"applied_at_unix":3},)" + R"("operation":{"operation_id":")" +
           operation_id +
           R"(","state":"succeeded","desired":{"address":"127.0.0.1","port_mode":"automatic","port":5000},)" +
           R"("submitted_at_unix":1,"completed_at_unix":2}})"},
      {"too large", valid_head + R"({"address":"127.0.0.1","port_mode":"automatic"}})" + std::string(16385, ' ')},
  };
  for (const auto& [name, text] : cases) {
    write(text);
    auto loaded = store().load();
    ASSERT_FALSE(loaded) << name;
    EXPECT_EQ(code_of(loaded.error()), "GATEWAY_LISTENER_CONFIG_INVALID") << name;
  }

  // The array form, nulls for absent members, and whitespace after the object read.
  write(R"(["norvane.gateway-listener/v1",["127.0.0.1","automatic",null],null,null]  )");
  auto array_form = store().load();
  // Position stands in for the member names here, and the null port, applied and operation read
  // the same as members left out.
  ASSERT_TRUE(array_form && *array_form);
  EXPECT_EQ(**array_form, GatewayListenerConfigV1::default_config());

  // The name has to be free before a directory, and later a link, can take it. Both are refused as
  // invalid, not as unavailable.
  fs::remove(root / file_name);
  fs::create_directory(root / file_name);
  EXPECT_THAT(store().load(), FailedWith(GatewayListenerError::config_invalid));
  fs::remove(root / file_name);
  fs::create_symlink("/etc/hostname", root / file_name);
  EXPECT_THAT(store().load(), FailedWith(GatewayListenerError::config_invalid));
}

TEST_F(GatewayListenerTest, ConfigureRefusesWhatCannotBeBound) {
  EXPECT_THAT(store().configure({.address = "127.0.0.1", .port_mode = GatewayPortModeV1::fixed, .port = {}}),
              FailedWith(GatewayListenerError::config_invalid));
  EXPECT_THAT(store().configure({.address = "1.2.3", .port_mode = GatewayPortModeV1::automatic, .port = {}}),
              FailedWith(GatewayListenerError::config_invalid));
  // Both refusals come before anything is written.
  EXPECT_FALSE(exists());
  // save does not create a missing folder. The error differs from the ones above because the
  // values are fine and the storage cannot be reached.
  EXPECT_THAT(GatewayListenerStore(root / "missing").save(GatewayListenerConfigV1::default_config()),
              FailedWith(GatewayListenerError::config_unavailable));
}

// ----- The automatic port -----

TEST(GatewayPortChoice, AnAutomaticPortIsAnUnprivilegedOneOutsideTheEphemeralRangePreferablyAboveIt) {
  // For 32768-60999 the ports above run from 61000 to 65535, which makes 4536, and the free ones
  // below are ignored. For 49152-65535 nothing is left above, so the choice is 1024 to 49151,
  // which makes 48128.
  struct Case {
    PortRange ephemeral;
    std::optional<std::uint16_t> lowest;  // pick 0; none when no port is left outside
    std::optional<std::uint16_t> highest;
    std::uint64_t outside;  // how many ports there are to choose from
  };
  // Above the range where there is room, below it only where there is none.
  const std::vector<Case> cases = {
      {{32768, 60999}, 61000, 65535, 4536},
      {{1024, 65534}, 65535, 65535, 1},
      {{49152, 65535}, 1024, 49151, 48128},
      {{1025, 65535}, 1024, 1024, 1},
      {{1, 1023}, 1024, 65535, 64512},
      {{40000, 40000}, 40001, 65535, 25535},
      {{1024, 65535}, std::nullopt, std::nullopt, 0},
      {{1, 65535}, std::nullopt, std::nullopt, 0},
  };
  // A constant seed makes every run test the same draws.
  std::mt19937_64 random(7);
  for (const auto& [ephemeral, lowest, highest, outside] : cases) {
    const std::string name = std::to_string(ephemeral.first) + "-" + std::to_string(ephemeral.last);
    EXPECT_EQ(port_outside(ephemeral, 0), lowest) << name;
    // Has to come before the check of the highest port: with no ports to choose from, outside - 1
    // would wrap round to the largest 64-bit number.
    if (!lowest) {
      EXPECT_EQ(port_outside(ephemeral, random()), std::nullopt) << name;
      continue;
    }
    EXPECT_EQ(port_outside(ephemeral, outside - 1), highest) << name;
    // Beyond the last, the count starts over.
    EXPECT_EQ(port_outside(ephemeral, outside), lowest) << name;
    for (int draw = 0; draw < 2000; ++draw) {
      const auto port = port_outside(ephemeral, random());
      ASSERT_TRUE(port) << name;
      EXPECT_TRUE(*port >= *lowest && *port <= *highest) << name << ": " << *port;
      EXPECT_TRUE(*port < ephemeral.first || *port > ephemeral.last) << name << ": " << *port;
    }
  }
}

TEST(GatewayPortChoice, TheRangeIsReadAsTheKernelWritesItAndNothingElse) {
  struct Case {
    std::string text;
    std::optional<PortRange> range;
  };
  // Tabs or spaces may separate the numbers and spaces may follow them, but nothing may come
  // before them and at most one line feed may end the text. The first number must be at least 1
  // and not above the last, and the last at most 65535.
  const std::vector<Case> cases = {
      {"32768\t60999\n", PortRange{32768, 60999}},
      {"1024 65535", PortRange{1024, 65535}},
      {"40000  40000 \n", PortRange{40000, 40000}},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"32768", std::nullopt},
      {"32768\t", std::nullopt},
      {"60999\t32768\n", std::nullopt},
      {"0\t60999\n", std::nullopt},
      {"32768\t65536\n", std::nullopt},
      {"32768\t600000\n", std::nullopt},
      {"-1\t60999\n", std::nullopt},
      {" 32768\t60999\n", std::nullopt},
      {"32768,60999", std::nullopt},
      {"32768\t60999\t61000\n", std::nullopt},
      {"32768\t60999\n\n", std::nullopt},
      {"ports\n", std::nullopt},
  };
  char pattern[] = "/tmp/port-range-XXXXXX";
  const fs::path folder = ::mkdtemp(pattern);
  for (const auto& [text, range] : cases) {
    EXPECT_EQ(parse_port_range(text), range) << text;
    std::ofstream(folder / "range") << text;
    EXPECT_EQ(read_port_range(folder / "range"), range) << text;
  }
  // A file that cannot be read, is not a file, or is far longer than a range holds none.
  EXPECT_EQ(read_port_range(folder / "missing"), std::nullopt);
  EXPECT_EQ(read_port_range(folder), std::nullopt);
  // Spaces before the line feed are accepted in a short text, so these 112 bytes are refused for
  // their length.
  std::ofstream(folder / "long") << "32768\t60999" << std::string(100, ' ') << "\n";
  EXPECT_EQ(read_port_range(folder / "long"), std::nullopt);
  fs::remove_all(folder);
}

TEST_F(GatewayListenerTest, AReservationThatChoosesItsPortAvoidsTheEphemeralRangeAndOnlyItSaysSo) {
  auto first = store().reserve();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->port_chosen());
  const std::uint16_t chosen = first->address().port;
  // Where the system offers no readable range there is nothing to compare with, and the check is
  // skipped.
  if (const auto ephemeral = read_port_range()) {
    EXPECT_TRUE(chosen < ephemeral->first || chosen > ephemeral->last) << chosen;
    EXPECT_GE(chosen, first_unprivileged_port);
  }

  // Forgetting the port, while another socket still holds it, lets the next reservation choose another.
  ASSERT_TRUE(store().forget_port(chosen));
  EXPECT_EQ(store().load_or_default()->desired.port, std::nullopt);
  // The first reservation still holds its socket, so the new choice has to land on a different
  // port.
  auto second = store().reserve();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->port_chosen());
  EXPECT_NE(second->address().port, chosen);
  EXPECT_EQ(store().load_or_default()->desired.port, second->address().port);
  // Both sockets are let go here, since the next reserve has to bind the kept port again.
  const std::uint16_t kept = std::move(*second).release().port;
  std::move(*first).release();

  // A port the listener already has is not chosen, and another port is not forgotten.
  auto again = store().reserve();
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->port_chosen());
  EXPECT_EQ(again->address().port, kept);
  std::move(*again).release();
  // A port that is not the recorded one leaves the file's port alone and still counts as success.
  ASSERT_TRUE(store().forget_port(static_cast<std::uint16_t>(kept + 1)));
  EXPECT_EQ(store().load_or_default()->desired.port, kept);
}

TEST_F(GatewayListenerTest, AFixedPortIsNeverForgottenAndOneHeldElsewhereIsRefused) {
  auto holder = store().reserve();
  ASSERT_TRUE(holder);
  const std::uint16_t port = holder->address().port;
  // configure accepts a port that is in use; whether it can be bound is found out in reserve. The
  // holder keeps its socket until the test ends.
  ASSERT_TRUE(store().configure({.address = "127.0.0.1", .port_mode = GatewayPortModeV1::fixed, .port = port}));
  const std::string before = file();
  ASSERT_TRUE(store().forget_port(port));
  EXPECT_EQ(file(), before);
  // The user's port, held by someone else, is refused rather than replaced.
  EXPECT_THAT(store().reserve(), FailedWith(GatewayListenerError::address_unavailable));
  EXPECT_EQ(store().load_or_default()->desired.port, port);
}

}  // namespace
