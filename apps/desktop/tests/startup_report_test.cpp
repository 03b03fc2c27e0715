/*
 * Checks the exact JSON text of start reports and the search for a published upgrade backup, both
 * against a data directory built under /tmp. SetUp creates one backup set with an empty source
 * directory and no describing file, so a test decides what the set claims about itself by writing
 * that file. Storage advice in a failed report comes either from the failure kind alone or from a
 * recovery file stored under the data root. `published_backup` then matches such advice with a set
 * on disk and answers its source directory, or nothing.
 */
#include "norvane/desktop/lifecycle/startup_report.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "norvane/domain/json/codec.hpp"

namespace norvane_desktop::lifecycle::startup {
namespace {

namespace fs = std::filesystem;
using norvane_host_runtime::storage_recovery::StorageRecoveryAction;
using norvane_host_runtime::storage_recovery::StorageRecoveryCause;

class StartupReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the six X characters in place with the name it
    // made.
    char pattern[] = "/tmp/norvane-startup-XXXXXX";
    base_ = ::mkdtemp(pattern);
    root_ = base_ / "data";
    directory(root_ / "storage.upgrade-backups" / "set-1" / "source");
  }
  void TearDown() override { fs::remove_all(base_); }

  void directory(const fs::path& path) {
    fs::create_directories(path);
    // Gives every level below `base_` owner-only permissions, whatever the umask: for
    // root_/storage that is storage, then data. The path must lie under `base_`, since the walk up
    // ends only there.
    for (fs::path at = path; at != base_; at = at.parent_path()) fs::permissions(at, fs::perms::owner_all);
  }
  // Replaces earlier content, so a test can rewrite one file case after case. The parent directory
  // must exist already, as a stream creates none.
  void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }
  fs::path backup() const { return root_ / "storage.upgrade-backups" / "set-1"; }

  // Advice that fits the set made by SetUp once a file there names batch-1. Tests spoil one field
  // at a time, so a refusal points to that field.
  StorageRecovery restore(std::string name = "set-1") const {
    StorageRecovery recovery;
    recovery.schema = "norvane.storage-startup-recovery/v1";
    recovery.cause = StorageRecoveryCause::migration_failed;
    recovery.action = StorageRecoveryAction::restore_complete_group;
    recovery.backup_batch = "batch-1";
    recovery.backup_name = std::move(name);
    return recovery;
  }

  fs::path base_;
  fs::path root_;
};

TEST_F(StartupReportTest, ReportBytes) {
  // Whole texts are compared, so member order counts, and so does leaving out an absent member
  // instead of writing null.
  EXPECT_EQ(body(StartupReport::starting(std::nullopt)), R"({"state":"starting","recovery_available":false})");
  EXPECT_EQ(body(StartupReport::starting(StorageUpgradePhase::backup)),
            R"({"state":"starting","recovery_available":false,"upgrade_phase":"backup"})");
  EXPECT_EQ(body(StartupReport::ready()), R"({"state":"ready","recovery_available":false})");
  // No recovery file exists under the root here: for a locked storage the kind alone yields the
  // advice, and with it recovery_available turns true.
  EXPECT_EQ(body(StartupReport::failed(StartFailureKind::daemon_storage_locked, root_, StorageUpgradePhase::conversion)),
            R"({"state":"failed","storage_recovery":{"schema":"norvane.storage-startup-recovery/v1","cause":"locked",)"
            R"("action":"retry_current"},"code":"DAEMON_STORAGE_LOCKED","recovery_available":true,)"
            R"("upgrade_phase":"conversion"})");
  EXPECT_EQ(body(StartupReport::failed(StartFailure("SOMETHING_ELSE"), std::nullopt, std::nullopt)),
            R"({"state":"failed","code":"SOMETHING_ELSE","recovery_available":false})");
  // The cause is written right after the code, and explaining a failure does not make a recovery
  // available.
  auto explained = StartupReport::failed(
      StartFailure(StartFailureKind::resident_endpoint_invalid, "the socket path /s is 1 bytes too long"), std::nullopt,
      std::nullopt);
  EXPECT_EQ(body(explained), R"({"state":"failed","code":"RESIDENT_ENDPOINT_INVALID",)"
                             R"("cause":"the socket path /s is 1 bytes too long","recovery_available":false})");
}

