#pragma once

#include <memory>
#include <optional>

#include "norvane/diagnostics/clock.hpp"
#include "norvane/diagnostics/context.hpp"
#include "norvane/diagnostics/runtime.hpp"
#include "norvane/diagnostics/settings.hpp"
#include "norvane/diagnostics/shared.hpp"
#include "norvane/diagnostics/writer.hpp"

// The thread that keeps the log honest: it applies a level saved by any process sharing the diagnostics
// root, and turns silent failures (writer health, drops, a long start-up stage, writer counters) into
// events.
namespace norvane_diagnostics::maintenance {

struct MaintenanceContext {
  std::shared_ptr<shared::Shared> shared;
  std::shared_ptr<const settings::SettingsStore> settings;
  std::shared_ptr<shared::Completion> completion;
  std::shared_ptr<context::Emitter> emitter;
  std::shared_ptr<runtime::StageInner> stage_inner;
  std::shared_ptr<runtime::WorkerStageInner> worker_stage_inner;
  std::optional<writer::WriterHandle> writer;
  bool override_active = false;
  std::shared_ptr<const clock::Clock> clock = clock::system_clock();
  clock::Timing timing{};
};

// "window_ms" of "dropped_summary".
inline constexpr std::uint64_t drop_window_ms = 5000;

// Starts the thread; false when it could not be started (the context is then dropped).
bool spawn(MaintenanceContext context);
// The thread body; returns once the runtime is closing and the writer has had its time to finish.
void run(MaintenanceContext context);

}  // namespace norvane_diagnostics::maintenance
