#include "norvane/desktop/updates/helper.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>
#include <thread>
#include <utility>

#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/host_runtime/update/releases.hpp"
#include "norvane/platform/file_descriptor.hpp"

namespace norvane_desktop::updates::installer {

NORVANE_JSON_DEFINE(InstalledRecord);

namespace {

namespace fs = std::filesystem;
namespace files = norvane_platform::files;
namespace releases = norvane_host_runtime::releases;
using Clock = std::chrono::steady_clock;

std::unexpected<std::string> failed(std::string_view code) {
  return std::unexpected(std::string(code));
}

// The parent of a path as a path's parent is understood here: none for the root and for an empty path.
std::optional<fs::path> parent_of(const fs::path& path) {
  if (!path.has_relative_path()) return std::nullopt;
  return path.parent_path();
}

bool same_parent(const fs::path& left, const fs::path& right) {
  return parent_of(left) == parent_of(right);
}

// `path` lies beneath `directory`, comparing component by component.
bool lies_inside(const fs::path& path, const fs::path& directory) {
  auto inner = path.begin();
  for (const auto& component : directory) {
    if (inner == path.end() || *inner != component) return false;
    ++inner;
  }
  return inner != path.end();
}

bool has_dot_component(const fs::path& path) {
  for (const auto& component : path) {
    if (component == "." || component == "..") return true;
  }
  return false;
}

bool nothing_at(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) != 0;
}

enum class Probe { alive, gone, unknown };

// A signal-0 probe: no such process is the only "gone"; any other refusal leaves it unknown.
Probe probe(pid_t process) {
  if (process <= 0) return Probe::unknown;
  if (::kill(process, 0) == 0) return Probe::alive;
  return errno == ESRCH ? Probe::gone : Probe::unknown;
}

pid_t as_process_id(std::uint32_t id) {
  return id > static_cast<std::uint32_t>(INT_MAX) ? -1 : static_cast<pid_t>(id);
}

// The copy the executable belongs to: the ancestor the platform puts it under, when there is one.
std::optional<fs::path> running_copy(const fs::path& executable, std::size_t depth) {
  fs::path copy = executable;
  for (std::size_t level = 0; level < depth; ++level) {
    auto parent = parent_of(copy);
    if (!parent) return std::nullopt;
    copy = std::move(*parent);
  }
  return copy;
}

Result<Handoff> read_handoff(const files::PrivateDir& directory) {
  const auto opened = directory.open_read(handoff_file);
  if (!opened || !*opened) return failed(control::invalid);
  const files::VerifiedFile& file = **opened;
  if (file.length() > handoff_limit) return failed(control::invalid);
  const auto bytes = file.read_prefix(handoff_limit + 1);
  if (!bytes || bytes->size() != file.length()) return failed(control::invalid);
  // The record is written compact: white space may follow it, nothing may precede it.
  if (bytes->empty() || (*bytes)[0] == ' ' || (*bytes)[0] == '\t' || (*bytes)[0] == '\n' ||
      (*bytes)[0] == '\r') {
    return failed(control::invalid);
  }
  auto handoff = norvane_domain::json::codec::from_text<Handoff>(*bytes);
  if (!handoff || !file.recheck()) return failed(control::invalid);
  return std::move(*handoff);
}

bool previous_name_valid(std::string_view name, const host_tools::PlatformLayout& layout) {
  const std::string_view prefix = layout.previous_copy_prefix();
  return name.size() > prefix.size() && name.starts_with(prefix) &&
         name.ends_with(layout.previous_copy_suffix());
}

Result<void> wait_for_desktop_end(pid_t desktop, const HelperTimings& timings) {
  const auto deadline = Clock::now() + timings.desktop_stop;
  for (;;) {
    switch (probe(desktop)) {
      case Probe::gone:
        return {};
      case Probe::unknown:
        return failed(parent_unknown);
      case Probe::alive:
        break;
    }
    if (Clock::now() >= deadline) return failed(desktop_stop_pending);
    std::this_thread::sleep_for(timings.poll);
  }
}

void report(std::FILE* error_output, std::string_view code) {
  const std::string line = std::string(code) + "\n";
  std::fwrite(line.data(), 1, line.size(), error_output);
  std::fflush(error_output);
}

}  // namespace

