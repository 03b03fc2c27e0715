#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/desktop/bootstrap/resident.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/lifecycle/startup.hpp"
#include "norvane/desktop/native_diagnostics.hpp"
#include "norvane/desktop/updates/installer.hpp"
#include "norvane/desktop/updates/installer_control.hpp"
#include "norvane/desktop/updates/updates.hpp"
#include "norvane/host_runtime/update/desktop_package.hpp"

// The installation of a prepared update: the desktop asks the daemon it spawned to pause, waits until it is
// idle (the user may still cancel then), starts the update helper, stops the daemon, tells the helper to go
// ahead and asks the application to exit. When a step fails before the helper was told, the daemon is
// brought back (the pause withdrawn, or a replacement started after a stop), probed once, and the outcome
// recorded in the update state beside the failure.
namespace norvane_desktop::updates::install {

inline constexpr std::string_view not_ready = "UPGRADE_INSTALL_NOT_READY";
inline constexpr std::string_view resident_stopping = "UPGRADE_RESIDENT_STOPPING_RESTART_REQUIRED";
inline constexpr std::string_view resident_unavailable = "UPGRADE_RESIDENT_UNAVAILABLE";
inline constexpr std::string_view verify_failed = "UPGRADE_VERIFY_FAILED";
inline constexpr std::string_view commit_failed = "UPGRADE_INSTALLER_COMMIT_FAILED";
inline constexpr std::string_view private_path_unavailable = "PRIVATE_PATH_UNAVAILABLE";

// The readiness probe after a recovery is one "GetSystemStatus" request with this fixed id, so that the
// daemon's log tells it apart from every other request.
inline constexpr std::string_view readiness_request_id = "update-recovery-readiness";
inline constexpr std::string_view readiness_operation = "GetSystemStatus";

template <class T>
using Outcome = std::expected<T, std::string>;

// Everything the installation reaches beyond the update state. The defaults are this process's own.
struct InstallHost {
  // The session slot, the confirmation owners and the start-up state; none answers as an empty slot.
  std::shared_ptr<lifecycle::startup::DesktopState> desktop{};
  // Asks the application to exit with the status; the shell holds the request until the session is gone.
  std::function<void(int status)> request_exit{};
  // The diagnostics start-up part a replacement daemon is started with.
  std::function<native_diagnostics::NativeDiagnostics()> diagnostics{};
  // The daemon beside the running executable; none when the running executable cannot be found.
  std::function<std::optional<std::filesystem::path>()> daemon_executable =
      bootstrap::daemon_executable_beside_self;
  // The tools and platform both copies are verified again with; the handoff is written for that platform.
  std::function<norvane_host_runtime::desktop_package::VerificationHost()> verification =
      norvane_host_runtime::desktop_package::system_verification_host;
  // Starts the update helper on a written handoff.
  std::function<installer::Result<installer::control::Installer>(const std::filesystem::path& handoff)>
      start_helper = installer::control::start;
  // Runs one piece of blocking work (the verification, the helper start, the commit); none runs it in place.
  lifecycle::startup::BlockingRunner blocking{};
  // The pause between two status exchanges while the daemon still works.
  std::chrono::milliseconds poll{500};
};

// One operation on the session's resident, on the calling thread: the slot's lock first, then the
// resident's own, both released when the operation returns. "RESIDENT_UNAVAILABLE" for an empty slot or a
// resident that cannot be reached; resident_unavailable when the operation ends abnormally.
Outcome<void> resident_call(const InstallHost& host,
                            const std::function<Outcome<void>(bootstrap::Resident&)>& operation);

// The installation of `prepared`, from the daemon's pause to the exit request: success once the helper was
// told to go ahead, or once a cancel while waiting has put the view back to "ready"; otherwise the code of
// the step that failed.
Outcome<void> install(Updates& state, const InstallHost& host, const PreparedUpdate& prepared);

// Brings the daemon back after a failed installation and says how far the service is back.
UpdateRecovery recover_precommit(Updates& state, const InstallHost& host);

// The whole task: the installation, and after a failure the recovery, with `recovery` and the failure
// recorded. Blocks the calling thread until it is over.
void run_installation(Updates& state, const InstallHost& host, const PreparedUpdate& prepared);

}  // namespace norvane_desktop::updates::install
