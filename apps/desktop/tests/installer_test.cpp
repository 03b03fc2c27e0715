/*
 * Checks both ends of handing an update to a helper process. The first half writes files that may
 * not be replaced, turns the handoff record into text and back, and has prepare lay a handoff into
 * a fresh install directory once the staged daemon agrees. The second half starts a scripted
 * helper on a handoff and follows the files the two sides leave in one directory: the helper
 * reports through started, failed.json and its log, and the desktop answers with decision. A
 * helper that ends by itself gets no decision; its end is read back as a code.
 */
#include "norvane/desktop/updates/installer.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "desktop_test_support.hpp"
#include "norvane/desktop/updates/installer_control.hpp"
#include "norvane/desktop/updates/updates.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/host_effects/testing/test_package.hpp"
#include "norvane/platform/files.hpp"

namespace norvane_desktop::updates::installer {
namespace {

namespace fs = std::filesystem;
namespace codec = norvane_domain::json::codec;
using norvane_desktop::testing::read_file;
using norvane_desktop::testing::TemporaryDirectory;
using norvane_desktop::testing::write_file;

// Sorted because directory_iterator promises no order and the tests compare the whole list.
// Comparing the whole list also catches a leftover temporary file whose name the test cannot know.
std::vector<std::string> installer_test_entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().native());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(InstallerWritePrivate, PutsTheBytesInPlaceOnceWithOwnerOnlyAccess) {
  TemporaryDirectory directory;
  const fs::path target = directory.path() / "started";
  ASSERT_TRUE(write_private(target, started_line));
  EXPECT_EQ(read_file(target), started_line);
  struct stat status {};
  ASSERT_EQ(::lstat(target.c_str(), &status), 0);
  // The mask drops the file type bits but keeps the set-id and sticky bits, so 0600 has to match
  // exactly.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  // No temporary name is left beside it.
  EXPECT_EQ(installer_test_entries(directory.path()), std::vector<std::string>{"started"});

  // A second write of the same name fails and leaves the first one's bytes.
  EXPECT_EQ(write_private(target, "other"), std::unexpected(std::string(write_failed)));
  EXPECT_EQ(read_file(target), started_line);
  EXPECT_EQ(installer_test_entries(directory.path()), std::vector<std::string>{"started"});
}

TEST(InstallerWritePrivate, RefusesTargetsThatAreTakenOrHaveNoDirectory) {
  TemporaryDirectory directory;
  // The link points at a name that does not exist, so a check that follows links would take the
  // target for free. Writing through it would create nowhere, and the listing below would show a
  // third entry.
  fs::create_symlink(directory.path() / "nowhere", directory.path() / "dangling");
  fs::create_directory(directory.path() / "folder");
  const struct {
    const char* name;
    fs::path target;
  } cases[] = {
      {"a dangling link", directory.path() / "dangling"},
      {"a directory", directory.path() / "folder"},
      {"a missing directory", directory.path() / "missing" / "decision"},
      {"no directory at all", "decision"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(write_private(row.target, cancel_decision), std::unexpected(std::string(write_failed)));
  }
  EXPECT_EQ(installer_test_entries(directory.path()), (std::vector<std::string>{"dangling", "folder"}));
  EXPECT_FALSE(fs::exists(fs::path("decision")));
}

// The lines pass between two processes, so their lengths are pinned. A started line with one byte
// more than the usual 37 is answered with invalid in the start tests below.
TEST(InstallerFiles, LinesHaveTheirExactLengths) {
  EXPECT_EQ(started_line.size(), 37u);
  EXPECT_EQ(commit_decision.size(), 45u);
  EXPECT_EQ(cancel_decision.size(), 45u);
}

// Builds one complete handoff from fixed values, so two calls give equal records. The new identity
// is a copy of the old one with another app_path and version. The name in previous carries the
// first twelve digits of the old revision, 001122334455, followed by a 64-character id.
Handoff installer_test_handoff() {
  DesktopPackageIdentity old_identity{.app_path = "/opt/norvane",
                                      .version = "1.3.0",
                                      .revision = "00112233445566778899aabbccddeeff00112233",
                                      .architecture = "x86_64",
                                      .distribution = "controlled-trial",
                                      .inventory_sha256 = std::string(64, 'a'),
                                      .binaries = {{"norvaned", std::string(64, 'b')}}};
  DesktopPackageIdentity new_identity = old_identity;
  new_identity.app_path = "/opt/.norvane-update-" + std::string(64, 'c') + "/norvane";
  new_identity.version = "1.4.0";
  return Handoff{.schema = std::string(handoff_schema),
                 .parent_pid = 4242,
                 .data_root = "/home/u/.local/share/ai.norvane.desktop",
                 .current = "/opt/norvane",
                 .staged = new_identity.app_path,
                 .previous = "/opt/.norvane-previous-001122334455-" + std::string(64, 'd'),
                 .release = {.version = "1.4.0",
                             .notes = {},
                             .architecture = "x86_64",
                             .distribution = "self-signed",
                             .filename = "Norvane-1.4.0-0123456789ab-linux-x86_64.tar.gz",
                             .sha256 = std::string(64, 'e'),
                             .size = 1234},
                 .old_identity = old_identity,
                 .new_identity = new_identity};
}

TEST(InstallerHandoff, WritesCompactTextThatReadsBackTheSameRecord) {
  const Handoff handoff = installer_test_handoff();
  auto text = handoff_text(handoff);
  ASSERT_TRUE(text);
  EXPECT_TRUE(
      text->starts_with(R"({"schema":"norvane.desktop-upgrade-handoff/v1","parent_pid":4242,"data_root":)"));
  EXPECT_EQ(text->find_first_of(" \n"), std::string::npos);
  EXPECT_EQ(codec::from_text<Handoff>(*text), handoff);

  // The nine values as an array in order read the same.
  auto tree = codec::to_value(handoff);
  norvane_domain::json::Array array;
  // Dropping the member names leaves a plain array in the record's own order, which the reader has
  // to match by position.
  for (const auto& member : tree.as_object()) array.push_back(member.value());
  EXPECT_EQ(codec::from_value<Handoff>(norvane_domain::json::Value(std::move(array))), handoff);
}

TEST(InstallerHandoff, ReaderRefusesAnyOtherShape) {
  const std::string text = *handoff_text(installer_test_handoff());
  // Strips the outer braces so that each row can add or cut members and close the object again.
  const std::string body = text.substr(1, text.size() - 2);
  // The missing member row cuts just past the comma in front of data_root, so schema and
  // parent_pid both go. The last row replaces the same two members and keeps the rest.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"an extra member", "{" + body + R"(,"extra":1})"},
      {"a repeated member", "{" + body + R"(,"parent_pid":4242})"},
      {"a missing member", "{" + body.substr(body.find(",\"data_root\"") + 1) + "}"},
      {"a negative process id",
       "{" + std::string(R"("schema":"x","parent_pid":-1)") + body.substr(body.find(",\"data_root\"")) + "}"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(codec::from_text<Handoff>(row.text));
  }
}

TEST(InstallerHandoff, PathsThatAreNotUtf8CannotBeWritten) {
  Handoff handoff = installer_test_handoff();
  // The byte 0xff never occurs in UTF-8, while a Linux path may hold it. The writer has to return
  // write_failed instead of altering the path.
  handoff.staged = "/opt/\xff/norvane";
  EXPECT_EQ(handoff_text(handoff), std::unexpected(std::string(write_failed)));
}

// Lays out a temporary tree in which prepare can run, with the staged copy under opt beside the
// installed one. Paths and identities have to agree, so the app_path values of the sample handoff
// are replaced by the ones in this tree.
class InstallerPrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_root_ = directory_.path() / "data";
    const std::string download(64, '7');
    prepared_.staging_dir = data_root_ / "updates" / download;
    prepared_.current_app = directory_.path() / "opt" / "norvane";
    prepared_.staged_app = directory_.path() / "opt" / (".norvane-update-" + download) / "norvane";
    // The staged bundle needs a norvaned that can be run, since prepare starts bin/norvaned from
    // it. The installed copy can stay an empty directory, as its path is merely passed on.
    norvane_desktop_host_effects::testing::make_test_bundle(
        {.version = "1.4.0", .executables = {{"norvaned", NORVANE_STANDIN_PATH}}}, prepared_.staged_app);
    fs::create_directories(prepared_.staging_dir);
    fs::create_directories(prepared_.current_app);
    const Handoff sample = installer_test_handoff();
    prepared_.release = sample.release;
    prepared_.current_identity = sample.old_identity;
    prepared_.current_identity.app_path = prepared_.current_app.native();
    prepared_.staged_identity = sample.new_identity;
    prepared_.staged_identity.app_path = prepared_.staged_app.native();
  }

