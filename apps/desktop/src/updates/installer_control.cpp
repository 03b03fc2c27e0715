/*
 * Runs a helper process that carries out an update and talks with it through files in the
 * handoff's directory. Launching starts the helper with its error output going to a log there,
 * then polls until a file says it has started. The resulting Installer owns the open directory and
 * the child. Committing writes the go-ahead and lets the child run on, while dropping an
 * uncommitted Installer writes a cancel, kills the child and reaps it. When the helper ends early,
 * the code to report is looked for in the files it left.
 */
#include "norvane/desktop/updates/installer_control.hpp"

#include <array>
#include <cstdlib>
#include <thread>
#include <utility>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/unicode.hpp"

namespace norvane_desktop::updates::installer::control {

NORVANE_JSON_DEFINE(Failure);

namespace fs = std::filesystem;
namespace child_process = norvane_desktop_host_effects::child_process;
using norvane_platform::files::PrivateDir;

namespace {

// Neither `failed.json` nor `installer.log` is read past this.
constexpr std::uint64_t code_file_limit = 512;

// The file's bytes when it is there, one regular file, at most the limit, and unchanged while read.
std::optional<std::string> read_code_file(const PrivateDir& directory, std::string_view name) {
  auto opened = directory.open_read(name);
  if (!opened || !*opened || (*opened)->length() > code_file_limit) return std::nullopt;
  // Asking for one byte past the limit exposes a file that grew after the length check: 513 bytes
  // come back and it is refused, not cut short.
  auto bytes = (*opened)->read_prefix(code_file_limit + 1);
  if (!bytes || bytes->size() > code_file_limit || !(*opened)->recheck()) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::string> code_from_failure_record(const PrivateDir& directory) {
  auto bytes = read_code_file(directory, failed_file);
  if (!bytes) return std::nullopt;
  auto record = codec::from_text<Failure>(*bytes);
  if (!record || !acceptable_code(record->code)) return std::nullopt;
  return std::move(record->code);
}

std::optional<std::string> code_from_log(const PrivateDir& directory) {
  auto bytes = read_code_file(directory, log_file);
  // The callback does nothing because only the walk's result matters: text that does not decode is
  // refused before trimming.
  if (!bytes || !norvane_domain::text::for_each_scalar(*bytes, [](char32_t) {})) return std::nullopt;
  const std::string_view code = norvane_domain::text::trimmed(*bytes);
  if (!acceptable_code(code)) return std::nullopt;
  return std::string(code);
}

// The code of a helper that has ended; wait_failed when it could no longer be looked at.
std::string ended_code(const PrivateDir& directory, const HelperExit& exit) {
  // This error is answered before the directory is looked at; every other ending goes through
  // failure().
  if (!exit && exit.error() == child_process::RunFailure::wait_failed) return std::string(wait_failed);
  return failure(directory, exit);
}

std::unexpected<std::string> fail(std::string_view code) {
  return std::unexpected(std::string(code));
}

}  // namespace

// The lower bound of 8 is the length of each prefix. "UPGRADE_CANCELLED" passes with 17
// characters, while "UPGRADE_x" fails on its lower-case letter.
bool acceptable_code(std::string_view code) {
  if (code.size() < 8 || code.size() > 96) return false;
  constexpr std::array<std::string_view, 3> prefixes{"UPGRADE_", "PACKAGE_", "PRIVATE_"};
  bool prefixed = false;
  for (const std::string_view prefix : prefixes) prefixed = prefixed || code.starts_with(prefix);
  if (!prefixed) return false;
  for (const char c : code) {
    // A space or line break inside the text fails here, so a log holding anything besides the one
    // code yields none.
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The most specific source wins: the failure record, then the log, then how the process ended. The
// exit status itself is not consulted, so a helper that exits with 0 and leaves no code still
// gives exit_failed.
std::string failure(const PrivateDir& directory, const HelperExit& exit) {
  if (auto code = code_from_failure_record(directory)) return std::move(*code);
  if (auto code = code_from_log(directory)) return std::move(*code);
  if (!exit && exit.error() == child_process::RunFailure::signaled) return std::string(terminated);
  return std::string(exit_failed);
}

Installer::Installer(PrivateDir directory, child_process::Child child)
    : directory_(std::move(directory)), child_(std::move(child)) {}

// Moving an optional leaves the source engaged, so exchange empties it. That empty directory_ is
// what makes abandon() do nothing for the moved-from object.
Installer::Installer(Installer&& other) noexcept
    : directory_(std::exchange(other.directory_, std::nullopt)),
      child_(std::move(other.child_)),
      committed_(other.committed_) {}

Installer& Installer::operator=(Installer&& other) noexcept {
  if (this == &other) return *this;
  // The helper held so far is cancelled and reaped before its handles are overwritten.
  abandon();
  directory_ = std::exchange(other.directory_, std::nullopt);
  child_ = std::move(other.child_);
  committed_ = other.committed_;
  return *this;
}

Installer::~Installer() {
  abandon();
}

void Installer::abandon() {
  if (!directory_ || committed_ || child_.pid() < 0) return;
  // A helper that has ended already reads no decision.
  if (child_.poll()) return;
  (void)write_private(directory_->path() / decision_file, cancel_decision);
  // The kill and the wait follow even when the cancel could not be written, so no child is left
  // running or unreaped.
  child_.kill();
  (void)child_.wait();
}

// Consumes the installer: the local takes over, so each early return destroys it and thereby
// cancels the helper. A failed commit cannot be retried.
Result<void> Installer::commit() && {
  Installer installer = std::move(*this);
  if (auto ended = installer.child_.poll()) return std::unexpected(ended_code(*installer.directory_, *ended));
  // The decision is written by path, not through the open directory, hence the identity check just
  // before it.
  if (!installer.directory_->recheck_identity()) return fail(invalid);
  if (auto written = write_private(installer.directory_->path() / decision_file, commit_decision); !written) {
    return std::unexpected(std::move(written).error());
  }
  // Must be set before the local is destroyed, or abandon() could replace the decision with a
  // cancel and kill the helper.
  installer.committed_ = true;
  // The helper outlives this process: it finishes the update once the desktop has exited.
  (void)installer.child_.release();
  return {};
}

Result<Installer> Installer::launch(const fs::path& handoff, const fs::path& executable, StartTiming timing) {
  child_process::Command command;
  command.program = executable;
  command.arguments = {std::string(helper_argument), handoff.native()};
  if (!handoff.has_parent_path()) return fail(invalid);
  auto directory = PrivateDir::open_existing(handoff.parent_path());
  if (!directory) return fail(invalid);
  // Made before the start because the child's error output needs its descriptor; code_from_log()
  // reads the same file later.
  auto log = directory->create_new(log_file);
  if (!log) return fail(write_failed);
  auto child = child_process::Child::start(
      command,
      child_process::Streams{.error = child_process::ErrorMode::file, .error_file = log->native_handle()});
  if (!child) return fail(unavailable);
  // From here on every failure drops the installer, which cancels, kills and reaps the helper.
  Installer installer(std::move(*directory), std::move(*child));
  const PrivateDir& install_directory = *installer.directory_;
  const auto deadline = std::chrono::steady_clock::now() + timing.limit;
  while (true) {
    // Polled ahead of the started file, so a helper that reported its start and then ended counts
    // as failed.
    if (auto ended = installer.child_.poll()) return std::unexpected(ended_code(install_directory, *ended));
    auto started = install_directory.open_read(started_file);
    if (!started) return fail(invalid);
    if (*started) {
      auto line = (*started)->read_prefix(64);
      if (!line || *line != started_line) return fail(invalid);
      return installer;
    }
    // Checked after the look at the file, so even a limit of 0 gets one look. The steady clock
    // keeps wall-clock changes from moving the deadline.
    if (std::chrono::steady_clock::now() >= deadline) return fail(start_timeout);
    std::this_thread::sleep_for(timing.poll);
  }
}

// How long the helper has to say it started. A build with the tests lets the environment give it longer:
// its end-to-end run starts a sanitized desktop as the helper, which a busy machine can take more than the
// usual limit to load.
StartTiming start_timing() {
  StartTiming timing;
#ifdef NORVANE_TEST_OVERRIDES
  if (const char* value = std::getenv("NORVANE_TEST_INSTALLER_START_LIMIT_MS"); value != nullptr) {
    char* end = nullptr;
    const long long limit = std::strtoll(value, &end, 10);
    // Only a whole positive number counts: "1500" gives 1500 ms, while "", "0" and "1500ms" leave
    // the usual limit.
    if (end != value && *end == '\0' && limit > 0) timing.limit = std::chrono::milliseconds(limit);
  }
#endif
  return timing;
}

Result<Installer> start(const fs::path& handoff) {
  std::error_code error;
  // This link names the running executable, so the helper is the same program started with
  // helper_argument.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error || !executable.is_absolute()) return fail(unavailable);
  return Installer::launch(handoff, executable, start_timing());
}

Result<Installer> start_for_testing(const fs::path& handoff, const fs::path& executable, StartTiming timing) {
  return Installer::launch(handoff, executable, timing);
}

}  // namespace norvane_desktop::updates::installer::control