bool rename_if_free(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A file system that cannot promise "no replace" still renames; nothing was at `to` when the handoff was
  // accepted.
  if (errno != EINVAL) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool flush_directory(const fs::path& directory) {
  const norvane_platform::FileDescriptor handle(
      ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.valid()) return false;
  int result;
  do {
    result = ::fsync(handle.get());
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

HelperHost system_helper_host() {
  return {.executable = "/proc/self/exe",
          .layout = host_tools::build_layout,
          .tools = host_tools::system_host_tools(),
          .parent_id = ::getppid(),
          .timings = {}};
}

Result<LoadedHandoff> load_for_app(const fs::path& path, const HelperHost& host) {
  std::error_code error;
  const fs::path executable = fs::canonical(host.executable, error);
  if (error) return failed(control::invalid);
  const auto bundle = running_copy(executable, host.layout.executable_depth());
  if (!bundle) return failed(control::invalid);

  if (!path.is_absolute() || path.filename() != handoff_file || has_dot_component(path)) {
    return failed(control::invalid);
  }
  auto directory = files::PrivateDir::open_existing(path.parent_path());
  if (!directory) return failed(control::invalid);
  auto handoff = read_handoff(*directory);
  if (!handoff) return std::unexpected(std::move(handoff).error());

  const fs::path data_root = handoff->data_root;
  const fs::path current = handoff->current;
  const fs::path staged = handoff->staged;
  const fs::path previous = handoff->previous;
  if (handoff->schema != handoff_schema || handoff->parent_pid == 0 || !data_root.is_absolute() ||
      !lies_inside(path, data_root / "updates")) {
    return failed(control::invalid);
  }
  if (current != *bundle || fs::path(handoff->old_identity.app_path) != current ||
      fs::path(handoff->new_identity.app_path) != staged ||
      staged.filename() != host.layout.installed_name()) {
    return failed(control::invalid);
  }
  const auto staging_folder = parent_of(staged);
  if (!staging_folder || parent_of(*staging_folder) != parent_of(current) ||
      !staging_folder->filename().native().starts_with(host.layout.staging_folder_prefix())) {
    return failed(control::invalid);
  }
  if (!same_parent(previous, current) || !previous_name_valid(previous.filename().native(), host.layout) ||
      !nothing_at(previous)) {
    return failed(control::invalid);
  }
  if (!files::PrivateDir::open_existing(data_root)) return failed(private_path_invalid);
  if (const auto prefix = handoff->release.revision_prefix(releases::desktop_feed(host.layout)); !prefix) {
    return failed(prefix.error());
  }
  return LoadedHandoff{std::move(*handoff), path, std::move(*directory)};
}

Result<void> verify_packages(const Handoff& handoff, const HelperHost& host) {
  // The same re-verification as the desktop's own before it hands over.
  const PreparedUpdate prepared{.release = handoff.release,
                                .current_app = handoff.current,
                                .staged_app = handoff.staged,
                                .staging_dir = {},
                                .current_identity = handoff.old_identity,
                                .staged_identity = handoff.new_identity};
  if (const auto verified = prepared.revalidate({host.tools, host.layout}); !verified) {
    return failed(verified.error());
  }
  return {};
}

Result<void> finish(const LoadedHandoff& loaded, const HelperHost& host) {
  const Handoff& handoff = loaded.handoff;
  const fs::path current = handoff.current;
  const fs::path staged = handoff.staged;
  const fs::path previous = handoff.previous;
  const fs::path install_directory = loaded.path.parent_path();

  if (host.parent_id != as_process_id(handoff.parent_pid)) return failed(parent_mismatch);
  if (auto verified = verify_packages(handoff, host); !verified) return verified;
  const auto directory = files::PrivateDir::open_existing(install_directory);
  if (!directory) return failed(control::invalid);
  if (auto started = write_private(install_directory / started_file, started_line); !started) {
    return failed(started.error());
  }
  const pid_t desktop = as_process_id(handoff.parent_pid);
  if (auto decided = control::await_commit(*directory, desktop, host.timings.commit, host.timings.poll);
      !decided) {
    return decided;
  }
  if (auto ended = wait_for_desktop_end(desktop, host.timings); !ended) return ended;

  auto lock = bootstrap::acquire_host_lock(handoff.data_root);
  if (!lock) return failed(bootstrap::code_text(lock.error()));
  if (auto verified = verify_packages(handoff, host); !verified) return verified;
  if (!host.rename(current, previous)) return failed(replace_failed);
  if (!host.rename(staged, current)) {
    return failed(host.rename(previous, current) ? replace_failed : app_restore_failed);
  }

  // The new copy is in place: whatever fails from here on, the application is started again.
  Result<void> outcome;
  if (!host.sync_directory(parent_of(current).value_or(current))) {
    outcome = failed(replace_sync_failed);
  } else {
    const std::string installed = norvane_domain::json::codec::to_compact(
        InstalledRecord{.version = handoff.release.version, .previous_app = previous.native()});
    if (auto written = write_private(install_directory / installed_file, installed); !written) {
      outcome = failed(written.error());
    }
  }
  lock->reset();
  if (!host.tools.relaunch(current) && outcome) outcome = failed(restart_failed);
  std::error_code ignored;
  fs::remove(staged.parent_path(), ignored);
  return outcome;
}

std::optional<Result<void>> finish_update_if_requested(std::span<const char* const> arguments,
                                                       const HelperHost& host, std::FILE* error_output) {
  if (arguments.empty() || std::string_view(arguments[0]) != control::helper_argument) return std::nullopt;
  const auto refuse = [&](std::string code) -> Result<void> {
    report(error_output, code);
    return std::unexpected(std::move(code));
  };
  if (arguments.size() != 2) return refuse(std::string(control::invalid));
  const fs::path path = arguments[1];
  auto loaded = load_for_app(path, host);
  if (!loaded) return refuse(std::move(loaded).error());
  auto finished = finish(*loaded, host);
  if (!finished) {
    // The install directory is trusted from here on; a failed write of the record is left unreported.
    (void)write_private(path.parent_path() / failed_file,
                        norvane_domain::json::codec::to_compact(control::Failure{.code = finished.error()}));
    return refuse(std::move(finished).error());
  }
  return finished;
}

std::optional<Result<void>> finish_update_if_requested(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  if (std::string_view(arguments[0]) != control::helper_argument) return std::nullopt;
  return finish_update_if_requested(arguments, system_helper_host(), stderr);
}

namespace control {

Result<void> await_commit(const files::PrivateDir& directory, pid_t parent, std::chrono::milliseconds timeout,
                          std::chrono::milliseconds poll) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto opened = directory.open_read(decision_file);
    if (!opened) return failed(control::invalid);
    if (*opened) {
      const auto bytes = (*opened)->read_prefix(128);
      if (!bytes || !(*opened)->recheck()) return failed(control::invalid);
      if (*bytes == commit_decision) return {};
      if (*bytes == cancel_decision) return failed(cancelled);
      return failed(decision_invalid);
    }
    switch (probe(parent)) {
      case Probe::gone:
        return failed(commit_required);
      case Probe::unknown:
        return failed(parent_unknown);
      case Probe::alive:
        break;
    }
    if (Clock::now() >= deadline) return failed(commit_timeout);
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace control

}  // namespace norvane_desktop::updates::installer
