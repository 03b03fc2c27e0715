#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bootstrap/start_failure.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "norvane/client_core/client.hpp"
#include "norvane/desktop/bootstrap/frames.hpp"
#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/bootstrap/startup_progress.hpp"
#include "norvane/desktop/development_sidecar.hpp"
#include "norvane/desktop/gateway_address.hpp"
#include "norvane/desktop/resident_ownership.hpp"
#include "norvane/diagnostics/event.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/try.hpp"
#include "norvane/host_effects/child_process.hpp"
#include "norvane/host_effects/codex_instance.hpp"
#include "norvane/host_effects/login_item.hpp"
#include "norvane/host_runtime/standalone.hpp"

namespace norvane_desktop::bootstrap {

namespace fs = std::filesystem;
namespace startup = norvane_diagnostics::event::startup;
using norvane_host_runtime::socket_address::SocketAddress;
using norvane_platform::FileDescriptor;
using startup::StageCompleted;
using startup::StageFailed;
using startup::StartupFailureCode;
using startup::StartupStage;

namespace {


bool entry_exists(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

static_assert(socket_path_limit + 1 == sizeof(sockaddr_un::sun_path));

// Whether the per-user runtime directory may hold the daemon's: a real directory of this user (not a
// link to one) that neither group nor others can write into.
bool private_runtime_base(const fs::path& base) {
  if (!base.is_absolute()) return false;
  struct stat status {};
  if (::lstat(base.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::uint64_t milliseconds_since(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

std::shared_ptr<const norvane_client_core::Client> control_client(const fs::path& runtime_dir,
                                                                   std::optional<std::int32_t> expected_pid,
                                                                   const norvane_diagnostics::runtime::DiagnosticsPort& port) {
  norvane_client_core::LocalEndpoint endpoint(resident_ownership::paths(runtime_dir)[0], expected_pid);
  return std::make_shared<const norvane_client_core::Client>(
      norvane_client_core::Client(control_client_name, std::move(endpoint)).with_diagnostics(port.handle.root_context()));
}

// The process the receipt names, when the receipt still describes the sockets on disk: then whoever
// answers on the control socket must be that process.
std::optional<std::int32_t> receipt_process(const FileDescriptor& lock_file, const fs::path& runtime_dir) {
  std::string bytes(resident_ownership::receipt_limit + 1, '\0');
  const ssize_t count = ::pread(lock_file.get(), bytes.data(), bytes.size(), 0);
  if (count <= 0 || static_cast<std::size_t>(count) > resident_ownership::receipt_limit) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(count));
  auto receipt = norvane_domain::json::codec::from_text<resident_ownership::Receipt>(bytes);
  if (!receipt || receipt->version != 1 || receipt->pid == 0 ||
      receipt->pid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  auto now = resident_ownership::snapshot(runtime_dir, receipt->pid, std::nullopt);
  if (!now || now->directory != receipt->directory || now->sockets != receipt->sockets) return std::nullopt;
  return static_cast<std::int32_t>(receipt->pid);
}

// The three descriptor pairs of one spawn: the desktop keeps the first ends, the daemon gets the second.
struct ChannelPairs {
  std::pair<FileDescriptor, FileDescriptor> shutdown;
  std::pair<FileDescriptor, FileDescriptor> capability;
  std::pair<FileDescriptor, FileDescriptor> ack;
};

std::expected<ChannelPairs, StartFailure> channel_pairs() {
  auto shutdown = pipe();
  if (!shutdown) return std::unexpected(shutdown.error());
  auto capability = pipe();
  if (!capability) return std::unexpected(capability.error());
  auto ack = pipe();
  if (!ack) return std::unexpected(ack.error());
  return ChannelPairs{std::move(*shutdown), std::move(*capability), std::move(*ack)};
}

struct Spawned {
  pid_t process = -1;
  FileDescriptor standard_output;
};

// Forks and executes the daemon. In the child only async-signal-safe calls run: every descriptor is
// first lifted above the fixed numbers so that no mapping overwrites another, then placed, and every
// other descriptor (the host lock among them) is closed before the exec.
std::expected<Spawned, StartFailure> spawn(const fs::path& program, const std::vector<std::string>& arguments,
                                          const FileDescriptor& shutdown_end, const FileDescriptor& capability_end,
                                          const FileDescriptor& ack_end) {
  FileDescriptor null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  FileDescriptor null_error(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  int output[2] = {-1, -1};
  int report[2] = {-1, -1};
  if (!null_input.valid() || !null_error.valid()) return failure(StartFailureKind::daemon_start_failed);
  if (::pipe2(output, O_CLOEXEC) != 0) return failure(StartFailureKind::daemon_start_failed);
  FileDescriptor output_read(output[0]);
  FileDescriptor output_write(output[1]);
  // Closed by a successful exec; otherwise the child writes its errno here.
  if (::pipe2(report, O_CLOEXEC) != 0) return failure(StartFailureKind::daemon_start_failed);
  FileDescriptor report_read(report[0]);
  FileDescriptor report_write(report[1]);

  std::vector<char*> argv;
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  std::vector<std::string> owned_arguments = arguments;
  for (std::string& argument : owned_arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const int sources[] = {null_input.get(), output_write.get(), null_error.get(),
                         shutdown_end.get(), capability_end.get(), ack_end.get(), report_write.get()};
  const pid_t child = ::fork();
  if (child < 0) return failure(StartFailureKind::daemon_start_failed);
  if (child == 0) {
    norvane_desktop_host_effects::child_process::reset_signals_in_child();
    // A process group of its own: a terminal's Ctrl-C reaches only the desktop, which then stops the daemon
    // through descriptor 3 rather than have it die of the signal.
    ::setpgid(0, 0);
    int lifted[7];
    int error = 0;
    for (int index = 0; index < 7; ++index) {
      lifted[index] = ::fcntl(sources[index], F_DUPFD, 16);
      if (lifted[index] < 0) error = errno;
    }
    for (int index = 0; index < 7 && error == 0; ++index) {
      if (::dup2(lifted[index], index) < 0) error = errno;
    }
    if (error == 0 && ::fcntl(6, F_SETFD, FD_CLOEXEC) != 0) error = errno;
    if (error == 0) norvane_desktop_host_effects::child_process::close_descriptors_in_child(7, false);
    int report_to = report_write.get();
    if (error == 0) {
      ::execv(argv[0], argv.data());
      error = errno;
      report_to = 6;
    }
    [[maybe_unused]] ssize_t written = ::write(report_to, &error, sizeof error);
    ::_exit(127);
  }
  // Set from both sides, as shells do, so the group is in place whichever of the two runs first.
  ::setpgid(child, child);
  report_write.reset();
  int child_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report_read.get(), &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  if (got != 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return failure(StartFailureKind::daemon_start_failed);
  }
  return Spawned{child, std::move(output_read)};
}

}  // namespace

fs::path runtime_directory(const fs::path& root) {
  fs::path in_root = root / runtime_dir_name;
  if (const char* base = std::getenv("XDG_RUNTIME_DIR"); base != nullptr && private_runtime_base(base)) {
    fs::path private_runtime = fs::path(base) / norvane_desktop_host_effects::login_item::identifier / runtime_dir_name;
    // A runtime directory too deep for the sockets gives way to the data root's when that one fits.
    if (!socket_path_overrun(private_runtime) || socket_path_overrun(in_root)) return private_runtime;
  }
  return in_root;
}

std::optional<std::string> socket_path_overrun(const fs::path& runtime_dir) {
  std::optional<std::string> cause;
  for (const fs::path& socket : resident_ownership::paths(runtime_dir)) {
    const std::size_t length = socket.native().size();
    if (length <= socket_path_limit) continue;
    cause = (cause ? *cause + "; the" : std::string("The")) + " socket path " + socket.native() + " is " +
            std::to_string(length - socket_path_limit) + (length - socket_path_limit == 1 ? " byte" : " bytes") +
            " too long (" + std::to_string(length) +
            " bytes, a Unix socket path holds at most " + std::to_string(socket_path_limit) + ")";
  }
  return cause;
}

std::expected<std::pair<FileDescriptor, FileDescriptor>, StartFailure> pipe() {
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return failure(StartFailureKind::protected_channel_unavailable);
  return std::pair{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

std::optional<fs::path> daemon_executable_beside_self() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error || !self.is_absolute()) return std::nullopt;
  return self.parent_path() / "norvaned";
}

std::vector<std::string> daemon_arguments(const DaemonArguments& arguments) {
  std::vector<std::string> list = {"--role",
                                   "all",
                                   "--storage-root",
                                   (arguments.root / storage_dir_name).string(),
                                   "--runtime-root",
                                   arguments.runtime_dir.string(),
                                   "--listen",
                                   arguments.listen.text(),
                                   "--lkg",
                                   (arguments.root / gateway_address::last_known_good_name).string(),
                                   "--shutdown-fd",
                                   "3",
                                   "--capability-fd",
                                   "4",
                                   "--capability-ack-fd",
                                   "5"};
  if (arguments.diagnostics_root.is_absolute()) {
    list.insert(list.end(), {"--diagnostics-root", arguments.diagnostics_root.string()});
    if (arguments.parent_session) list.insert(list.end(), {"--diagnostics-parent-session", arguments.parent_session->to_hex()});
  }
  if (arguments.sidecar) {
    list.insert(list.end(), {"--cpa-binary", arguments.sidecar->first.string(), "--cpa-sha256", arguments.sidecar->second});
  }
  if (arguments.codex_desktop_engine) list.insert(list.end(), {"--codex-desktop-engine", arguments.codex_desktop_engine->string()});
  return list;
}

namespace {

using norvane_diagnostics::runtime::DiagnosticsPort;

void end_failed(const DiagnosticsPort& port, StartupStage stage, StartupFailureCode code) {
  port.stage_end(stage, StageFailed{code});
}

// The data root, made private, unless the start was cancelled before it began.
std::expected<void, StartFailure> validate_root(const fs::path& root, const std::atomic<bool>& cancel,
                                                const DiagnosticsPort& port) {
  port.stage_begin(StartupStage::root_validate);
  if (cancel.load()) {
    end_failed(port, StartupStage::root_validate, StartupFailureCode::cancelled);
    return failure(StartFailureKind::daemon_start_cancelled);
  }
  if (auto made = private_dir(root); !made) {
    end_failed(port, StartupStage::root_validate, StartupFailureCode::storage_unavailable);
    return std::unexpected(made.error());
  }
  port.stage_end(StartupStage::root_validate, StageCompleted{});
  return {};
}

// No start beside a standalone installation of the daemon, nor with a standalone layout that does not read.
std::expected<void, StartFailure> check_no_standalone() {
  auto layout = norvane_host_runtime::standalone::StandaloneLayout::from_environment();
  if (!layout) return failure(StartFailureKind::standalone_layout_invalid);
  if (layout->installation_present()) return failure(StartFailureKind::standalone_installation_conflict);
  return {};
}

// The root as this start holds it: the host lock, and the runtime folder of the daemon's sockets.
struct HeldRoot {
  FileDescriptor lock;
  fs::path runtime_dir;
};

// The host lock (the one given, or taken now) and the runtime folder, made private once its socket paths
// are known to fit. No daemon could bind a socket path that does not fit in a socket address; it would only
// exit, and the page would show a closed channel. Say so, and log it with the stage it ends, before anything
// is made for it.
std::expected<HeldRoot, StartFailure> hold_root(const fs::path& root, std::optional<FileDescriptor> given_lock,
                                                const DiagnosticsPort& port) {
  port.stage_begin(StartupStage::resident_lock);
  FileDescriptor lock;
  if (given_lock) {
    lock = std::move(*given_lock);
  } else {
    lock = NORVANE_TRY(acquire_host_lock(root));
  }
  fs::path runtime_dir = runtime_directory(root);
  if (auto overrun = socket_path_overrun(runtime_dir)) {
    end_failed(port, StartupStage::resident_lock, StartupFailureCode::invalid_configuration);
    return std::unexpected(StartFailure(StartFailureKind::resident_endpoint_invalid, std::move(overrun)));
  }
  port.stage_end(StartupStage::resident_lock, StageCompleted{});
  NORVANE_TRY_VOID(private_dir(runtime_dir));
  return HeldRoot{std::move(lock), std::move(runtime_dir)};
}

// Whether a daemon already answers on the sockets of the runtime folder: it is adopted, not spawned. Sockets
// that no daemon serves any more are recovered.
std::expected<bool, StartFailure> daemon_to_adopt(const HeldRoot& held) {
  const auto sockets = resident_ownership::paths(held.runtime_dir);
  if (!entry_exists(sockets[0]) && !entry_exists(sockets[1])) return false;
  const bool gone = NORVANE_TRY(resident_ownership::recoverable(held.lock, held.runtime_dir));
  return !gone;
}

// The daemon's executable, resolved: it must be a regular file.
std::expected<fs::path, StartFailure> resolve_daemon(const fs::path& daemon_executable, const DiagnosticsPort& port) {
  port.stage_begin(StartupStage::artifact_validate);
  std::error_code resolve_error;
  fs::path executable = fs::canonical(daemon_executable, resolve_error);
  struct stat executable_status {};
  if (resolve_error || ::stat(executable.c_str(), &executable_status) != 0 || !S_ISREG(executable_status.st_mode)) {
    end_failed(port, StartupStage::artifact_validate, StartupFailureCode::dependency_unavailable);
    return failure(StartFailureKind::daemon_binary_unavailable);
  }
  port.stage_end(StartupStage::artifact_validate, StageCompleted{});
  return executable;
}

// What every spawn of one start shares: the executable and its arguments (the listen address set before each
// spawn), the control socket the ready frame must name, the cancel flag and the diagnostics.
struct SpawnPlan {
  fs::path executable;
  DaemonArguments arguments;
  fs::path control_socket;
  const std::atomic<bool>& cancel;
  const native_diagnostics::NativeDiagnostics& diagnostics;
};

// The daemon's arguments, with the development sidecar found beside its executable; the log says when there
// is none.
DaemonArguments daemon_arguments_for(const fs::path& executable, const HeldRoot& held, const fs::path& root,
                                     const native_diagnostics::NativeDiagnostics& diagnostics) {
  DaemonArguments arguments{.root = root,
                            .runtime_dir = held.runtime_dir,
                            .listen = {},
                            .diagnostics_root = diagnostics.diagnostics_root,
                            .parent_session = diagnostics.parent_session,
                            .sidecar = std::nullopt,
                            .codex_desktop_engine = norvane_desktop_host_effects::codex_desktop_engine()};
  const auto sidecar_lookup = std::chrono::steady_clock::now();
  if (auto sidecar = development_sidecar::adjacent_to(executable)) {
    arguments.sidecar = std::pair{sidecar->path, sidecar->sha256};
  } else {
    namespace events = norvane_diagnostics::event::sidecar;
    (void)diagnostics.port.handle.try_emit(events::SidecarStage{
        .stage = events::SidecarStageKind::artifact_validate,
        .elapsed_ms = milliseconds_since(sidecar_lookup),
        .restart_generation = 0,
        .outcome = events::SidecarStageFailed{events::SidecarFailureCode::artifact_rejected}});
  }
  return arguments;
}

// A spawned daemon and the standard output its ready frame comes on.
struct SpawnedChild {
  OwnedChild child;
  FileDescriptor standard_output;
};

// Spawns the daemon with the given descriptor pairs, keeping the desktop's ends. From here on every failure
// drops the child, which stops the daemon.
std::expected<SpawnedChild, StartFailure> spawn_child(const SpawnPlan& plan, ChannelPairs channel) {
  const DiagnosticsPort& port = plan.diagnostics.port;
  port.stage_begin(StartupStage::spawn);
  auto spawned = spawn(plan.executable, daemon_arguments(plan.arguments), channel.shutdown.second,
                       channel.capability.second, channel.ack.second);
  if (!spawned) {
    end_failed(port, StartupStage::spawn, StartupFailureCode::dependency_unavailable);
    return std::unexpected(spawned.error());
  }
  port.stage_end(StartupStage::spawn, StageCompleted{});
  channel.shutdown.second.reset();
  channel.capability.second.reset();
  channel.ack.second.reset();
  SpawnedChild started{OwnedChild(spawned->process, std::move(channel.shutdown.first),
                                  std::move(channel.capability.first), std::move(channel.ack.first), port.handle),
                       std::move(spawned->standard_output)};
  started.child.watch_exit();
  if (!started.standard_output.valid()) return failure(StartFailureKind::daemon_ready_unavailable);
  for (int descriptor :
       {started.standard_output.get(), started.child.frame_writer.get(), started.child.ack_reader.get()}) {
    if (auto switched = nonblocking(descriptor); !switched) return failure(failure_kind(switched.error()));
  }
  return started;
}

// Waits for the daemon's ready frame, which must match this spawn. `daemon_failure` gets the code of a
// failure frame the daemon sent instead.
std::expected<void, StartFailure> await_ready(const SpawnPlan& plan, const SpawnedChild& started,
                                              std::optional<StartupFailureCode>& daemon_failure) {
  const DiagnosticsPort& port = plan.diagnostics.port;
  port.stage_begin_with_budget(StartupStage::ready_wait,
                               std::chrono::duration_cast<std::chrono::milliseconds>(startup_progress::first_frame_budget).count());
  const auto wait_start = std::chrono::steady_clock::now();
  auto line = startup_progress::read_ready(started.standard_output.get(), plan.cancel, plan.diagnostics.upgrade_phase);
  norvane_diagnostics::event::ReadyRead read_event;
  read_event.direction = startup::ReadyDirection::read;
  read_event.ok = line.has_value();
  read_event.elapsed_ms = milliseconds_since(wait_start);
  if (!line) read_event.error = ready_io_error(line.error());
  (void)port.handle.try_emit(read_event);
  if (!line) {
    const bool cancelled = line.error() == FrameFailure::cancelled;
    end_failed(port, StartupStage::ready_wait,
               cancelled ? StartupFailureCode::cancelled : StartupFailureCode::ready_channel_failed);
    return failure(failure_kind(line.error()));
  }
  port.stage_end(StartupStage::ready_wait, StageCompleted{});

  auto ready = read_ending_frame(*line);
  if (!ready) {
    daemon_failure = ready.error().daemon_code;
    return failure(failure_kind(ready.error()));
  }
  const bool matches = ready->schema == ready_schema && ready->role == "all" &&
                       ready->process_id == static_cast<std::uint32_t>(started.child.process) &&
                       fs::path(ready->control_endpoint) == plan.control_socket &&
                       ready->listen_address() == plan.arguments.listen;
  if (!matches) return failure(StartFailureKind::daemon_ready_mismatch);
  return {};
}

// One spawn on the plan's listen address, until its ready frame came.
std::expected<OwnedChild, StartFailure> spawn_until_ready(const SpawnPlan& plan, ChannelPairs channel,
                                                          std::optional<StartupFailureCode>& daemon_failure) {
  daemon_failure.reset();
  auto started = NORVANE_TRY(spawn_child(plan, std::move(channel)));
  NORVANE_TRY_VOID(await_ready(plan, started, daemon_failure));
  return std::move(started.child);
}

// The reserved address and what the reservation was made from, for a reservation made afresh.
struct Reserved {
  std::pair<gateway_address::GatewayListenerReservation, SocketAddress> reservation;
  std::optional<SocketAddress> recorded;
  bool last_known_good = false;
};

// Spawns on the reserved address. A port this start chose itself can be taken by another process between
// its release here and the daemon's bind. Then the start chooses afresh and spawns once more; a port that
// was already the listener's (the user's, or one an earlier start chose) is not given up.
std::expected<OwnedChild, StartFailure> spawn_on_free_port(SpawnPlan& plan, const fs::path& root, Reserved reserved,
                                                           ChannelPairs pairs) {
  std::optional<StartupFailureCode> daemon_failure;
  const bool port_chosen = reserved.reservation.first.port_chosen();
  plan.arguments.listen = std::move(reserved.reservation.first).release();
  auto child = spawn_until_ready(plan, std::move(pairs), daemon_failure);
  if (child || !port_chosen || daemon_failure != StartupFailureCode::gateway_unavailable) return child;
  const SocketAddress taken = plan.arguments.listen;
  auto again = NORVANE_TRY(gateway_address::reserve_afresh(root, taken, reserved.recorded, reserved.last_known_good));
  auto fresh_pairs = NORVANE_TRY(channel_pairs());
  (void)plan.diagnostics.port.handle.try_emit(
      startup::GatewayPortRetry{.taken_port = taken.port, .port = again.second.port});
  plan.arguments.listen = std::move(again.first).release();
  return spawn_until_ready(plan, std::move(fresh_pairs), daemon_failure);
}

}  // namespace

std::expected<Resident, StartFailure> open_resident(const fs::path& root, const fs::path& daemon_executable,
                                                    const std::shared_ptr<std::atomic<bool>>& cancel,
                                                    const native_diagnostics::NativeDiagnostics& diagnostics,
                                                    std::optional<FileDescriptor> given_lock) {
  static const std::atomic<bool> never{false};
  const std::atomic<bool>& cancelled = cancel ? *cancel : never;
  const DiagnosticsPort port = diagnostics.port;
  NORVANE_TRY_VOID(validate_root(root, cancelled, port));
  NORVANE_TRY_VOID(check_no_standalone());
  HeldRoot held = NORVANE_TRY(hold_root(root, std::move(given_lock), port));
  if (NORVANE_TRY(daemon_to_adopt(held))) {
    auto control = control_client(held.runtime_dir, receipt_process(held.lock, held.runtime_dir), port);
    return Resident{.host_lock = std::move(held.lock), .owned = std::nullopt, .control = std::move(control)};
  }

  fs::path executable = NORVANE_TRY(resolve_daemon(daemon_executable, port));
  ChannelPairs pairs = NORVANE_TRY(channel_pairs());
  const auto recorded = NORVANE_TRY(resident_ownership::recorded_gateway_address(held.lock));
  const bool last_known_good = entry_exists(root / gateway_address::last_known_good_name);
  Reserved reserved{NORVANE_TRY(gateway_address::reserve(root, recorded, last_known_good)), recorded, last_known_good};
  gateway_address::ActivationGuard activation(root);
  DaemonArguments arguments = daemon_arguments_for(executable, held, root, diagnostics);
  SpawnPlan plan{.executable = std::move(executable),
                 .arguments = std::move(arguments),
                 .control_socket = resident_ownership::paths(held.runtime_dir)[0],
                 .cancel = cancelled,
                 .diagnostics = diagnostics};
  OwnedChild child = NORVANE_TRY(spawn_on_free_port(plan, root, std::move(reserved), std::move(pairs)));

  const SocketAddress& listen = plan.arguments.listen;
  NORVANE_TRY_VOID(resident_ownership::record(held.lock, held.runtime_dir, static_cast<std::uint32_t>(child.process), listen));
  NORVANE_TRY_VOID(activation.succeeded(listen));
  auto control = control_client(held.runtime_dir, static_cast<std::int32_t>(child.process), port);
  return Resident{.host_lock = std::move(held.lock), .owned = std::move(child), .control = std::move(control)};
}

// ----- Stopping a spawned daemon -----

OwnedChild::~OwnedChild() {
  if (!stops_on_drop.armed || process <= 0) return;
  exit_record->expect_end();
  shutdown.reset();
  // Every look goes through the exit record, so a status the main loop's watch collected is the one logged.
  std::optional<int> status;
  bool reaped_elsewhere = false;
  const auto settled = [&] {
    auto collected = exit_record->collect();
    if (!collected) {
      // ECHILD: someone else has already collected it, and its number may belong to another process now.
      reaped_elsewhere = collected.error() == ECHILD;
      return true;
    }
    status = *collected;
    return status.has_value();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  bool ended = settled();
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = settled();
  }
  if (!ended) {
    ::kill(process, SIGKILL);
    while (!settled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  exit_watch.reset();
  if (reaped_elsewhere || !status) return;
  process_exited = true;
  // A daemon that had ended on its own was logged when that was noticed.
  if (diagnostics && exit_record->claim_report()) {
    (void)diagnostics->try_emit(startup::ChildExit::from_wait_status(*status));
  }
}

}  // namespace norvane_desktop::bootstrap
