/*
 * Builds the diagnostics runtime, arms it with files and threads, and shuts it down within a
 * deadline. prepare() makes the in-memory parts and a plan; arm(), usually on its own thread,
 * opens the directories, loads settings, starts the writer and then maintenance. The two sides
 * meet in ArmFiles, whose settled flag is set once under its mutex whether arming worked or not.
 * Shutdown raises the closing flag, closes the queue and waits for the writer, then for
 * maintenance. The stage reporters at the end share their open stage with the maintenance loop.
 */
#include "norvane/diagnostics/runtime.hpp"

#include <algorithm>

#include "norvane/diagnostics/maintenance.hpp"
#include "norvane/platform/version.hpp"
#include "thread_start.hpp"

#ifndef NORVANE_SOURCE_REVISION
#define NORVANE_SOURCE_REVISION "unknown"
#endif

namespace norvane_diagnostics::runtime {

namespace {

using error::SubsystemReason;
using level::LevelSource;
using norvane_platform::files::FileSafetyError;
using norvane_platform::files::PrivateDir;

// Sorts file errors into the reasons shown in status; those without a case of their own count as a
// failed open.
SubsystemReason directory_reason(const FileSafetyError& error) {
  switch (error.variant()) {
    case FileSafetyError::Variant::UnsafePath:
    case FileSafetyError::Variant::UnsafeEntry: return SubsystemReason::path_unsafe;
    case FileSafetyError::Variant::Unsupported: return SubsystemReason::unsupported_platform;
    default: return SubsystemReason::writer_open_failed;
  }
}

// There is no emitter when no boot id could be made; events are then dropped here.
void emit(const std::shared_ptr<context::Emitter>& emitter, event::DiagnosticEvent event) {
  if (emitter) emitter->emit(std::move(event));
}

}  // namespace

struct DiagnosticRuntime::State {
  clock::Monotonic start;
  std::shared_ptr<shared::Shared> shared;
  // Shared with arm(), which may fill it in on another thread after prepare() has returned, so its
  // state is accessed under its mutex.
  std::shared_ptr<ArmFiles> files;
  std::shared_ptr<shared::Completion> maintenance_completion;
  context::DiagnosticHandle handle;
  StageReporter stages;
  WorkerStageReporter worker_stages;
  queue::QueueSender sender;
  bool override_active = false;
  clock::Timing timing;
  // Makes a second shutdown return at once, for instance when the destructor follows an explicit
  // call.
  bool shut_down = false;
};

void settle_without_files(ArmFiles& files, const queue::QueueSender* sender, SubsystemReason reason) {
  {
    std::lock_guard lock(files.mutex);
    // The first settlement wins. A later call changes nothing and does not close the sender
    // either.
    if (files.state.settled) return;
    files.state.settled = true;
    files.state.unavailable_reason = reason;
  }
  // Nothing will read the queue, so closing it makes later pushes fail at once instead of filling
  // it.
  if (sender) sender->close();
  files.settled_signal.notify_all();
}

DiagnosticRuntime::DiagnosticRuntime(std::unique_ptr<State> state) : state_(std::move(state)) {}

DiagnosticRuntime::DiagnosticRuntime(DiagnosticRuntime&&) noexcept = default;

DiagnosticRuntime& DiagnosticRuntime::operator=(DiagnosticRuntime&& other) noexcept {
  if (this != &other) {
    // The runtime being replaced is shut down while its state still exists; dropping the state
    // alone would leave its threads running.
    shutdown();
    state_ = std::move(other.state_);
  }
  return *this;
}

DiagnosticRuntime::~DiagnosticRuntime() {
  // The state is null after a move.
  if (state_) shutdown();
}

// Sets up the parts that need no files, so a handle can be used before arming is done. The plan
// shares its objects with the returned runtime and is meant for one call of arm().
std::pair<DiagnosticRuntime, ArmPlan> DiagnosticRuntime::prepare(RuntimeOptions options) {
  auto shared = std::make_shared<shared::Shared>();
  if (options.level_override) {
    // In force from the start, with revision 0 until arm() knows the revision on disk.
    shared->set_level_in_force({*options.level_override, LevelSource::smoke_override, 0});
  }
  std::optional<identity::BootId> boot_id;
  if (auto made = identity::BootId::random()) boot_id = *made;
  auto start = options.clock->monotonic();
  auto [sender, receiver] = queue::bounded_queue();

  std::shared_ptr<context::Emitter> emitter;
  if (boot_id) {
    emitter = std::make_shared<context::Emitter>(
        sender, options.level_override,
        context::RecordContext{start, shared, *boot_id, options.parent_session_id, options.component, options.clock});
  }
  auto stage_inner = std::make_shared<StageInner>();
  // Both reporters and the maintenance loop work on these same inner objects, which is how the
  // loop sees a stage opened elsewhere.
  stage_inner->emitter = emitter;
  stage_inner->clock = options.clock;
  auto worker_stage_inner = std::make_shared<WorkerStageInner>();
  worker_stage_inner->emitter = emitter;
  worker_stage_inner->clock = options.clock;

  auto state = std::make_unique<State>(State{
      .start = start,
      .shared = shared,
      .files = std::make_shared<ArmFiles>(),
      .maintenance_completion = std::make_shared<shared::Completion>(),
      .handle = context::DiagnosticHandle(emitter),
      .stages = StageReporter(stage_inner),
      .worker_stages = WorkerStageReporter(worker_stage_inner),
      .sender = sender,
      .override_active = options.level_override.has_value(),
      .timing = options.timing,
  });
  // Moves the options away, so whatever State needs from them has to be copied out above.
  ArmPlan plan{std::move(options), start,       shared,      sender, receiver, state->files,
               state->maintenance_completion,   emitter,     stage_inner, worker_stage_inner, boot_id};
  return {DiagnosticRuntime(std::move(state)), std::move(plan)};
}

DiagnosticRuntime DiagnosticRuntime::start_background(RuntimeOptions options) {
  auto [runtime, plan] = prepare(std::move(options));
  // Copied before the plan is moved, because the failure path below still needs them.
  auto files = plan.files;
  auto sender = plan.sender;
  auto shared_plan = std::make_shared<ArmPlan>(std::move(plan));
  if (!detail::start_detached("norvane-diagnostics-init", [shared_plan] { arm(std::move(*shared_plan)); })) {
    // Without this, wait_armed() would sit out its whole timeout for a thread that never started.
    settle_without_files(*files, &sender, SubsystemReason::writer_open_failed);
  }
  // The move has to be spelled out: a structured binding is not moved implicitly on return, and
  // the runtime cannot be copied.
  return std::move(runtime);
}

// Gives a runtime with the usual interface that is already settled, so waiting for it returns at
// once and status() gives the reason.
DiagnosticRuntime DiagnosticRuntime::unavailable(RuntimeOptions options) {
  auto [runtime, plan] = prepare(std::move(options));
  settle_without_files(*plan.files, &plan.sender, SubsystemReason::path_unsafe);
  return std::move(runtime);
}

// Does the slow part of start-up. Early returns settle without files; later problems, such as a
// missing key, are only reported and arming goes on.
void arm(ArmPlan plan) {
  const auto& options = plan.options;
  if (!options.root) {
    settle_without_files(*plan.files, &plan.sender, SubsystemReason::path_unsafe);
    return;
  }
  auto root = PrivateDir::open_directory(*options.root, true);
  if (!root) {
    settle_without_files(*plan.files, &plan.sender, directory_reason(root.error()));
    return;
  }
  // Has to be opened before root is moved into the settings store below.
  auto role_directory = root->child_dir(options.role == 1 ? "daemon" : "desktop");
  if (!role_directory) {
    settle_without_files(*plan.files, &plan.sender, directory_reason(role_directory.error()));
    return;
  }
  auto role = std::make_shared<const PrivateDir>(std::move(*role_directory));
  auto store = std::make_shared<const settings::SettingsStore>(std::move(*root), options.clock, options.timing);

  auto key = store->ensure_correlation_key();
  std::optional<SubsystemReason> key_reason;
  // Kept for later, so that it is emitted after the level has been applied.
  if (!key) key_reason = settings::subsystem_reason(key.error());

  auto loaded = store->load();
  std::optional<SubsystemReason> read_reason;
  if (loaded.error) read_reason = settings::subsystem_reason(*loaded.error);
  plan.shared->set_persisted_read(loaded.revision, loaded.level, read_reason);

  // Installed ahead of the events emitted below. Without a key, arming continues and a degraded
  // event tells why.
  if (key && plan.emitter) plan.emitter->tokenizer().install(*key);

  // The source counts as persisted only if a settings file was present and read without error;
  // otherwise it is the default.
  shared::LevelInForce in_force{loaded.level, loaded.present && !loaded.error ? LevelSource::persisted
                                                                               : LevelSource::default_level,
                                loaded.revision};
  // An override keeps its level but takes the revision from disk: with revision 7 loaded, the
  // override is in force at revision 7 instead of 0.
  if (options.level_override) in_force = {*options.level_override, LevelSource::smoke_override, loaded.revision};
  plan.shared->set_level_in_force(in_force);
  if (plan.emitter) plan.emitter->apply_level(in_force.level, in_force.revision);

  emit(plan.emitter, event::system::LevelApplied{in_force.level, in_force.revision, in_force.source});
  if (key_reason) emit(plan.emitter, event::system::DiagnosticsDegraded{*key_reason, std::nullopt});

  std::optional<context::RecordContext> record_context;
  if (plan.emitter) record_context = plan.emitter->record_context();
  // Only these two option members are moved out. options refers into the plan, and its other
  // members are still read below.
  auto writer = writer::spawn_writer(writer::WriterSetup{role, plan.receiver, plan.shared, record_context,
                                                          options.clock, options.timing,
                                                          std::move(plan.options.inherited_records),
                                                          std::move(plan.options.append_for_testing)});
  bool owns_role = writer.owns_role->load();
  {
    // Set together under one lock, so whoever sees settled also sees the writer, the settings and
    // the ownership that belong to it.
    std::lock_guard lock(plan.files->mutex);
    plan.files->state.settled = true;
    plan.files->state.owns_role = owns_role;
    plan.files->state.role_directory = role;
    plan.files->state.settings = store;
    plan.files->state.writer = writer;
  }
  plan.files->settled_signal.notify_all();

  if (plan.emitter) {
    event::startup::ProcessStart start;
    start.role = options.role == 1 ? event::common::ProcessRole::daemon : event::common::ProcessRole::desktop;
    // Text that is no valid version becomes the "unknown" token, so the start event is still sent.
    start.version = identity::VersionToken::from_version(norvane_platform::application_version).value_or(identity::VersionToken::unknown());
    start.source_revision =
        identity::VersionToken::from_revision(NORVANE_SOURCE_REVISION).value_or(identity::VersionToken::unknown());
    start.target = identity::TargetTriple::current();
    start.parent_session_id = options.parent_session_id;
    emit(plan.emitter, std::move(start));
  }

  // Ends arming without a maintenance thread. The completion must be marked even so, or a shutdown
  // that owns the role would wait for it until the deadline.
  auto no_maintenance = [&](std::optional<SubsystemReason> reason) {
    if (reason) {
      std::lock_guard lock(plan.files->mutex);
      plan.files->state.unavailable_reason = reason;
    }
    plan.maintenance_completion->mark_finished();
  };
  // The files are settled by now, so status() may show the runtime as armed first and this reason
  // only a moment later.
  if (!plan.boot_id) return no_maintenance(SubsystemReason::writer_open_failed);
  // No reason is stored: status() derives writer_owned from the missing ownership.
  if (!owns_role) return no_maintenance(std::nullopt);
  bool started = maintenance::spawn(maintenance::MaintenanceContext{
      plan.shared, store, plan.maintenance_completion, plan.emitter, plan.stage_inner, plan.worker_stage_inner,
      writer, options.level_override.has_value(), options.clock, options.timing});
  // A thread that did not start cannot mark the completion itself.
  if (!started) no_maintenance(SubsystemReason::writer_open_failed);
}

// True means that arming has finished, not that it succeeded; status() tells which. False means
// that the timeout passed first.
bool DiagnosticRuntime::wait_armed(std::chrono::nanoseconds timeout) const {
  auto& files = *state_->files;
  std::unique_lock lock(files.mutex);
  if (files.state.settled) return true;
  files.settled_signal.wait_for(lock, timeout, [&] { return files.state.settled; });
  return files.state.settled;
}

RuntimeStatus DiagnosticRuntime::status() const {
  RuntimeStatus status;
  status.override_active = state_->override_active;
  if (auto persisted = state_->shared->persisted()) {
    status.revision = persisted->revision;
    status.level = persisted->level;
    status.settings_reason = persisted->reason;
  }
  std::lock_guard lock(state_->files->mutex);
  const auto& files = state_->files->state;
  status.armed = files.settled;
  // A stored reason comes before the derived one. Until arming has settled, missing ownership is
  // not reported, since it is not yet known.
  if (files.unavailable_reason) {
    status.unavailable_reason = files.unavailable_reason;
  } else if (files.settled && !files.owns_role) {
    status.unavailable_reason = SubsystemReason::writer_owned;
  }
  return status;
}

std::shared_ptr<const settings::SettingsStore> DiagnosticRuntime::settings() const {
  std::lock_guard lock(state_->files->mutex);
  // Null until arming has settled, and for good if it settled without files.
  return state_->files->state.settings;
}

bool DiagnosticRuntime::owns_role() const {
  std::lock_guard lock(state_->files->mutex);
  return state_->files->state.owns_role;
}

void DiagnosticRuntime::apply_saved_level(level::DiagnosticLevel level, std::uint64_t revision) const {
  // An override wins over a saved level, so nothing is recorded or emitted.
  if (state_->override_active) return;
  // With this revision in force, the next maintenance pass finds it equal to the one on disk and
  // does not apply or announce it again.
  state_->shared->set_level_in_force({level, LevelSource::persisted, revision});
  const auto& emitter = state_->handle.emitter();
  if (emitter) emitter->apply_level(level, revision);
  state_->shared->set_persisted_read(revision, level, std::nullopt);
  emit(emitter, event::system::LevelApplied{level, revision, LevelSource::persisted});
}

std::string DiagnosticRuntime::shutdown_handing_over() {
  // Gives an empty string if the runtime is already shut down, so call this in place of
  // shutdown(), not after it.
  if (!state_ || state_->shut_down) return {};
  // Requested before shutdown() closes the queue, so the request is in place before the writer is
  // told to end.
  state_->shared->hand_over.request();
  shutdown();
  std::optional<writer::WriterHandle> writer;
  {
    std::lock_guard lock(state_->files->mutex);
    writer = state_->files->state.writer;
  }
  // A writer still at work past the wait keeps what it holds: nothing is taken from under it.
  if (!writer || !writer->completion->finished()) return {};
  return state_->shared->hand_over.take();
}

void DiagnosticRuntime::shutdown() {
  if (!state_ || state_->shut_down) return;
  state_->shut_down = true;
  // One deadline covers both waits: if it is 3 s and the writer takes 1 s, maintenance gets at
  // most 2 s. It runs on the steady clock, not on the clock from the options.
  auto deadline = std::chrono::steady_clock::now() + state_->timing.shutdown_deadline;
  // Ends the maintenance loop at its next check; closing the sender then refuses new records.
  state_->shared->closing.store(true);
  state_->sender.close();
  std::optional<writer::WriterHandle> writer;
  bool owns_role = false;
  {
    std::lock_guard lock(state_->files->mutex);
    writer = state_->files->state.writer;
    owns_role = state_->files->state.owns_role;
  }
  // Never negative: once the deadline has passed, the remaining waits get zero.
  auto left = [&] { return std::max<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now(), {}); };
  if (writer) writer->completion->wait(std::min<std::chrono::nanoseconds>(left(), state_->timing.writer_wait));
  // Without ownership no maintenance thread was started, and after settling without files its
  // completion is never marked, so waiting would only use up the deadline.
  if (owns_role) state_->maintenance_completion->wait(left());
}