// The daemon's refusals to admit its storage each come with their own advice; no other failure does.
TEST(StartupRecoveryTest, OnlyTheStorageRefusalsNameAnAdmissionFailure) {
  // The failed storage upgrade maps to nothing here although it can carry advice: that advice is
  // read from the stored file, not derived from the kind.
  const std::pair<StartFailureKind, std::optional<StorageAdmissionFailure>> table[] = {
      {StartFailureKind::daemon_storage_unreadable, StorageAdmissionFailure::unreadable},
      {StartFailureKind::daemon_storage_access_denied, StorageAdmissionFailure::access_denied},
      {StartFailureKind::daemon_storage_locked, StorageAdmissionFailure::locked},
      {StartFailureKind::daemon_storage_key_unavailable, StorageAdmissionFailure::key_unavailable},
      {StartFailureKind::daemon_upgrade_source_unsupported, StorageAdmissionFailure::source_unsupported},
      {StartFailureKind::daemon_upgrade_storage_failed, std::nullopt},
      {StartFailureKind::desktop_already_running, std::nullopt},
      {StartFailureKind::other, std::nullopt},
  };
  for (const auto& [kind, admission] : table) EXPECT_EQ(admission_failure(kind), admission) << kind;
}

TEST_F(StartupReportTest, FailedUpgradeReportsTheStoredAdvice) {
  put(backup() / "source-location.json", R"({"schema":1,"complete":true,"batch_id":"batch-1"})");
  directory(root_ / "storage");
  // The stored action is retry_current, and the report must repeat it as stored.
  put(root_ / "storage/startup-recovery.json",
      R"({"schema":"norvane.storage-startup-recovery/v1","cause":"migration_failed","action":"retry_current"})");
  auto report = StartupReport::failed(StartFailureKind::daemon_upgrade_storage_failed, root_, std::nullopt);
  EXPECT_EQ(body(report),
            R"({"state":"failed","storage_recovery":{"schema":"norvane.storage-startup-recovery/v1",)"
            R"("cause":"migration_failed","action":"retry_current"},"code":"DAEMON_UPGRADE_STORAGE_FAILED",)"
            R"("recovery_available":true})");
  // Without a data root there is no file to read, so the same kind gives no advice.
  EXPECT_EQ(recovery_for_failure(StartFailureKind::daemon_upgrade_storage_failed, std::nullopt), std::nullopt);
  // A recovery file that does not parse counts as no advice, not as a failure of its own.
  put(root_ / "storage/startup-recovery.json", "{");
  EXPECT_EQ(recovery_for_failure(StartFailureKind::daemon_upgrade_storage_failed, root_), std::nullopt);
}

