// The update helper in this process, on generated installed trees: its arguments, the handoff it accepts,
// the waits for the desktop, the swap with its way back, and the relaunch.

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "desktop_test_support.hpp"
#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/updates/helper.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_effects/testing/fake_tools.hpp"
#include "norvane/host_effects/testing/forwarding_tools.hpp"
#include "update_helper_trees.hpp"

namespace norvane_desktop::updates::installer {
namespace {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
namespace host_testing = norvane_desktop_host_effects::testing;
using helper_testing::HelperTrees;
using norvane_desktop::testing::read_file;
using norvane_desktop::testing::TemporaryDirectory;
using norvane_desktop::testing::write_file;
using namespace std::chrono_literals;

// The Linux backend for everything, but the relaunch is only written down.
class HelperTestTools : public norvane_desktop_host_effects::testing::ForwardingTools {
 public:
  using ForwardingTools::ForwardingTools;

  // Records the path before answering, so a test sees the attempt even when relaunch_starts makes
  // it report a failure.
  bool relaunch(const fs::path& installed) override {
    relaunched.push_back(installed);
    return relaunch_starts;
  }

  std::vector<fs::path> relaunched;
  bool relaunch_starts = true;
};

// A process id that no process has any more: a child that ended and was reaped.
pid_t helper_test_gone_process() {
  // The child leaves through _exit, so it neither flushes the test runner's copied stdio buffers
  // nor runs its exit handlers. Without the waitpid it would stay a zombie, whose id still counts
  // as an existing process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Lists one level only. A set makes the comparison independent of the order in which the directory
// is read.
std::set<std::string> helper_test_entries(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().native());
  return names;
}

struct HelperRun {
  // Empty when the arguments do not ask for the helper at all. A refused or failed run has a
  // value, and that value holds the error code. Tests therefore assert that it is present before
  // they dereference it.
  std::optional<Result<void>> result;
  std::string error_output;
};

// Each test gets its own temporary directory. A test that goes through several swaps calls
// prepare() again for each case, because a swap uses up the trees.
class UpdateHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { prepare(); }

  // Both trees, the install directory and a handoff from a desktop that has exited by now.
  void prepare() {
    // Resolves symbolic links in the temporary path first, so every path built below it is already
    // in its canonical form.
    const fs::path base = fs::canonical(directory.path());
    trees.applications = base / "apps";
    trees.data_root = base / "data";
    // The order matters: the backend takes the raw key, and make_helper_trees needs both the key
    // and the finished tools.
    key = host_testing::make_test_key(base / "keys");
    tools = std::make_unique<HelperTestTools>(host_tools::linux_backend({.release_key = key.raw}));
    handoff = helper_testing::make_helper_trees(trees, key, *tools);
    // The id of a reaped child stands in for the desktop, so by default a run finds its desktop
    // already gone and does not have to wait for it to end.
    handoff.parent_pid = static_cast<std::uint32_t>(helper_test_gone_process());
  }

  // Built anew on every call from the current fixture state. A test that changes
  // handoff.parent_pid gets a matching parent_id from the next call, and one that calls prepare()
  // must call host() afterwards to get the new tools. The waits are short so that timeouts can be
  // tested; rename and sync_directory keep their defaults unless a case replaces them.
  HelperHost host() {
    return {.executable = trees.current() / "bin/norvane-desktop",
            .layout = host_tools::linux_layout,
            .tools = *tools,
            .parent_id = static_cast<pid_t>(handoff.parent_pid),
            .timings = {.commit = 2s, .desktop_stop = 300ms, .poll = 5ms}};
  }

  void write_handoff(const std::string& text) {
    // Starts from a new file each time. Removing a file that is not there is no error, so the
    // first call works too.
    fs::remove(trees.handoff_path());
    write_file(trees.handoff_path(), text);
  }
  // Writes the fixture's handoff as it stands now; a later change to the member reaches the disk
  // only through another call.
  void write_handoff() { write_handoff(handoff_text(handoff).value()); }
  void decide(std::string_view decision) {
    // Writes the bytes exactly as given, with no newline added, which lets a case leave a decision
    // incomplete.
    write_file(trees.install_directory() / decision_file, std::string(decision));
  }

