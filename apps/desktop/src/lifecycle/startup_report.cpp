/*
 * Builds the report on how the start is going: in progress, ready, or failed with a code, a cause
 * and what can be recovered. For a failure, its kind and the root lead to a recovery, and a
 * recovery that names a backup leads to a folder on disk. That folder is reported only after a
 * description stored with it has confirmed it. A detail that can't be confirmed is left out of the
 * report rather than turned into an error of its own.
 */
#include "norvane/desktop/lifecycle/startup_report.hpp"

#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/host_runtime/storage_recovery/batch.hpp"
#include "norvane/platform/files.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_desktop::lifecycle::startup {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
using norvane_host_runtime::storage_recovery::StorageRecoveryAction;
using norvane_platform::files::PrivateDir;
using norvane_platform::files::VerifiedFile;

namespace {

// The older published forms: only these members are looked at, each judged once read.
struct SourceLocation {
  // Held as raw values, so a member of an unexpected type still reaches the checks below, which
  // turn it down.
  std::optional<json::Value> schema;
  std::optional<json::Value> complete;
  std::optional<json::Value> batch_id;
};
NORVANE_JSON_RECORD(SourceLocation, "SourceLocation", codec::lenient,
                    codec::field("schema", &SourceLocation::schema).omit_none(),
                    codec::field("complete", &SourceLocation::complete).omit_none(),
                    codec::field("batch_id", &SourceLocation::batch_id).omit_none());

struct SourceBackupV1 {
  std::optional<json::Value> schema;
  std::optional<json::Value> complete;
  std::optional<json::Value> source_info;
};
NORVANE_JSON_RECORD(SourceBackupV1, "SourceBackupV1", codec::lenient,
                    codec::field("schema", &SourceBackupV1::schema).omit_none(),
                    codec::field("complete", &SourceBackupV1::complete).omit_none(),
                    codec::field("source_info", &SourceBackupV1::source_info).omit_none());

constexpr std::uint64_t location_limit = 16384;
constexpr std::uint64_t description_limit = 4194304;

bool is_text(const json::Value* value, std::string_view expected) {
  // A null pointer stands for an absent member and matches nothing.
  return value != nullptr && value->is_string() &&
         std::string_view(value->get_string().data(), value->get_string().size()) == expected;
}

// An absent member, the number 1 and the text "true" all count as not true.
bool is_true(const std::optional<json::Value>& value) { return value && value->is_bool() && value->get_bool(); }

bool is_one(const std::optional<json::Value>& value) {
  if (!value || json::kind_of(*value) != json::Kind::unsigned_integer) return false;
  // The number may be stored as signed or unsigned, so the getter is picked by the stored type.
  return value->is_uint64() ? value->get_uint64() == 1 : value->get_int64() == 1;
}

// A name that is a path component of its own: the backup folder itself ("." or "..") is no backup.
bool backup_name(std::string_view name) {
  return norvane_host_runtime::storage_recovery::batch::portable(name) &&
         name.find_first_not_of('.') != std::string_view::npos;
}

// The file's text when it is at most `limit` bytes, parses, and did not change while it was read.
template <class T>
std::optional<T> read_checked(const VerifiedFile& file, std::uint64_t limit) {
  // A file over the limit is refused, not cut short: with a limit of 16384, one of 16385 bytes
  // gives nothing.
  if (file.length() > limit) return std::nullopt;
  auto text = file.read_prefix(limit);
  if (!text) return std::nullopt;
  auto document = json::codec::from_text<T>(*text);
  if (!document || !file.recheck()) return std::nullopt;
  return std::move(*document);
}

std::optional<std::string> path_text(const fs::path& path) { return path.native(); }

}  // namespace

std::string body(const StartupReport& report) { return json::codec::to_compact(report); }

StartupReport StartupReport::failed(const StartFailure& failure, const std::optional<fs::path>& root,
                                    std::optional<StorageUpgradePhase> phase) {
  StartupReport report;
  report.state = StartupReportState::failed;
  report.storage_recovery = recovery_for_failure(failure.kind, root);
  report.code = std::string(failure.code());
  report.cause = failure.cause;
  // Asks whether the root opens now as a private folder; a relative root is ruled out before the
  // disk is touched.
  report.recovery_available = root && root->is_absolute() && PrivateDir::open_existing(*root).has_value();
  // The backup is looked up from the recovery found above, so without a recovery no folder is
  // reported.
  if (root && report.storage_recovery) {
    if (auto folder = published_backup(*root, *report.storage_recovery)) report.backup_directory = path_text(*folder);
  }
  report.upgrade_phase = phase;
  if (failure.kind == StartFailureKind::private_path_invalid && root) {
    std::error_code error;
    // Brought to one form for the comparison below. With a root of /a/b/../c this is /a/c: a fault
    // at /a/c adds nothing and is left out, while one at /a is reported.
    const fs::path whole = fs::absolute(*root, error).lexically_normal();
    const auto fault = bootstrap::folder_at_fault(*root);
    if (!error && fault && *fault && **fault != whole) {
      report.refused_folder = path_text(**fault);
    }
  }
  return report;
}

