#include "norvane/host_runtime/standalone.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>

namespace norvane_host_runtime::standalone {
namespace {

using std::filesystem::path;

TEST(StandaloneLayoutTest, NeedsAnAbsoluteHome) {
  EXPECT_EQ(StandaloneLayout::from_values(true, std::nullopt, path("/s"), path("/d"), path("/r")), std::nullopt);
  EXPECT_EQ(StandaloneLayout::from_values(true, path("home/user"), {}, {}, {}), std::nullopt);
  EXPECT_EQ(StandaloneLayout::from_values(false, path(""), {}, {}, {}), std::nullopt);
}

TEST(StandaloneLayoutTest, MacosLayoutIgnoresTheXdgValues) {
  auto layout = StandaloneLayout::from_values(true, path("/Users/ann"), path("/state"), path("/data"), path("/run"));
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->home, path("/Users/ann"));
  EXPECT_EQ(layout->state_dir, path("/Users/ann/Library/Application Support/ai.norvane.cli"));
  EXPECT_EQ(layout->data_dir, path("/Users/ann/.local/share/norvane"));
  EXPECT_EQ(layout->runtime_dir, path("/Users/ann/Library/Application Support/ai.norvane.cli/run"));
  EXPECT_EQ(layout->manifest, path("/Users/ann/.local/share/norvane/standalone.json"));
  EXPECT_EQ(layout->protected_input_socket(),
            path("/Users/ann/Library/Application Support/ai.norvane.cli/run/norvane/input.sock"));
  EXPECT_EQ(layout, StandaloneLayout::from_values(true, path("/Users/ann"), {}, {}, {}));
}

TEST(StandaloneLayoutTest, OtherLayoutTakesAbsoluteXdgValuesOnly) {
  auto xdg = StandaloneLayout::from_values(false, path("/home/ann"), path("/state"), path("/data"), path("/run/u"));
  ASSERT_TRUE(xdg.has_value());
  EXPECT_EQ(xdg->state_dir, path("/state/norvane"));
  EXPECT_EQ(xdg->data_dir, path("/data/norvane"));
  EXPECT_EQ(xdg->runtime_dir, path("/run/u"));
  EXPECT_EQ(xdg->manifest, path("/home/ann/.local/share/norvane/standalone.json"));

  auto relative = StandaloneLayout::from_values(false, path("/home/ann"), path("state"), path("data"), path("run"));
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(relative->state_dir, path("/home/ann/.local/state/norvane"));
  EXPECT_EQ(relative->data_dir, path("/home/ann/.local/share/norvane"));
  EXPECT_EQ(relative->runtime_dir, path("/home/ann/.local/state/norvane/run"));
}

class InstallationProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/norvane-standalone-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
    layout_ = *StandaloneLayout::from_values(true, home_, {}, {}, {});
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  path home_;
  StandaloneLayout layout_;
};

TEST_F(InstallationProbeTest, AbsentWhenNothingIsThere) { EXPECT_FALSE(layout_.installation_present()); }

TEST_F(InstallationProbeTest, ADanglingManifestLinkCountsAsPresent) {
  std::filesystem::create_directories(layout_.manifest.parent_path());
  std::filesystem::create_symlink(home_ / "nowhere", layout_.manifest);
  EXPECT_TRUE(layout_.installation_present());
}

TEST_F(InstallationProbeTest, ALeftoverSocketCountsAsPresent) {
  std::filesystem::create_directories(layout_.protected_input_socket().parent_path());
  int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string text = layout_.protected_input_socket().string();
  ASSERT_LT(text.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(socket);
  EXPECT_TRUE(layout_.installation_present());
}

}  // namespace
}  // namespace norvane_host_runtime::standalone