  HelperRun run(const std::vector<std::string>& arguments, const HelperHost& helper_host) {
    // The pointers borrow from the strings in arguments, which outlive the call below.
    std::vector<const char*> pointers;
    for (const auto& argument : arguments) pointers.push_back(argument.c_str());
    char* buffer = nullptr;
    std::size_t size = 0;
    // A memory stream takes the place of stderr. Its buffer and size are only dependable after a
    // flush or close, so the stream is closed before the text is copied, and the buffer, which the
    // library allocated, is then released with free.
    std::FILE* error_output = ::open_memstream(&buffer, &size);
    HelperRun outcome{finish_update_if_requested(pointers, helper_host, error_output), {}};
    std::fclose(error_output);
    outcome.error_output.assign(buffer, size);
    std::free(buffer);
    return outcome;
  }
  HelperRun run() { return run({"--finish-upgrade", trees.handoff_path().native()}, host()); }

  // Both trees are where they were before the helper ran.
  void expect_untouched(const char* name) {
    // Looks at the places of the trees, not at their contents, so it also holds for a case that
    // has edited a file inside the installed tree.
    EXPECT_TRUE(fs::exists(trees.current() / "bin/norvane-desktop")) << name;
    EXPECT_TRUE(fs::exists(trees.staged() / "bin/norvane-desktop")) << name;
    EXPECT_FALSE(fs::exists(trees.previous())) << name;
    EXPECT_TRUE(tools->relaunched.empty()) << name;
  }

  std::string failed_code() {
    const auto record =
        json::codec::from_text<control::Failure>(read_file(trees.install_directory() / failed_file));
    // Text that does not parse as a Failure gives a placeholder, so a missing record shows up as a
    // readable mismatch with the expected code.
    return record ? record->code : "(no failed.json)";
  }

  TemporaryDirectory directory;
  HelperTrees trees;
  host_testing::TestKey key;
  std::unique_ptr<HelperTestTools> tools;
  Handoff handoff;
};

TEST_F(UpdateHelperTest, OnlyAFirstArgumentOfFinishUpgradeMakesTheHelperAndItTakesExactlyOnePath) {
  write_handoff();
  const std::string path = trees.handoff_path().native();
  // None of these lists is meant for the helper: no arguments, another option, the option in
  // second place, and the option joined to its path with an equals sign. The result stays empty,
  // which is different from a refusal.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {}, {"--background"}, {"--background", "--finish-upgrade", path}, {"--finish-upgrade=" + path}}) {
    EXPECT_EQ(run(arguments, host()).result, std::nullopt) << arguments.size();
  }
  // Once the option comes first, the call belongs to the helper, and zero or two paths are an
  // error even though the path itself is good.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--finish-upgrade"}, {"--finish-upgrade", path, path}}) {
    const HelperRun refused = run(arguments, host());
    EXPECT_EQ(refused.result, std::optional<Result<void>>(std::unexpected(std::string(control::invalid))));
    EXPECT_EQ(refused.error_output, "UPGRADE_INSTALLER_INVALID\n");
  }
  // Neither a started file nor a failure record was left, even by the two refused calls.
  EXPECT_EQ(helper_test_entries(trees.install_directory()), std::set<std::string>{"handoff.json"});
  expect_untouched("arguments");
}

