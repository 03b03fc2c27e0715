/*
 * Starts the desktop's diagnostics runtime and answers for it: its status, a change of level, the
 * opening of the log folder and the shutdown. start settles whether there is a log folder; without
 * one the path stays empty, and later calls recognise that by its not being absolute. The state
 * sits behind one shared pointer to const data, so copies of a DiagnosticsState act on the same
 * runtime. Troubles with the runtime, the settings or the folder are turned into stable error
 * codes for the caller.
 */
#include "norvane/desktop/lifecycle/diagnostics.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "norvane/host_effects/open_tool.hpp"
#include "norvane/platform/files.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_desktop::lifecycle::diagnostics {
namespace {

using norvane_diagnostics::error::SubsystemReason;
using norvane_diagnostics::identity::SessionId;
using norvane_diagnostics::runtime::RuntimeOptions;
using norvane_diagnostics::runtime::RuntimeStatus;

// Longest wait that set_level grants a runtime which is still settling before it gives up.
constexpr auto settle_wait = std::chrono::seconds(2);

// Why a runtime that settled without its files cannot serve: status and set_level say it alike.
StableErrorCode no_files_error(SubsystemReason reason) {
  // Two reasons keep a code of their own; the rest merge into diagnostics_unavailable, so a new
  // reason needs a case here to be told apart.
  switch (reason) {
    case SubsystemReason::unsupported_platform: return StableErrorCode::unsupported_platform;
    case SubsystemReason::path_unsafe: return StableErrorCode::path_unsafe;
    default: return StableErrorCode::diagnostics_unavailable;
  }
}

// What the page is told about a degraded log: the settings read's trouble first, then why the runtime
// settled without files.
std::optional<StableErrorCode> reported_error(const RuntimeStatus& status) {
  if (status.settings_reason) {
    switch (*status.settings_reason) {
      case SubsystemReason::settings_unreadable: return StableErrorCode::settings_unreadable;
      case SubsystemReason::settings_file_unsafe: return StableErrorCode::settings_file_unsafe;
      case SubsystemReason::settings_invalid: return StableErrorCode::settings_invalid;
      case SubsystemReason::path_unsafe: return StableErrorCode::path_unsafe;
      case SubsystemReason::unsupported_platform: return StableErrorCode::unsupported_platform;
      default: return StableErrorCode::diagnostics_unavailable;
    }
  }
  if (status.unavailable_reason) return no_files_error(*status.unavailable_reason);
  return std::nullopt;
}

// The home folder HOME names, when it names one.
std::optional<std::filesystem::path> home_folder() {
  const char* home = std::getenv("HOME");
  // An unset, empty or relative HOME counts as no home, and shown_folder then gives the path in
  // full.
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return std::filesystem::path(home);
}

}  // namespace

bool open_in_file_manager(const std::filesystem::path& folder) {
  return norvane_desktop_host_effects::open_tool::start(folder.native());
}

// Shortens a folder beneath home for display: with home /home/u/, the folder /home/u/logs becomes
// ~/logs and /home/u itself becomes ~, while /srv/logs stays as it is. Only the text of the paths
// is compared, so symbolic links are not followed.
std::string shown_folder(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& home) {
  if (!home || !home->is_absolute() || !folder.is_absolute()) return folder.native();
  std::filesystem::path base = home->lexically_normal();
  // A trailing slash leaves an empty last element; it is cut so that /home/u/ compares as /home/u.
  // The root has no filename either and is left alone.
  if (!base.has_filename() && base != base.root_path()) base = base.parent_path();
  const std::filesystem::path relative = folder.lexically_normal().lexically_relative(base);
  // Beneath the home folder: no ".." first, and not the home folder itself named by a "." or nothing.
  if (base == "/" || relative.empty() || *relative.begin() == "..") return folder.native();
  if (relative == ".") return "~";
  return "~/" + relative.generic_string();
}

DiagnosticsState DiagnosticsState::start(const std::optional<std::filesystem::path>& root,
                                         std::string inherited_records) {
  std::optional<SessionId> session;
  // A failed draw is not fatal: the state then runs without a session, and startup leaves
  // parent_session unset.
  if (auto drawn = SessionId::random()) session = *drawn;
  RuntimeOptions options;
  options.parent_session_id = session;
  // Without a root the directory stays empty, so status reports no folder and open_log_directory
  // refuses; inherited_records go unused.
  if (!root) return DiagnosticsState({}, DiagnosticRuntime::unavailable(std::move(options)), session);
  std::filesystem::path directory = *root / "diagnostics";
  // Copied, not moved: directory is needed again for the state itself.
  options.root = directory;
  options.inherited_records = std::move(inherited_records);
#ifdef NORVANE_TEST_OVERRIDES
  // Only a build with the tests: while the file this names is there, the log's writes fail as on a full disk.
  if (const char* full = std::getenv("NORVANE_TEST_FULL_DISK"); full != nullptr && full[0] == '/') {
    // The marker is looked for at each append, so creating or removing the file switches the
    // failure on and off while the program runs.
    options.append_for_testing = [marker = std::filesystem::path(full)](norvane_platform::files::VerifiedFile& file,
                                                                       std::string_view bytes)
        -> norvane_platform::files::Result<void> {
      std::error_code error;
      // This overload does not throw; a marker that cannot be examined counts as absent, and the
      // write goes ahead.
      if (std::filesystem::exists(marker, error)) {
        return std::unexpected(norvane_platform::files::FileSafetyError::from_errno(ENOSPC));
      }
      return file.append(bytes);
    };
  }
#endif
  return DiagnosticsState(std::move(directory), DiagnosticRuntime::start_background(std::move(options)), session);
}

