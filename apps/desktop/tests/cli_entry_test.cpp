// The command-line link in a temporary HOME with installed trees made under HOME/.local/opt: the module's
// functions called with explicit paths and folders, then the three commands as the running test program
// sees them (run from a build folder, so never an installed copy).

#include "norvane/desktop/cli_entry.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json/serialize.hpp>
#include <future>
#include <thread>
#include <vector>

#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/desktop/host_commands/host_commands.hpp"

namespace norvane_desktop::cli_entry {
namespace {

using norvane_desktop::testing::TemporaryDirectory;
using norvane_desktop::testing::write_file;

// Passed to bind_host_commands, which takes a window among its services. It declines to minimize
// or zoom and ignores requests to exit or restart.
class NoShellWindow final : public host_commands::HostWindow {
 public:
  bool minimize(std::string_view) override { return false; }
  bool zoom(std::string_view) override { return false; }
  void request_exit(int) override {}
  void request_restart() override {}
};

// Everything lies in one temporary directory: the home, with the user's application folder inside
// it, and beside it a second folder that plays the system's. Calls that are given these paths
// leave the real ones alone.
class CliEntryFixture : public ::testing::Test {
 protected:
  fs::path home() const { return directory.path() / "home"; }
  // The link under test. SetUp does not make it; a test puts it there with link() or install().
  fs::path entry() const { return home() / ".local/bin/norvane"; }
  fs::path user_folder() const { return home() / ".local/opt"; }
  // The order matters to the tests: folders()[0] is the system's folder, outside the home, and the
  // user's folder comes second.
  Folders folders() const { return {directory.path() / "system-opt", user_folder()}; }

  // Only the home is made. What stands at .local differs from test to test, and install is
  // expected to make the missing folders itself.
  void SetUp() override { fs::create_directories(home()); }