TEST_F(UpdateHelperTest, AHandoffInconsistentWithTheRunningTreeIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    // Changes the JSON value and not the Handoff struct, since an extra member, a missing one or
    // another schema cannot be expressed in the struct.
    std::function<void(json::Object&)> change;
    std::string_view code = control::invalid;
  };
  // Below the data root but not below its updates folder, so only that part of the location is
  // wrong.
  const fs::path outside = trees.data_root / "elsewhere/install-x";
  const std::vector<Case> cases{
      {"an extra member", [](json::Object& o) { o["extra"] = 1; }},
      {"a missing member", [](json::Object& o) { o.erase("previous"); }},
      {"a wrong schema", [](json::Object& o) { o["schema"] = "norvane.desktop-upgrade-handoff/v2"; }},
      {"parent_pid 0", [](json::Object& o) { o["parent_pid"] = 0; }},
      {"a relative data root", [](json::Object& o) { o["data_root"] = "data"; }},
      {"a data root the handoff is not in",
       [&](json::Object& o) { o["data_root"] = (trees.data_root / "updates" / trees.staging_id).native(); }},
      {"a current tree that is not the running one",
       [&](json::Object& o) { o["current"] = (trees.applications / "other/norvane").native(); }},
      {"an old identity of another tree",
       [&](json::Object& o) { o["old_identity"].as_object()["app_path"] = trees.staged().native(); }},
      {"a staged tree of another name",
       [&](json::Object& o) {
         // The staging folder is right and only the tree's name differs. The identity's app_path
         // is changed along with staged, so that a mismatch between the two cannot be what causes
         // the refusal.
         const auto staged = trees.staging_folder() / "norvane-1.4.0";
         o["staged"] = staged.native();
         o["new_identity"].as_object()["app_path"] = staged.native();
       }},
      {"a staged tree whose folder is no staging folder",
       [&](json::Object& o) {
         // The reverse of the case above: the tree keeps its name while its folder is not named
         // like a staging folder. Again both paths change together.
         const auto staged = trees.applications / "update-1/norvane";
         o["staged"] = staged.native();
         o["new_identity"].as_object()["app_path"] = staged.native();
       }},
      {"a previous tree in another folder",
       [&](json::Object& o) { o["previous"] = (trees.staging_folder() / ".norvane-previous-x").native(); }},
      {"a previous name that is only the prefix",
       [&](json::Object& o) { o["previous"] = (trees.applications / ".norvane-previous-").native(); }},
      {"something already at previous", [&](json::Object&) { fs::create_directory(trees.previous()); }},
      {"a release that names no package of this platform",
       [](json::Object& o) {
         // A macOS package name in a handoff for the Linux layout. It is the one case here with
         // its own error code; the others use the default.
         o["release"].as_object()["filename"] = "Norvane-1.4.0-0123456789ab-macos-x86_64-trial.dmg";
       },
       "UPGRADE_ARTIFACT_INVALID"},
  };
  for (const Case& c : cases) {
    // Starts from the unchanged handoff in every round, so the changes do not add up.
    auto value = json::codec::to_value(handoff);
    c.change(value.as_object());
    write_handoff(json::to_compact(value));
    const HelperRun refused = run();
    ASSERT_TRUE(refused.result) << c.name;
    EXPECT_EQ(*refused.result, std::unexpected(std::string(c.code))) << c.name;
    EXPECT_EQ(refused.error_output, std::string(c.code) + "\n") << c.name;
    // A refusal at this stage leaves no failed.json. Only a handoff that was accepted gets a
    // failure record, which the next test checks.
    EXPECT_EQ(helper_test_entries(trees.install_directory()), std::set<std::string>{"handoff.json"})
        << c.name;
    // Clears the directory that the case with something at previous creates; expect_untouched
    // requires that path to be free. For the other cases there is nothing to remove.
    fs::remove_all(trees.previous());
    expect_untouched(c.name);
  }

  // Where the handoff is and how large it is.
  const std::string text = handoff_text(handoff).value();
  struct Placement {
    const char* name;
    fs::path path;
    std::string contents;
    bool accepted;
  };
  // The padding is counted from the record's own length n: handoff_limit - n newlines make a file
  // of exactly handoff_limit bytes, which is accepted, and one more newline is refused. Trailing
  // white space therefore counts towards the size. The record itself must be shorter than the
  // limit for the subtraction to hold.
  for (const Placement& p : std::vector<Placement>{
           {"white space after the record up to the limit", trees.handoff_path(),
            text + std::string(handoff_limit - text.size(), '\n'), true},
           {"one byte more", trees.handoff_path(), text + std::string(handoff_limit + 1 - text.size(), '\n'),
            false},
           {"white space before the record", trees.handoff_path(), " " + text, false},
           {"another value after the record", trees.handoff_path(), text + " {}", false},
           {"outside the data root's updates", outside / "handoff.json", text, false},
           {"another file name", trees.install_directory() / "handoff.json.1", text, false},
       }) {
    // Some placements need folders that do not exist yet. The chmod that follows gives each of
    // them the same owner-only mode whatever the umask is.
    fs::create_directories(p.path.parent_path());
    ::chmod(p.path.parent_path().c_str(), 0700);
    fs::remove(p.path);
    write_file(p.path, p.contents);
    // Calls the loading step directly, because a full run with an accepted handoff would go on to
    // wait for a decision.
    const auto loaded = load_for_app(p.path, host());
    ASSERT_EQ(loaded.has_value(), p.accepted) << p.name;
    if (!p.accepted) {
      EXPECT_EQ(loaded.error(), control::invalid) << p.name;
    }
    // Leaves no good handoff behind at the usual path while the placements elsewhere are tried.
    fs::remove(p.path);
  }

  // The running executable must be the current tree's.
  write_handoff();
  HelperHost elsewhere = host();
  // The staged tree has an executable at the same relative path, so the file exists and only its
  // tree is wrong. The last check loads the same handoff with the right executable, which shows
  // that nothing else caused the refusal.
  elsewhere.executable = trees.staged() / "bin/norvane-desktop";
  EXPECT_THAT(load_for_app(trees.handoff_path(), elsewhere), FailedWith(control::invalid));
  EXPECT_TRUE(load_for_app(trees.handoff_path(), host()));
}

