/*
 * Checks the settings store mainly through what it leaves in a scratch directory: the settings,
 * temporary and key files. A save names the revision its caller expects to find, and a successful
 * one returns the next, so tests chain saves by that number. Many tests plant a file, open a store
 * on the directory and compare both the result and what is then on disk. Two tests fork a child,
 * one to cap file size and one to hold the lock from another process.
 */
#include "norvane/diagnostics/settings.hpp"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime_test_support.hpp"

namespace norvane_diagnostics::settings {
namespace {

using level::DiagnosticLevel;
using testing::read_file;
using testing::write_file;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Each call opens a new store on the same directory, so what a second store loads comes from the
  // files there. The stores share the fixture's clock, through which a test can measure how long a
  // save waited.
  SettingsStore store() {
    auto directory = PrivateDir::open_directory(scratch.path(), false);
    EXPECT_TRUE(directory.has_value());
    return SettingsStore(std::move(*directory), clock);
  }
  std::filesystem::path file(const char* name) const { return scratch.path() / name; }

  testing::TemporaryDirectory scratch;
  std::shared_ptr<clock::ManualClock> clock = std::make_shared<clock::ManualClock>();
};

TEST_F(SettingsStoreTest, SavesCompactTextAndCountsRevisions) {
  auto settings = store();
  EXPECT_EQ(settings.save(0, DiagnosticLevel::debug), (SavedSettings{1, DiagnosticLevel::debug}));
  EXPECT_EQ(read_file(file("settings.json")), R"({"schema":"norvane.diagnostic-settings/v1","revision":1,"level":"debug"})");
  // The file is now at revision 1, so a save still expecting 0 is refused. The next save expects 1
  // and gets 2, which shows the refused one used up no revision.
  EXPECT_EQ(settings.save(0, DiagnosticLevel::warn), std::unexpected(SettingsError::conflict));
  EXPECT_EQ(settings.save(1, DiagnosticLevel::warn), (SavedSettings{2, DiagnosticLevel::warn}));
  EXPECT_EQ(settings.load(), (LoadedSettings{2, DiagnosticLevel::warn, std::nullopt, true}));
  struct stat status {};
  ASSERT_EQ(::stat(file("settings.json").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SettingsStoreTest, MissingFileLoadsDefaultsAndRefusesLaterRevisions) {
  auto settings = store();
  // A missing file is no error: the error field stays empty and the last field is false. A damaged
  // file loads the same revision and level, but with an error and true.
  EXPECT_EQ(settings.load(), (LoadedSettings{0, DiagnosticLevel::info, std::nullopt, false}));
  // No file counts as revision 0, so expecting 5 conflicts even though the level equals the
  // default.
  EXPECT_EQ(settings.save(5, DiagnosticLevel::info), std::unexpected(SettingsError::conflict));
  EXPECT_FALSE(std::filesystem::exists(file("settings.json")));
}

TEST_F(SettingsStoreTest, ArrayFormAndSurroundingWhitespaceRead) {
  // The array holds the same three values by position: schema, revision, level.
  write_file(file("settings.json"), " [\"norvane.diagnostic-settings/v1\",7,\"error\"]\r\n\t");
  EXPECT_EQ(store().load(), (LoadedSettings{7, DiagnosticLevel::error, std::nullopt, true}));
}

TEST_F(SettingsStoreTest, DamagedFilesLoadAsInvalidDefaults) {
  const std::string valid = R"({"schema":"norvane.diagnostic-settings/v1","revision":3,"level":"debug"})";
  // Each entry spoils the valid text in one way. The first only pads it with blanks to 4,097
  // bytes, which is still well-formed JSON, so its length alone must refuse it.
  const std::vector<std::string> damaged = {
      valid + std::string(4097 - valid.size(), ' '),
      R"({"schema":"norvane.diagnostic-settings/v1","revision":3,"level":"debug","extra":1})",
      R"({"schema":"norvane.diagnostic-settings/v1","revision":3,"level":"debug","level":"info"})",
      R"({"schema":"norvane.diagnostic-settings/v2","revision":3,"level":"debug"})",
      valid + " x",
      R"({"schema":"norvane.diagnostic-settings/v1","revision":-1,"level":"debug"})",
      R"({"schema":"norvane.diagnostic-settings/v1","revision":3,"level":"verbose"})",
  };
  for (const auto& text : damaged) {
    write_file(file("settings.json"), text);
    EXPECT_EQ(store().load(), (LoadedSettings{0, DiagnosticLevel::info, SettingsError::invalid, true})) << text;
  }
  // Exactly 4,096 bytes still reads.
  write_file(file("settings.json"), valid + std::string(4096 - valid.size(), '\n'));
  // Revision 3 comes from the file; a refused file would load as 0.
  EXPECT_EQ(store().load().revision, 3u);
}

TEST_F(SettingsStoreTest, DamagedFileIsReplacedOnlyByASaveExpectingRevisionZero) {
  write_file(file("settings.json"), "{not json");
  auto settings = store();
  // The damaged text yields no revision to compare, so expecting 3 fails as invalid, not as a
  // conflict. Loading such a file reports revision 0, and a save expecting that 0 is what may
  // overwrite it.
  EXPECT_EQ(settings.save(3, DiagnosticLevel::warn), std::unexpected(SettingsError::invalid));
  EXPECT_EQ(read_file(file("settings.json")), "{not json");
  EXPECT_EQ(settings.save(0, DiagnosticLevel::warn), (SavedSettings{1, DiagnosticLevel::warn}));
  EXPECT_EQ(read_file(file("settings.json")), R"({"schema":"norvane.diagnostic-settings/v1","revision":1,"level":"warn"})");
}

TEST_F(SettingsStoreTest, StaleTemporaryFileIsReplaced) {
  write_file(file("settings.tmp"), "left over");
  EXPECT_EQ(store().save(0, DiagnosticLevel::error), (SavedSettings{1, DiagnosticLevel::error}));
  EXPECT_FALSE(std::filesystem::exists(file("settings.tmp")));
}

TEST_F(SettingsStoreTest, RefusedSaveLeavesNoTemporaryFile) {
  // A child whose files may not grow past one byte: its write is cut short, as on a full disk.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The size limit stays in the child, because a lowered hard limit cannot normally be raised
  // again. SIGXFSZ is ignored since its default action would kill the process before the write
  // could return an error. Leaving through _exit skips destructors, so the child does not delete
  // the scratch directory the parent still uses.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit one_byte{1, 1};
    ::setrlimit(RLIMIT_FSIZE, &one_byte);
    ::_exit(store().save(0, DiagnosticLevel::warn) == std::unexpected(SettingsError::write_failed) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status means something only if the child ended normally, not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(file("settings.tmp")));
  EXPECT_FALSE(std::filesystem::exists(file("settings.json")));
}

TEST_F(SettingsStoreTest, StartRemovesATemporaryFileLeftBehind) {
  write_file(file("settings.tmp"), "");
  // No save runs here: asking for the key is enough to clear the leftover.
  ASSERT_TRUE(store().ensure_correlation_key().has_value());
  EXPECT_FALSE(std::filesystem::exists(file("settings.tmp")));
}

TEST_F(SettingsStoreTest, LinksAreRefused) {
  write_file(file("elsewhere"), R"({"schema":"norvane.diagnostic-settings/v1","revision":1,"level":"debug"})");
  // The link's target is a valid settings file, so the link itself is the reason for the refusal.
  std::filesystem::create_symlink(file("elsewhere"), file("settings.tmp"));
  auto settings = store();
  EXPECT_EQ(settings.save(0, DiagnosticLevel::info), std::unexpected(SettingsError::file_unsafe));
  EXPECT_FALSE(std::filesystem::exists(file("settings.json")));

  std::filesystem::remove(file("settings.tmp"));
  std::filesystem::create_symlink(file("elsewhere"), file("settings.json"));
  EXPECT_EQ(settings.load().error, SettingsError::file_unsafe);
  // The target holds revision 1, so this save would match if the link were followed. The link must
  // also survive, not be replaced by a regular file.
  EXPECT_EQ(settings.save(1, DiagnosticLevel::info), std::unexpected(SettingsError::file_unsafe));
  EXPECT_TRUE(std::filesystem::is_symlink(file("settings.json")));
}

TEST_F(SettingsStoreTest, LockHeldByAnotherProcessMakesSaveBusy) {
  // The child writes to the first pipe once it holds the lock, then blocks on the second until the
  // parent closes its write end.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child drops its own copy of the write end first; otherwise its read would never see end of
  // file and it would hold the lock forever.
  if (child == 0) {
    ::close(release[1]);
    // A flock lock belongs to the open file description, so the child opens the file itself after
    // the fork and shares no description with the parent.
    int lock = ::open(file("settings.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ::flock(lock, LOCK_EX);
    char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);
  }
  ::close(release[0]);
  ::close(ready[1]);
  char byte = 0;
  // Blocks until the lock is held. Had the child died early, the read would return 0 instead of
  // hanging, as the parent has closed its own write end.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  auto settings = store();
  auto before = clock->monotonic();
  EXPECT_EQ(settings.save(0, DiagnosticLevel::debug), std::unexpected(SettingsError::busy));
  // Tried every 25 ms until the attempt at the 250 ms deadline.
  EXPECT_EQ(clock->monotonic() - before, std::chrono::milliseconds(250));
  EXPECT_EQ(stable_code(SettingsError::busy), error::StableErrorCode::settings_busy);

  ::close(release[1]);
  // The lock goes when the child exits, so waiting for that keeps the next save from racing it.
  // That save still expects 0, as the busy one wrote nothing.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  EXPECT_EQ(settings.save(0, DiagnosticLevel::debug), (SavedSettings{1, DiagnosticLevel::debug}));
}

TEST_F(SettingsStoreTest, CorrelationKeyIsCreatedOnceAndKept) {
  auto settings = store();
  // This call only looks for a key and creates none, so it fails before the first
  // ensure_correlation_key.
  EXPECT_EQ(settings.ensure_correlation_key_present(), std::unexpected(SettingsError::invalid));
  auto key = settings.ensure_correlation_key();
  ASSERT_TRUE(key.has_value());
  std::string bytes = read_file(file("correlation.key"));
  EXPECT_EQ(bytes.size(), 32u);
  struct stat status {};
  ASSERT_EQ(::stat(file("correlation.key").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // Only the published key is left: no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 2);

  auto kind = correlation::CorrelationKind::operation;
  auto again = settings.ensure_correlation_key();
  ASSERT_TRUE(again.has_value());
  // Keys are compared through their tokens: the same kind and text must give the same token from
  // the first key, the repeated call and the lookup.
  EXPECT_EQ(again->token(kind, "op-1"), key->token(kind, "op-1"));
  EXPECT_EQ(settings.ensure_correlation_key_present()->token(kind, "op-1"), key->token(kind, "op-1"));
  EXPECT_EQ(read_file(file("correlation.key")), bytes);
}

TEST_F(SettingsStoreTest, ShortKeyFileIsRefusedAndKept) {
  // One byte short of the 32 a created key has. The file is neither padded nor replaced by a new
  // key.
  write_file(file("correlation.key"), std::string(31, 'k'));
  auto settings = store();
  EXPECT_EQ(settings.ensure_correlation_key(), std::unexpected(SettingsError::invalid));
  EXPECT_EQ(settings.ensure_correlation_key_present(), std::unexpected(SettingsError::invalid));
  EXPECT_EQ(read_file(file("correlation.key")), std::string(31, 'k'));
}

TEST(SettingsErrorTest, CodesAndReasons) {
  using error::StableErrorCode;
  using error::SubsystemReason;
  struct Case {
    SettingsError error;
    StableErrorCode code;
    SubsystemReason reason;
  };
  // Several errors share a result: revision_exhausted maps just like invalid, while conflict has
  // its own code but the reason settings_invalid. Code and reason are therefore checked separately
  // for each entry.
  const Case cases[] = {
      {SettingsError::path_unsafe, StableErrorCode::path_unsafe, SubsystemReason::path_unsafe},
      {SettingsError::file_unsafe, StableErrorCode::settings_file_unsafe, SubsystemReason::settings_file_unsafe},
      {SettingsError::invalid, StableErrorCode::settings_invalid, SubsystemReason::settings_invalid},
      {SettingsError::conflict, StableErrorCode::settings_conflict, SubsystemReason::settings_invalid},
      {SettingsError::revision_exhausted, StableErrorCode::settings_invalid, SubsystemReason::settings_invalid},
      {SettingsError::busy, StableErrorCode::settings_busy, SubsystemReason::settings_unreadable},
      {SettingsError::write_failed, StableErrorCode::settings_unwritable, SubsystemReason::settings_unreadable},
      {SettingsError::storage_error, StableErrorCode::settings_unwritable, SubsystemReason::settings_unreadable},
      {SettingsError::unsupported_platform, StableErrorCode::unsupported_platform,
       SubsystemReason::unsupported_platform},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(stable_code(entry.error), entry.code);
    EXPECT_EQ(subsystem_reason(entry.error), entry.reason);
  }
}

}  // namespace
}  // namespace norvane_diagnostics::settings
