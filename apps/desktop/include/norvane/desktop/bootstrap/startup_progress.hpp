#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "norvane/desktop/bootstrap/frames.hpp"
#include "norvane/host_runtime/storage_progress.hpp"

// The wait for a spawned daemon's ending frame. Before it, the daemon may report the phases of a storage
// upgrade; each progress frame extends the wait, since an upgrade of a large store may take long.
namespace norvane_desktop::bootstrap::startup_progress {

using norvane_host_runtime::storage_progress::StorageUpgradePhase;
using norvane_host_runtime::storage_progress::UpgradePhaseSlot;

inline constexpr std::string_view progress_schema = "norvane.daemon-upgrade-progress/v1";
// From the start of the wait: the first frame must come within `first_frame_budget`; once the daemon has
// reported progress, the ending frame may come up to `upgrade_budget`.
inline constexpr std::chrono::seconds first_frame_budget{210};
inline constexpr std::chrono::seconds upgrade_budget{7200};

struct Progress {
  std::string schema;
  StorageUpgradePhase phase{};
  friend bool operator==(const Progress&, const Progress&) = default;
};
NORVANE_JSON_RECORD(Progress, "Progress", codec::strict, codec::field("schema", &Progress::schema),
                    codec::field("phase", &Progress::phase));

// Reads lines from the daemon's non-blocking standard output until one is not a progress frame, and
// returns that line. Each phase is stored in `upgrade_phase` (when there is a slot) and must come strictly
// later than the one before. Fails as `read_frame` does, and invalid for a line that is no JSON or a
// progress frame that does not read or does not advance.
std::expected<std::string, FrameFailure> read_ready(int standard_output, const std::atomic<bool>& cancel,
                                                    const UpgradePhaseSlot& upgrade_phase, const Clock& clock);
std::expected<std::string, FrameFailure> read_ready(int standard_output, const std::atomic<bool>& cancel,
                                                    const UpgradePhaseSlot& upgrade_phase);

}  // namespace norvane_desktop::bootstrap::startup_progress