TEST_F(UpdateHelperTest, FailuresAfterTheHandoffWasAcceptedAreLeftInFailedJson) {
  struct Case {
    const char* name;
    // Runs after the handoff is written and the host is built, so a case can change the host, add
    // files to the install directory or edit the installed tree.
    std::function<void(HelperHost&)> arrange;
    std::string_view code;
  };
  // The cases show where each check stands. An existing started file is not overwritten but ends
  // the run. A decision has to match to its last byte. A desktop that is gone without a decision
  // gives commit_required, not a timeout. The lock case needs a valid commit, since without one
  // the run would end before it reaches the lock.
  const std::vector<Case> cases{
      {"another parent", [](HelperHost& h) { h.parent_id = ::getpid(); }, parent_mismatch},
      {"a started file already there",
       [&](HelperHost&) { write_file(trees.install_directory() / started_file, ""); }, write_failed},
      {"the commit decision without its final newline",
       [&](HelperHost&) { decide(commit_decision.substr(0, commit_decision.size() - 1)); }, decision_invalid},
      {"the cancel decision", [&](HelperHost&) { decide(cancel_decision); }, cancelled},
      {"a desktop gone without a decision", [](HelperHost&) {}, commit_required},
      {"the host lock still held", [&](HelperHost&) { decide(commit_decision); }, "DESKTOP_ALREADY_RUNNING"},
      // Last: the installed tree stays changed.
      {"a changed installed tree",
       [&](HelperHost&) { write_file(trees.current() / "share/norvane/info.json", "{}"); },
       "PACKAGE_INVENTORY_MISMATCH"},
  };
  for (const Case& c : cases) {
    // The started file, decision and failure record of the previous case would change the outcome
    // of the next, so the install directory is emptied. The trees are kept, because none of these
    // failures moves them.
    fs::remove_all(trees.install_directory());
    fs::create_directory(trees.install_directory());
    write_handoff();
    HelperHost helper_host = host();
    c.arrange(helper_host);
    // Declared outside the condition so that the lock stays held during the run and the checks, up
    // to the end of this round.
    std::optional<norvane_platform::FileDescriptor> held;
    if (c.code == "DESKTOP_ALREADY_RUNNING") held = bootstrap::acquire_host_lock(trees.data_root).value();
    const HelperRun failed = run({"--finish-upgrade", trees.handoff_path().native()}, helper_host);
    ASSERT_TRUE(failed.result) << c.name;
    // The same code has to arrive in three places: the returned result, the error output with a
    // newline, and failed.json.
    EXPECT_EQ(*failed.result, std::unexpected(std::string(c.code))) << c.name;
    EXPECT_EQ(failed.error_output, std::string(c.code) + "\n") << c.name;
    EXPECT_EQ(failed_code(), c.code) << c.name;
    expect_untouched(c.name);
  }
}

