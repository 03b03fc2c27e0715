/*
 * Checks the names, paths and rules of the macOS and Linux layouts side by side in one build. The
 * first tests compare plain values; the later ones make small trees in a TestDirectory and ask a
 * layout whether an image or a running executable fits its rules. Places carries the root and home
 * from which the application folders are derived, so a test can move both into its temporary
 * folder. An executable that belongs to no recognized bundle gives an empty optional.
 */
#include <gtest/gtest.h>

#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/host_effects/login_item.hpp"
#include "norvane/host_effects/testing/test_package.hpp"
#include "test_directory.hpp"

namespace norvane_desktop_host_effects::host_tools {
namespace {

namespace fs = std::filesystem;
using testing::TestDirectory;

// With / as root, the expected folders read as they would on a real system; nothing is created
// under them.
const Places places{.root = "/", .home = "/home/u"};

TEST(PlatformLayout, EachRowInBothColumns) {
  using Folders = std::array<fs::path, 2>;
  // The system-wide folder comes first, the user's own second. The extra parentheses keep the
  // macro from splitting the braced list at its comma.
  EXPECT_EQ(macos_layout.application_folders(places), (Folders{"/Applications", "/home/u/Applications"}));
  EXPECT_EQ(linux_layout.application_folders(places), (Folders{"/opt", "/home/u/.local/opt"}));
  EXPECT_EQ(macos_layout.installed_name(), "Norvane.app");
  EXPECT_EQ(linux_layout.installed_name(), "norvane");
  EXPECT_EQ(macos_layout.executable("/A/Norvane.app", "norvaned"),
            fs::path("/A/Norvane.app/Contents/MacOS/norvaned"));
  EXPECT_EQ(linux_layout.executable("/opt/norvane", "norvaned"), fs::path("/opt/norvane/bin/norvaned"));
  EXPECT_EQ(macos_layout.metadata(), "Contents/Info.plist");
  EXPECT_EQ(linux_layout.metadata(), "share/norvane/info.json");
  EXPECT_EQ(macos_layout.installation_record(), "Contents/Resources/installation.json");
  EXPECT_EQ(linux_layout.installation_record(), "share/norvane/installation.json");
  // The prefixes end in a slash, so a name that merely begins with the same letters, such as
  // library for lib/, doesn't match.
  EXPECT_EQ(macos_layout.file_key_prefixes(), std::vector<std::string_view>{"Contents/"});
  EXPECT_EQ(linux_layout.file_key_prefixes(), (std::vector<std::string_view>{"bin/", "lib/", "share/"}));
  // The machine name arm64 becomes aarch64 in the target, and a machine without a target, such as
  // riscv64 on Linux, gives nullopt.
  EXPECT_EQ(macos_layout.target("x86_64"), "x86_64-apple-darwin");
  EXPECT_EQ(macos_layout.target("arm64"), "aarch64-apple-darwin");
  EXPECT_EQ(linux_layout.target("x86_64"), "x86_64-unknown-linux-gnu");
  EXPECT_EQ(linux_layout.target("arm64"), "aarch64-unknown-linux-gnu");
  EXPECT_EQ(linux_layout.target("riscv64"), std::nullopt);
  EXPECT_EQ(macos_layout.minimum_system_version(), "15.0");
  EXPECT_EQ(linux_layout.minimum_system_version(), "debian-12");
  EXPECT_EQ(macos_layout.feed_artifact().platform, "macOS");
  EXPECT_EQ(macos_layout.feed_artifact().format, "dmg");
  EXPECT_EQ(macos_layout.feed_artifact().minimum_os, "15.0");
  EXPECT_EQ(linux_layout.feed_artifact().platform, "Linux");
  EXPECT_EQ(linux_layout.feed_artifact().format, "tar.gz");
  EXPECT_EQ(linux_layout.feed_artifact().minimum_os, "debian-12");
  EXPECT_EQ(macos_layout.file_name_platform(), "-macos-");
  EXPECT_EQ(macos_layout.file_name_extension(), ".dmg");
  EXPECT_EQ(linux_layout.file_name_platform(), "-linux-");
  EXPECT_EQ(linux_layout.file_name_extension(), ".tar.gz");
  // The id of 64 characters goes into the names whole, while the revision of 40 characters is cut
  // to its first 12, 0123456789ab. Of the two previous-copy names, only the macOS one gets an
  // ending, .app.
  const std::string id(64, 'a');
  const std::string revision = "0123456789abcdef0123456789abcdef01234567";
  EXPECT_EQ(macos_layout.staging_folder_name(id), ".Norvane-update-" + id);
  EXPECT_EQ(linux_layout.staging_folder_name(id), ".norvane-update-" + id);
  EXPECT_EQ(macos_layout.previous_copy_name(revision, id), ".Norvane-previous-0123456789ab-" + id + ".app");
  EXPECT_EQ(linux_layout.previous_copy_name(revision, id), ".norvane-previous-0123456789ab-" + id);
  // Takes the application folder, not the bundle, and adds the installed name and the path of the
  // executable itself.
  EXPECT_EQ(macos_layout.link_target("/Applications"),
            fs::path("/Applications/Norvane.app/Contents/MacOS/norvane"));
  EXPECT_EQ(linux_layout.link_target("/opt"), fs::path("/opt/norvane/bin/norvane"));
  EXPECT_EQ(macos_layout.package_file_name(), "package.dmg");
  EXPECT_EQ(macos_layout.mount_point_name(), "volume");
  EXPECT_EQ(linux_layout.package_file_name(), "package.tar.gz");
  EXPECT_EQ(linux_layout.mount_point_name(), "unpacked");
  // Unlike the two fixed layouts above, this one depends on the build, so the line holds only
  // where the build's platform is Linux.
  EXPECT_EQ(build_layout.platform(), Platform::linux);
}

// The desktop executable, the installation record and the signature data stay out on both
// platforms. The rules don't cross over: a file in a _CodeSignature folder under lib is an
// ordinary inventory entry on Linux.
TEST(PlatformLayout, WhatStaysOutOfTheInventory) {
  struct Case {
    // A reference, so the rows use the shared layout objects and don't copy them.
    const PlatformLayout& layout;
    std::string relative;
    bool left_out;
  };
  for (const Case& c : std::vector<Case>{
           {macos_layout, "Contents/MacOS/norvane-desktop", true},
           {macos_layout, "Contents/Resources/installation.json", true},
           {macos_layout, "Contents/_CodeSignature/CodeResources", true},
           {macos_layout, "Contents/MacOS/norvaned", false},
           {linux_layout, "bin/norvane-desktop", true},
           {linux_layout, "share/norvane/installation.json", true},
           {linux_layout, "share/norvane/signature.json", true},
           {linux_layout, "bin/norvaned", false},
           {linux_layout, "share/norvane/info.json", false},
           {linux_layout, "lib/_CodeSignature/x", false},
       }) {
    EXPECT_EQ(c.layout.left_out_of_inventory(c.relative), c.left_out) << c.relative;
  }
}

TEST(PlatformLayout, TheImageTopLevel) {
  TestDirectory directory;
  const fs::path linux_image = directory / "linux";
  fs::create_directories(linux_image / "norvane");
  // A hidden entry beside the tree is tolerated on Linux, while the visible README added below
  // makes the same image invalid.
  fs::create_directories(linux_image / ".hidden");
  EXPECT_TRUE(linux_layout.image_top_level_valid(linux_image));
  testing::write_file(linux_image / "README", "x");
  EXPECT_FALSE(linux_layout.image_top_level_valid(linux_image));

  const fs::path mac_image = directory / "mac";
  fs::create_directories(mac_image / "Norvane.app");
  fs::create_symlink("/Applications", mac_image / "Applications");
  EXPECT_TRUE(macos_layout.image_top_level_valid(mac_image));
  EXPECT_FALSE(linux_layout.image_top_level_valid(mac_image));
  // Deletes the link itself and leaves its target alone. The name must be free before a real
  // folder can take it, and that folder is then refused: Applications has to be a symbolic link.
  fs::remove(mac_image / "Applications");
  fs::create_directories(mac_image / "Applications");
  EXPECT_FALSE(macos_layout.image_top_level_valid(mac_image));
}

// The way up from the executable passes MacOS and Contents and ends at Norvane.app. The expected
// value is canonical, with symbolic links resolved, so it matches even if the test folder is
// itself reached through a link.
TEST(PlatformLayout, TheMacosRunningBundleIsThreeLevelsUp) {
  TestDirectory directory;
  testing::write_file(directory / "Norvane.app/Contents/MacOS/norvane-desktop", "x", true);
  EXPECT_EQ(macos_layout.running_bundle(directory / "Norvane.app/Contents/MacOS/norvane-desktop", places),
            fs::canonical(directory / "Norvane.app"));
  EXPECT_EQ(macos_layout.running_bundle(directory / "Norvane.app/Contents/MacOS/norvaned", places),
            std::nullopt);
}

// The installed-tree test: a tree named "norvane" with its mark, directly in one of the two application
// folders, whatever way the executable is reached.
TEST(InstalledTree, AcceptsATreeInEitherApplicationFolderOnly) {
  TestDirectory directory;
  // Root and home both lie in the test folder, so the trees can be made without writing to the
  // machine's own /opt or home.
  const Places here{.root = directory / "root", .home = directory / "home"};
  const fs::path user_tree = here.home / ".local/opt/norvane";
  const fs::path system_tree = here.root / "opt/norvane";
  testing::make_test_bundle({}, user_tree);
  testing::make_test_bundle({}, system_tree);
  // Trees that must be refused follow: build/norvane has the right name in the wrong folder, other
  // has the wrong name in the right folder, and deeper/norvane sits one level too low.
  testing::make_test_bundle({}, directory / "build/norvane");
  testing::make_test_bundle({}, here.home / ".local/opt/other");
  testing::make_test_bundle({}, here.home / ".local/opt/deeper/norvane");
  testing::make_test_bundle({}, here.root / "opt/unmarked/norvane");
  fs::remove(here.root / "opt/unmarked/norvane/share/applications/ai.norvane.desktop.desktop");
  fs::create_directories(directory / "links");
  fs::create_directory_symlink(user_tree, directory / "links/tree");

  struct Case {
    fs::path executable;
    // The path of the tree itself, even where the executable is given through a link; nullopt
    // where no installed tree may be recognized.
    std::optional<fs::path> tree;
  };
  // The link links/tree and the detour bin/../bin both lead back to user_tree. Lying inside a good
  // tree isn't enough: norvaned and a file that doesn't exist both give nullopt there.
  for (const Case& c : std::vector<Case>{
           {user_tree / "bin/norvane-desktop", user_tree},
           {system_tree / "bin/norvane-desktop", system_tree},
           {directory / "links/tree/bin/norvane-desktop", user_tree},
           {user_tree / "bin/../bin/norvane-desktop", user_tree},
           {user_tree / "bin/norvaned", std::nullopt},
           {directory / "build/norvane/bin/norvane-desktop", std::nullopt},
           {here.home / ".local/opt/other/bin/norvane-desktop", std::nullopt},
           {here.home / ".local/opt/deeper/norvane/bin/norvane-desktop", std::nullopt},
           {here.root / "opt/unmarked/norvane/bin/norvane-desktop", std::nullopt},
           {user_tree / "bin/missing", std::nullopt},
       }) {
    EXPECT_EQ(linux_layout.running_bundle(c.executable, here), c.tree) << c.executable;
  }
  // The formal-installation rule the login item and the hand-over use accepts an installed tree as well.
  EXPECT_EQ(login_item::own_bundle(user_tree / "bin/norvane-desktop"), user_tree);
}

}  // namespace
}  // namespace norvane_desktop_host_effects::host_tools
