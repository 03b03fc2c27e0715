/*
 * Runs backup validation and the reading of start-up recovery records against real files in a
 * temporary directory. The fixture builds one backup that validates: a pointer file in the storage
 * directory, a manifest, the source files and a description listing their digests. Tests then
 * break one thing and look at how the failure is reported: a stale code when the content does not
 * fit the record, an I/O error kind when a file cannot be read as required. The description must
 * be written after the files and the observation directory, because it records their digests and
 * the directory's identity.
 */
#include "norvane/host_runtime/storage_recovery.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json/serialize.hpp>
#include <fstream>
#include <functional>
#include <map>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/host_runtime/storage_recovery/batch.hpp"

namespace norvane_host_runtime::storage_recovery {
namespace {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
using norvane_platform::IoErrorKind;

// Creates the path, then walks up through its parents and gives each one under the test's own
// prefix mode 0700, so the modes do not depend on the umask. /tmp itself fails the prefix check
// and is left alone; the loop ends at the root, whose filename is empty.
void private_directories(const fs::path& path) {
  fs::create_directories(path);
  for (fs::path at = path; at.filename() != "" && at.has_relative_path(); at = at.parent_path()) {
    if (at.native().starts_with("/tmp/norvane-recovery-")) fs::permissions(at, fs::perms::owner_all);
  }
}

// Replaces the content of an existing file in place. The temporary stream is closed at the end of
// the statement, so the text can be read back by the next call.
void put(const fs::path& path, const std::string& text) {
  private_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string digest_of(const std::string& text) {
  return norvane_domain::change::CanonicalDigest::of_bytes(text).text();
}

// A storage directory with a complete, intact upgrade backup of batch "batch-1" named "set-1".
class BackupLayout : public ::testing::Test {
 public:
  // Also called by hand between cases, so it must rebuild everything: mkdtemp picks a new
  // directory each time, and description_ is assigned afresh, which drops the observation identity
  // recorded for the previous directory.
  void SetUp() override {
    char pattern[] = "/tmp/norvane-recovery-XXXXXX";
    base_ = ::mkdtemp(pattern);
    storage_ = base_ / "data" / "storage";
    backup_ = base_ / "data" / "storage.upgrade-backups" / "set-1";
    source_ = backup_ / "source";
    private_directories(storage_);
    // The pointer ties the storage directory to a backup: set_id has to match the record's batch
    // and backup_name the directory "set-1" beside it.
    put(storage_ / "observation-source-backup.json", R"({"backup_name":"set-1","schema":1,"set_id":"batch-1"})");
    // The member "extra" is deliberate: the intact layout validates with it, so unknown manifest
    // members are tolerated.
    put(backup_ / "backup-set.manifest.json",
        R"({"schema":"norvane.sqlite-backup-set/v2","set_id":"batch-1","extra":[1,2]})");
    for (const char* name : {"storage/live/control.db", "storage/live/runtime.db", "storage/live/secrets.db",
                             "storage/master-key", "storage/observation-hmac-key", "recovery-package/data.bin"}) {
      files_[name] = std::string("content of ") + name;
    }
    // Has to exist before write_files(), which ends by recording this directory's device and
    // inode.
    private_directories(source_ / "storage" / "observation");
    description_ = {{"schema", "norvane.upgrade-source-backup/v2"},
                    {"complete", true},
                    {"source_info", {{"batch_id", "batch-1"}}}};
    write_files();
  }
  void TearDown() override { fs::remove_all(base_); }

  // Digests are taken from the same strings that go to disk, so the list and the files agree until
  // a test changes one of them.
  void write_files() {
    json::Object listed;
    for (const auto& [name, content] : files_) {
      put(source_ / name, content);
      listed[name] = digest_of(content);
    }
    description_["files"] = listed;
    write_description();
  }
  // Saves description_ as it stands. The observation identity is added on the first call only;
  // later calls keep it, so a test that edits another member does not disturb it.
  void write_description() {
    struct stat status {};
    ::lstat((source_ / "storage" / "observation").c_str(), &status);
    if (!description_.contains("sealed_observation")) {
      // Identity is the pair [device, inode], which tells a directory from a later one at the same
      // path.
      description_["sealed_observation"] = {
          {"identity", json::Array{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}}};
    }
    put(source_ / "source-backup.json", boost::json::serialize(description_));
  }

  // The defaults fit the layout from SetUp, so a test passes arguments only to make the record
  // disagree with the disk or follow a renamed backup.
  StorageRecovery record(std::string batch = "batch-1", std::string name = "set-1") const {
    StorageRecovery recovery;
    recovery.schema = std::string(recovery_schema);
    recovery.cause = StorageRecoveryCause::missing_key;
    recovery.action = StorageRecoveryAction::restore_complete_group;
    recovery.backup_batch = std::move(batch);
    recovery.backup_name = std::move(name);
    recovery.storage_space = RecoverySpace{10, 20};
    return recovery;
  }

  fs::path base_, storage_, backup_, source_;
  std::map<std::string, std::string> files_;
  json::Object description_;
};

// Matches on the message, so an I/O failure such as NotFound does not count as stale.
bool is_stale(const std::expected<void, norvane_platform::IoError>& result) {
  return !result && result.error().message() == batch::stale_code;
}

// The baseline for the table below: a stale result there comes from the case's own change, not
// from the layout.
TEST_F(BackupLayout, IntactBackupIsValid) { EXPECT_TRUE(batch::validate(storage_, record())); }

TEST_F(BackupLayout, StaleLayouts) {
  struct Case {
    const char* name;
    std::function<void(BackupLayout&)> change;
    std::string batch = "batch-1";
    std::string backup = "set-1";
  };
  // Replaces the pointer file alone; the backup stays intact.
  auto pointer = [](const char* text) {
    return [text](BackupLayout& layout) { put(layout.storage_ / "observation-source-backup.json", text); };
  };
  // Edits the description in memory and saves it again without touching the listed files or their
  // digests.
  auto description = [](std::function<void(json::Object&)> edit) {
    return [edit](BackupLayout& layout) {
      edit(layout.description_);
      layout.write_description();
    };
  };
  // Adds one more name to the list without creating a file for it. A listed file that is missing
  // gives NotFound, as the next test shows, so a stale result for "storage/a:b" means the name
  // itself was refused.
  auto listed = [](const char* key) {
    return [key](BackupLayout& layout) {
      layout.description_["files"].as_object()[key] = digest_of("x");
      layout.write_description();
    };
  };
  // Each row differs from the valid layout in one respect. The 129-byte name is one past the 128
  // that portable() accepts, and the changed master key keeps its length, so only its digest can
  // reveal the change.
  const Case cases[] = {
      {"batch with two dots", [](BackupLayout&) {}, "batch..1"},
      {"name of 129 bytes", [](BackupLayout&) {}, "batch-1", std::string(129, 'a')},
      {"name with a slash", [](BackupLayout&) {}, "batch-1", "set/1"},
      {"name with a space", [](BackupLayout&) {}, "batch-1", "set 1"},
      {"name not ASCII", [](BackupLayout&) {}, "batch-1", "s\xC3\xA9t"},
      {"pointer schema as text", pointer(R"({"backup_name":"set-1","schema":"1","set_id":"batch-1"})")},
      {"pointer schema as 1.0", pointer(R"({"backup_name":"set-1","schema":1.0,"set_id":"batch-1"})")},
      {"pointer of another batch", pointer(R"({"backup_name":"set-1","schema":1,"set_id":"batch-2"})")},
      {"pointer names another backup", pointer(R"({"backup_name":"set-2","schema":1,"set_id":"batch-1"})")},
      {"no backup directory", [](BackupLayout& l) { fs::remove_all(l.backup_); }},
      {"manifest of another set",
       [](BackupLayout& l) {
         // The schema stays right, so the foreign set_id is the only reason left to refuse the
         // manifest.
         put(l.backup_ / "backup-set.manifest.json", R"({"schema":"norvane.sqlite-backup-set/v2","set_id":"x"})");
       }},
      {"incomplete", description([](json::Object& d) { d["complete"] = false; })},
      {"other schema", description([](json::Object& d) { d["schema"] = "norvane.upgrade-source-backup/v1"; })},
      {"other batch id", description([](json::Object& d) { d["source_info"] = {{"batch_id", "batch-2"}}; })},
      {"no files", description([](json::Object& d) { d["files"] = json::Object(); })},
      {"files not an object", description([](json::Object& d) { d["files"] = json::Array(); })},
      {"changed file", [](BackupLayout& l) { put(l.source_ / "storage/master-key", "content of storage/master-kez"); }},
      {"upper-case digest",
       description([](json::Object& d) {
         auto& files = d["files"].as_object();
         std::string text(files["storage/master-key"].as_string());
         // The cast to unsigned char is needed because toupper is undefined for negative char
         // values.
         for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         // The loop also raised the seven characters of the prefix. Putting "sha256:" back leaves
         // only the hex digits in upper case, so the case tests those and not the prefix.
         text.replace(0, 7, "sha256:");
         files["storage/master-key"] = text;
       })},
      {"required file missing from the list",
       description([](json::Object& d) { d["files"].as_object().erase("storage/live/secrets.db"); })},
      {"no recovery package",
       description([](json::Object& d) { d["files"].as_object().erase("recovery-package/data.bin"); })},
      {"parent component", listed("storage/../storage/master-key")},
      {"root", listed("/etc/passwd")},
      {"leading dot", listed("./storage/master-key")},
      {"colon", listed("storage/a:b")},
      {"backslash", listed("storage\\a")},
      {"digest not text", description([](json::Object& d) { d["files"].as_object()["storage/master-key"] = 1; })},
      {"sealed directory replaced",
       [](BackupLayout& l) {
         // Made while the old one still exists, so that it cannot be given the old one's inode.
         fs::rename(l.source_ / "storage" / "observation", l.source_ / "storage" / "replaced");
         // Same path and same mode as before, but another inode than the one in the description.
         private_directories(l.source_ / "storage" / "observation");
         fs::remove_all(l.source_ / "storage" / "replaced");
       }},
  };
  for (const auto& item : cases) {
    // The framework calls SetUp once per test, not per row, so each row clears the directory and
    // starts from a fresh layout. Without this, the damage of one row would make the next ones
    // stale too.
    TearDown();
    SetUp();
    item.change(*this);
    auto result = batch::validate(storage_, record(item.batch, item.backup));
    EXPECT_TRUE(is_stale(result)) << item.name << ": " << (result ? "valid" : result.error().text());
  }
}

// Failures to read a file must keep their kind and not be folded into the stale code.
TEST_F(BackupLayout, InputOutputFailuresPassUp) {
  fs::remove(storage_ / "observation-source-backup.json");
  auto missing_pointer = batch::validate(storage_, record());
  ASSERT_FALSE(missing_pointer);
  EXPECT_EQ(missing_pointer.error().kind(), IoErrorKind::NotFound);

  TearDown();
  SetUp();
  // The description still lists the file, so validation goes looking for it.
  fs::remove(source_ / "storage/live/runtime.db");
  auto missing_file = batch::validate(storage_, record());
  ASSERT_FALSE(missing_file);
  EXPECT_EQ(missing_file.error().kind(), IoErrorKind::NotFound);

  TearDown();
  SetUp();
  // The content and digest of the key are unchanged; the second link alone causes the refusal,
  // even though the new name is not in the list.
  fs::create_hard_link(source_ / "storage/master-key", source_ / "second-name");
  auto linked = batch::validate(storage_, record());
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().kind(), IoErrorKind::PermissionDenied);
}

TEST_F(BackupLayout, MigrationSetNameAndDocumentOrder) {
  // The record's own name "migration-set.<batch>" stands even when the pointer names another backup.
  fs::rename(backup_.parent_path() / "set-1", backup_.parent_path() / "migration-set.batch-1");
  // The pointer still says "set-1" here. With an ordinary name that mismatch is stale, as the case
  // "pointer names another backup" shows.
  EXPECT_TRUE(batch::validate(storage_, record("batch-1", "migration-set.batch-1")));
  EXPECT_TRUE(batch::portable("."));
  EXPECT_TRUE(batch::portable(std::string(128, 'a')));
  EXPECT_FALSE(batch::portable(""));
}

// The layout lists 6 files, so the loop adds 9995 names to reach 10001. None of these exists on
// disk: had validation begun opening them, the result would be NotFound instead of stale.
TEST_F(BackupLayout, ListOfMoreThanTenThousandFilesIsStaleBeforeHashing) {
  auto& files = description_["files"].as_object();
  for (int i = 0; files.size() < 10001; ++i) files["recovery-package/f" + std::to_string(i)] = digest_of("");
  write_description();
  EXPECT_TRUE(is_stale(batch::validate(storage_, record())));
}

TEST_F(BackupLayout, RecordReading) {
  fs::path file = storage_ / "startup-recovery.json";
  // No record is a success holding an empty optional, not an error.
  EXPECT_EQ(StorageRecovery::read(storage_).value(), std::nullopt);

  std::string retry = R"({"schema":"norvane.storage-startup-recovery/v1","cause":"locked","action":"retry_current"})";
  // Trailing spaces are valid JSON, so padding changes the size and nothing else: 4096 bytes are
  // read, and 4097 are refused below.
  put(file, retry + std::string(4096 - retry.size(), ' '));
  auto read = StorageRecovery::read(storage_);
  ASSERT_TRUE(read && *read);
  // Equal to the unpadded text, which also shows that absent optional members are left out and not
  // written as null.
  EXPECT_EQ(json::codec::to_compact(**read), retry);
  put(file, retry + std::string(4097 - retry.size(), ' '));
  const auto oversized = StorageRecovery::read(storage_);
  ASSERT_FALSE(oversized);
  EXPECT_EQ(oversized.error().message(), "STORAGE_RECOVERY_INVALID");

  // Well-formed records under another schema. The second differs by one capital letter, so the
  // comparison is exact.
  for (const char* text : {R"({"schema":"norvane.storage-startup-recovery/v2","cause":"locked","action":"retry_current"})",
                           R"({"schema":"Norvane.storage-startup-recovery/v1","cause":"locked","action":"retry_current"})"}) {
    put(file, text);
    const auto foreign = StorageRecovery::read(storage_);
    ASSERT_FALSE(foreign) << text;
    EXPECT_EQ(foreign.error().message(), "STORAGE_RECOVERY_INVALID") << text;
  }
  // An unknown member, an unknown cause and a missing cause fail in decoding, which gives kind
  // Other.
  for (const char* text : {R"({"schema":"norvane.storage-startup-recovery/v1","cause":"locked","action":"retry_current","note":1})",
                           R"({"schema":"norvane.storage-startup-recovery/v1","cause":"stuck","action":"retry_current"})",
                           R"({"schema":"norvane.storage-startup-recovery/v1","action":"retry_current"})"}) {
    put(file, text);
    auto failed = StorageRecovery::read(storage_);
    ASSERT_FALSE(failed) << text;
    EXPECT_EQ(failed.error().kind(), IoErrorKind::Other);
  }
  // Decodes well, but asks for a restore without naming a batch or backup, which counts as stale
  // and not as invalid.
  put(file, R"({"schema":"norvane.storage-startup-recovery/v1","cause":"missing_key","action":"restore_complete_group"})");
  const auto stale = StorageRecovery::read(storage_);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message(), "STORAGE_RECOVERY_STALE");