  TemporaryDirectory directory_;
  fs::path data_root_;
  PreparedUpdate prepared_;
  norvane_desktop::testing::ScopedEnvironment environment_{{"NORVANE_STANDIN_PREFLIGHT_REPORT",
                                                            "NORVANE_STANDIN_PREFLIGHT_EXIT",
                                                            "NORVANE_STANDIN_PREFLIGHT_RECORD"}};
};

TEST_F(InstallerPrepareTest, WritesTheHandoffIntoANewPrivateInstallDirectory) {
  ::setenv("NORVANE_STANDIN_PREFLIGHT_RECORD", (directory_.path() / "preflight").c_str(), 1);
  auto handoff_path = prepare(data_root_, prepared_);
  ASSERT_TRUE(handoff_path) << handoff_path.error();

  const fs::path install = handoff_path->parent_path();
  EXPECT_EQ(handoff_path->filename(), "handoff.json");
  EXPECT_EQ(install.parent_path(), prepared_.staging_dir);
  const std::string name = install.filename().native();
  // The name is install- (8 characters) plus a 64-digit lower-case hex id, 72 in all. The size is
  // asserted first because substr(8) throws on a shorter name.
  ASSERT_EQ(name.size(), 8u + 64u);
  EXPECT_TRUE(name.starts_with("install-"));
  const std::string id = name.substr(8);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(fs::status(install).permissions(), fs::perms::owner_all);
  EXPECT_EQ(installer_test_entries(install), std::vector<std::string>{"handoff.json"});

  const std::string text = read_file(*handoff_path);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // The expected record comes from the fixture's paths and the running process, which prepare
  // names as the parent. previous joins twelve digits of the installed copy's revision to the id
  // cut from the directory name above, so both names share one id.
  const Handoff expected{
      .schema = "norvane.desktop-upgrade-handoff/v1",
      .parent_pid = static_cast<std::uint32_t>(::getpid()),
      .data_root = data_root_.native(),
      .current = prepared_.current_app.native(),
      .staged = prepared_.staged_app.native(),
      .previous = (directory_.path() / "opt" / (".norvane-previous-001122334455-" + id)).native(),
      .release = prepared_.release,
      .old_identity = prepared_.current_identity,
      .new_identity = prepared_.staged_identity};
  EXPECT_EQ(codec::from_text<Handoff>(text), expected);
  EXPECT_EQ(text, *handoff_text(expected));

  // The staged daemon was asked about the data root's storage, with the installed copy to fall back on.
  EXPECT_EQ(read_file(directory_.path() / "preflight"),
            (prepared_.staged_app / "bin" / "norvaned").native() + "\n--upgrade-preflight\n--storage-root\n" +
                (data_root_ / "storage").native() + "\n--recovery-package\n" +
                prepared_.current_app.native() + "\n");
}

