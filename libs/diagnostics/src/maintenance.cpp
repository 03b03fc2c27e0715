/*
 * Runs the background loop that rereads the saved settings and reports on the diagnostics system
 * itself. On settings passes it may change the level in force; less often it also emits writer
 * health, drop counts, open stages and writer counters. The loop ends once the shared closing flag
 * is set. It then waits a bounded time for the writer, releases what it holds and marks its
 * completion, which the runtime's shutdown waits on.
 */
#include "norvane/diagnostics/maintenance.hpp"

#include <array>

#include "thread_start.hpp"

namespace norvane_diagnostics::maintenance {

namespace {

using error::SubsystemReason;
namespace writer_count = shared::writer_count;

void emit(const MaintenanceContext& context, event::DiagnosticEvent event) {
  if (context.emitter) context.emitter->emit(std::move(event));
}

// Applies a revision found on disk unless it is the one in force already.
void read_settings(MaintenanceContext& context) {
  auto loaded = context.settings->load();
  std::optional<SubsystemReason> reason;
  if (loaded.error) reason = settings::subsystem_reason(*loaded.error);
  // Must be read before set_persisted_read() replaces it; otherwise a new failure would be
  // compared with itself and not be reported.
  auto previous = context.shared->persisted();
  context.shared->set_persisted_read(loaded.revision, loaded.level, reason);

  if (reason) {
    // A failure that repeats with the same reason is reported once.
    if (!previous || !previous->reason || previous->reason != reason) {
      emit(context, event::system::DiagnosticsDegraded{*reason, std::nullopt});
    }
    // After a failed read the level already in force stays.
    return;
  }
  // With an override the read is still recorded above, for status(), but the level is left alone.
  if (context.override_active) return;
  // Only the revision is compared, so a changed level takes effect only if it comes with a
  // different revision.
  if (loaded.revision == context.shared->level_in_force().revision) return;
  auto source = loaded.present ? level::LevelSource::persisted : level::LevelSource::default_level;
  context.shared->set_level_in_force({loaded.level, source, loaded.revision});
  if (context.emitter) {
    context.emitter->apply_level(loaded.level, loaded.revision);
    emit(context, event::system::LevelApplied{loaded.level, loaded.revision, source});
  }
}

}  // namespace

void run(MaintenanceContext context) {
  const auto& clock = *context.clock;
  const auto& timing = context.timing;
  auto settings_tick = clock.monotonic();
  // Set back by a full interval so that the first settings pass also makes a report instead of
  // waiting for another interval.
  auto health_tick = settings_tick - timing.report_interval;
  auto drops_tick = health_tick;
  std::optional<SubsystemReason> last_health;
  std::array<std::uint64_t, 5> last_counters{};

  while (!context.shared->closing.load()) {
    clock.sleep(timing.turn);
    // Checked again after the sleep, so that a close during it leads to no further file read or
    // event.
    if (context.shared->closing.load()) break;
    auto now = clock.monotonic();
    if (now - settings_tick < timing.settings_interval) continue;
    settings_tick = now;
    read_settings(context);

    // Reports happen only on a settings pass, so their interval rounds up to one: with settings
    // every 2 s and reports every 5 s, they come about every 6 s.
    if (now - health_tick < timing.report_interval) continue;
    health_tick = now;

    auto health = context.shared->writer_health.snapshot();
    // A lasting problem is reported once. A healthy snapshot in between clears last_health, so the
    // same reason is reported again if it returns.
    if (health && health != last_health) emit(context, event::system::DiagnosticsDegraded{*health, std::nullopt});
    last_health = health;

    if (context.emitter) {
      const auto& counters = context.emitter->counters();
      auto dropped = counters.get(shared::emit_count::dropped);
      auto rejected = counters.get(shared::emit_count::rejected);
      if ((dropped != 0 || rejected != 0) && now - drops_tick >= timing.report_interval) {
        drops_tick = now;
        emit(context, event::system::DroppedSummary{dropped, rejected, drop_window_ms});
      }
    }

    if (context.stage_inner) {
      runtime::StageReporter stages(context.stage_inner);
      if (auto open = stages.current()) {
        emit(context, event::startup::StageProgress{open->stage, clock::elapsed_milliseconds(open->started, now),
                                                    open->budget_ms});
      }
    }
    // The inner state may be null here; progress() then does nothing.
    runtime::WorkerStageReporter(context.worker_stage_inner).progress();

    const auto& writer_counters = context.shared->writer_counters;
    std::array<std::uint64_t, 5> counters{};
    for (std::size_t i = 0; i < counters.size(); ++i) counters[i] = writer_counters.get(i);
    // Starting from zeros, a writer that has done nothing yet produces no statistics event.
    if (counters != last_counters) {
      emit(context, event::system::WriterStats{counters[writer_count::rotated], counters[writer_count::flushes],
                                               counters[writer_count::bytes_written],
                                               counters[writer_count::write_failures],
                                               counters[writer_count::lost_at_shutdown]});
      last_counters = counters;
    }
  }

  // The writer goes first, within writer_wait, so completion normally means that both threads are
  // done.
  if (context.writer) context.writer->completion->wait(timing.writer_wait);
  auto completion = context.completion;
  // Releases the store, emitter and writer handle before completion is signalled. The completion
  // pointer was copied out because this clears it too; clock and timing must not be used from here
  // on.
  context = MaintenanceContext{};
  completion->mark_finished();
}

bool spawn(MaintenanceContext context) {
  auto shared_context = std::make_shared<MaintenanceContext>(std::move(context));
  // If the thread does not start, run() never marks the completion, so the caller has to do it, as
  // arm() does.
  return detail::start_detached("norvane-diagnostics-maintenance",
                                [shared_context] { run(std::move(*shared_context)); });
}

}  // namespace norvane_diagnostics::maintenance