// The display form of the folder is worked out once, from HOME as it is now, and status reuses it.
DiagnosticsState::DiagnosticsState(std::filesystem::path logs_directory, DiagnosticRuntime runtime,
                                   std::optional<SessionId> session, FolderOpener open_folder)
    : inner_(std::make_shared<const Inner>(Inner{logs_directory, shown_folder(logs_directory, home_folder()),
                                                 std::move(runtime), session, std::move(open_folder)})) {}

DiagnosticStatusV1 DiagnosticsState::status() const {
  // One snapshot serves the revision, the level and the error, so the view does not mix separate
  // reads of the runtime.
  const RuntimeStatus runtime = inner_->runtime.status();
  DiagnosticStatusV1 status;
  status.settings = SettingsView{runtime.revision, runtime.level, reported_error(runtime)};
  status.logs_directory_available = inner_->logs_directory.is_absolute();
  if (status.logs_directory_available) status.logs_directory = inner_->shown_directory;
  return status;
}

// Saves first and applies afterwards: a refused or failed save returns early, before the running
// level is touched.
std::expected<DiagnosticStatusV1, StableErrorCode> DiagnosticsState::set_level(std::uint64_t expected_revision,
                                                                               DiagnosticLevel level) const {
  const DiagnosticRuntime& runtime = inner_->runtime;
  // Asked before the wait, so an active override is refused without the delay of up to two
  // seconds.
  if (runtime.status().override_active) return std::unexpected(StableErrorCode::override_active);
  if (!runtime.wait_armed(settle_wait)) return std::unexpected(StableErrorCode::diagnostics_unavailable);
  const auto store = runtime.settings();
  if (!store) {
    // Read afresh after the wait, since the reason may have been set only while the runtime
    // settled.
    const RuntimeStatus settled = runtime.status();
    return std::unexpected(settled.unavailable_reason ? no_files_error(*settled.unavailable_reason)
                                                      : StableErrorCode::diagnostics_unavailable);
  }
  if (!runtime.owns_role()) return std::unexpected(StableErrorCode::diagnostics_unavailable);
  auto saved = store->save(expected_revision, level);
  if (!saved) return std::unexpected(norvane_diagnostics::settings::stable_code(saved.error()));
  // The level and revision that the store returned are applied, not the ones the caller sent, so
  // the runtime agrees with what was saved.
  runtime.apply_saved_level(saved->level, saved->revision);
  return status();
}

std::expected<void, StableErrorCode> DiagnosticsState::open_log_directory() const {
  const std::filesystem::path& folder = inner_->logs_directory;
  // Catches the empty path of a start without a root before the file system is touched.
  if (!folder.is_absolute()) return std::unexpected(StableErrorCode::diagnostics_unavailable);
  // The opening serves as a check only, and its result is dropped. A failure of whatever cause
  // becomes path_unsafe, and the file manager is not started.
  if (!norvane_platform::files::PrivateDir::open_existing(folder)) {
    return std::unexpected(StableErrorCode::path_unsafe);
  }
  if (!inner_->open_folder(folder)) return std::unexpected(StableErrorCode::diagnostics_unavailable);
  return {};
}

native_diagnostics::NativeDiagnostics DiagnosticsState::startup() const {
  native_diagnostics::NativeDiagnostics diagnostics;
  diagnostics.diagnostics_root = inner_->logs_directory;
  diagnostics.port = inner_->runtime.port();
  // These are the bytes of the same id that start gave the runtime as parent_session_id, so both
  // name one parent.
  if (inner_->session) diagnostics.parent_session = norvane_diagnostics::identity::SpanId(inner_->session->bytes());
  return diagnostics;
}

// Const like the other methods, yet it ends the runtime for every copy of this state.
void DiagnosticsState::shutdown() const { inner_->runtime.shutdown(); }
std::string DiagnosticsState::shutdown_handing_over() const { return inner_->runtime.shutdown_handing_over(); }

const std::filesystem::path& DiagnosticsState::logs_directory() const { return inner_->logs_directory; }
const DiagnosticRuntime& DiagnosticsState::runtime() const { return inner_->runtime; }
const std::optional<SessionId>& DiagnosticsState::session() const { return inner_->session; }

std::string diagnostics_failure(StableErrorCode code) {
  return std::string(norvane_diagnostics::error::stable_error_text(code));
}

}  // namespace norvane_desktop::lifecycle::diagnostics

namespace norvane_desktop::lifecycle::diagnostics {
NORVANE_JSON_DEFINE(SettingsView);
NORVANE_JSON_DEFINE(DiagnosticStatusSchema);
NORVANE_JSON_DEFINE(DiagnosticStatusV1);
NORVANE_JSON_DEFINE(SetDiagnosticLevelInput);
}  // namespace norvane_desktop::lifecycle::diagnostics
