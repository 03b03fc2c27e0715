// The whole update on Linux: a windowless desktop installed in a temporary HOME's `.local/opt/norvane`, with
// the stand-in daemon beside it, checks the local HTTPS release host, downloads and stages the new tree,
// installs it and exits; its helper (the same executable) swaps the trees and starts the new one, whose
// program writes down that it ran.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../desktop_test_support.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_effects/child_process.hpp"
#include "norvane/host_effects/testing/release_host.hpp"
#include "norvane/host_effects/testing/test_package.hpp"
#include "norvane/host_runtime/update/releases.hpp"

namespace {

namespace fs = std::filesystem;
namespace child_process = norvane_desktop_host_effects::child_process;
namespace host_testing = norvane_desktop_host_effects::testing;
namespace releases = norvane_host_runtime::releases;
namespace host_tools = norvane_desktop_host_effects::host_tools;
using norvane_desktop::testing::read_file;
using norvane_desktop::testing::ScopedEnvironment;
using norvane_desktop::testing::TemporaryDirectory;
using namespace std::chrono_literals;

// An installed 1.3.0 tree whose desktop is the update driver, a 1.4.0 package on the local release host, and
// the run of the installed desktop against it.
class UpdateInstallEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    host_testing::make_test_bundle({.version = "1.3.0",
                                    .private_key = key.private_pem,
                                    .executables = {{"norvane-desktop", NORVANE_UPDATE_INSTALL_DRIVER},
                                                    {"norvaned", NORVANE_STANDIN_PATH}}},
                                   installed);
    host_testing::make_test_bundle(
        {.version = "1.4.0",
         .private_key = key.private_pem,
         .executables = {{"norvane-desktop", NORVANE_RELAUNCH_RECORDER}, {"norvaned", NORVANE_STANDIN_PATH}}},
        base / "build/norvane");
    artifact = host_testing::make_test_package(base / "build/norvane", base / "packages", key.private_pem);
    const releases::DesktopArtifact feed_artifact{"Linux",         "x86_64",      "tar.gz",
                                                  "debian-12",     "self-signed", artifact.filename,
                                                  artifact.sha256, artifact.size};
    const releases::WebsiteReleasesV2 feed{
        std::string(releases::feed_schema),
        {releases::WebsiteReleaseV2{
            "1.4.0", "stable", "2026-12-01T10:00:00Z", {"说明", "notes"}, {feed_artifact}}}};
    host.serve("/releases.json",
               {.body = norvane_domain::json::to_compact(norvane_domain::json::codec::to_value(feed))});
    host.serve(package_path(), {.body = read_file(base / "packages" / artifact.filename)});
    host.serve(package_path() + ".sig", {.body = read_file(base / "packages" / (artifact.filename + ".sig"))});
  }

  std::string package_path() const { return "/releases/1.4.0/" + artifact.filename; }

  // The installed desktop's run to its end.
  child_process::Finished run_installed_desktop() {
    const auto finished = child_process::run_to_completion(
        {.program = installed / "bin/norvane-desktop",
         .arguments = {},
         .environment = {{"HOME", home.native()},
                         {"NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE", key.public_pem.native()},
                         {"NORVANE_TEST_RELEASE_ORIGIN", host.origin()},
                         {"NORVANE_TEST_RELEASE_CA_FILE", host.ca_file().native()},
                         {"NORVANE_TEST_RELAUNCH_RECORD", record.native()},
                         {"NORVANE_STANDIN_JOURNAL", journal.native()},
                         // The sanitized helper may take a busy machine longer than the usual ten seconds.
                         {"NORVANE_TEST_INSTALLER_START_LIMIT_MS", "120000"}}},
        {.output = child_process::OutputMode::collected, .error = child_process::ErrorMode::appended},
        {.timeout = 300s, .poll = 20ms});
    EXPECT_TRUE(finished);
    return finished.value_or(child_process::Finished{.status = -1, .output = {}});
  }

  TemporaryDirectory directory;
  ScopedEnvironment environment{"HOME",
                                "XDG_DATA_HOME",
                                "XDG_STATE_HOME",
                                "XDG_RUNTIME_DIR",
                                "NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE",
                                "NORVANE_TEST_RELEASE_ORIGIN",
                                "NORVANE_TEST_RELEASE_CA_FILE",
                                "NORVANE_TEST_RELAUNCH_RECORD",
                                "NORVANE_STANDIN_JOURNAL"};
  const fs::path base = fs::canonical(directory.path());
  const fs::path home = base / "home";
  const fs::path applications = home / ".local/opt";
  const fs::path installed = applications / "norvane";
  const fs::path record = base / "relaunched";
  const fs::path journal = base / "journal.log";
  const host_testing::TestKey key = host_testing::make_test_key(base / "keys");
  host_tools::packaging::Artifact artifact;
  host_testing::ReleaseHost host{base / "host"};
};

TEST_F(UpdateInstallEndToEnd, ADesktopChecksDownloadsInstallsAndIsReplacedByTheNewTree) {
  const auto finished = run_installed_desktop();
  ASSERT_EQ(finished.status, 0) << finished.output;

  // The helper goes on by itself once the desktop has ended.
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(record));
  EXPECT_EQ(read_file(record), (installed / "bin/norvane-desktop").native() + "\n");
  EXPECT_NE(read_file(installed / "share/norvane/info.json").find("1.4.0"), std::string::npos);
  std::vector<fs::path> previous;
  for (const auto& entry : fs::directory_iterator(applications)) {
    if (entry.path().filename().native().starts_with(".norvane-previous-")) previous.push_back(entry.path());
  }
  ASSERT_EQ(previous.size(), 1u);
  EXPECT_NE(read_file(previous[0] / "share/norvane/info.json").find("1.3.0"), std::string::npos);
  EXPECT_EQ(host.requests(), (std::vector<std::string>{"GET /releases.json", "GET " + package_path(),
                                                       "GET " + package_path() + ".sig"}));
  // The daemon was paused, found idle and stopped.
  const std::string noted = read_file(journal);
  EXPECT_NE(noted.find("upgrade prepare\nupgrade status\nupgrade status\n"), std::string::npos) << noted;
}

// A package whose detached signature is not the release key's is refused before it is unpacked, though the
// tree inside carries the release key's own signature: the desktop stays as it was and nothing is left.
TEST_F(UpdateInstallEndToEnd, APackageTheReleaseKeyDidNotSignIsRefusedAndNothingIsLeft) {
  const auto other = host_testing::make_test_key(base / "keys", "other");
  const fs::path copy = base / "copy.tar.gz";
  fs::copy_file(base / "packages" / artifact.filename, copy);
  host_testing::sign_test_package(copy, other.private_pem);
  host.serve(package_path() + ".sig", {.body = read_file(base / "copy.tar.gz.sig")});

  const auto finished = run_installed_desktop();
  EXPECT_EQ(finished.status, 1);
  EXPECT_NE(finished.output.find("UPGRADE_VERIFY_FAILED"), std::string::npos) << finished.output;
  EXPECT_FALSE(fs::exists(record));
  EXPECT_NE(read_file(installed / "share/norvane/info.json").find("1.3.0"), std::string::npos);
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(applications)) beside.push_back(entry.path().filename().native());
  EXPECT_EQ(beside, std::vector<std::string>{"norvane"});
  const fs::path updates = home / ".local/share/ai.norvane.desktop/updates";
  EXPECT_TRUE(!fs::exists(updates) || fs::is_empty(updates));
  EXPECT_EQ(host.requests().back(), "GET " + package_path() + ".sig");
}

}  // namespace
