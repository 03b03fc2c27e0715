#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/desktop/updates/installer.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_effects/child_process.hpp"
#include "norvane/platform/files.hpp"

// The desktop's side of a running update helper: starting it on a handoff, waiting for it to report that
// it has started, and telling it to go ahead or to give up; and the code of a helper that ended early.
namespace norvane_desktop::updates::installer::control {

inline constexpr std::string_view unavailable = "UPGRADE_INSTALLER_UNAVAILABLE";
inline constexpr std::string_view invalid = "UPGRADE_INSTALLER_INVALID";
inline constexpr std::string_view wait_failed = "UPGRADE_INSTALLER_WAIT_FAILED";
inline constexpr std::string_view start_timeout = "UPGRADE_INSTALLER_START_TIMEOUT";
inline constexpr std::string_view terminated = "UPGRADE_INSTALLER_TERMINATED";
inline constexpr std::string_view exit_failed = "UPGRADE_INSTALLER_EXIT_FAILED";

// The argument that makes this executable the update helper; the handoff path follows it.
inline constexpr std::string_view helper_argument = "--finish-upgrade";

// What the helper leaves in `failed.json` when it fails after accepting the handoff: {"code": ...}.
struct Failure {
  std::string code;
  friend bool operator==(const Failure&, const Failure&) = default;
};
NORVANE_JSON_RECORD(Failure, "Failure", codec::object_only, codec::field("code", &Failure::code));

// The codes the two processes pass each other: 8 to 96 bytes of A-Z, 0-9 and "_", beginning with
// "UPGRADE_", "PACKAGE_" or "PRIVATE_". Any other code a helper leaves is not taken from it.
bool acceptable_code(std::string_view code);

// How a helper ended: its exit status, or why there is none (ended by a signal, among others).
using HelperExit = std::expected<int, norvane_desktop_host_effects::child_process::RunFailure>;

// The code of a helper that ended before it should have: an acceptable code from `failed.json`, else from
// `installer.log` (each at most 512 bytes and unchanged while read; the log trimmed and UTF-8), else
// terminated for a helper ended by a signal and exit_failed for any exit, status 0 included.
std::string failure(const norvane_platform::files::PrivateDir& directory, const HelperExit& exit);

// How long `start` waits for the started line, and how often it looks.
struct StartTiming {
  std::chrono::milliseconds limit{10000};
  std::chrono::milliseconds poll{20};
};

// A started helper that has accepted its handoff and waits for the decision. Dropping one that was not
// committed writes the cancel decision, kills the helper and reaps it (errors ignored).
class Installer {
 public:
  Installer(Installer&& other) noexcept;
  Installer& operator=(Installer&& other) noexcept;
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;
  ~Installer();

  // Tells the helper to go ahead: the helper must still be running (else its code) and the install
  // directory still the one opened (else invalid); the commit decision is then written. The installer is
  // consumed in every case; a committed helper is left running, neither killed nor waited for.
  Result<void> commit() &&;

  const norvane_platform::files::PrivateDir& directory() const { return *directory_; }
  int helper_pid() const { return child_.pid(); }

 private:
  friend Result<Installer> start(const std::filesystem::path&);
  friend Result<Installer> start_for_testing(const std::filesystem::path&, const std::filesystem::path&,
                                             StartTiming);
  static Result<Installer> launch(const std::filesystem::path& handoff,
                                  const std::filesystem::path& executable, StartTiming timing);
  Installer(norvane_platform::files::PrivateDir directory,
            norvane_desktop_host_effects::child_process::Child child);
  void abandon();

  std::optional<norvane_platform::files::PrivateDir> directory_;
  norvane_desktop_host_effects::child_process::Child child_;
  bool committed_ = false;
};

// Starts this executable as the update helper on the `handoff.json` at `handoff` (environment, working
// directory and process group inherited; `installer.log` in the handoff's directory as its standard
// error) and waits up to 10 seconds, looking every 20 ms, until it writes exactly the started line.
Result<Installer> start(const std::filesystem::path& handoff);

// The timing `start` uses; a build with the tests lets the environment give the helper longer.
StartTiming start_timing();

// The same with another program in place of this executable and other timings.
Result<Installer> start_for_testing(const std::filesystem::path& handoff,
                                    const std::filesystem::path& executable, StartTiming timing);

}  // namespace norvane_desktop::updates::installer::control
