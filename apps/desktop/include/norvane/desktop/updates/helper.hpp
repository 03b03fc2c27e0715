#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "norvane/desktop/updates/installer.hpp"
#include "norvane/desktop/updates/installer_control.hpp"
#include "norvane/desktop/updates/updates.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/platform/files.hpp"

// The update helper: the desktop executable started as "--finish-upgrade <handoff.json>" by the desktop that
// prepared an update. It does nothing else of the application. It checks the handoff against the installed
// copy it runs from, reports that it started, waits for the desktop's commit and for the desktop process to
// end, takes the host lock, verifies both copies again, swaps them (keeping the old one beside the new),
// records the result and starts the application again. It runs on one thread, before any window or
// diagnostic runtime exists, and talks to the desktop only through the install directory's write-once files
// and signal-0 probes on the desktop's process id.
namespace norvane_desktop::updates::installer {

namespace host_tools = norvane_desktop_host_effects::host_tools;

inline constexpr std::string_view parent_mismatch = "UPGRADE_INSTALLER_PARENT_MISMATCH";
inline constexpr std::string_view parent_unknown = "UPGRADE_INSTALLER_PARENT_UNKNOWN";
inline constexpr std::string_view cancelled = "UPGRADE_INSTALLER_CANCELLED";
inline constexpr std::string_view decision_invalid = "UPGRADE_INSTALLER_DECISION_INVALID";
inline constexpr std::string_view commit_required = "UPGRADE_INSTALLER_COMMIT_REQUIRED";
inline constexpr std::string_view commit_timeout = "UPGRADE_INSTALLER_COMMIT_TIMEOUT";
inline constexpr std::string_view desktop_stop_pending = "UPGRADE_DESKTOP_STOP_PENDING";
inline constexpr std::string_view replace_failed = "UPGRADE_REPLACE_FAILED";
inline constexpr std::string_view app_restore_failed = "UPGRADE_APP_RESTORE_FAILED";
inline constexpr std::string_view replace_sync_failed = "UPGRADE_REPLACE_SYNC_FAILED";
inline constexpr std::string_view restart_failed = "UPGRADE_RESTART_FAILED";
inline constexpr std::string_view private_path_invalid = "PRIVATE_PATH_INVALID";

inline constexpr std::uint64_t handoff_limit = 262144;

// What the helper leaves beside the handoff after a successful swap.
struct InstalledRecord {
  std::string version;
  std::string previous_app;
  friend bool operator==(const InstalledRecord&, const InstalledRecord&) = default;
};
NORVANE_JSON_RECORD(InstalledRecord, "InstalledRecord", codec::strict,
                    codec::field("version", &InstalledRecord::version),
                    codec::field("previous_app", &InstalledRecord::previous_app));

struct HelperTimings {
  std::chrono::milliseconds commit{60000};
  std::chrono::milliseconds desktop_stop{45000};
  std::chrono::milliseconds poll{20};
};

// Renames a path in place, never over an existing entry; false on failure.
bool rename_if_free(const std::filesystem::path& from, const std::filesystem::path& to);
// Opens a directory read-only and flushes it to stable storage; false on failure.
bool flush_directory(const std::filesystem::path& directory);

// The system the helper works on. The real one is the running program, the build's platform and tools and
// the system's calls; tests shorten the waits and make single steps fail.
struct HelperHost {
  // The running executable as the system names it; made canonical when the handoff is loaded.
  std::filesystem::path executable;
  const host_tools::PlatformLayout& layout;
  host_tools::HostTools& tools;
  // This process's parent.
  pid_t parent_id = 0;
  HelperTimings timings{};
  std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)> rename =
      rename_if_free;
  std::function<bool(const std::filesystem::path& directory)> sync_directory = flush_directory;
};
HelperHost system_helper_host();

// A handoff accepted for the running copy, with its install directory open.
struct LoadedHandoff {
  Handoff handoff;
  std::filesystem::path path;
  norvane_platform::files::PrivateDir directory;
};

// The handoff at `path`, once it is consistent with the copy the helper runs from. Writes nothing.
Result<LoadedHandoff> load_for_app(const std::filesystem::path& path, const HelperHost& host);

// Both copies verify again (the staged one against the release) and are what the handoff recorded.
Result<void> verify_packages(const Handoff& handoff, const HelperHost& host);

// The steps from the parent check to the relaunch. A failure after both renames still relaunches.
Result<void> finish(const LoadedHandoff& loaded, const HelperHost& host);

// Not helper mode (none), helper success, or the failure code; `arguments` are the process arguments
// without the program name. The code of a failure and a newline are written to `error_output`, and a failure
// of the finishing phase is also left in `failed.json`.
std::optional<Result<void>> finish_update_if_requested(std::span<const char* const> arguments,
                                                       const HelperHost& host, std::FILE* error_output);
// The same for this process.
std::optional<Result<void>> finish_update_if_requested(int argc, char** argv);

namespace control {

// Waits for the desktop's decision in the install directory, probing the desktop process while there is
// none: success for the commit decision.
Result<void> await_commit(const norvane_platform::files::PrivateDir& directory, pid_t parent,
                          std::chrono::milliseconds timeout,
                          std::chrono::milliseconds poll = std::chrono::milliseconds(20));

}  // namespace control

}  // namespace norvane_desktop::updates::installer