TEST_F(UpdateHelperTest, TheHelperWaitsForTheDecisionAndForTheDesktopToEnd) {
  write_handoff();
  // Loading alone writes no started file. The full run further down relies on that, because an
  // existing one would end it with write_failed.
  auto loaded = load_for_app(trees.handoff_path(), host());
  ASSERT_TRUE(loaded) << loaded.error();
  // Alive without a decision: this process.
  const auto started = std::chrono::steady_clock::now();
  // This process is alive and no decision file exists, so the wait can only end by its limit. The
  // elapsed time is checked as well, which rules out an early return.
  EXPECT_EQ(control::await_commit(loaded->directory, ::getpid(), 100ms, 5ms),
            std::unexpected(std::string(commit_timeout)));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
  // -1 names no single process, so the parent is reported as unknown and not as gone.
  EXPECT_EQ(control::await_commit(loaded->directory, -1, 1s, 5ms),
            std::unexpected(std::string(parent_unknown)));

  // Committed, but the desktop does not end.
  decide(commit_decision);
  // run() takes parent_id from this same field, so the parent check passes. The test process then
  // outlives the 300 ms allowed for the desktop to stop, and the run ends before the trees are
  // touched.
  handoff.parent_pid = static_cast<std::uint32_t>(::getpid());
  write_handoff();
  const HelperRun pending = run();
  ASSERT_TRUE(pending.result);
  EXPECT_EQ(*pending.result, std::unexpected(std::string(desktop_stop_pending)));
  EXPECT_EQ(failed_code(), desktop_stop_pending);
  expect_untouched("desktop still running");
}

TEST_F(UpdateHelperTest, ACommittedUpdateSwapsTheTreesRecordsItAndRelaunches) {
  write_handoff();
  decide(commit_decision);
  // The decision is already there and the desktop's process is gone, so neither wait has to run to
  // its limit.
  const HelperRun finished = run();
  ASSERT_TRUE(finished.result);
  EXPECT_EQ(*finished.result, Result<void>{});
  EXPECT_EQ(finished.error_output, "");
  // Compares the whole text, so the order of the members and the absence of white space and of a
  // final newline are fixed too.
  EXPECT_EQ(read_file(trees.install_directory() / installed_file),
            R"({"version":"1.4.0","previous_app":")" + trees.previous().native() + R"("})");
  EXPECT_EQ(read_file(trees.install_directory() / started_file), started_line);
  EXPECT_FALSE(fs::exists(trees.install_directory() / failed_file));
  // The new version is at current and the old one is kept at previous; a successful update does
  // not delete the old tree.
  EXPECT_NE(read_file(trees.current() / "share/norvane/info.json").find("1.4.0"), std::string::npos);
  EXPECT_NE(read_file(trees.previous() / "share/norvane/info.json").find("1.3.0"), std::string::npos);
  EXPECT_FALSE(fs::exists(trees.staging_folder()));
  EXPECT_EQ(tools->relaunched, std::vector<fs::path>{trees.current()});
  // The lock was given back for the relaunched application.
  EXPECT_TRUE(bootstrap::acquire_host_lock(trees.data_root));
}

