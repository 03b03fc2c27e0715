#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "norvane/diagnostics/clock.hpp"
#include "norvane/diagnostics/correlation.hpp"
#include "norvane/diagnostics/error.hpp"
#include "norvane/diagnostics/level.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/platform/files.hpp"

// The one persistent setting of the log, its level, and the correlation key, both in the diagnostics
// directory and shared by every process that uses it. Writers are serialised by a lock on "settings.lock";
// readers rely on atomic renames and take no lock.
namespace norvane_diagnostics::settings {

namespace codec = norvane_domain::json::codec;
using norvane_platform::files::PrivateDir;
using norvane_platform::files::VerifiedFile;

inline constexpr std::uint64_t max_settings_bytes = 4096;

enum class SettingsSchema : std::uint8_t { v1 };
NORVANE_JSON_ENUM(SettingsSchema, "SettingsSchema",
                  (codec::EnumOptions{.object_form = false,
                                      .unknown_text = "unsupported diagnostic settings schema"}),
                  {SettingsSchema::v1, "norvane.diagnostic-settings/v1"});

struct DiagnosticSettingsV1 {
  SettingsSchema schema = SettingsSchema::v1;
  // Successful saves so far.
  std::uint64_t revision = 0;
  level::DiagnosticLevel level = level::DiagnosticLevel::info;
  friend bool operator==(const DiagnosticSettingsV1&, const DiagnosticSettingsV1&) = default;
};
NORVANE_JSON_RECORD(DiagnosticSettingsV1, "DiagnosticSettingsV1", codec::strict,
                    codec::field("schema", &DiagnosticSettingsV1::schema),
                    codec::field("revision", &DiagnosticSettingsV1::revision),
                    codec::field("level", &DiagnosticSettingsV1::level));

enum class SettingsError : std::uint8_t {
  path_unsafe,
  file_unsafe,
  invalid,
  conflict,
  revision_exhausted,
  busy,
  write_failed,
  storage_error,
  unsupported_platform,
};

// The code the level command reports for an error.
error::StableErrorCode stable_code(SettingsError error);
// How the runtime reports an error of a settings read.
error::SubsystemReason subsystem_reason(SettingsError error);
SettingsError from_file_error(const norvane_platform::files::FileSafetyError& error);

struct LoadedSettings {
  std::uint64_t revision = 0;
  level::DiagnosticLevel level = level::DiagnosticLevel::info;
  std::optional<SettingsError> error;
  bool present = false;
  friend bool operator==(const LoadedSettings&, const LoadedSettings&) = default;
};

struct SavedSettings {
  std::uint64_t revision = 0;
  level::DiagnosticLevel level = level::DiagnosticLevel::info;
  friend bool operator==(const SavedSettings&, const SavedSettings&) = default;
};

class SettingsStore {
 public:
  explicit SettingsStore(PrivateDir directory, std::shared_ptr<const clock::Clock> clock = clock::system_clock(),
                         clock::Timing timing = {})
      : directory_(std::move(directory)), clock_(std::move(clock)), timing_(timing) {}

  const PrivateDir& directory() const { return directory_; }

  // The open, exclusively locked "settings.lock"; the lock lasts until the file is closed.
  std::expected<VerifiedFile, SettingsError> acquire_lock() const;
  // Creates "correlation.key" when there is none, and removes what an unfinished save left.
  std::expected<correlation::CorrelationKey, SettingsError> ensure_correlation_key() const;
  // Never creates the key.
  std::expected<correlation::CorrelationKey, SettingsError> ensure_correlation_key_present() const;
  // Without the lock; always yields a level to apply.
  LoadedSettings load() const;
  // Succeeds only for the revision the caller last saw; gives the revision now stored.
  std::expected<SavedSettings, SettingsError> save(std::uint64_t expected_revision, level::DiagnosticLevel level) const;

  static std::expected<DiagnosticSettingsV1, SettingsError> read_settings(const VerifiedFile& file);

 private:
  std::expected<correlation::CorrelationKey, SettingsError> create_correlation_key() const;
  norvane_platform::files::Result<void> remove_leftover_temporary() const;

  PrivateDir directory_;
  std::shared_ptr<const clock::Clock> clock_;
  clock::Timing timing_;
};

}  // namespace norvane_diagnostics::settings
