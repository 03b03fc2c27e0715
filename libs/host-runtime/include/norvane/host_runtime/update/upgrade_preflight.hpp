#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_runtime/storage_recovery.hpp"

// Whether the staged daemon can take over the stored data: it runs once in its preflight mode and prints
// one report, which is accepted or turned into the code of a refusal. Nothing is written here.
namespace norvane_host_runtime::upgrade_preflight {

namespace codec = norvane_domain::json::codec;
using storage_recovery::StorageRecovery;

inline constexpr std::string_view unavailable = "UPGRADE_PREFLIGHT_UNAVAILABLE";
inline constexpr std::string_view invalid = "UPGRADE_PREFLIGHT_INVALID";
inline constexpr std::string_view refused = "UPGRADE_PREFLIGHT_REFUSED";
inline constexpr std::string_view recovery_package_missing = "UPGRADE_RECOVERY_PACKAGE_MISSING";
inline constexpr std::string_view recovery_package_invalid = "UPGRADE_RECOVERY_PACKAGE_INVALID";
inline constexpr std::string_view insufficient_space = "UPGRADE_INSUFFICIENT_SPACE";
inline constexpr std::string_view key_unavailable = "UPGRADE_KEY_UNAVAILABLE";

inline constexpr std::string_view preflight_schema = "norvane.upgrade-preflight/v1";
// The longest report read; one byte more is read to tell a longer one.
inline constexpr std::size_t report_limit = 16384;

// The daemon's report. A present `recovery` is advice on storage that blocks the upgrade.
struct UpgradePreflight {
  std::string schema;
  bool history_cutover_required = false;
  std::uint64_t required_bytes = 0;
  std::uint64_t available_bytes = 0;
  std::optional<StorageRecovery> recovery;
  friend bool operator==(const UpgradePreflight&, const UpgradePreflight&) = default;
};
NORVANE_JSON_RECORD(UpgradePreflight, "UpgradePreflight", codec::object_only,
                    codec::field("schema", &UpgradePreflight::schema),
                    codec::field("history_cutover_required", &UpgradePreflight::history_cutover_required),
                    codec::field("required_bytes", &UpgradePreflight::required_bytes),
                    codec::field("available_bytes", &UpgradePreflight::available_bytes),
                    codec::field("recovery", &UpgradePreflight::recovery).omit_none());

// A refused upgrade: its code, and the storage advice that came with the refusal.
struct PreflightFailure {
  std::string_view code;
  std::optional<StorageRecovery> recovery;
  friend bool operator==(const PreflightFailure&, const PreflightFailure&) = default;
};

// Runs `<daemon> --upgrade-preflight --storage-root <storage_root> --recovery-package <recovery_package>`
// without a shell, input and error on the null device, and reads its output once it has exited (a daemon
// that fills the pipe blocks until it is killed). Waits up to 15 seconds, looking every 20 ms; then the
// daemon is killed and reaped. Accepted only for a valid report without recovery and exit status 0.
std::expected<UpgradePreflight, PreflightFailure> checked_upgrade_preflight(
    const std::filesystem::path& daemon, const std::filesystem::path& storage_root,
    const std::filesystem::path& recovery_package);

// The same, keeping only the code of a refusal.
std::expected<UpgradePreflight, std::string_view> run_upgrade_preflight(
    const std::filesystem::path& daemon, const std::filesystem::path& storage_root,
    const std::filesystem::path& recovery_package);

struct PreflightTiming {
  std::chrono::milliseconds deadline{15000};
  std::chrono::milliseconds poll{20};
};
std::expected<UpgradePreflight, PreflightFailure> checked_upgrade_preflight_for_testing(
    const std::filesystem::path& daemon, const std::filesystem::path& storage_root,
    const std::filesystem::path& recovery_package, PreflightTiming timing);

}  // namespace norvane_host_runtime::upgrade_preflight
