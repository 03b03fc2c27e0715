#include "norvane/desktop/updates/install.hpp"

#include <atomic>
#include <thread>
#include <utility>

#include "norvane/desktop/lifecycle/blocking.hpp"
#include "norvane/application_api/protocol/system_status.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/client_core/typed_call.hpp"
#include "norvane/desktop/bootstrap/authority.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_desktop::updates::install {

namespace fs = std::filesystem;
namespace startup = norvane_desktop::lifecycle::startup;
using bootstrap::Resident;
using bootstrap::UpgradeAction;
using lifecycle::on_blocking_pool;

namespace {

std::unexpected<std::string> failed(std::string_view code) {
  return std::unexpected(std::string(code));
}

// A daemon this process spawned whose shutdown descriptor a stop for the upgrade has closed. An adopted
// daemon is never stopping.
bool stopping(const Resident& resident) {
  return resident.owned && !resident.owned->shutdown.valid();
}

startup::BlockingRunner runner_of(const InstallHost& host) {
  if (host.blocking) return host.blocking;
  return [](std::function<void()> task) { task(); };
}

// The product session in a locked slot; none when the slot is empty.
norvane_product_session::session::ProductSession* session_in(startup::SessionSlot& slot) {
  return slot.session ? slot.session->product_session() : nullptr;
}

// One upgrade exchange through the slot; the status it answered lands in `status` when asked for.
Outcome<void> exchange(const InstallHost& host, UpgradeAction action,
                       std::optional<bootstrap::LauncherUpgradeStatus>* status = nullptr) {
  return resident_call(host, [&](Resident& resident) -> Outcome<void> {
    auto answered = resident.upgrade_status(action);
    if (!answered) return std::unexpected(std::move(answered).error());
    if (status != nullptr) *status = std::move(*answered);
    return {};
  });
}

// Until the daemon is paused and idle, or the user cancelled. True when the installation may go on, false
// after a cancel has put the view back to "ready".
Outcome<bool> wait_until_idle(Updates& state, const InstallHost& host) {
  for (;;) {
    if (state.cancel_requested()) {
      if (auto cancelled = exchange(host, UpgradeAction::cancel); !cancelled)
        return std::unexpected(cancelled.error());
      const auto back = state.edit([](UpdateInner& inner) {
        inner.view.phase = UpdatePhase::ready;
        inner.view.active_calls = 0;
        inner.view.active_tasks = 0;
      });
      if (!back) return failed(back.error());
      return false;
    }
    std::optional<bootstrap::LauncherUpgradeStatus> status;
    if (auto read = exchange(host, UpgradeAction::status, &status); !read)
      return std::unexpected(read.error());
    const auto shown = state.edit([&](UpdateInner& inner) {
      inner.view.active_calls = status->active_calls;
      inner.view.active_tasks = status->active_tasks;
    });
    if (!shown) return failed(shown.error());
    if (status->idle()) {
      // A cancel that came in during the last exchange still counts: it is looked at once more under the
      // lock that makes the installation go ahead.
      const auto entered = state.locked([&](UpdateInner& inner) {
        if (state.cancel_requested()) return false;
        inner.view.phase = UpdatePhase::installing;
        return true;
      });
      if (!entered) return failed(entered.error());
      if (*entered) return true;
    }
    std::this_thread::sleep_for(host.poll);
  }
}

// Withdraws the pause, or, once the daemon was stopped, starts a replacement and puts a new session over it
// into the slot. Holds the slot for the whole of it. Fails with what the user is to wait for or do: a
// replacement refused while the old daemon is still stopping is waited for; every other failure wants a restart.
std::expected<void, UpdateRecovery> bring_back(const InstallHost& host, const fs::path& root, const fs::path& daemon,
                                               const native_diagnostics::NativeDiagnostics& diagnostics) {
  const auto restart_required = std::unexpected(UpdateRecovery::restart_required);
  if (!host.desktop) return restart_required;
  startup::SessionSlot& slot = *host.desktop->session;
  startup::SlotLock lock(slot);
  auto* product = session_in(slot);
  if (product == nullptr) return restart_required;
  auto reached = bootstrap::authority::resident(*product->authority);
  if (!reached) return restart_required;
  std::optional<bootstrap::authority::ResidentAccess> access(std::move(*reached));
  Resident& resident = access->resident();
  if (!stopping(resident)) {
    auto cancelled = resident.upgrade_status(UpgradeAction::cancel);
    if (!cancelled) return restart_required;
    return {};
  }
  startup::expire_window_confirmations(*host.desktop, "main");
  // The replacement start gives up, as the first start does, once the application is asked to exit.
  const std::shared_ptr<std::atomic<bool>> exit_requested(host.desktop->startup,
                                                          &host.desktop->startup->exit_requested);
  auto replacement = resident.replacement_after_upgrade_stop([&](norvane_platform::FileDescriptor host_lock) {
    return bootstrap::open_resident(root, daemon, exit_requested, diagnostics, std::move(host_lock));
  });
  if (!replacement) {
    const bool still_stopping = replacement.error() == bootstrap::StartFailureKind::upgrade_stop_pending;
    return std::unexpected(still_stopping ? UpdateRecovery::stop_pending : UpdateRecovery::restart_required);
  }
  access.reset();
  product->invalidate_confirmation();
  // The old session goes with its resident, whose daemon has already exited.
  slot.session = bootstrap::resident_session::session_from_resident(std::move(*replacement));
  return {};
}

// One "GetSystemStatus" with the fixed id: the service is back when the daemon runs every role and its
// gateway is ready.
UpdateRecovery probe_readiness(const InstallHost& host) {
  namespace client_core = norvane_client_core;
  std::optional<client_core::Client> client;
  {
    startup::SlotLock lock(*host.desktop->session);
    auto* product = session_in(*host.desktop->session);
    if (product == nullptr) return UpdateRecovery::restart_required;
    client.emplace(product->client);
  }
  const auto reply = client_core::call_typed<norvane_application_api::protocol::SystemStatusV1>(
      *client, client_core::build_request(readiness_request_id, readiness_operation,
                                          client_core::ClientEmptyRequestV1{}));
  if (!reply || reply->error || !reply->data ||
      !norvane_application_api::protocol::ready_for_recovery(*reply->data)) {
    return UpdateRecovery::restart_required;
  }
  return UpdateRecovery::service_available;
}

}  // namespace