  // An installed tree in `folder`: its program, an executable file. Answers the program's path.
  fs::path make_tree(const fs::path& folder) const {
    // The mode is set after the file is written, because a program without the execute bit does
    // not pass validate_app_cli. A test may call this again to put back a tree it has deleted.
    const fs::path program = folder / "norvane/bin/norvane";
    fs::create_directories(program.parent_path());
    write_file(program, "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    write_file(program.parent_path() / "norvane-desktop", "#!/bin/sh\n");
    ::chmod((program.parent_path() / "norvane-desktop").c_str(), 0755);
    return program;
  }

  Preparation preparation(const fs::path& program,
                          std::optional<std::string> path_value = std::nullopt) const {
    return Preparation{
        .home = home(), .program = program, .folders = folders(), .path_value = std::move(path_value)};
  }

  CliEntryState state_of(const fs::path& program,
                         std::optional<std::string> path_value = std::nullopt) const {
    // The error is read only when the check fails. The test then goes on with `missing`, but is
    // already marked as failed.
    auto status = inspect(home(), program, folders(), path_value);
    EXPECT_TRUE(status) << status.error();
    return status ? status->state : CliEntryState::missing;
  }

  // The target is stored as given, so it may be relative or lead nowhere. An entry that is already
  // there must be removed first, or create_symlink throws.
  void link(const fs::path& target) const {
    fs::create_directories(entry().parent_path());
    fs::create_symlink(target, entry());
  }

  TemporaryDirectory directory;
};

TEST_F(CliEntryFixture, TheStatesOfTheLinkPath) {
  // Both application folders hold a copy, so that a link can point to an installed program that is
  // not the running one. The build copy below is executable too, but lies outside both folders.
  const fs::path program = make_tree(user_folder());
  const fs::path system_program = make_tree(folders()[0]);
  const fs::path build_copy = directory.path() / "build/norvane";
  fs::create_directories(build_copy.parent_path());
  write_file(build_copy, "#!/bin/sh\n");
  ::chmod(build_copy.c_str(), 0755);
  const fs::path other_program = directory.path() / "elsewhere/tool";
  fs::create_directories(other_program.parent_path());
  write_file(other_program, "#!/bin/sh\n");

  // `running` is the program that the status is asked for, and the state depends on it: the same
  // link to `program` is valid when `program` runs and broken when the build copy does.
  struct Case {
    std::string name;
    std::function<void()> arrange;
    fs::path running;
    CliEntryState state;
  };
  // A link is broken when its target is an application path in one of the two folders but not the
  // running installed copy. Whatever else stands at the path is a conflict. The deleted tree shows
  // that the target need not exist for the link to count as the application's.
  const Case cases[] = {
      {"nothing there", [] {}, program, CliEntryState::missing},
      {"a link to the running copy", [&] { link(program); }, program, CliEntryState::valid},
      {"a link to the other folder's copy", [&] { link(system_program); }, program, CliEntryState::broken},
      {"a link to a deleted tree",
       [&] {
         link(system_program);
         fs::remove_all(folders()[0] / "norvane");
       },
       program, CliEntryState::broken},
      {"an installed link, the program run from a build folder", [&] { link(program); }, build_copy,
       CliEntryState::broken},
      {"a regular file",
       [&] {
         fs::create_directories(entry().parent_path());
         write_file(entry(), "x");
       },
       program, CliEntryState::conflict},
      {"a directory", [&] { fs::create_directories(entry()); }, program, CliEntryState::conflict},
      {"a link to another program", [&] { link(other_program); }, program, CliEntryState::conflict},
      {"a relative link to the installed program", [&] { link("../opt/norvane/bin/norvane"); }, program,
       CliEntryState::conflict},
  };
  for (const Case& c : cases) {
    // Clears the link path, be it a link, a file or a directory, and puts back the system tree
    // that one row deletes. Removing a link this way leaves its target in place.
    fs::remove_all(home() / ".local/bin");
    make_tree(folders()[0]);
    c.arrange();
    EXPECT_EQ(state_of(c.running), c.state) << c.name;
  }
}

// The steps build on one another: each begins with what the one before left at the link path, so
// their order cannot be changed freely.
TEST_F(CliEntryFixture, InstallAndRemoveChangeOnlyWhatTheyOwn) {
  const fs::path program = make_tree(user_folder());
  const fs::path system_program = make_tree(folders()[0]);

  // Missing: install makes the directories and the link, with an absolute target.
  auto installed = install(preparation(program));
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(installed->state, CliEntryState::valid);
  EXPECT_EQ(fs::read_symlink(entry()), fs::canonical(program));
  struct stat made {};
  ASSERT_EQ(::stat(entry().parent_path().c_str(), &made), 0);
  // The mask 07777 takes in the set-id and sticky bits, so the whole mode is compared. Only the
  // owner may write, which fits the rule that install refuses a folder open to its group or to
  // others.
  EXPECT_EQ(made.st_mode & 07777, 0755u);
  // Valid: nothing changes, and no temporary link is left behind.
  ASSERT_TRUE(install(preparation(program)));
  for (const auto& item : fs::directory_iterator(entry().parent_path())) {
    EXPECT_EQ(item.path().filename(), "norvane");
  }

  // Broken (a link to the other copy): install repairs it, remove deletes it and never its target.
  fs::remove(entry());
  link(system_program);
  // The user need not delete the old link first: install may replace a link that belongs to the
  // application, though not one that is a conflict.
  installed = install(preparation(program));
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(fs::read_symlink(entry()), fs::canonical(program));
  fs::remove(entry());
  link(system_program);
  auto removed = remove(preparation(program));
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(removed->state, CliEntryState::missing);
  EXPECT_TRUE(fs::exists(system_program));
  // Missing: remove changes nothing.
  ASSERT_TRUE(remove(preparation(program)));

  // A copy run from outside the application folders: install is refused, remove still deletes an owned link.
  const fs::path build_copy = directory.path() / "build/norvane";
  fs::create_directories(build_copy.parent_path());
  write_file(build_copy, "#!/bin/sh\n");
  ::chmod(build_copy.c_str(), 0755);
  // The removals above left the link path empty, so link() can make it anew.
  link(program);
  EXPECT_EQ(install(preparation(build_copy)), std::unexpected(std::string(app_not_installed)));
  // Reading the status still works for a copy that is not installed; the empty app_cli_path is how
  // it says so.
  auto status = inspect(home(), build_copy, folders(), std::nullopt);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->app_cli_path, std::nullopt);
  ASSERT_TRUE(remove(preparation(build_copy)));
  // is_symlink looks at the entry itself, whereas exists() would follow it and also be false for a
  // link that leads nowhere.
  EXPECT_FALSE(fs::is_symlink(entry()));
}

TEST_F(CliEntryFixture, RefusedChangesLeaveTheLinkPathAsItWas) {
  // In the system's folder, so that HOME/.local may be replaced.
  const fs::path program = make_tree(folders()[0]);
  const fs::path other = directory.path() / "other";
  write_file(other, "#!/bin/sh\n");
  ::chmod(other.c_str(), 0755);
  struct Case {
    std::string name;
    std::function<void()> arrange;
    // The two codes differ where a folder is the trouble: install is refused, while remove
    // succeeds because there is no link in that folder to delete. A conflict at the link path
    // stops both.
    std::string install_code;
    std::string remove_code;  // empty: remove succeeds
  };
  const Case cases[] = {
      {"a file at the link path",
       [&] {
         fs::create_directories(entry().parent_path());
         write_file(entry(), "x");
       },
       entry_conflict, entry_conflict},
      {"a link to another program", [&] { link(other); }, entry_conflict, entry_conflict},
      {"a relative link", [&] { link("../opt/norvane/bin/norvane"); }, entry_conflict, entry_conflict},
      {"HOME/.local is a link",
       [&] {
         // The folder behind the link is an ordinary one of the user's, so it is the link at
         // .local that makes install refuse.
         fs::create_directories(directory.path() / "real-local");
         fs::create_directory_symlink(directory.path() / "real-local", home() / ".local");
       },
       directory_unsafe, ""},
      // Another user who may write into a folder of the link could put a program of theirs in its place.
      {"the entry directory is writable by its group",
       [&] {
         fs::create_directories(home() / ".local/bin");
         ::chmod((home() / ".local/bin").c_str(), 0775);
       },
       directory_unsafe, ""},
      {"the entry directory is writable by others",
       [&] {
         // 0757 gives the write bit to others but not to the group, so a check of the group's bit
         // alone would let this row through.
         fs::create_directories(home() / ".local/bin");
         ::chmod((home() / ".local/bin").c_str(), 0757);
       },
       directory_unsafe, ""},
      {"the entry directory belongs to another user",
       [&] {
         fs::create_directories(home() / ".local/bin");
         ASSERT_EQ(::chown((home() / ".local/bin").c_str(), ::geteuid() + 1, ::getegid()), 0);
       },
       directory_unsafe, ""},
      {"HOME/.local is writable by its group",
       [&] {
         // The entry directory does not exist yet; the refusal is about its parent. Whoever may
         // write to .local could exchange the whole bin folder later.
         fs::create_directories(home() / ".local");
         ::chmod((home() / ".local").c_str(), 0770);
       },
       directory_unsafe, ""},
      {"the entry directory is a file",
       [&] {
         fs::create_directories(home() / ".local");
         // Nothing can be looked up below a regular file, so remove cannot report a missing link
         // either, and both calls give the same code.
         write_file(home() / ".local/bin", "x");
       },
       entry_unavailable, entry_unavailable},
  };
  for (const Case& c : cases) {
    // is_symlink does not follow the name, so the link itself goes and the folder it points to
    // stays.
    if (fs::is_symlink(home() / ".local")) fs::remove(home() / ".local");
    fs::remove_all(home() / ".local");
    c.arrange();
    // symlink_status reports the entry without following it, and gives "not found" without
    // throwing even where .local/bin is a file. The comparison after both calls covers install and
    // remove together.
    const auto before = fs::symlink_status(entry()).type();
    EXPECT_EQ(install(preparation(program)), std::unexpected(c.install_code)) << c.name;
    auto removed = remove(preparation(program));
    if (c.remove_code.empty()) {
      EXPECT_TRUE(removed) << c.name;
    } else {
      EXPECT_EQ(removed, std::unexpected(c.remove_code)) << c.name;
    }
    EXPECT_EQ(fs::symlink_status(entry()).type(), before) << c.name;
  }
}

// The home is reached a name at a time: a link on the way that another user may have planted (theirs in a
// sticky folder open to everyone, or any link in a folder open to everyone without the sticky bit) is not
// followed, and nothing is made where it points. The user's own link in a sticky shared folder is followed.
TEST_F(CliEntryFixture, InstallFollowsNoLinkToTheHomeAnotherUserMayHavePlanted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  const fs::path program = make_tree(folders()[0]);
  const fs::path shared = directory.path() / "shared";
  const fs::path open = directory.path() / "open";
  fs::create_directories(shared);
  fs::create_directories(open);
  ::chmod(shared.c_str(), 01777);
  ::chmod(open.c_str(), 0777);
  // The link leads to the real home. lchown changes the owner of the link, where chown would
  // follow it and change the home's; a group of -1 leaves the group as it is.
  const auto plant = [&](const fs::path& link, uid_t owner) {
    fs::create_directory_symlink(home(), link);
    ASSERT_EQ(::lchown(link.c_str(), owner, static_cast<gid_t>(-1)), 0);
  };
  // The test runs as root, so 65534 is simply an id that is not the caller's. The second link
  // belongs to the caller and is refused all the same, since in a folder without the sticky bit
  // others can replace it.
  plant(shared / "planted", 65534);
  plant(open / "mine", ::geteuid());
  plant(shared / "mine", ::geteuid());
  struct Case {
    const char* name;
    fs::path home;
    bool followed;
  };
  for (const Case& c :
       std::vector<Case>{{"another user's link in a sticky shared folder", shared / "planted", false},
                         {"the user's link in a folder open to everyone", open / "mine", false},
                         {"the user's link in a sticky shared folder", shared / "mine", true}}) {
    // Starting without .local gives its absence a meaning later: had install gone through the
    // link, the folder would be in the real home.
    fs::remove_all(home() / ".local");
    auto installed = install(
        Preparation{.home = c.home, .program = program, .folders = folders(), .path_value = std::nullopt});
    if (c.followed) {
      EXPECT_TRUE(installed) << c.name;
      // entry() is spelled through the real home and not through the link, so this shows that the
      // followed link led to the right place.
      EXPECT_TRUE(fs::is_symlink(entry())) << c.name;
    } else {
      EXPECT_EQ(installed, std::unexpected(std::string(directory_unsafe))) << c.name;
      EXPECT_FALSE(fs::exists(home() / ".local")) << c.name;
    }
  }
}

TEST_F(CliEntryFixture, ThePathSearch) {
  const fs::path program = make_tree(user_folder());
  link(program);
  // Its own "norvane" comes first in one of the search paths and hides the link, although the
  // entry directory is on the path too.
  const fs::path earlier = directory.path() / "earlier";
  fs::create_directories(earlier);
  write_file(earlier / "norvane", "#!/bin/sh\n");
  const std::string entry_directory = entry().parent_path().string();
  struct Case {
    std::string name;
    std::optional<std::string> path_value;
    bool contains;
    std::optional<std::string> resolved;
    bool resolves_to_app;
  };
  // The first match on the path wins, and `resolved` keeps the spelling of the path's entry, so
  // "//bin" stays in the result. A trailing separator does not double in it. A tilde is expanded
  // by a shell, not by a path search, so "~/.local/bin" names no folder here.
  const Case cases[] = {
      {"no PATH", std::nullopt, false, std::nullopt, false},
      {"the entry directory", "/usr/bin:" + entry_directory, true, entry().string(), true},
      {"with a trailing separator", entry_directory + "/", true, entry().string(), true},
      {"with a repeated separator", home().string() + "/.local//bin", true,
       home().string() + "/.local//bin/norvane", true},
      {"a tilde is not expanded", "~/.local/bin", false, std::nullopt, false},
      {"another norvane earlier", earlier.string() + ":" + entry_directory, true,
       (earlier / "norvane").string(), false},
  };
  for (const Case& c : cases) {
    auto status = inspect(home(), program, folders(), c.path_value);
    ASSERT_TRUE(status) << c.name;
    // The search path has no say in the state: the link is valid in all the rows, even where the
    // command would not be found.
    EXPECT_EQ(status->state, CliEntryState::valid) << c.name;
    EXPECT_EQ(status->path_contains_entry_directory, c.contains) << c.name;
    EXPECT_EQ(status->resolved_command, c.resolved) << c.name;
    EXPECT_EQ(status->command_resolves_to_app_cli, c.resolves_to_app) << c.name;
  }
}

TEST_F(CliEntryFixture, TheShapeOfAnInstalledProgram) {
  const fs::path program = make_tree(user_folder());
  EXPECT_EQ(validate_app_cli(program, folders()), fs::canonical(program));
  EXPECT_EQ(app_bundle_for_cli("/opt/norvane/bin/norvane"), fs::path("/opt/norvane"));
  // The form must be absolute and end in norvane/bin/norvane, in exactly this case. The rows break
  // it one way each: a capital letter, "lib" for "bin", a relative path and another program's
  // name.
  for (const fs::path& refused :
       {fs::path("/opt/Norvane/bin/norvane"), fs::path("/opt/norvane/lib/norvane"),
        fs::path("norvane/bin/norvane"), fs::path("/opt/norvane/bin/norvane-desktop")}) {
    EXPECT_EQ(app_bundle_for_cli(refused), std::nullopt) << refused;
  }
  // Not executable, or in a folder that is not an application folder.
  ::chmod(program.c_str(), 0644);
  EXPECT_EQ(validate_app_cli(program, folders()), std::unexpected(std::string(app_not_installed)));
  // This tree has the right form and the execute bit, so it is refused for its place alone:
  // "stray" is not among the application folders.
  const fs::path stray = make_tree(directory.path() / "stray");
  EXPECT_EQ(validate_app_cli(stray, folders()), std::unexpected(std::string(app_not_installed)));
  // No tree was made in the system's folder in this test, so a link target is judged by its path
  // and need not exist. A repeated separator, as in the next line, does no harm.
  EXPECT_TRUE(owned_link_target(folders()[0] / "norvane/bin/norvane", folders()));
  EXPECT_TRUE(owned_link_target(user_folder().string() + "/norvane/bin//norvane", folders()));
  EXPECT_FALSE(owned_link_target(stray, folders()));
}

// The commands, as the test program (a build folder's executable) runs them.
class CliEntryCommandsFixture : public CliEntryFixture {
 protected:
  // The session starts with resident_start_unavailable, so there is no daemon behind it. Tasks run
  // at once on the calling thread, so a command's answer is there when the call returns.
  void start_cli() {
    lifecycle::startup::StartArguments arguments;
    arguments.root = directory.path() / "data";
    state = lifecycle::startup::start_session(std::move(arguments), lifecycle::startup::resident_start_unavailable,
                                           [](std::function<void()> task) { task(); });
    host_commands::bind_host_commands(
        dispatcher, host_commands::HostServices{
                        state, lifecycle::diagnostics::DiagnosticsState::start(std::nullopt),
                        std::make_shared<NoShellWindow>(), [](std::function<void()> task) { task(); }});
  }