  std::string restore = json::codec::to_compact(record());
  EXPECT_EQ(restore,
            R"({"schema":"norvane.storage-startup-recovery/v1","cause":"missing_key","action":"restore_complete_group",)"
            R"("backup_batch":"batch-1","backup_name":"set-1","storage_space":{"required_bytes":10,"available_bytes":20}})");
  // The fixture's backup is intact at this point, so the restore record is returned whole.
  put(file, restore);
  EXPECT_EQ(StorageRecovery::read(storage_).value(), record());

  fs::create_hard_link(file, storage_ / "second-name");
  const auto second_link = StorageRecovery::read(storage_);
  ASSERT_FALSE(second_link);
  EXPECT_EQ(second_link.error().kind(), IoErrorKind::PermissionDenied);
  // Removed so that the symbolic link case below is not refused for the second hard link.
  fs::remove(storage_ / "second-name");
  fs::rename(file, storage_ / "elsewhere.json");
  // The link leads to the same valid record, so the refusal is for the link itself.
  fs::create_symlink(storage_ / "elsewhere.json", file);
  EXPECT_FALSE(StorageRecovery::read(storage_));
}

TEST_F(BackupLayout, AdmissionFailures) {
  // With no record on disk, the advice is built from the failure alone.
  auto locked = StorageRecovery::read_for_admission_failure(StorageAdmissionFailure::locked, storage_);
  EXPECT_EQ(json::codec::to_compact(locked),
            R"({"schema":"norvane.storage-startup-recovery/v1","cause":"locked","action":"retry_current"})");

  put(storage_ / "startup-recovery.json", json::codec::to_compact(record()));
  // The stored record is used here: its cause, missing_key, fits the failure and its backup
  // validates.
  EXPECT_EQ(StorageRecovery::read_for_admission_failure(StorageAdmissionFailure::key_unavailable, storage_), record());
  auto without_directory =
      StorageRecovery::read_for_admission_failure(StorageAdmissionFailure::key_unavailable, std::nullopt);
  EXPECT_EQ(without_directory.action, StorageRecoveryAction::preserve_and_diagnose);

  auto other_cause = record();
  // The backup is still intact; only the cause no longer fits. The built advice therefore replaces
  // the record and carries none of its backup names or space figures.
  other_cause.cause = StorageRecoveryCause::unknown_state;
  put(storage_ / "startup-recovery.json", json::codec::to_compact(other_cause));
  auto built = StorageRecovery::read_for_admission_failure(StorageAdmissionFailure::key_unavailable, storage_);
  EXPECT_EQ(json::codec::to_compact(built),
            R"({"schema":"norvane.storage-startup-recovery/v1","cause":"missing_key","action":"preserve_and_diagnose"})");

  // A stored restore whose backup no longer checks out leaves the built advice.
  put(storage_ / "startup-recovery.json", json::codec::to_compact(record()));
  put(source_ / "storage/master-key", "changed");
  EXPECT_EQ(StorageRecovery::read_for_admission_failure(StorageAdmissionFailure::key_unavailable, storage_).action,
            StorageRecoveryAction::preserve_and_diagnose);
}

}  // namespace
}  // namespace norvane_host_runtime::storage_recovery
