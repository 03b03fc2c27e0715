/*
 * Checks how a program recognises its own installed prefix and how it adds, reads, refreshes and
 * removes its autostart entry. Each test builds a small installation in a temporary directory and
 * points a Host at its executable and at a configuration folder, so the real user's configuration
 * is not touched. Status is derived from the entry file on disk, which lets the tests change state
 * by rewriting that file between calls.
 */
#include "norvane/host_effects/login_item.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_directory.hpp"

namespace norvane_desktop_host_effects::login_item {
namespace {

namespace fs = std::filesystem;
using testing::TestDirectory;
using testing::write_file;

// An executable has a prefix only when it sits in a folder named `bin` whose sibling
// `share/applications` holds the desktop entry as a regular file. For `usr/bin/norvane` under the
// base that gives `usr`.
TEST(OwnBundle, PathRules) {
  TestDirectory base;
  write_file(base / "usr/bin/norvane", "", true);
  write_file(base / "usr/share/applications/ai.norvane.desktop.desktop", "[Desktop Entry]\n");
  write_file(base / "bare/bin/norvane", "", true);
  write_file(base / "Upper/Bin/norvane", "", true);
  // With the entry in place, the spelling of `Bin` is the one thing left to refuse this tree.
  write_file(base / "Upper/share/applications/ai.norvane.desktop.desktop", "");
  write_file(base / "build/apps/desktop/norvane", "", true);
  // This entry lies where it would be found if the folder name were ignored, so the case fails on
  // `desktop` not being `bin`.
  write_file(base / "build/apps/share/applications/ai.norvane.desktop.desktop", "");
  write_file(base / "odd/bin/norvane", "", true);
  // Makes a directory at the entry's own path, so a test for mere existence would wrongly accept
  // it.
  fs::create_directories(base / "odd/share/applications/ai.norvane.desktop.desktop");

  struct Case {
    fs::path executable;
    std::optional<fs::path> prefix;
  };
  const Case cases[] = {
      {base / "usr/bin/norvane", base / "usr"},
      {"usr/bin/norvane", std::nullopt},                // not absolute
      {base / "bare/bin/norvane", std::nullopt},        // no desktop entry under the prefix
      {base / "Upper/Bin/norvane", std::nullopt},       // components compare case-sensitively
      {base / "build/apps/desktop/norvane", std::nullopt},  // a build tree
      {base / "odd/bin/norvane", std::nullopt},         // the entry is no regular file
      {base / "missing/bin/norvane", std::nullopt},     // no such directory
      {"", std::nullopt},
  };
  for (const auto& item : cases) EXPECT_EQ(own_bundle(item.executable), item.prefix) << item.executable;
}

TEST(LoginItem, RegisterStatusUnregister) {
  TestDirectory base;
  // The space and the dollar sign force the Exec line to be quoted and escaped.
  write_file(base / "prefix/bin/nor vane$", "", true);
  write_file(base / "prefix/share/applications/ai.norvane.desktop.desktop", "[Desktop Entry]\n");
  Host host{base / "prefix/bin/nor vane$", base / "config"};

  EXPECT_EQ(status(host), LoginItemStatus::not_registered);
  // Removing an entry that does not exist counts as success.
  EXPECT_TRUE(unregister_item(host));
  EXPECT_EQ(register_item(host), LoginItemStatus::enabled);
  // Two layers of escaping apply: quoting turns `$` into `\$`, and the desktop entry's string
  // rules then double the backslash, so the file holds `\\$`. The four backslashes in the literal
  // are those two.
  EXPECT_EQ(testing::read_file(base / "config/autostart/ai.norvane.desktop.desktop"),
            "[Desktop Entry]\nType=Application\nName=Norvane\nExec=\"" + (base / "prefix/bin/nor vane\\\\$").native() +
                "\" --background\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(status(host), LoginItemStatus::enabled);

  // An entry that is present but switched off is reported apart from a missing one, so a caller
  // can tell the user's choice from no registration.
  write_file(host.autostart_entry(), "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n");
  EXPECT_EQ(status(host), LoginItemStatus::requires_approval);
  write_file(host.autostart_entry(), "not an entry");
  EXPECT_EQ(status(host), LoginItemStatus::unknown);

  // Removal does not depend on the entry being readable: the malformed text written above goes
  // too.
  EXPECT_TRUE(unregister_item(host));
  EXPECT_FALSE(fs::exists(host.autostart_entry()));
  EXPECT_EQ(status(host), LoginItemStatus::not_registered);
}

// The entry is written only where the configuration folder was reached without a link another user may have
// planted on the way: not through theirs in a sticky shared folder, nor through any in a folder open to all.
TEST(LoginItem, RegisterFollowsNoLinkAnotherUserMayHavePlanted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  TestDirectory base;
  write_file(base / "prefix/bin/norvane", "", true);
  write_file(base / "prefix/share/applications/ai.norvane.desktop.desktop", "[Desktop Entry]\n");
  fs::create_directories(base / "config");
  fs::create_directories(base / "shared");
  fs::create_directories(base / "open");
  // The leading 1 is the sticky bit: in this folder only an entry's owner, the folder's owner or
  // root may remove or rename it. The next folder lacks it, so there any user can swap an entry.
  ASSERT_EQ(::chmod((base / "shared").c_str(), 01777), 0);
  ASSERT_EQ(::chmod((base / "open").c_str(), 0777), 0);
  fs::create_directory_symlink(base / "config", base / "shared/planted");
  // lchown changes the link itself, not the folder it leads to, and a group of -1 leaves the group
  // alone.
  ASSERT_EQ(::lchown((base / "shared/planted").c_str(), 65534, static_cast<gid_t>(-1)), 0);
  // This link stays root's own, so it must be refused because of the folder it lies in, not
  // because of its owner.
  fs::create_directory_symlink(base / "config", base / "open/mine");
  for (const fs::path& config : {base / "shared/planted", base / "open/mine"}) {
    const Host host{base / "prefix/bin/norvane", config};
    EXPECT_EQ(register_item(host), std::unexpected(LoginItemError::register_failed)) << config;
    // Both links lead to `config`, so an entry written through either would turn up here.
    EXPECT_FALSE(fs::exists(base / "config/autostart/ai.norvane.desktop.desktop")) << config;
  }
  // The same folder named directly is accepted, which ties the refusals above to the links.
  EXPECT_EQ(register_item(Host{base / "prefix/bin/norvane", base / "config"}), LoginItemStatus::enabled);
}

// An entry written before login starts were marked opened the window at every login; the desktop brings
// such an entry up to date at its start and leaves every other entry as it found it.
TEST(LoginItem, BringsAnOlderEnabledEntryUpToDate) {
  TestDirectory base;
  write_file(base / "prefix/bin/norvane-desktop", "", true);
  write_file(base / "prefix/share/applications/ai.norvane.desktop.desktop", "[Desktop Entry]\n");
  Host host{base / "prefix/bin/norvane-desktop", base / "config"};
  ASSERT_EQ(register_item(host), LoginItemStatus::enabled);
  // What a fresh registration writes is the text that a rewritten entry must match exactly.
  const std::string current = testing::read_file(host.autostart_entry());
  const std::string exe = host.executable.native();
  // Builds an entry whose Exec lacks the background argument. `rest` follows the path directly, so
  // it either ends the Exec line with a newline or extends it, as ` --verbose` does.
  const auto older = [&](std::string_view rest) {
    return "[Desktop Entry]\nType=Application\nName=Norvane\nExec=" + exe + std::string(rest);
  };

  struct Case {
    const char* name;
    std::optional<std::string> entry;  // none: no entry at all
    bool rewritten;
  };
  const Case cases[] = {
      {"an older enabled entry", older("\nX-GNOME-Autostart-enabled=true\n"), true},
      {"an older entry without the enabled key", older("\n"), true},
      {"an older entry the user turned off", older("\nX-GNOME-Autostart-enabled=false\n"), false},
      {"an older entry the user hid", older("\nHidden=true\n"), false},
      {"an entry already up to date", current, false},
      {"this program with other arguments", older(" --verbose\n"), false},
      {"another program", "[Desktop Entry]\nExec=/usr/bin/other\n", false},
      {"no entry", std::nullopt, false},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    std::error_code ignored;
    // Clears what the previous case left, so that the case with no entry really starts without
    // one.
    fs::remove(host.autostart_entry(), ignored);
    if (item.entry) write_file(host.autostart_entry(), *item.entry);
    // The result says whether the file was rewritten; the checks below compare the file itself, so
    // a false result must also mean unchanged text.
    EXPECT_EQ(bring_up_to_date(host), item.rewritten);
    if (!item.entry) {
      EXPECT_FALSE(fs::exists(host.autostart_entry()));
    } else {
      EXPECT_EQ(testing::read_file(host.autostart_entry()), item.rewritten ? current : *item.entry);
    }
  }
}

TEST(LoginItem, OutsideAnInstallationIsNotBundled) {
  TestDirectory base;
  write_file(base / "build/norvane", "", true);
  Host host{base / "build/norvane", base / "config"};
  EXPECT_EQ(status(host), std::unexpected(LoginItemError::not_bundled));
  EXPECT_EQ(register_item(host), std::unexpected(LoginItemError::not_bundled));
  EXPECT_EQ(unregister_item(host), std::unexpected(LoginItemError::not_bundled));
  EXPECT_EQ(bring_up_to_date(host), std::unexpected(LoginItemError::not_bundled));
  // The refused registration must not even have created the configuration folder.
  EXPECT_FALSE(fs::exists(base / "config"));
}

}  // namespace
}  // namespace norvane_desktop_host_effects::login_item