  // The commands take no arguments. What they work on comes from HOME, PATH and the running
  // program, which is why the tests set the environment.
  bridge::Answer cli_call(const std::string& command, const std::string& label = "main") {
    return norvane_desktop::testing::call_command(dispatcher, command, {}, label);
  }

  // Names the two variables that the tests below change.
  norvane_desktop::testing::ScopedEnvironment environment{{"HOME", "PATH"}};
  bridge::Dispatcher dispatcher{[](std::function<void()> task) { task(); }};
  // Null until start_cli() has run, so a test calls that before its first command.
  std::shared_ptr<lifecycle::startup::DesktopState> state;
};

TEST_F(CliEntryCommandsFixture, AfterAFailedStartTheCommandsWorkWithoutTheDaemon) {
  ::setenv("HOME", home().c_str(), 1);
  ::setenv("PATH", (home().string() + "/.local/bin").c_str(), 1);
  start_cli();
  // An owned link to a copy in the user's folder; the test program is no installed copy.
  link(user_folder() / "norvane/bin/norvane");
  const std::string link_path = entry().string();
  // No tree is made in this test, so the link leads nowhere; the search still gives it as the
  // resolved command. It is broken because the running program is no installed copy, which also
  // makes app_cli_path null.
  const std::string broken =
      R"({"state":"broken","entry_path":")" + link_path +
      R"(","app_cli_path":null,"path_contains_entry_directory":true,"resolved_command":")" + link_path +
      R"(","command_resolves_to_app_cli":false,"daemon_available":false})";
  EXPECT_EQ(boost::json::serialize(cli_call("cli_entry_status").body), broken);
  // Refused because there is no installed program to link to. The link stays, as the removal that
  // follows needs it.
  EXPECT_EQ(boost::json::serialize(cli_call("cli_entry_install").body),
            R"({"source":"native","code":"CLI_ENTRY_APP_NOT_INSTALLED"})");
  // Removing needs no installed copy: it is enough that the link's target is an application path
  // in the user's folder.
  const bridge::Answer removed = cli_call("cli_entry_remove");
  EXPECT_TRUE(removed.succeeded);
  // The entry directory is still on the path after the removal, but holds no command, so
  // resolved_command turns null while path_contains_entry_directory stays true.
  EXPECT_EQ(boost::json::serialize(removed.body),
            R"({"state":"missing","entry_path":")" + link_path +
                R"(","app_cli_path":null,"path_contains_entry_directory":true,"resolved_command":null,)"
                R"("command_resolves_to_app_cli":false,"daemon_available":false})");
}

