/*
 * Runs a given daemon executable with preflight arguments, waits for it up to a deadline, and
 * turns its JSON output into either a report or a failure code. All three public functions end in
 * preflight(), which starts and polls the child through run_to_end and then judges the output.
 * Success needs exit status 0, the expected schema and no recovery advice. Usable advice makes the
 * run a failure whatever the exit status, sets the code through code_for and travels with the
 * failure.
 */
#include "norvane/host_runtime/update/upgrade_preflight.hpp"

#include <thread>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/host_effects/child_process.hpp"

namespace norvane_host_runtime::upgrade_preflight {

NORVANE_JSON_DEFINE(UpgradePreflight);

namespace fs = std::filesystem;
namespace child_process = norvane_desktop_host_effects::child_process;
using storage_recovery::StorageRecoveryAction;
using storage_recovery::StorageRecoveryCause;

namespace {

std::unexpected<PreflightFailure> fail(std::string_view code) {
  return std::unexpected(PreflightFailure{code, {}});
}

// Causes without a code of their own end up as a plain refusal.
std::string_view code_for(StorageRecoveryCause cause) {
  switch (cause) {
    case StorageRecoveryCause::missing_package:
      return recovery_package_missing;
    case StorageRecoveryCause::invalid_package:
      return recovery_package_invalid;
    case StorageRecoveryCause::insufficient_space:
      return insufficient_space;
    case StorageRecoveryCause::missing_key:
      return key_unavailable;
    default:
      return refused;
  }
}

// Advice the upgrade can act on: the storage record's own schema, an action that needs no backup of an
// earlier upgrade, and no backup named.
bool usable(const StorageRecovery& recovery) {
  const bool action_usable = recovery.action == StorageRecoveryAction::retry_current ||
                             recovery.action == StorageRecoveryAction::preserve_and_diagnose;
  return recovery.schema == storage_recovery::recovery_schema && action_usable && !recovery.backup_batch &&
         !recovery.backup_name;
}

// The child stays with its status because its output is read after it has ended.
struct Finished {
  child_process::Child child;
  // The exit status; none for a daemon ended by a signal.
  std::optional<int> status;
};

// The daemon run to its end within the deadline: none when it could not be started, could not be looked
// at, or had to be killed at the deadline (it is reaped then).
std::optional<Finished> run_to_end(const child_process::Command& command, PreflightTiming timing) {
  // One byte more than the limit is captured so that the caller can tell output of exactly
  // report_limit bytes from output that is too long.
  auto child = child_process::Child::start(
      command, child_process::Streams{.output = child_process::OutputMode::after_exit,
                                      .output_limit = report_limit + 1});
  if (!child) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timing.deadline;
  while (true) {
    // An empty poll means the child is still running. Of the errors, wait_failed alone ends the
    // run without a result; others become a Finished with no status.
    if (auto ended = child->poll()) {
      if (!*ended && ended->error() == child_process::RunFailure::wait_failed) return std::nullopt;
      return Finished{std::move(*child), *ended ? std::optional<int>(**ended) : std::nullopt};
    }
    // Tested after the poll, so a child that has just ended still counts even if the deadline has
    // passed.
    if (std::chrono::steady_clock::now() >= deadline) {
      child->kill();
      (void)child->wait();
      return std::nullopt;
    }
    std::this_thread::sleep_for(timing.poll);
  }
}

std::expected<UpgradePreflight, PreflightFailure> preflight(const fs::path& daemon,
                                                            const fs::path& storage_root,
                                                            const fs::path& recovery_package,
                                                            PreflightTiming timing) {
  // Never looked up on PATH.
  if (!daemon.is_absolute()) return fail(unavailable);
  child_process::Command command;
  command.program = daemon;
  command.arguments = {"--upgrade-preflight", "--storage-root", storage_root.native(), "--recovery-package",
                       recovery_package.native()};
  auto finished = run_to_end(command, timing);
  if (!finished) return fail(unavailable);
  std::string output;
  std::string ignored;
  // The child has already ended, so the read has no reason to wait. The second buffer is not
  // looked at.
  finished->child.read_available(output, ignored, std::chrono::milliseconds(0));
  if (output.size() > report_limit) return fail(invalid);

  auto report = codec::from_text<UpgradePreflight>(output);
  // Output that does not decode counts as unavailable, while a decoded report with the wrong
  // schema or unusable advice counts as invalid.
  if (!report) return fail(unavailable);
  if (report->schema != preflight_schema) return fail(invalid);
  if (report->recovery && !usable(*report->recovery)) return fail(invalid);
  // A missing status compares unequal to 0, so a daemon ended by a signal cannot succeed even with
  // a good report.
  if (finished->status == 0 && !report->recovery) return std::move(*report);
  if (!report->recovery) return fail(refused);
  // Braced initializers are evaluated left to right, so the cause is read before the recovery is
  // moved from.
  return std::unexpected(PreflightFailure{code_for(report->recovery->cause), std::move(report->recovery)});
}

}  // namespace

std::expected<UpgradePreflight, PreflightFailure> checked_upgrade_preflight(
    const fs::path& daemon, const fs::path& storage_root, const fs::path& recovery_package) {
  return preflight(daemon, storage_root, recovery_package, PreflightTiming{});
}

// Passes on the failure code alone and drops the recovery advice; checked_upgrade_preflight keeps
// it.
std::expected<UpgradePreflight, std::string_view> run_upgrade_preflight(const fs::path& daemon,
                                                                        const fs::path& storage_root,
                                                                        const fs::path& recovery_package) {
  auto checked = checked_upgrade_preflight(daemon, storage_root, recovery_package);
  if (!checked) return std::unexpected(checked.error().code);
  return std::move(*checked);
}

// Takes the same path with the caller's own deadline and poll interval.
std::expected<UpgradePreflight, PreflightFailure> checked_upgrade_preflight_for_testing(
    const fs::path& daemon, const fs::path& storage_root, const fs::path& recovery_package,
    PreflightTiming timing) {
  return preflight(daemon, storage_root, recovery_package, timing);
}

}  // namespace norvane_host_runtime::upgrade_preflight