const context::DiagnosticHandle& DiagnosticRuntime::handle() const { return state_->handle; }
StageReporter DiagnosticRuntime::stage_reporter() const { return state_->stages; }
WorkerStageReporter DiagnosticRuntime::worker_stage_reporter() const { return state_->worker_stages; }
const std::shared_ptr<shared::Shared>& DiagnosticRuntime::shared() const { return state_->shared; }

std::function<void(std::chrono::nanoseconds)> DiagnosticRuntime::fatal_flush() const {
  // Captures the shared objects and not the runtime, so the function stays usable after the
  // runtime is moved or destroyed. It waits for the writer only, and leaves shut_down unset.
  return [shared = state_->shared, sender = state_->sender, files = state_->files](std::chrono::nanoseconds limit) {
    shared->closing.store(true);
    sender.close();
    std::optional<writer::WriterHandle> writer;
    {
      std::lock_guard lock(files->mutex);
      writer = files->state.writer;
    }
    if (writer) writer->completion->wait(limit);
  };
}

void StageReporter::begin_with_budget(event::startup::StartupStage stage, std::optional<std::uint64_t> budget_ms) const {
  if (!inner_) return;
  auto now = inner_->clock->monotonic();
  {
    std::lock_guard lock(inner_->mutex);
    // Replaces a stage that is still open, without an end event for it.
    inner_->open = OpenStage{stage, budget_ms, now};
  }
  // Emitted after the lock is released, so other reporters do not wait for the emitter.
  emit(inner_->emitter, event::startup::StageBegin{stage});
}