TEST_F(CliEntryCommandsFixture, TheCallerAndHomeAreCheckedFirst) {
  // The session may start before HOME is set, because the commands read HOME when they are called;
  // the loop below relies on this when it changes HOME between calls.
  start_cli();
  ::setenv("HOME", home().c_str(), 1);
  link(user_folder() / "norvane/bin/norvane");
  for (const std::string command : {"cli_entry_status", "cli_entry_install", "cli_entry_remove"}) {
    // HOME is valid at this point, so the label "settings" alone causes the refusal. The link must
    // survive it, which matters most for cli_entry_remove.
    EXPECT_EQ(boost::json::serialize(cli_call(command, "settings").body),
              R"({"source":"native","code":"WINDOW_DENIED"})")
        << command;
    EXPECT_TRUE(fs::is_symlink(entry())) << command;
    // An empty and a relative HOME are refused like a missing one, so no link path is made up from
    // the working directory.
    for (const char* bad_home : {"", "relative/home"}) {
      ::setenv("HOME", bad_home, 1);
      EXPECT_EQ(boost::json::serialize(cli_call(command).body),
                R"({"source":"native","code":"CLI_ENTRY_HOME_INVALID"})")
          << command << " with HOME '" << bad_home << "'";
    }
    ::unsetenv("HOME");
    EXPECT_EQ(boost::json::serialize(cli_call(command).body),
              R"({"source":"native","code":"CLI_ENTRY_HOME_INVALID"})")
        << command;
    ::setenv("HOME", home().c_str(), 1);
  }
  // The home is the right one again, so this finds the original link and shows that the calls with
  // a bad HOME did not remove it.
  EXPECT_TRUE(fs::is_symlink(entry()));
}

}  // namespace
}  // namespace norvane_desktop::cli_entry
