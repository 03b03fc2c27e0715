/*
 * Translates in both directions between the textual failure codes of a start and StartFailureKind,
 * and prints either form. One constant table serves both ways: a kind is used directly as a row
 * number, while a code is found by searching the texts. Two compile-time checks keep the table in
 * step with the enum, which the direct indexing depends on. A code without a row becomes `other`,
 * and StartFailure then keeps the original text so that code() can still return it.
 */
#include "norvane/desktop/bootstrap/start_failure.hpp"

#include <algorithm>
#include <array>
#include <ostream>

namespace norvane_desktop::bootstrap {

namespace {

using K = StartFailureKind;

// `text` views a string literal, so the views that code_text hands out stay valid for the whole
// run.
struct CodeText {
  StartFailureKind kind;
  std::string_view text;
};

// Each kind with its code, in the kind's declaration order; `other` has none.
constexpr std::array<CodeText, 46> codes{{
    {K::private_path_unavailable, "PRIVATE_PATH_UNAVAILABLE"},
    {K::private_path_invalid, "PRIVATE_PATH_INVALID"},
    {K::resident_lock_unavailable, "RESIDENT_LOCK_UNAVAILABLE"},
    {K::resident_lock_invalid, "RESIDENT_LOCK_INVALID"},
    {K::desktop_already_running, "DESKTOP_ALREADY_RUNNING"},
    {K::data_folder_read_only, "DATA_FOLDER_READ_ONLY"},
    {K::data_disk_full, "DATA_DISK_FULL"},
    {K::resident_unavailable, "RESIDENT_UNAVAILABLE"},
    {K::standalone_layout_invalid, "STANDALONE_LAYOUT_INVALID"},
    {K::standalone_installation_conflict, "STANDALONE_INSTALLATION_CONFLICT"},
    {K::resident_endpoint_invalid, "RESIDENT_ENDPOINT_INVALID"},
    {K::resident_endpoint_unavailable, "RESIDENT_ENDPOINT_UNAVAILABLE"},
    {K::resident_receipt_unavailable, "RESIDENT_RECEIPT_UNAVAILABLE"},
    {K::gateway_listener_config_invalid, "GATEWAY_LISTENER_CONFIG_INVALID"},
    {K::gateway_listener_config_unavailable, "GATEWAY_LISTENER_CONFIG_UNAVAILABLE"},
    {K::gateway_listener_config_unreadable, "GATEWAY_LISTENER_CONFIG_UNREADABLE"},
    {K::gateway_listener_config_missing, "GATEWAY_LISTENER_CONFIG_MISSING"},
    {K::gateway_listener_address_unavailable, "GATEWAY_LISTENER_ADDRESS_UNAVAILABLE"},
    {K::gateway_listener_applied_missing, "GATEWAY_LISTENER_APPLIED_MISSING"},
    {K::gateway_listener_applied_mismatch, "GATEWAY_LISTENER_APPLIED_MISMATCH"},
    {K::gateway_listener_change_not_authorized, "GATEWAY_LISTENER_CHANGE_NOT_AUTHORIZED"},
    {K::daemon_binary_unavailable, "DAEMON_BINARY_UNAVAILABLE"},
    {K::daemon_start_failed, "DAEMON_START_FAILED"},
    {K::daemon_start_cancelled, "DAEMON_START_CANCELLED"},
    {K::daemon_ready_unavailable, "DAEMON_READY_UNAVAILABLE"},
    {K::daemon_ready_invalid, "DAEMON_READY_INVALID"},
    {K::daemon_ready_mismatch, "DAEMON_READY_MISMATCH"},
    {K::protected_channel_unavailable, "PROTECTED_CHANNEL_UNAVAILABLE"},
    {K::protected_channel_timeout, "PROTECTED_CHANNEL_TIMEOUT"},
    {K::protected_channel_closed, "PROTECTED_CHANNEL_CLOSED"},
    {K::protected_channel_oversized, "PROTECTED_CHANNEL_OVERSIZED"},
    {K::daemon_codex_home_conflict, "DAEMON_CODEX_HOME_CONFLICT"},
    {K::daemon_storage_unreadable, "DAEMON_STORAGE_UNREADABLE"},
    {K::daemon_storage_access_denied, "DAEMON_STORAGE_ACCESS_DENIED"},
    {K::daemon_storage_locked, "DAEMON_STORAGE_LOCKED"},
    {K::daemon_storage_key_unavailable, "DAEMON_STORAGE_KEY_UNAVAILABLE"},
    {K::daemon_upgrade_source_unsupported, "DAEMON_UPGRADE_SOURCE_UNSUPPORTED"},
    {K::daemon_upgrade_storage_failed, "DAEMON_UPGRADE_STORAGE_FAILED"},
    {K::daemon_release_invalid, "DAEMON_RELEASE_INVALID"},
    {K::daemon_dependency_unavailable, "DAEMON_DEPENDENCY_UNAVAILABLE"},
    {K::daemon_gateway_unavailable, "DAEMON_GATEWAY_UNAVAILABLE"},
    {K::daemon_control_unavailable, "DAEMON_CONTROL_UNAVAILABLE"},
    {K::upgrade_resident_not_owned, "UPGRADE_RESIDENT_NOT_OWNED"},
    {K::upgrade_resident_not_stopped, "UPGRADE_RESIDENT_NOT_STOPPED"},
    {K::upgrade_stop_failed, "UPGRADE_STOP_FAILED"},
    {K::upgrade_stop_pending, "UPGRADE_STOP_PENDING"},
}};
// `other` must have the value 46, the row count, which makes it the first index past the table. A
// kind added before it without a row moves that value and stops the build.
static_assert(static_cast<std::size_t>(StartFailureKind::other) == codes.size());

// Compares each row's kind with its position, so two swapped rows are caught although the count
// still matches.
constexpr bool in_declaration_order() {
  for (std::size_t index = 0; index < codes.size(); ++index) {
    if (static_cast<std::size_t>(codes[index].kind) != index) return false;
  }
  return true;
}
static_assert(in_declaration_order());

}  // namespace

std::string_view code_text(StartFailureKind kind) {
  // The kind is its own row number: private_path_invalid has the value 1 and reads the second row.
  // `other` gives 46, fails the bound and yields an empty view.
  const auto index = static_cast<std::size_t>(kind);
  return index < codes.size() ? codes[index].text : std::string_view();
}

StartFailureKind start_failure_kind(std::string_view code) {
  // The projection compares the texts alone, exactly and with case. An unknown code runs to the
  // end and becomes `other`.
  const auto* found = std::ranges::find(codes, code, &CodeText::text);
  return found == codes.end() ? StartFailureKind::other : found->kind;
}

std::ostream& operator<<(std::ostream& out, StartFailureKind kind) {
  // `other` has no row, so its word is written here; code_text would print nothing for it.
  return kind == StartFailureKind::other ? out << "other" : out << code_text(kind);
}

// The kind is worked out before the body runs, and the body may then move failure_code away. Only
// an unknown code is stored, because a known one can be read back from the table.
StartFailure::StartFailure(std::string failure_code, std::optional<std::string> failure_cause)
    : kind(start_failure_kind(failure_code)), cause(std::move(failure_cause)) {
  if (kind == StartFailureKind::other) other_code_ = std::move(failure_code);
}

// For an unknown code the view points into this object, so it must not outlive the failure.
std::string_view StartFailure::code() const { return kind == StartFailureKind::other ? other_code_ : code_text(kind); }

std::ostream& operator<<(std::ostream& out, const StartFailure& failure) {
  out << failure.code();
  // With a cause the output reads like `DATA_DISK_FULL (cause)`; without one the code stands
  // alone.
  if (failure.cause) out << " (" << *failure.cause << ")";
  return out;
}

}  // namespace norvane_desktop::bootstrap