void StageReporter::end(event::startup::StartupStage stage, event::startup::StageOutcome outcome) const {
  if (!inner_) return;
  std::uint64_t elapsed = 0;
  {
    std::lock_guard lock(inner_->mutex);
    // The time is measured only if this stage is the open one; otherwise it is reported as 0. The
    // open stage is cleared in both cases.
    if (inner_->open && inner_->open->stage == stage) {
      elapsed = clock::elapsed_milliseconds(inner_->open->started, inner_->clock->monotonic());
    }
    inner_->open.reset();
  }
  emit(inner_->emitter, event::startup::StageEnd{stage, elapsed, std::move(outcome)});
}

std::optional<OpenStage> StageReporter::current() const {
  if (!inner_) return std::nullopt;
  std::lock_guard lock(inner_->mutex);
  // Returns a copy, so the maintenance loop can use it without holding the lock.
  return inner_->open;
}

void WorkerStageReporter::begin(event::worker::HarnessKind harness, event::worker::WorkerStageKind stage) const {
  if (!inner_) return;
  std::lock_guard lock(inner_->mutex);
  // Emits nothing itself; the stage first shows up when the maintenance loop calls progress().
  inner_->open = OpenWorkerStage{harness, stage, inner_->clock->monotonic()};
}

void WorkerStageReporter::progress() const {
  if (!inner_) return;
  std::lock_guard lock(inner_->mutex);
  if (!inner_->open) return;
  // Emitted with the lock held, so a begin() on another thread waits until this event has been
  // handed over.
  emit(inner_->emitter,
       event::worker::WorkerStage{inner_->open->harness, inner_->open->stage, event::worker::WorkerStageEntered{},
                                  clock::elapsed_milliseconds(inner_->open->started, inner_->clock->monotonic())});
}

}  // namespace norvane_diagnostics::runtime
