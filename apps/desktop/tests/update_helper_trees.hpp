#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "norvane/desktop/updates/installer.hpp"
#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/host_effects/testing/test_package.hpp"
#include "norvane/host_runtime/update/desktop_package.hpp"

// Two installed Linux trees side by side in an application folder, the installed one and a staged new one
// in its staging folder, the update's install directory in a data root, and the handoff between them, as
// the desktop leaves them for the update helper.
namespace norvane_desktop::updates::installer::helper_testing {

namespace fs = std::filesystem;

struct HelperTrees {
  // The application folder and the data root; both exist once `make_helper_trees` ran.
  fs::path applications;
  fs::path data_root;
  std::string staging_id = std::string(64, '5');
  std::string install_id = std::string(64, '7');

  fs::path current() const { return applications / "norvane"; }
  fs::path staging_folder() const { return applications / (".norvane-update-" + staging_id); }
  fs::path staged() const { return staging_folder() / "norvane"; }
  fs::path previous() const { return applications / (".norvane-previous-0123456789ab-" + install_id); }
  fs::path install_directory() const {
    return data_root / "updates" / staging_id / ("install-" + install_id);
  }
  fs::path handoff_path() const { return install_directory() / handoff_file; }
};

inline DesktopRelease helper_release() {
  DesktopRelease release;
  release.version = "1.4.0";
  release.notes = {"说明", "notes"};
  release.architecture = "x86_64";
  release.distribution = "self-signed";
  release.filename = "Norvane-1.4.0-0123456789ab-linux-x86_64-trial.tar.gz";
  release.sha256 = std::string(64, 'a');
  release.size = 1000;
  return release;
}

// Writes both trees (signed with `key`, executables as given, the rest small system programs) and the
// private directories, and answers the handoff with both identities as `tools` verify them; `parent_pid`
// is left for the caller.
inline Handoff make_helper_trees(const HelperTrees& trees,
                                 const norvane_desktop_host_effects::testing::TestKey& key,
                                 norvane_desktop_host_effects::host_tools::HostTools& tools,
                                 std::map<std::string, fs::path> current_executables = {},
                                 std::map<std::string, fs::path> staged_executables = {}) {
  namespace host_testing = norvane_desktop_host_effects::testing;
  namespace desktop_package = norvane_host_runtime::desktop_package;
  host_testing::make_test_bundle(
      {.version = "1.3.0", .private_key = key.private_pem, .executables = std::move(current_executables)},
      trees.current());
  host_testing::make_test_bundle(
      {.version = "1.4.0", .private_key = key.private_pem, .executables = std::move(staged_executables)},
      trees.staged());
  fs::create_directories(trees.install_directory());
  for (fs::path directory = trees.install_directory(); directory != trees.data_root.parent_path();
       directory = directory.parent_path()) {
    ::chmod(directory.c_str(), 0700);
  }

  Handoff handoff;
  handoff.schema = handoff_schema;
  handoff.parent_pid = 1;
  handoff.data_root = trees.data_root.native();
  handoff.current = trees.current().native();
  handoff.staged = trees.staged().native();
  handoff.previous = trees.previous().native();
  handoff.release = helper_release();
  const desktop_package::VerificationHost host{tools, norvane_desktop_host_effects::host_tools::linux_layout};
  const auto old_identity = desktop_package::verify_desktop_app(
      trees.current(), desktop_package::desktop_bundle_identifier, std::nullopt, std::nullopt, host);
  const auto new_identity = desktop_package::verify_desktop_app(
      trees.staged(), desktop_package::desktop_bundle_identifier, handoff.release, std::nullopt, host);
  EXPECT_TRUE(old_identity) << old_identity.error();
  EXPECT_TRUE(new_identity) << new_identity.error();
  handoff.old_identity = old_identity.value_or(desktop_package::DesktopPackageIdentity{});
  handoff.new_identity = new_identity.value_or(desktop_package::DesktopPackageIdentity{});
  return handoff;
}

}  // namespace norvane_desktop::updates::installer::helper_testing