// Exit status 1 from the staged daemon becomes a refusal, and the staging directory must still be
// empty: neither an install directory nor a handoff may stay behind.
TEST_F(InstallerPrepareTest, ARefusedPreflightWritesNothing) {
  ::setenv("NORVANE_STANDIN_PREFLIGHT_EXIT", "1", 1);
  EXPECT_EQ(prepare(data_root_, prepared_), std::unexpected(std::string("UPGRADE_PREFLIGHT_REFUSED")));
  EXPECT_TRUE(installer_test_entries(prepared_.staging_dir).empty());
}

TEST_F(InstallerPrepareTest, AnInstalledCopyWithoutParentIsRefused) {
  // A bare name has an empty parent path, while the path in previous is built in the installed
  // copy's own directory.
  prepared_.current_app = "norvane";
  EXPECT_EQ(prepare(data_root_, prepared_), std::unexpected(std::string(app_path_invalid)));
}

}  // namespace
}  // namespace norvane_desktop::updates::installer

namespace norvane_desktop::updates::installer::control {
namespace {

namespace fs = std::filesystem;
using norvane_desktop::testing::read_file;
using norvane_desktop::testing::TemporaryDirectory;
using norvane_desktop::testing::write_file;
using norvane_desktop_host_effects::child_process::RunFailure;
using norvane_platform::files::PrivateDir;

TEST(InstallerControl, AcceptsOnlyCodesOfTheUpdatePrefixes) {
  // UPGRADE_ has 8 bytes, so with 88 letters it makes 96 and passes, and with 89 it makes 97 and
  // fails. The bare prefix passes, while UPGRADE without its underscore does not match.
  const struct {
    std::string code;
    bool acceptable;
  } cases[] = {
      {"UPGRADE_REPLACE_FAILED", true},
      {"PACKAGE_FILE_INVALID", true},
      {"PRIVATE_PATH_INVALID", true},
      {"UPGRADE_", true},
      {"UPGRADE", false},
      {"UPGRADE_" + std::string(88, 'A'), true},
      {"UPGRADE_" + std::string(89, 'A'), false},
      {"upgrade_replace_failed", false},
      {"UPGRADE_Replace", false},
      {"UPGRADE-REPLACE", false},
      {"UPGRADE_REPLACE FAILED", false},
      {"RANDOM_UNAVAILABLE", false},
      {"RESIDENT_LOCK_UNAVAILABLE", false},
      {"DESKTOP_ALREADY_RUNNING", false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(acceptable_code(row.code), row.acceptable) << row.code;
  }
}

// A code in failed.json wins over one in the log. A record or log that is too long, malformed or
// holds an unacceptable code is passed over as if absent, and then the exit decides between a
// signal and another end.
TEST(InstallerControl, FailureTakesTheRecordThenTheLogThenTheWayTheHelperEnded) {
  // The record itself has 33 bytes, so 480 spaces bring it to 513, one over the limit. JSON allows
  // trailing spaces, which leaves the size as the reason for refusing it.
  const std::string long_record = R"({"code":"UPGRADE_REPLACE_FAILED"})" + std::string(480, ' ');
  ASSERT_GT(long_record.size(), 512u);
  const struct {
    const char* name;
    std::optional<std::string> record;
    std::optional<std::string> log;
    HelperExit exit;
    std::string_view expected;
  } cases[] = {
      {"the record's code", R"({"code":"UPGRADE_REPLACE_FAILED"})", "UPGRADE_INSTALLER_INVALID\n", 1,
       "UPGRADE_REPLACE_FAILED"},
      {"the log's code, trimmed", std::nullopt, " \tUPGRADE_INSTALLER_INVALID\r\n", 1,
       "UPGRADE_INSTALLER_INVALID"},
      {"a lower-case code in the record", R"({"code":"upgrade_replace_failed"})", "PACKAGE_FILE_INVALID\n", 1,
       "PACKAGE_FILE_INVALID"},
      {"a 7-byte code in the record", R"({"code":"UPGRADE"})", "PACKAGE_FILE_INVALID\n", 1,
       "PACKAGE_FILE_INVALID"},
      {"a 97-byte code in the record", R"({"code":"UPGRADE_)" + std::string(89, 'A') + R"("})",
       "PACKAGE_FILE_INVALID\n", 1, "PACKAGE_FILE_INVALID"},
      {"a record over 512 bytes", long_record, "PACKAGE_FILE_INVALID\n", 1, "PACKAGE_FILE_INVALID"},
      {"a record with another member", R"({"code":"UPGRADE_REPLACE_FAILED","at":1})", std::nullopt, 1,
       "UPGRADE_INSTALLER_EXIT_FAILED"},
      {"a code of another prefix", R"({"code":"RANDOM_UNAVAILABLE"})", "DESKTOP_ALREADY_RUNNING\n", 1,
       "UPGRADE_INSTALLER_EXIT_FAILED"},
      {"a log of two lines", std::nullopt, "UPGRADE_INSTALLER_INVALID\nUPGRADE_REPLACE_FAILED\n", 1,
       "UPGRADE_INSTALLER_EXIT_FAILED"},
      {"a log that is not UTF-8", std::nullopt, "UPGRADE_INSTALLER_INVALID\xff", 1,
       "UPGRADE_INSTALLER_EXIT_FAILED"},
      {"a log over 512 bytes", std::nullopt, "UPGRADE_INSTALLER_INVALID" + std::string(500, '\n'), 1,
       "UPGRADE_INSTALLER_EXIT_FAILED"},
      {"a signal and no code", std::nullopt, "", std::unexpected(RunFailure::signaled),
       "UPGRADE_INSTALLER_TERMINATED"},
      {"status 0 and no code", std::nullopt, "", 0, "UPGRADE_INSTALLER_EXIT_FAILED"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    TemporaryDirectory directory;
    if (row.record) write_file(directory.path() / "failed.json", *row.record);
    // The long log is 25 bytes of code and 500 line breaks, 525 together. Trimmed, it would be an
    // acceptable code, so the limit applies to the bytes before trimming.
    if (row.log) write_file(directory.path() / "installer.log", *row.log);
    auto opened = PrivateDir::open_existing(directory.path());
    ASSERT_TRUE(opened);
    EXPECT_EQ(failure(*opened, row.exit), row.expected);
  }
}

// A helper that is gone and reaped: not even a zombie answers for it.
bool installer_test_reaped(pid_t pid) {
  // Signal 0 sends nothing and just checks that the process exists. It succeeds for a zombie, so
  // ESRCH shows that the exit status has been collected.
  return ::kill(pid, 0) == -1 && errno == ESRCH;
}

// The handoff file doubles as the helper's script: the helper is given its path, takes its steps
// from it, and leaves its files beside it.
class InstallerStartTest : public ::testing::Test {
 protected:
  fs::path handoff() const { return directory_.path() / "handoff.json"; }

  Result<Installer> start_scripted(const std::string& script,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    write_file(handoff(), script);
    return start_for_testing(handoff(), NORVANE_SCRIPTED_HELPER_PATH,
                             StartTiming{limit, std::chrono::milliseconds(5)});
  }
  // The helper's own process id, or -1 when it was stopped before it wrote it.
  pid_t recorded_pid() const {
    const std::string text = read_file(directory_.path() / "pid");
    // std::stoi throws when it finds no number, so an empty text becomes -1. Callers must check
    // for that before using kill, where -1 addresses every process the caller may signal.
    return text.empty() ? -1 : std::stoi(text);
  }

  TemporaryDirectory directory_;
};

TEST_F(InstallerStartTest, AStartedHelperIsCommittedAndLeftRunning) {
  auto installer = start_scripted("args\nstarted\nwait");
  ASSERT_TRUE(installer) << installer.error();
  EXPECT_EQ(read_file(directory_.path() / "arguments"), "--finish-upgrade\n" + handoff().native() + "\n");
  EXPECT_EQ(fs::status(directory_.path() / "installer.log").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  const pid_t pid = installer->helper_pid();

  ASSERT_TRUE(std::move(*installer).commit());
  EXPECT_EQ(read_file(directory_.path() / "decision"), commit_decision);
  // Commit has to leave the helper alive to do its work, so the test ends and reaps it itself.
  EXPECT_EQ(::kill(pid, 0), 0);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST_F(InstallerStartTest, ADroppedHelperIsToldToCancelKilledAndReaped) {
  pid_t pid = 0;
  {
    auto installer = start_scripted("pid\nstarted\nwait");
    ASSERT_TRUE(installer) << installer.error();
    // The pid step comes before started in the script, so the file is complete once the start has
    // succeeded. Leaving the block destroys the Installer without a commit, and that is what
    // cancels and kills the helper.
    pid = recorded_pid();
  }
  EXPECT_EQ(read_file(directory_.path() / "decision"), cancel_decision);
  EXPECT_TRUE(installer_test_reaped(pid));
}

TEST_F(InstallerStartTest, AHelperThatDoesNotStartEndsWithItsCode) {
  // cancelled marks the two rows where the helper is still running when the start is given up, so
  // it is sent a cancel decision. In the others the helper ends by itself and no decision may be
  // written. Either way it must be reaped by the time the error is returned.
  const struct {
    const char* name;
    std::string script;
    std::string_view expected;
    std::chrono::milliseconds limit = std::chrono::milliseconds(10000);
    bool cancelled = false;
  } cases[] = {
      {"a started line with one byte more", "started+\nwait", invalid, std::chrono::milliseconds(10000),
       true},
      {"no started line in time", "wait", start_timeout, std::chrono::milliseconds(1000), true},
      {"an exit with the code in the log", "log UPGRADE_INSTALLER_INVALID\nexit 1", invalid},
      {"an exit with the code in the record",
       "failed {\"code\":\"UPGRADE_PACKAGE_CHANGED\"}\nlog UPGRADE_INSTALLER_INVALID\nexit 1",
       "UPGRADE_PACKAGE_CHANGED"},
      {"a lower-case record and the log",
       "failed {\"code\":\"upgrade_x_failed\"}\nlog PRIVATE_PATH_INVALID\nexit 1", "PRIVATE_PATH_INVALID"},
      {"a code of another prefix", "log DESKTOP_ALREADY_RUNNING\nexit 1", exit_failed},
      {"a signal", "kill", terminated},
      {"status 0", "exit 0", exit_failed},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // The rows share one directory. A log left from the row before would make the next start fail,
    // and an old decision or pid would satisfy the checks for the wrong helper.
    for (const char* name : {"handoff.json", "installer.log", "started", "decision", "failed.json", "pid"}) {
      fs::remove(directory_.path() / name);
    }
    auto installer = start_scripted("pid\n" + row.script, row.limit);
    ASSERT_FALSE(installer);
    EXPECT_EQ(installer.error(), row.expected);
    const pid_t pid = recorded_pid();
    // Stops on -1, since kill(-1, 0) would ask about other processes and tell nothing about this
    // helper.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(installer_test_reaped(pid));
    if (row.cancelled) {
      EXPECT_EQ(read_file(directory_.path() / "decision"), cancel_decision);
    } else {
      EXPECT_FALSE(fs::exists(directory_.path() / "decision"));
    }
  }
}

TEST_F(InstallerStartTest, CommitOnAHelperThatHasEndedAnswersItsCodeAndDecidesNothing) {
  // await go keeps the helper running until the test creates that file, so its end falls between
  // start and commit.
  auto installer = start_scripted("started\nawait go\nlog UPGRADE_REPLACE_FAILED\nexit 1");
  ASSERT_TRUE(installer) << installer.error();
  write_file(directory_.path() / "go", "");
  siginfo_t ended{};
  // Waits for the exit but, through WNOWAIT, leaves the helper unreaped, so commit can still
  // collect the status. Without this wait commit could find the helper alive and write a decision.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(installer->helper_pid()), &ended, WEXITED | WNOWAIT), 0);

  EXPECT_EQ(std::move(*installer).commit(), std::unexpected(std::string("UPGRADE_REPLACE_FAILED")));
  EXPECT_FALSE(fs::exists(directory_.path() / "decision"));
}

TEST_F(InstallerStartTest, NothingStartsWithoutAPrivateDirectoryAFreshLogAndAProgram) {
  write_file(directory_.path() / "handoff.json", "wait");
  TemporaryDirectory linked;
  fs::create_directory_symlink(directory_.path(), linked.path() / "link");
  TemporaryDirectory logged;
  write_file(logged.path() / "handoff.json", "wait");
  write_file(logged.path() / "installer.log", "earlier");
  // The codes tell the points of failure apart: invalid for the directory, write_failed for a log
  // that exists, unavailable for a program that cannot be run.
  const struct {
    const char* name;
    fs::path handoff;
    fs::path program;
    std::string_view expected;
  } cases[] = {
      {"no directory", "handoff.json", NORVANE_SCRIPTED_HELPER_PATH, invalid},
      {"a missing directory", directory_.path() / "missing" / "handoff.json", NORVANE_SCRIPTED_HELPER_PATH,
       invalid},
      {"a directory reached through a link", linked.path() / "link" / "handoff.json",
       NORVANE_SCRIPTED_HELPER_PATH, invalid},
      {"a log already there", logged.path() / "handoff.json", NORVANE_SCRIPTED_HELPER_PATH, write_failed},
      {"no program", handoff(), directory_.path() / "missing-program", unavailable},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    auto installer = start_for_testing(row.handoff, row.program, StartTiming{});
    ASSERT_FALSE(installer);
    EXPECT_EQ(installer.error(), row.expected);
  }
  EXPECT_EQ(read_file(logged.path() / "installer.log"), "earlier");
}

}  // namespace
}  // namespace norvane_desktop::updates::installer::control