Outcome<void> resident_call(const InstallHost& host,
                            const std::function<Outcome<void>(bootstrap::Resident&)>& operation) {
  if (!host.desktop) return failed(startup::resident_unavailable);
  try {
    startup::SessionSlot& slot = *host.desktop->session;
    // Declared first, released last: the resident's lock is always taken inside the slot's.
    startup::SlotLock lock(slot);
    auto* product = session_in(slot);
    if (product == nullptr) return failed(startup::resident_unavailable);
    auto access = bootstrap::authority::resident(*product->authority);
    if (!access) return std::unexpected(std::move(access).error());
    return operation(access->resident());
  } catch (...) {
    return failed(resident_unavailable);
  }
}

Outcome<void> install(Updates& state, const InstallHost& host, const PreparedUpdate& prepared) {
  const startup::BlockingRunner blocking = runner_of(host);
  const auto checked = resident_call(host, [](Resident& resident) -> Outcome<void> {
    if (stopping(resident)) return failed(resident_stopping);
    return {};
  });
  if (!checked) return checked;

  if (!state.data_root()) return failed(private_path_unavailable);
  const fs::path root = *state.data_root();
  auto handoff = on_blocking_pool(blocking, [&host, root, prepared]() -> Outcome<fs::path> {
    const auto verification = host.verification();
    if (auto same = prepared.revalidate(verification); !same) return failed(same.error());
    return installer::prepare(root, prepared, verification.layout);
  });
  if (!handoff) return failed(verify_failed);
  if (!*handoff) return std::unexpected(std::move(*handoff).error());

  if (auto asked = exchange(host, UpgradeAction::prepare); !asked) return asked;
  const auto waited = wait_until_idle(state, host);
  if (!waited) return std::unexpected(waited.error());
  if (!*waited) return {};

  auto started = on_blocking_pool(blocking, [&host, path = **handoff] { return host.start_helper(path); });
  if (!started) return failed(installer::control::unavailable);
  if (!*started) return std::unexpected(std::move(*started).error());
  // Dropping the helper before the commit tells it to give up, so every return from here on does.
  installer::control::Installer helper = std::move(**started);

  const auto stopped = resident_call(host, [](Resident& resident) { return resident.stop_for_upgrade(); });
  if (!stopped) return stopped;

  auto committed = on_blocking_pool(
      blocking, [helper = std::move(helper)]() mutable { return std::move(helper).commit(); });
  if (!committed) return failed(commit_failed);
  if (!*committed) return std::unexpected(std::move(*committed).error());

  if (host.request_exit) host.request_exit(0);
  return {};
}

UpdateRecovery recover_precommit(Updates& state, const InstallHost& host) {
  if (!state.data_root()) return UpdateRecovery::restart_required;
  const auto daemon = host.daemon_executable ? host.daemon_executable() : std::nullopt;
  if (!daemon) return UpdateRecovery::restart_required;
  const auto diagnostics = host.diagnostics ? host.diagnostics() : native_diagnostics::NativeDiagnostics{};
  try {
    const auto back = bring_back(host, *state.data_root(), *daemon, diagnostics);
    if (!back) return back.error();
    return probe_readiness(host);
  } catch (...) {
    return UpdateRecovery::restart_required;
  }
}

void run_installation(Updates& state, const InstallHost& host, const PreparedUpdate& prepared) {
  const auto installed = install(state, host, prepared);
  if (installed) return;
  const UpdateRecovery recovery = recover_precommit(state, host);
  static_cast<void>(state.edit([&](UpdateInner& inner) { inner.view.recovery = recovery; }));
  state.fail(installed.error());
}

}  // namespace norvane_desktop::updates::install
