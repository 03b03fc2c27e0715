#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/platform/io_error.hpp"

// The daemon's advice when it cannot admit its storage at start: what went wrong, what the user can do and,
// for a restore or a resume, which upgrade backup. The daemon writes the record; the desktop only reads it.
namespace norvane_host_runtime::storage_recovery {

namespace codec = norvane_domain::json::codec;
using codec::field;

inline constexpr std::string_view recovery_schema = "norvane.storage-startup-recovery/v1";
inline constexpr std::string_view recovery_file_name = "startup-recovery.json";
inline constexpr std::uint64_t recovery_file_limit = 4096;
inline constexpr std::string_view recovery_invalid = "STORAGE_RECOVERY_INVALID";

enum class StorageRecoveryCause {
  missing_package,
  invalid_package,
  insufficient_space,
  access_denied,
  locked,
  missing_key,
  unsupported_format,
  namespace_unavailable,
  migration_failed,
  unknown_state,
};
NORVANE_JSON_ENUM(StorageRecoveryCause, "StorageRecoveryCause", codec::EnumOptions{},
                  {StorageRecoveryCause::missing_package, "missing_package"},
                  {StorageRecoveryCause::invalid_package, "invalid_package"},
                  {StorageRecoveryCause::insufficient_space, "insufficient_space"},
                  {StorageRecoveryCause::access_denied, "access_denied"},
                  {StorageRecoveryCause::locked, "locked"}, {StorageRecoveryCause::missing_key, "missing_key"},
                  {StorageRecoveryCause::unsupported_format, "unsupported_format"},
                  {StorageRecoveryCause::namespace_unavailable, "namespace_unavailable"},
                  {StorageRecoveryCause::migration_failed, "migration_failed"},
                  {StorageRecoveryCause::unknown_state, "unknown_state"});

enum class StorageRecoveryAction { retry_current, resume_current, restore_complete_group, preserve_and_diagnose };
NORVANE_JSON_ENUM(StorageRecoveryAction, "StorageRecoveryAction", codec::EnumOptions{},
                  {StorageRecoveryAction::retry_current, "retry_current"},
                  {StorageRecoveryAction::resume_current, "resume_current"},
                  {StorageRecoveryAction::restore_complete_group, "restore_complete_group"},
                  {StorageRecoveryAction::preserve_and_diagnose, "preserve_and_diagnose"});

struct RecoverySpace {
  std::uint64_t required_bytes = 0;
  std::uint64_t available_bytes = 0;
  friend bool operator==(const RecoverySpace&, const RecoverySpace&) = default;
};
NORVANE_JSON_RECORD(RecoverySpace, "RecoverySpace", codec::strict,
                    field("required_bytes", &RecoverySpace::required_bytes),
                    field("available_bytes", &RecoverySpace::available_bytes));

// The kinds of refused storage admission that come with advice of their own.
enum class StorageAdmissionFailure { unreadable, access_denied, locked, key_unavailable, source_unsupported };

struct StorageRecovery {
  std::string schema;
  StorageRecoveryCause cause = StorageRecoveryCause::unknown_state;
  StorageRecoveryAction action = StorageRecoveryAction::preserve_and_diagnose;
  std::optional<std::string> backup_batch;
  std::optional<std::string> backup_name;
  std::optional<RecoverySpace> storage_space;

  friend bool operator==(const StorageRecovery&, const StorageRecovery&) = default;

  // The record in `storage_directory`'s "startup-recovery.json": none when there is no such file. A restore
  // or resume record is returned only when the backup it names checks out.
  static std::expected<std::optional<StorageRecovery>, norvane_platform::IoError> read(
      const std::filesystem::path& storage_directory);

  // The advice for a refused admission, or the stored record when it offers a verified restore for the
  // same cause.
  static StorageRecovery read_for_admission_failure(StorageAdmissionFailure kind,
                                                    const std::optional<std::filesystem::path>& storage_directory);

  static StorageRecovery with_verified_restore(StorageRecovery record,
                                               const std::optional<std::filesystem::path>& storage_directory);
};
NORVANE_JSON_RECORD(StorageRecovery, "StorageRecovery", codec::strict,
                    field("schema", &StorageRecovery::schema), field("cause", &StorageRecovery::cause),
                    field("action", &StorageRecovery::action),
                    field("backup_batch", &StorageRecovery::backup_batch).omit_none(),
                    field("backup_name", &StorageRecovery::backup_name).omit_none(),
                    field("storage_space", &StorageRecovery::storage_space).omit_none());

}  // namespace norvane_host_runtime::storage_recovery