StartupReport StartupReport::starting(std::optional<StorageUpgradePhase> phase) {
  StartupReport report;
  report.upgrade_phase = phase;
  return report;
}

StartupReport StartupReport::ready() {
  StartupReport report;
  report.state = StartupReportState::ready;
  return report;
}

std::optional<StorageAdmissionFailure> admission_failure(StartFailureKind kind) {
  switch (kind) {
    case StartFailureKind::daemon_storage_unreadable: return StorageAdmissionFailure::unreadable;
    case StartFailureKind::daemon_storage_access_denied: return StorageAdmissionFailure::access_denied;
    case StartFailureKind::daemon_storage_locked: return StorageAdmissionFailure::locked;
    case StartFailureKind::daemon_storage_key_unavailable: return StorageAdmissionFailure::key_unavailable;
    case StartFailureKind::daemon_upgrade_source_unsupported: return StorageAdmissionFailure::source_unsupported;
    // Other kinds are no admission failure, so recovery_for_failure has nothing to offer for them
    // on this path.
    default: return std::nullopt;
  }
}

std::optional<StorageRecovery> recovery_for_failure(StartFailureKind kind, const std::optional<fs::path>& root) {
  std::optional<fs::path> storage;
  if (root) storage = *root / "storage";
  if (kind == StartFailureKind::daemon_upgrade_storage_failed) {
    // After a failed upgrade the recovery is read from the storage folder, so without a root there
    // is none. An admission failure is passed on even when the root is unknown.
    if (!storage) return std::nullopt;
    auto stored = StorageRecovery::read(*storage);
    if (!stored) return std::nullopt;
    return *stored;
  }
  auto admission = admission_failure(kind);
  if (!admission) return std::nullopt;
  return StorageRecovery::read_for_admission_failure(*admission, storage);
}

// Finds the source folder of the backup that the recovery names, and gives it only when a
// description on disk is marked complete and carries the same batch. source-location.json decides
// when it is present; source-backup.json is read only in its absence, so a faulty location file is
// not made up for by a good description.
std::optional<fs::path> published_backup(const fs::path& root, const StorageRecovery& recovery) {
  if (recovery.action != StorageRecoveryAction::resume_current &&
      recovery.action != StorageRecoveryAction::restore_complete_group) {
    return std::nullopt;
  }
  if (!recovery.backup_batch || !recovery.backup_name) return std::nullopt;
  const std::string& batch = *recovery.backup_batch;
  // The name becomes part of a path below, so it must be a single component first; ".." would lead
  // out of the backups folder.
  if (!norvane_host_runtime::storage_recovery::batch::portable(batch) || !backup_name(*recovery.backup_name)) {
    return std::nullopt;
  }
  fs::path backup_path = root / "storage.upgrade-backups" / *recovery.backup_name;
  fs::path source_path = backup_path / "source";
  // Both folders must open as private ones before a file in either is read.
  auto source = PrivateDir::open_existing(source_path);
  if (!source) return std::nullopt;
  auto backup = PrivateDir::open_existing(backup_path);
  if (!backup) return std::nullopt;

  auto location_file = backup->open_read("source-location.json");
  // A failed open ends the search, while an empty inner value leads on to source-backup.json.
  if (!location_file) return std::nullopt;
  if (*location_file) {
    auto location = read_checked<SourceLocation>(**location_file, location_limit);
    if (!location || !is_one(location->schema) || !is_true(location->complete)) return std::nullopt;
    if (!location->batch_id || !is_text(&*location->batch_id, batch)) return std::nullopt;
    return source_path;
  }
  auto description_file = source->open_read("source-backup.json");
  if (!description_file || !*description_file) return std::nullopt;
  auto description = read_checked<SourceBackupV1>(**description_file, description_limit);
  // The schema is a text in this form, where the location file has the number 1.
  if (!description || !is_text(description->schema ? &*description->schema : nullptr,
                               "norvane.upgrade-source-backup/v1")) {
    return std::nullopt;
  }
  if (!is_true(description->complete) || !description->source_info || !description->source_info->is_object()) {
    return std::nullopt;
  }
  // The batch sits inside source_info here, not at the top level. A missing one comes back as
  // null, which is_text turns down.
  if (!is_text(description->source_info->get_object().if_contains("batch_id"), batch)) return std::nullopt;
  return source_path;
}

}  // namespace norvane_desktop::lifecycle::startup

namespace norvane_desktop::lifecycle::startup {
NORVANE_JSON_DEFINE(StartupReportState);
NORVANE_JSON_DEFINE(StartupReport);
}  // namespace norvane_desktop::lifecycle::startup

namespace norvane_desktop::lifecycle::startup {
namespace {
NORVANE_JSON_DEFINE(SourceLocation);
NORVANE_JSON_DEFINE(SourceBackupV1);
}  // namespace
}  // namespace norvane_desktop::lifecycle::startup
