// The start-up report, its recovery folder and the recovery of the native connection. None of them sends
// the daemon a control request.

#include <optional>
#include <string>

#include "norvane/desktop/lifecycle/blocking.hpp"
#include "host_commands_internal.hpp"
#include "norvane/desktop/bootstrap/authority.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/lifecycle/startup_report.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/desktop/gateway_address.hpp"
#include "norvane/platform/files.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_desktop::host_commands {
namespace {

namespace startup = norvane_desktop::lifecycle::startup;
using bridge::Answer;
using bridge::CommandCall;
using commands::failure_answer;
using commands::record_answer;
using commands::refuse_other_windows;
using commands::success_answer;
using norvane_platform::files::PrivateDir;

constexpr char startup_recovery_not_required[] = "STARTUP_RECOVERY_NOT_REQUIRED";
constexpr char private_path_unavailable[] = "PRIVATE_PATH_UNAVAILABLE";
constexpr char private_path_invalid[] = "PRIVATE_PATH_INVALID";
constexpr char startup_recovery_open_failed[] = "STARTUP_RECOVERY_OPEN_FAILED";
constexpr char authority_recovery_unavailable[] = "AUTHORITY_RECOVERY_UNAVAILABLE";

std::optional<startup::StorageUpgradePhase> upgrade_phase(const startup::StartupState& state) {
  return state.upgrade_phase ? state.upgrade_phase->load() : std::nullopt;
}

// Under the slot's lock, on the blocking pool. The old session stays unless the recovery succeeds; its open
// confirmation is void either way.
std::optional<std::string> recover_in_slot(startup::SessionSlot& slot) {
  norvane_product_session::session::ProductSession* product =
      slot.session ? slot.session->product_session() : nullptr;
  if (product == nullptr) return std::string(startup::resident_unavailable);
  product->invalidate_confirmation();
  auto recovered = [&]() -> std::expected<bootstrap::Resident, std::string> {
    auto access = bootstrap::authority::resident(*product->authority);
    if (!access) return std::unexpected(std::move(access).error());
    return access->resident().recover_authority();
  }();
  if (!recovered) return std::move(recovered).error();
  // The recovery took the daemon out of the old resident, so dropping the old session leaves it running.
  slot.session = bootstrap::resident_session::session_from_resident(std::move(*recovered));
  return std::nullopt;
}

}  // namespace

Answer startup_status(const HostServices& services, const CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return *refused;
  const startup::StartupState& state = *services.desktop->startup;
  if (auto failure = state.failure.get()) {
    auto report = startup::StartupReport::failed(*failure, state.root, upgrade_phase(state));
    // Whatever failed, nothing starts on a full disk until space is freed.
    if (state.root && gateway_address::disk_full(*state.root)) report.advice = startup::free_disk_space_advice;
    return record_answer(report);
  }
  // Never waits: a slot held by the running start, or by any command, reads as still starting.
  {
    auto lock = startup::SlotLock::try_take(*services.desktop->session);
    if (lock && services.desktop->session->session) return record_answer(startup::StartupReport::ready());
  }
  return record_answer(startup::StartupReport::starting(upgrade_phase(state)));
}

Answer open_startup_recovery_directory(const HostServices& services, const CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return *refused;
  const startup::StartupState& state = *services.desktop->startup;
  const auto failure = state.failure.get();
  if (!failure) return failure_answer(call, startup_recovery_not_required);
  if (!state.root || !state.root->is_absolute()) return failure_answer(call, private_path_unavailable);
  const std::filesystem::path& root = *state.root;
  if (!PrivateDir::open_existing(root)) return failure_answer(call, private_path_invalid);
  std::filesystem::path folder = root;
  if (auto recovery = startup::recovery_for_failure(failure->kind, root)) {
    if (auto backup = startup::published_backup(root, *recovery)) folder = std::move(*backup);
  }
  if (!lifecycle::diagnostics::open_in_file_manager(folder)) return failure_answer(call, startup_recovery_open_failed);
  return success_answer(nullptr);
}

Answer recover_native_connection(const HostServices& services, const CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return *refused;
  startup::DesktopState& desktop = *services.desktop;
  startup::expire_window_confirmations(desktop, call.window_label);
  // Waits for a running session start; the task releases the lock when it ends, on every path.
  auto held = std::make_shared<std::optional<startup::SlotLock>>(std::in_place, *desktop.session);
  auto failure = lifecycle::on_blocking_pool(services.blocking, [slot = desktop.session, held = std::move(held)] {
    auto code = recover_in_slot(*slot);
    held->reset();
    return code;
  });
  if (!failure) return failure_answer(call, authority_recovery_unavailable);
  if (*failure) return failure_answer(call, **failure);
  return success_answer(nullptr);
}

}  // namespace norvane_desktop::host_commands
