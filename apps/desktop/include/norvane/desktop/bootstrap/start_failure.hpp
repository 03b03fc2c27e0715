#pragma once

#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace norvane_desktop::bootstrap {

// Every way the desktop's start of the daemon can fail. Callers branch on the kind; its start-up failure
// code (`code_text`) is the text the start report, the log, standard error and the page see.
enum class StartFailureKind {
  // The data root and the host lock.
  private_path_unavailable,
  private_path_invalid,
  resident_lock_unavailable,
  resident_lock_invalid,
  desktop_already_running,
  data_folder_read_only,
  data_disk_full,
  // No daemon start for this desktop.
  resident_unavailable,
  standalone_layout_invalid,
  standalone_installation_conflict,
  // The daemon's sockets and the receipt that names them.
  resident_endpoint_invalid,
  resident_endpoint_unavailable,
  resident_receipt_unavailable,
  // The gateway listener's settings.
  gateway_listener_config_invalid,
  gateway_listener_config_unavailable,
  gateway_listener_config_unreadable,
  gateway_listener_config_missing,
  gateway_listener_address_unavailable,
  gateway_listener_applied_missing,
  gateway_listener_applied_mismatch,
  gateway_listener_change_not_authorized,
  // Spawning the daemon and reading its ready frame.
  daemon_binary_unavailable,
  daemon_start_failed,
  daemon_start_cancelled,
  daemon_ready_unavailable,
  daemon_ready_invalid,
  daemon_ready_mismatch,
  protected_channel_unavailable,
  protected_channel_timeout,
  protected_channel_closed,
  protected_channel_oversized,
  // What the daemon's own failure frame says.
  daemon_codex_home_conflict,
  daemon_storage_unreadable,
  daemon_storage_access_denied,
  daemon_storage_locked,
  daemon_storage_key_unavailable,
  daemon_upgrade_source_unsupported,
  daemon_upgrade_storage_failed,
  daemon_release_invalid,
  daemon_dependency_unavailable,
  daemon_gateway_unavailable,
  daemon_control_unavailable,
  // Replacing a daemon stopped for an upgrade.
  upgrade_resident_not_owned,
  upgrade_resident_not_stopped,
  upgrade_stop_failed,
  upgrade_stop_pending,
  // A code this list does not hold, handed over as text; it is kept as it stands.
  other,
};

// The kind's start-up failure code; empty for `other`, whose code is its failure's own.
std::string_view code_text(StartFailureKind kind);
// The kind a start-up failure code names; `other` for any text that is none of them.
StartFailureKind start_failure_kind(std::string_view code);
std::ostream& operator<<(std::ostream& out, StartFailureKind kind);

// A failed start: its kind and, where the code alone would not point at what to fix, a sentence that does.
// A failure given by its code is read into its kind once, here; a code of no known kind is `other` and keeps
// its text, so that a start standing in for the real one may fail with a code of its own.
class StartFailure {
 public:
  StartFailure(StartFailureKind failure_kind, std::optional<std::string> failure_cause = std::nullopt)
      : kind(failure_kind), cause(std::move(failure_cause)) {}
  explicit StartFailure(std::string failure_code, std::optional<std::string> failure_cause = std::nullopt);
  explicit StartFailure(const char* failure_code) : StartFailure(std::string(failure_code)) {}

  StartFailureKind kind;
  std::optional<std::string> cause;

  // The start-up failure code, for where the failure leaves the process.
  std::string_view code() const;

  // Failures are told apart by their kind; the cause is an explanation, not part of the failure's identity.
  friend bool operator==(const StartFailure& failure, StartFailureKind other_kind) {
    return failure.kind == other_kind;
  }

 private:
  // The code of an `other` failure.
  std::string other_code_;
};

std::ostream& operator<<(std::ostream& out, const StartFailure& failure);

// A step of the start that failed.
inline std::unexpected<StartFailure> failure(StartFailureKind kind) { return std::unexpected(StartFailure(kind)); }

}  // namespace norvane_desktop::bootstrap