TEST_F(UpdateHelperTest, TheSwapPutsTheOldTreeBackOrStillRelaunchesOnceBothRenamesHappened) {
  struct Case {
    const char* name;
    std::function<void(HelperHost&)> arrange;
    std::string_view code;
    // Whether both renames took place before the failure. If so, the new tree stays installed and
    // is still relaunched; if not, nothing is relaunched.
    bool swapped;
  };
  // Makes a rename that fails on chosen steps. The current tree moves to previous as usual, then
  // moving staged into current fails. With restore true, previous goes back to current and the
  // code is replace_failed. With restore false that step fails as well, the old tree stays at
  // previous and the code is app_restore_failed.
  const auto failing_rename_into_current = [&](bool restore) {
    return [this, restore](HelperHost& h) {
      // Captures restore by value because this function outlives the one that makes it. The trees
      // are read through the fixture at the time of the call, so the paths are those of the latest
      // prepare().
      h.rename = [this, restore](const fs::path& from, const fs::path& to) {
        if (from == trees.staged()) return false;
        if (from == trees.previous() && !restore) return false;
        return rename_if_free(from, to);
      };
    };
  };
  // The first three cases fail before the new tree is in place, the last three after it. In the
  // installed.json case the file already exists, and the helper does not replace it.
  const std::vector<Case> cases{
      {"the staged tree cannot be moved in", failing_rename_into_current(true), replace_failed, false},
      {"nor the old one back", failing_rename_into_current(false), app_restore_failed, false},
      {"the current tree cannot be moved away",
       [](HelperHost& h) { h.rename = [](const fs::path&, const fs::path&) { return false; }; },
       replace_failed, false},
      {"the folder does not sync",
       [](HelperHost& h) { h.sync_directory = [](const fs::path&) { return false; }; }, replace_sync_failed,
       true},
      {"installed.json cannot be written",
       [&](HelperHost&) { write_file(trees.install_directory() / installed_file, "taken"); }, write_failed,
       true},
      {"the relaunch does not start", [&](HelperHost&) { tools->relaunch_starts = false; }, restart_failed,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds everything, since a swapped case leaves the trees exchanged. prepare() also makes
    // new tools, which clears the relaunch list and sets relaunch_starts back to true, so arrange
    // has to come after it.
    fs::remove_all(directory.path());
    fs::create_directory(directory.path());
    prepare();
    write_handoff();
    decide(commit_decision);
    HelperHost helper_host = host();
    c.arrange(helper_host);
    const HelperRun failed = run({"--finish-upgrade", trees.handoff_path().native()}, helper_host);
    ASSERT_TRUE(failed.result);
    EXPECT_EQ(*failed.result, std::unexpected(std::string(c.code)));
    EXPECT_EQ(failed.error_output, std::string(c.code) + "\n");
    EXPECT_EQ(failed_code(), c.code);
    const std::string installed_version = read_file(trees.current() / "share/norvane/info.json");
    if (c.swapped) {
      EXPECT_NE(installed_version.find("1.4.0"), std::string::npos);
      // Holds for the failed relaunch too, because the tool records the path before it returns
      // false.
      EXPECT_EQ(tools->relaunched, std::vector<fs::path>{trees.current()});
      EXPECT_FALSE(fs::exists(trees.staging_folder()));
    } else {
      EXPECT_TRUE(tools->relaunched.empty());
      // Checks only that the new version is absent. When the old tree could not be moved back
      // there is no tree at current, so its version cannot be asked for here.
      EXPECT_EQ(installed_version.find("1.4.0") != std::string::npos, false);
    }
    if (c.code == app_restore_failed) {
      // The old tree is not lost when the way back fails: it is still complete enough at previous
      // to hold its executable.
      EXPECT_TRUE(fs::exists(trees.previous() / "bin/norvane-desktop"));
    }
    // The lock is given back after failures as well, on both sides of the swap.
    EXPECT_TRUE(bootstrap::acquire_host_lock(trees.data_root));
  }
}

TEST_F(UpdateHelperTest, OnMacosTheBundleIsTheExecutablesThirdAncestorWithItsOwnFolderNames) {
  const fs::path applications = trees.applications / "Applications";
  const fs::path bundle = applications / "Norvane.app";
  fs::create_directories(bundle / "Contents/MacOS");
  // An empty file is enough, because this test only loads handoffs and never verifies the contents
  // of a bundle.
  write_file(bundle / "Contents/MacOS/norvane-desktop", "");
  const std::string id(64, '5');
  Handoff macos = handoff;
  macos.current = bundle.native();
  macos.staged = (applications / (".Norvane-update-" + id) / "Norvane.app").native();
  macos.previous = (applications / (".Norvane-previous-0123456789ab-" + id + ".app")).native();
  // Both identities must name the same paths as the handoff, so they are set again after the paths
  // change.
  macos.old_identity.app_path = macos.current;
  macos.new_identity.app_path = macos.staged;
  macos.release.filename = "Norvane-1.4.0-0123456789ab-macos-x86_64-trial.dmg";
  // The parent id 1 differs from the handoff's parent_pid, yet the first case is accepted:
  // load_for_app does not compare the two, that check comes later in a full run.
  HelperHost macos_host{.executable = bundle / "Contents/MacOS/norvane-desktop",
                        .layout = host_tools::macos_layout,
                        .tools = *tools,
                        .parent_id = 1};

  struct Case {
    const char* name;
    std::function<void(Handoff&, HelperHost&)> change;
    bool accepted;
  };
  // Going up three levels from Contents/MacOS/norvane-desktop gives MacOS, Contents and then
  // Norvane.app. From Contents/norvane-desktop the third level is the Applications folder, which
  // is not the handoff's current tree. The staging folder case differs from the accepted one only
  // in the lower-case n.
  for (const Case& c : std::vector<Case>{
           {"the bundle's own layout", [](Handoff&, HelperHost&) {}, true},
           {"a previous name without .app",
            [&](Handoff&h, HelperHost&) {
              h.previous = (applications / ".Norvane-previous-0123456789ab").native();
            },
            false},
           {"the Linux staging folder name",
            [&](Handoff&h, HelperHost&) {
              h.staged = (applications / (".norvane-update-" + id) / "Norvane.app").native();
              h.new_identity.app_path = h.staged;
            },
            false},
           {"an executable outside Contents/MacOS",
            [&](Handoff&, HelperHost&h) { h.executable = bundle / "Contents/norvane-desktop"; }, false},
           {"a Linux release", [&](Handoff&h, HelperHost&) { h.release = helper_testing::helper_release(); },
            false},
       }) {
    // Each case changes its own copies, so the accepted handoff and host stay as they are for the
    // next.
    Handoff changed = macos;
    HelperHost changed_host = macos_host;
    c.change(changed, changed_host);
    // The string_view makes this compare the text and not the pointers. The file is created so
    // that the executable exists and only its place in the bundle can be the reason for the
    // refusal.
    if (c.name == std::string_view("an executable outside Contents/MacOS")) {
      write_file(bundle / "Contents/norvane-desktop", "");
    }
    write_handoff(handoff_text(changed).value());
    EXPECT_EQ(load_for_app(trees.handoff_path(), changed_host).has_value(), c.accepted) << c.name;
  }
}

// The whole swap with the macOS tools, against their strict fakes: both bundles verify through the fakes,
// and the relaunch is the opener started with the installed bundle.
TEST_F(UpdateHelperTest, OnMacosACommittedUpdateSwapsTheBundlesAndOpensTheInstalledOne) {
  const host_testing::FakeTools fakes(directory.path() / "fakes");
  host_testing::answer_for_macos_test_bundle(fakes);
  host_tools::ToolLimits limits;
  limits.poll = 5ms;
  const auto macos_tools = host_tools::macos_backend(
      {.tool_root = fakes.root(), .search_path = fakes.path_directory().native(), .limits = limits});
  const fs::path applications = trees.applications / "Applications";
  const fs::path staging_folder = applications / (".Norvane-update-" + trees.staging_id);
  // Both bundles come from the same maker and differ only in their folder.
  const fs::path current = host_testing::make_macos_test_bundle(applications, host_tools::controlled_trial);
  const fs::path staged = host_testing::make_macos_test_bundle(staging_folder, host_tools::controlled_trial);
  const fs::path previous = applications / (".Norvane-previous-0123456789ab-" + trees.install_id + ".app");

  Handoff macos = handoff;
  macos.current = current.native();
  macos.staged = staged.native();
  macos.previous = previous.native();
  macos.release.architecture = "arm64";
  macos.release.filename = "Norvane-1.4.0-0123456789ab-macos-arm64-trial.dmg";
  const norvane_host_runtime::desktop_package::VerificationHost verification{*macos_tools,
                                                                             host_tools::macos_layout};
  // The identities come from a real verification of both bundles, so the helper finds the same
  // values when it checks them. The installed bundle is verified without a release, the staged one
  // against the release it is said to come from.
  const auto old_identity = norvane_host_runtime::desktop_package::verify_desktop_app(
      current, norvane_host_runtime::desktop_package::desktop_bundle_identifier, std::nullopt, std::nullopt,
      verification);
  const auto new_identity = norvane_host_runtime::desktop_package::verify_desktop_app(
      staged, norvane_host_runtime::desktop_package::desktop_bundle_identifier, macos.release, std::nullopt,
      verification);
  ASSERT_TRUE(old_identity) << old_identity.error();
  ASSERT_TRUE(new_identity) << new_identity.error();
  macos.old_identity = *old_identity;
  macos.new_identity = *new_identity;
  write_handoff(handoff_text(macos).value());
  decide(commit_decision);
  // The two bundles are alike; the swap is told by the files themselves.
  const auto inode = [](const fs::path& path) {
    // A rename keeps the inode number, so it shows which file was moved where. A path that cannot
    // be read gives 0.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
  };
  // Taken before the run, because afterwards the staging folder is gone and current holds the
  // other bundle.
  const auto staged_plist = inode(staged / "Contents/Info.plist");
  const auto current_plist = inode(current / "Contents/Info.plist");

  const HelperHost swapping{.executable = current / "Contents/MacOS/norvane-desktop",
                            .layout = host_tools::macos_layout,
                            .tools = *macos_tools,
                            .parent_id = static_cast<pid_t>(handoff.parent_pid),
                            .timings = host().timings};
  const HelperRun finished = run({"--finish-upgrade", trees.handoff_path().native()}, swapping);
  ASSERT_TRUE(finished.result);
  EXPECT_EQ(*finished.result, Result<void>{}) << finished.error_output;
  EXPECT_EQ(read_file(trees.install_directory() / installed_file),
            R"({"version":"1.4.0","previous_app":")" + previous.native() + R"("})");
  // The file at current is the very one that was staged, and the former one is now at previous:
  // the bundles were moved, not copied.
  EXPECT_EQ(inode(current / "Contents/Info.plist"), staged_plist);
  EXPECT_EQ(inode(previous / "Contents/Info.plist"), current_plist);
  EXPECT_FALSE(fs::exists(staging_folder));
  // The opener is started, not waited for: its call may be logged a moment later.
  const std::string relaunch = "/usr/bin/open\t-a\t" + current.native();
  // Reads the log again on each call, so the loop below sees an entry that arrives late.
  const auto relaunched = [&] {
    const auto calls = fakes.calls();
    return std::find(calls.begin(), calls.end(), relaunch) != calls.end();
  };
  // Waits up to 3000 times 10 ms, about 30 seconds, and stops as soon as the call is logged.
  for (int attempt = 0; attempt < 3000 && !relaunched(); ++attempt) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(relaunched());
  const auto calls = fakes.calls();
  // Opening the bundle has to be the last tool call, so no other tool runs once the application
  // has been started.
  EXPECT_EQ(calls.back(), relaunch);
  EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                         [&](const std::string& line) { return line.ends_with(staged.native()); }),
            calls.end());
}

}  // namespace
}  // namespace norvane_desktop::updates::installer
