// The diagnostics status, the level change and the log folder. Their failures are the diagnostics' own
// lower-case codes, the refused caller included.

#include "norvane/desktop/lifecycle/blocking.hpp"
#include "host_commands_internal.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/desktop/gateway_address.hpp"

namespace norvane_desktop::host_commands {
namespace {

using bridge::Answer;
using bridge::CommandCall;
using lifecycle::diagnostics::diagnostics_failure;
using lifecycle::diagnostics::DiagnosticStatusV1;
using lifecycle::diagnostics::SetDiagnosticLevelInput;
using lifecycle::diagnostics::StableErrorCode;
using commands::failure_answer;
using commands::record_answer;
using commands::success_answer;

// The level change's refusal when the settings could not be saved because the disk is full.
constexpr char settings_disk_full[] = "disk_full";

Answer failed(const CommandCall& call, StableErrorCode code) { return failure_answer(call, diagnostics_failure(code)); }

// The work runs on the blocking pool with its own clone of the state; a task that failed is reported as the
// diagnostics being unavailable.
template <class Work>
auto diagnostics_work(const HostServices& services, Work work) {
  return lifecycle::on_blocking_pool(services.blocking, [state = services.diagnostics, work = std::move(work)] { return work(state); });
}

}  // namespace

Answer diagnostic_status(const HostServices& services, const CommandCall& call) {
  if (!commands::is_main_window(call.window_label)) return failed(call, StableErrorCode::window_denied);
  auto status = diagnostics_work(services, [](const lifecycle::diagnostics::DiagnosticsState& state) { return state.status(); });
  if (!status) return failed(call, StableErrorCode::diagnostics_unavailable);
  return record_answer(*status);
}

Answer set_diagnostic_level(const HostServices& services, const CommandCall& call) {
  auto input = commands::argument<SetDiagnosticLevelInput>(call, "input");
  if (!input) return input.error();
  if (!commands::is_main_window(call.window_label)) return failed(call, StableErrorCode::window_denied);
  auto changed = diagnostics_work(services, [input = *input](const lifecycle::diagnostics::DiagnosticsState& state) {
    return state.set_level(input.expected_revision, input.level);
  });
  if (!changed) return failed(call, StableErrorCode::diagnostics_unavailable);
  if (!*changed) {
    // A full disk is no folder the user must make writable: the page says to free space instead.
    const std::filesystem::path& folder = services.diagnostics.logs_directory();
    if (changed->error() == StableErrorCode::settings_unwritable && folder.is_absolute() &&
        gateway_address::disk_full(folder)) {
      return failure_answer(call, settings_disk_full);
    }
    return failed(call, changed->error());
  }
  return record_answer(**changed);
}

Answer open_diagnostic_directory(const HostServices& services, const CommandCall& call) {
  if (!commands::is_main_window(call.window_label)) return failed(call, StableErrorCode::window_denied);
  auto opened = diagnostics_work(
      services, [](const lifecycle::diagnostics::DiagnosticsState& state) { return state.open_log_directory(); });
  if (!opened) return failed(call, StableErrorCode::diagnostics_unavailable);
  if (!*opened) return failed(call, opened->error());
  return success_answer(nullptr);
}

}  // namespace norvane_desktop::host_commands
