#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "norvane/diagnostics/clock.hpp"
#include "norvane/diagnostics/context.hpp"
#include "norvane/diagnostics/error.hpp"
#include "norvane/diagnostics/event.hpp"
#include "norvane/diagnostics/identity.hpp"
#include "norvane/diagnostics/level.hpp"
#include "norvane/diagnostics/queue.hpp"
#include "norvane/diagnostics/settings.hpp"
#include "norvane/diagnostics/shared.hpp"
#include "norvane/diagnostics/writer.hpp"

// The one object per process through which the log exists. It is created at once and cheaply, so that
// events can be emitted from the first moment; the slow part (directories, settings, key, writer lock,
// threads) runs on a short-lived arming thread.
namespace norvane_diagnostics::runtime {

struct RuntimeOptions {
  std::optional<std::filesystem::path> root;
  std::optional<identity::SessionId> parent_session_id;
  // 0 desktop, 1 daemon: the role directory's name.
  std::uint8_t role = 0;
  // Fixes the level for the life of the process.
  std::optional<level::DiagnosticLevel> level_override;
  level::Component component = level::Component::desktop;
  std::shared_ptr<const clock::Clock> clock = clock::system_clock();
  clock::Timing timing{};
  // Record lines the program's previous image handed over at a restart: its writer writes them first.
  std::string inherited_records;
  // In place of the log file's own append, for tests of a whole program (see `WriterSetup`).
  writer::AppendForTesting append_for_testing;
};

struct RuntimeStatus {
  std::uint64_t revision = 0;
  std::optional<error::SubsystemReason> settings_reason;
  std::optional<error::SubsystemReason> unavailable_reason;
  // The saved level, not the level in force when an override is active.
  level::DiagnosticLevel level = level::DiagnosticLevel::info;
  bool armed = false;
  bool override_active = false;
  friend bool operator==(const RuntimeStatus&, const RuntimeStatus&) = default;
};

struct FilesState {
  std::optional<writer::WriterHandle> writer;
  std::shared_ptr<const norvane_platform::files::PrivateDir> role_directory;
  std::shared_ptr<const settings::SettingsStore> settings;
  std::optional<error::SubsystemReason> unavailable_reason;
  bool settled = false;
  bool owns_role = false;
};

// The files lock is held only to read or set the state, never during file work.
struct ArmFiles {
  std::mutex mutex;
  std::condition_variable settled_signal;
  FilesState state;
};

// Ends every start that cannot use files: settles once and closes the queue.
void settle_without_files(ArmFiles& files, const queue::QueueSender* sender, error::SubsystemReason reason);

struct OpenStage {
  event::startup::StartupStage stage{};
  std::optional<std::uint64_t> budget_ms;
  clock::Monotonic started;
};

struct StageInner {
  std::shared_ptr<context::Emitter> emitter;
  std::shared_ptr<const clock::Clock> clock;
  std::mutex mutex;
  std::optional<OpenStage> open;
};

// At most one start-up stage is open at a time.
class StageReporter {
 public:
  StageReporter() = default;
  explicit StageReporter(std::shared_ptr<StageInner> inner) : inner_(std::move(inner)) {}

  void begin_with_budget(event::startup::StartupStage stage, std::optional<std::uint64_t> budget_ms) const;
  void end(event::startup::StartupStage stage, event::startup::StageOutcome outcome) const;
  std::optional<OpenStage> current() const;

 private:
  std::shared_ptr<StageInner> inner_;
};

struct OpenWorkerStage {
  event::worker::HarnessKind harness{};
  event::worker::WorkerStageKind stage{};
  clock::Monotonic started;
};

struct WorkerStageInner {
  std::shared_ptr<context::Emitter> emitter;
  std::shared_ptr<const clock::Clock> clock;
  std::mutex mutex;
  std::optional<OpenWorkerStage> open;
};

// Nothing in the desktop opens a worker stage; the daemon's harnesses do.
class WorkerStageReporter {
 public:
  WorkerStageReporter() = default;
  explicit WorkerStageReporter(std::shared_ptr<WorkerStageInner> inner) : inner_(std::move(inner)) {}

  void begin(event::worker::HarnessKind harness, event::worker::WorkerStageKind stage) const;
  // Reports the open stage as still "entered", with its elapsed time.
  void progress() const;

 private:
  std::shared_ptr<WorkerStageInner> inner_;
};

// What the daemon start receives from the runtime.
struct DiagnosticsPort {
  context::DiagnosticHandle handle;
  StageReporter stages;
  WorkerStageReporter worker_stages;

  void stage_begin(event::startup::StartupStage stage) const { stages.begin_with_budget(stage, std::nullopt); }
  void stage_begin_with_budget(event::startup::StartupStage stage, std::uint64_t budget_ms) const {
    stages.begin_with_budget(stage, budget_ms);
  }
  void stage_end(event::startup::StartupStage stage, event::startup::StageOutcome outcome) const {
    stages.end(stage, std::move(outcome));
  }
};

// Everything the arming thread consumes.
struct ArmPlan {
  RuntimeOptions options;
  clock::Monotonic start;
  std::shared_ptr<shared::Shared> shared;
  queue::QueueSender sender;
  queue::QueueReceiver receiver;
  std::shared_ptr<ArmFiles> files;
  std::shared_ptr<shared::Completion> maintenance_completion;
  std::shared_ptr<context::Emitter> emitter;
  std::shared_ptr<StageInner> stage_inner;
  std::shared_ptr<WorkerStageInner> worker_stage_inner;
  std::optional<identity::BootId> boot_id;
};

// The arming thread's body.
void arm(ArmPlan plan);

class DiagnosticRuntime {
 public:
  static DiagnosticRuntime start_background(RuntimeOptions options);
  // Settled without files from the start; for a process without a diagnostics root.
  static DiagnosticRuntime unavailable(RuntimeOptions options);
  static std::pair<DiagnosticRuntime, ArmPlan> prepare(RuntimeOptions options);

  DiagnosticRuntime(DiagnosticRuntime&&) noexcept;
  DiagnosticRuntime& operator=(DiagnosticRuntime&&) noexcept;
  ~DiagnosticRuntime();

  bool wait_armed(std::chrono::nanoseconds timeout) const;
  RuntimeStatus status() const;
  std::shared_ptr<const settings::SettingsStore> settings() const;
  bool owns_role() const;
  // Makes a level the caller has just saved take effect at once.
  void apply_saved_level(level::DiagnosticLevel level, std::uint64_t revision) const;
  // Closes the queue and waits for the writer and the maintenance thread, 1.5 s at most in all.
  void shutdown();
  // The same, for a process about to run its next image: gives the record lines the writer could not write
  // (a full disk), with the writer's closing account of them, for that image to write.
  std::string shutdown_handing_over();

  const context::DiagnosticHandle& handle() const;
  StageReporter stage_reporter() const;
  WorkerStageReporter worker_stage_reporter() const;
  DiagnosticsPort port() const { return {handle(), stage_reporter(), worker_stage_reporter()}; }
  const std::shared_ptr<shared::Shared>& shared() const;
  // For the fatal-error hook: stops the log and waits at most the given time for the writer to put what
  // is queued on disk. It keeps only shared state, so it outlives the runtime safely.
  std::function<void(std::chrono::nanoseconds)> fatal_flush() const;

 private:
  struct State;
  explicit DiagnosticRuntime(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace norvane_diagnostics::runtime
