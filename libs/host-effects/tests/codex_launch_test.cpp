#include "norvane/host_effects/codex_launch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "norvane/host_effects/codex_instance.hpp"
#include "norvane/host_effects/testing/fake_tools.hpp"
#include "test_directory.hpp"

namespace norvane_desktop_host_effects::codex_instance {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeTools;
using testing::TestDirectory;
using testing::write_file;

// The Codex bundle known to the workspace, and the strict fake launcher the macOS backend runs.
class CodexBundleLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    lookup_.application_directories = {base_ / "applications"};
    write_file(
        base_ / "applications/com.openai.codex.desktop",
        "[Desktop Entry]\nType=Application\nName=Codex\nExec=\"" + (bundle() / "codex").native() + "\"\n");
    write_file(bundle() / "codex", "", true);
    write_file(bundle() / bundle_engine, "", true);
  }
  fs::path bundle() const { return base_ / "Codex.app"; }
  // The launcher's limit is short only where the fake never answers: a busy machine may be slow to run one
  // that does.
  std::expected<void, std::string_view> launch(std::chrono::milliseconds limit = 30s) const {
    host_tools::ToolLimits limits;
    limits.codex_launch = limit;
    limits.poll = 10ms;
    const auto tools = host_tools::macos_backend(
        {.tool_root = fakes_.root(), .search_path = std::nullopt, .limits = limits});
    return launch_bundle("/h/codex", "/h/user data", lookup_, *tools);
  }

  TestDirectory base_;
  FakeTools fakes_{base_ / "tools"};
  workspace::Lookup lookup_;
};

TEST_F(CodexBundleLaunch, RunsTheLauncherWithTheInstanceEnvironment) {
  EXPECT_TRUE(launch());
  EXPECT_EQ(fakes_.calls(),
            std::vector<std::string>{
                "/usr/bin/open\t-n\t--env\tCODEX_HOME=/h/codex\t--env\tCODEX_SQLITE_HOME=/h/codex\t--env\t"
                "CODEX_ELECTRON_USER_DATA_PATH=/h/user data\t" +
                bundle().native() + "\t--args\t--user-data-dir=/h/user data"});
}

TEST_F(CodexBundleLaunch, ALauncherThatFailsOrHangsIsALaunchFailure) {
  fakes_.answer("open-codex", {.status = 1});
  EXPECT_EQ(launch(), std::unexpected(launch_failed));
  fakes_.answer("open-codex", {.delay_seconds = 30});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(launch(300ms), std::unexpected(launch_failed));
  // Well before the fake would answer: the launch gave up at its own limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 25s);
}

TEST_F(CodexBundleLaunch, NoBundleOrNoEngineIsNotInstalled) {
  fs::remove(bundle() / bundle_engine);
  EXPECT_EQ(launch(), std::unexpected(not_installed));
  lookup_.application_directories = {base_ / "nothing"};
  EXPECT_EQ(launch(), std::unexpected(not_installed));
  EXPECT_TRUE(fakes_.calls().empty());
}

}  // namespace
}  // namespace norvane_desktop_host_effects::codex_instance