TEST_F(StartupReportTest, PublishedBackupFromTheLocationFile) {
  struct Case {
    const char* location;
    bool found;
  };
  // An unknown extra member is tolerated. The schema must be the integer 1, so "1" and 1.0 are
  // both refused, and a member given twice spoils the file even when both values agree.
  const Case cases[] = {
      {R"({"schema":1,"complete":true,"batch_id":"batch-1","other":[]})", true},
      {R"({"schema":1,"complete":true,"batch_id":"batch-2"})", false},
      {R"({"schema":1,"complete":false,"batch_id":"batch-1"})", false},
      {R"({"schema":"1","complete":true,"batch_id":"batch-1"})", false},
      {R"({"schema":1.0,"complete":true,"batch_id":"batch-1"})", false},
      {R"({"schema":1,"complete":true})", false},
      {R"({"schema":1,"schema":1,"complete":true,"batch_id":"batch-1"})", false},
  };
  for (const auto& item : cases) {
    put(backup() / "source-location.json", item.location);
    auto found = published_backup(root_, restore());
    EXPECT_EQ(found.has_value(), item.found) << item.location;
    if (found) {
      // The answer is the source directory inside the set, not the set itself.
      EXPECT_EQ(*found, backup() / "source");
    }
  }
  // Trailing spaces keep the JSON valid, so only the size differs between the two files: 16384
  // bytes are still read, one byte more is refused.
  std::string large = R"({"schema":1,"complete":true,"batch_id":"batch-1"})";
  put(backup() / "source-location.json", large + std::string(16384 - large.size(), ' '));
  EXPECT_TRUE(published_backup(root_, restore()));
  put(backup() / "source-location.json", large + std::string(16385 - large.size(), ' '));
  EXPECT_FALSE(published_backup(root_, restore()));
}

TEST_F(StartupReportTest, PublishedBackupFromTheOlderDescription) {
  // The older form lies inside the source directory, and names its batch one level deeper, under
  // source_info.
  fs::path description = backup() / "source" / "source-backup.json";
  put(description, R"({"schema":"norvane.upgrade-source-backup/v1","complete":true,"source_info":{"batch_id":"batch-1"}})");
  EXPECT_EQ(published_backup(root_, restore()), backup() / "source");
  put(description, R"({"schema":"norvane.upgrade-source-backup/v2","complete":true,"source_info":{"batch_id":"batch-1"}})");
  EXPECT_FALSE(published_backup(root_, restore()));
  // The description is consulted only without a location file.
  put(backup() / "source-location.json", R"({"schema":1,"complete":false,"batch_id":"batch-1"})");
  // This is the very description accepted at the start of the test, so the refusal can only come
  // from the incomplete location file.
  put(description, R"({"schema":"norvane.upgrade-source-backup/v1","complete":true,"source_info":{"batch_id":"batch-1"}})");
  EXPECT_FALSE(published_backup(root_, restore()));
  fs::remove(backup() / "source-location.json");
  fs::remove(description);
  // With neither file left, the source directory alone does not count as a published backup.
  EXPECT_FALSE(published_backup(root_, restore()));
}

TEST_F(StartupReportTest, BackupNamesAndActions) {
  put(backup() / "source-location.json", R"({"schema":1,"complete":true,"batch_id":"batch-1"})");
  // The set with the 128-character name really exists and has a matching location file, so the
  // lookup succeeds only if a name of that length is accepted.
  std::string longest(128, 'n');
  directory(root_ / "storage.upgrade-backups" / longest / "source");
  put(root_ / "storage.upgrade-backups" / longest / "source-location.json",
      R"({"schema":1,"complete":true,"batch_id":"batch-1"})");
  EXPECT_TRUE(published_backup(root_, restore(longest)));
  for (std::string name : {std::string(".."), std::string("."), std::string("set..1"), std::string(129, 'n'),
                           std::string("set/1"), std::string("")}) {
    EXPECT_FALSE(published_backup(root_, restore(name))) << name;
  }
  auto retry = restore();
  // The set on disk still matches; advice to retry must not lead to a backup all the same.
  retry.action = StorageRecoveryAction::retry_current;
  EXPECT_FALSE(published_backup(root_, retry));
  auto no_batch = restore();
  // Without a batch in the advice there is nothing to hold the location file against, so no set is
  // accepted.
  no_batch.backup_batch.reset();
  EXPECT_FALSE(published_backup(root_, no_batch));
  fs::rename(backup() / "source", backup() / "moved");
  // The link leads to the same directory that was accepted as a real one, and the location file
  // still matches: a source that is a symbolic link is refused.
  fs::create_directory_symlink(backup() / "moved", backup() / "source");
  EXPECT_FALSE(published_backup(root_, restore()));
}

}  // namespace
}  // namespace norvane_desktop::lifecycle::startup
