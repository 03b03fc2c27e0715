#pragma once

#include <filesystem>
#include <optional>

#include "norvane/diagnostics/identity.hpp"
#include "norvane/diagnostics/runtime.hpp"
#include "norvane/host_runtime/storage_progress.hpp"

// What of the desktop's diagnostics the daemon start uses: where the daemon writes its own log, the port
// through which the start reports its stages and events, the cell the start-up report reads the storage
// upgrade's phase from, and the desktop's session that the daemon's log names as its parent.
namespace norvane_desktop::native_diagnostics {

struct NativeDiagnostics {
  // Handed to the daemon only when absolute.
  std::filesystem::path diagnostics_root;
  norvane_diagnostics::runtime::DiagnosticsPort port;
  norvane_host_runtime::storage_progress::UpgradePhaseSlot upgrade_phase;
  std::optional<norvane_diagnostics::identity::SpanId> parent_session;
};

}  // namespace norvane_desktop::native_diagnostics
