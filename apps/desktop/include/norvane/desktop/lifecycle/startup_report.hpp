#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/desktop/bootstrap/start_failure.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_runtime/storage_progress.hpp"
#include "norvane/host_runtime/storage_recovery.hpp"

// What the front end learns when the daemon does not come up: the failure code, the daemon's storage
// recovery advice, and the folder holding the user's data from before a failed storage upgrade.
namespace norvane_desktop::lifecycle::startup {

namespace codec = norvane_domain::json::codec;
using norvane_host_runtime::storage_progress::StorageUpgradePhase;
using StartFailure = bootstrap::StartFailure;
using StartFailureKind = bootstrap::StartFailureKind;
using norvane_host_runtime::storage_recovery::StorageAdmissionFailure;
using norvane_host_runtime::storage_recovery::StorageRecovery;

enum class StartupReportState { starting, ready, failed };
NORVANE_JSON_ENUM(StartupReportState, "StartupReportState", codec::strings_only,
                  {StartupReportState::starting, "starting"}, {StartupReportState::ready, "ready"},
                  {StartupReportState::failed, "failed"});

// The advice of a start that failed while the disk that holds the data is full.
inline constexpr char free_disk_space_advice[] = "free_disk_space";

struct StartupReport {
  StartupReportState state = StartupReportState::starting;
  std::optional<StorageRecovery> storage_recovery;
  std::optional<std::string> code;
  // What the failure says about its cause, for the failures that say more than their code.
  std::optional<std::string> cause;
  // What to do first, for the page to word: "free_disk_space" when the disk that holds the data is full.
  std::optional<std::string> advice;
  bool recovery_available = false;
  std::optional<std::string> backup_directory;
  std::optional<StorageUpgradePhase> upgrade_phase;
  // For a data root refused for a folder above it: that folder.
  std::optional<std::string> refused_folder;

  // A recorded start-up failure, with its cause and the advice and backup folder that go with its kind.
  static StartupReport failed(const StartFailure& failure, const std::optional<std::filesystem::path>& root,
                              std::optional<StorageUpgradePhase> phase);
  static StartupReport starting(std::optional<StorageUpgradePhase> phase);
  static StartupReport ready();
};
NORVANE_JSON_RECORD(StartupReport, "StartupReport", codec::object_only,
                    codec::field("state", &StartupReport::state),
                    codec::field("storage_recovery", &StartupReport::storage_recovery).omit_none(),
                    codec::field("code", &StartupReport::code).omit_none(),
                    codec::field("cause", &StartupReport::cause).omit_none(),
                    codec::field("advice", &StartupReport::advice).omit_none(),
                    codec::field("recovery_available", &StartupReport::recovery_available),
                    codec::field("backup_directory", &StartupReport::backup_directory).omit_none(),
                    codec::field("upgrade_phase", &StartupReport::upgrade_phase).omit_none(),
                    codec::field("refused_folder", &StartupReport::refused_folder).omit_none());

// The report as the start-up status command answers it: compact JSON, absent members left out.
std::string body(const StartupReport& report);

// The refused storage admission a start-up failure of the daemon's names; none for any other failure.
std::optional<StorageAdmissionFailure> admission_failure(StartFailureKind kind);

// The storage recovery advice for a start-up failure, given the data root when it is known.
std::optional<StorageRecovery> recovery_for_failure(StartFailureKind kind,
                                                    const std::optional<std::filesystem::path>& root);

// The source folder of the published backup a restore or resume advice names, once its description
// checks out; none otherwise.
std::optional<std::filesystem::path> published_backup(const std::filesystem::path& root,
                                                      const StorageRecovery& recovery);

}  // namespace norvane_desktop::lifecycle::startup
