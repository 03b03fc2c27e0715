/*
 * Reads the recovery record kept in a storage directory and turns admission failures into advice
 * on how to recover. read checks the record's size and schema and, for two of the actions, has
 * batch::validate prove the backup behind it. read_for_admission_failure builds a record from the
 * failure kind, which with_verified_restore swaps for the stored one when that has the same cause
 * and offers a complete restore.
 */
#include "norvane/host_runtime/storage_recovery.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/try.hpp"
#include "norvane/host_runtime/storage_recovery/batch.hpp"
#include "norvane/platform/private_fs.hpp"
#include "storage_recovery/bounded_read.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_host_runtime::storage_recovery {

using norvane_platform::IoError;
using norvane_platform::IoErrorKind;

std::expected<std::optional<StorageRecovery>, IoError> StorageRecovery::read(
    const std::filesystem::path& storage_directory) {
  auto file = norvane_platform::private_fs::open_private_file(storage_directory / recovery_file_name);
  if (!file) {
    // Having no record is a normal state: the caller gets success with an empty optional, while
    // other open failures are returned as errors.
    if (file.error().kind() == IoErrorKind::NotFound) return std::optional<StorageRecovery>();
    return std::unexpected(file.error());
  }
  NORVANE_TRY_VOID(norvane_platform::private_fs::verify_single_link(*file));
  // Asking for one byte over the limit reveals an oversized file without reading all of it.
  std::string text = NORVANE_TRY(detail::read_at_most(file->get(), recovery_file_limit + 1));

  auto record = norvane_domain::json::codec::from_text<StorageRecovery>(text);
  if (!record) return std::unexpected(IoError::with_message(IoErrorKind::Other, record.error().text()));
  // Text cut off at the limit usually fails in the parser first; this size check catches the rest,
  // such as a valid record followed by a long run of white space.
  if (text.size() > recovery_file_limit || record->schema != recovery_schema) {
    return std::unexpected(IoError::with_message(IoErrorKind::Other, std::string(recovery_invalid)));
  }
  // A record with one of these actions is returned only if its backup batch passes validation now;
  // records with other actions are returned without a look at the backups.
  if (record->action == StorageRecoveryAction::resume_current ||
      record->action == StorageRecoveryAction::restore_complete_group) {
    NORVANE_TRY_VOID(batch::validate(storage_directory, *record));
  }
  return std::optional<StorageRecovery>(std::move(*record));
}

StorageRecovery StorageRecovery::read_for_admission_failure(
    StorageAdmissionFailure kind, const std::optional<std::filesystem::path>& storage_directory) {
  StorageRecovery record;
  record.schema = std::string(recovery_schema);
  // The two causes that lead to retry_current are never replaced by a stored record. The three
  // that start as preserve_and_diagnose can still become a restore below.
  switch (kind) {
    case StorageAdmissionFailure::unreadable:
      record.cause = StorageRecoveryCause::unknown_state;
      record.action = StorageRecoveryAction::preserve_and_diagnose;
      break;
    case StorageAdmissionFailure::access_denied:
      record.cause = StorageRecoveryCause::access_denied;
      record.action = StorageRecoveryAction::retry_current;
      break;
    case StorageAdmissionFailure::locked:
      record.cause = StorageRecoveryCause::locked;
      record.action = StorageRecoveryAction::retry_current;
      break;
    case StorageAdmissionFailure::key_unavailable:
      record.cause = StorageRecoveryCause::missing_key;
      record.action = StorageRecoveryAction::preserve_and_diagnose;
      break;
    case StorageAdmissionFailure::source_unsupported:
      record.cause = StorageRecoveryCause::unsupported_format;
      record.action = StorageRecoveryAction::preserve_and_diagnose;
      break;
  }
  return with_verified_restore(std::move(record), storage_directory);
}

StorageRecovery StorageRecovery::with_verified_restore(StorageRecovery record,
                                                       const std::optional<std::filesystem::path>& storage_directory) {
  bool restorable = record.cause == StorageRecoveryCause::missing_key ||
                    record.cause == StorageRecoveryCause::unsupported_format ||
                    record.cause == StorageRecoveryCause::unknown_state;
  if (!restorable || !storage_directory) return record;
  // For a record that offers a restore, this read also hashes every file listed in the backup, so
  // it can take a while.
  auto stored = read(*storage_directory);
  // An unreadable or stale stored record leaves the advice built from the failure code.
  if (!stored || !*stored) return record;
  // The causes must agree: a stored restore for unsupported_format does not answer a missing_key
  // failure. A stored resume_current is not taken over either.
  if ((*stored)->cause != record.cause || (*stored)->action != StorageRecoveryAction::restore_complete_group) {
    return record;
  }
  return std::move(**stored);
}

}  // namespace norvane_host_runtime::storage_recovery

namespace norvane_host_runtime::storage_recovery {
NORVANE_JSON_DEFINE(StorageRecoveryCause);
NORVANE_JSON_DEFINE(StorageRecoveryAction);
NORVANE_JSON_DEFINE(RecoverySpace);
NORVANE_JSON_DEFINE(StorageRecovery);
}  // namespace norvane_host_runtime::storage_recovery
