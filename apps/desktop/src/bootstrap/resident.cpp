/*
 * Drives the protected exchanges with an owned daemon process: grants, model inputs, recovery
 * after an overdue acknowledgement, and the stop and replacement around an upgrade. The methods
 * share the OwnedChild, where authority_available says whether grants may be issued, pending_ack
 * marks an answer still due, and registered_inputs lists what recovery has to release. For an
 * upgrade, stop_for_upgrade must succeed before replacement_after_upgrade_stop will start
 * anything. Recovery moves the child into a new Resident and leaves the old one owning nothing.
 */
#include "norvane/desktop/bootstrap/resident.hpp"
#include "norvane/desktop/bootstrap/code_failure.hpp"
#include "norvane/desktop/bootstrap/start_failure.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>

#include <chrono>

#include "norvane/desktop/random_id.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_desktop::bootstrap {

using norvane_platform::FileDescriptor;

namespace {


// A flock lock belongs to the open file description, so the copy shares it and closing one of the
// two does not release it. Close-on-exec keeps the copy out of programs started later.
std::optional<FileDescriptor> duplicate(const FileDescriptor& descriptor) {
  const int copy = ::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::nullopt;
  return FileDescriptor(copy);
}

}  // namespace

// Hands the capability out only after the exchange has succeeded. The registration id is drawn
// separately, so the secret itself never has to identify the exchange.
std::expected<SecretText, std::string> Resident::register_operation(
    const norvane_domain::change::CanonicalDigest& accepted, const norvane_domain::change::RevisionSetV1& revisions,
    std::string_view operation_kind) {
  if (!owned || !owned->authority_available || !owned->running()) return code_failure("TRUSTED_AUTHORITY_UNAVAILABLE");
  OwnedChild& child = *owned;
  // From here on every failure but a refusal loses the authority, including the ones before the exchange.
  auto lose = [&](std::string code) -> std::expected<SecretText, std::string> {
    child.authority_available = false;
    return std::unexpected(std::move(code));
  };
  auto capability_text = random_id();
  if (!capability_text) return lose(capability_text.error());
  SecretText capability(*capability_text);
  // Wipes the plain string over its whole capacity, not just its length. OPENSSL_cleanse is used
  // because an ordinary memset on a buffer about to die may be optimised away.
  OPENSSL_cleanse(capability_text->data(), capability_text->capacity());
  auto registration_id = random_id();
  if (!registration_id) return lose(registration_id.error());
  const auto since_epoch = child.clock->wall().time_since_epoch();
  // A wall clock before 1970 gives a negative count, and the unsigned cast below would turn -1
  // into an expiry in the far future.
  if (since_epoch < std::chrono::seconds(0)) return lose("CLOCK_UNAVAILABLE");
  const auto seconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());

  FrameBuffer frame;
  codec::write_compact(GrantFrame{.registration_id = *registration_id,
                                  .capability = capability,
                                  .operation_kind = std::string(operation_kind),
                                  .accepted_digest = accepted,
                                  .expected_revisions = revisions,
                                  .expires_at_unix = seconds + grant_lifetime_seconds},
                       frame);
  // The newline ends the frame for a line-based reader, which would otherwise keep waiting.
  frame.push_back('\n');
  auto exchange = child.exchange_ack(frame.view(), *registration_id, ProtectedExchangeKind::grant);
  // The failed capability wipes itself on the way out.
  if (!exchange) return std::unexpected(std::move(exchange).error());
  return capability;
}

std::expected<void, std::string> Resident::register_model_input_once(const ComputeCandidateRefV2& candidate,
                                                                     SecretText secret) {
  if (!owned) return code_failure("TRUSTED_AUTHORITY_UNAVAILABLE");
  auto registration_id = random_id();
  if (!registration_id) return std::unexpected(std::move(registration_id).error());
  FrameBuffer frame;
  codec::write_compact(ProtectedInputFrame{.registration_id = *registration_id,
                                           .candidate_ref = candidate.candidate_ref,
                                           .candidate_revision = candidate.candidate_revision,
                                           .secret = std::move(secret)},
                       frame);
  frame.push_back('\n');
  // Recorded before the exchange: if that fails midway the daemon may already hold the input, and
  // recovery or a later release finds it only through this set.
  owned->registered_inputs.insert(candidate.candidate_ref);
  return owned->exchange_ack(frame.view(), *registration_id, ProtectedExchangeKind::input_register);
}

std::expected<void, std::string> Resident::release_model_input(const ComputeCandidateRefV2& candidate) {
  if (!candidate.validate_shape()) {
    return code_failure("PROTECTED_INPUT_INVALID");
  }
  if (!owned || !owned->authority_available || !owned->running()) return code_failure("TRUSTED_AUTHORITY_UNAVAILABLE");
  // An input that was never registered here has nothing to release, so this is success without any
  // exchange.
  if (!owned->registered_inputs.contains(candidate.candidate_ref)) return {};
  return owned->release_input(candidate.candidate_ref);
}

NativeConnectionStatus Resident::native_connection() {
  if (!owned) return NativeConnectionStatus::not_owned;
  // Read once so that the decisions below rest on the same answer. Recovery is offered only with
  // an open shutdown channel, a pending acknowledgement and a running child, the same three
  // conditions recover_authority demands.
  const bool running = owned->running();
  if (owned->authority_available && running) return NativeConnectionStatus::ready;
  if (!owned->shutdown.valid() || !owned->pending_ack) return NativeConnectionStatus::restart_required;
  return running ? NativeConnectionStatus::recovery_required : NativeConnectionStatus::restart_required;
}

std::expected<Resident, std::string> Resident::recover_authority() {
  if (owned && owned->authority_available && owned->running()) return code_failure("AUTHORITY_RECOVERY_NOT_NEEDED");
  // Duplicated before anything is read or moved, so a failure here leaves this Resident and its
  // pending acknowledgement as they were.
  auto lock = duplicate(host_lock);
  if (!lock) return code_failure("HOST_LOCK_UNAVAILABLE");
  if (!owned) return code_failure("AUTHORITY_RECOVERY_NOT_OWNED");
  OwnedChild& child = *owned;
  if (!child.shutdown.valid() || !child.running() || !child.pending_ack) {
    return code_failure("AUTHORITY_RECOVERY_UNAVAILABLE");
  }

  const Monotonic start = child.clock->monotonic();
  // Copied first, because finish_pending_ack may clear pending_ack and the event below still needs
  // the id.
  const std::string registration_id = child.pending_ack->registration_id;
  auto acknowledgement = child.finish_pending_ack();
  child.emit_exchange(ProtectedExchangeKind::recovery, ProtectedExchangePhase::acknowledgement_read, registration_id,
                      start,
                      acknowledgement ? std::nullopt : std::optional(acknowledgement.error()),
                      !acknowledgement);
  if (!acknowledgement) {
    // Only a wait that ran out leaves the acknowledgement pending: it may still come.
    if (child.pending_ack) return code_failure("AUTHORITY_RECOVERY_PENDING");
    return code_failure("AUTHORITY_RECOVERY_UNAVAILABLE");
  }
  // Whether the late frame was accepted or refused, the stream is in step again; inputs of the lost
  // authority must not outlive it.
  const std::set<std::string> inputs = child.registered_inputs;
  // Walks the copy, so a release that alters registered_inputs cannot disturb the loop. The first
  // failure returns before authority_available is set, leaving the child here and the authority
  // withheld.
  for (const std::string& candidate_ref : inputs) {
    if (auto released = child.release_input(candidate_ref); !released) return std::unexpected(released.error());
  }
  child.authority_available = true;

  Resident recovered{std::move(*lock), std::move(owned), control};
  // Makes this Resident test as not owning, whatever the move left behind, so later calls on it
  // get the not-owned answers.
  owned.reset();
  return recovered;
}

std::expected<LauncherUpgradeStatus, std::string> Resident::upgrade_status(UpgradeAction action) {
  if (!owned || !owned->authority_available) return code_failure("UPGRADE_RESIDENT_NOT_OWNED");
  return owned->upgrade_exchange(action);
}

// May be called again after UPGRADE_STOP_PENDING: the shutdown channel is closed by then, so the
// idle check is skipped and only the wait is repeated.
std::expected<void, std::string> Resident::stop_for_upgrade() {
  if (!owned) return code_failure("UPGRADE_RESIDENT_NOT_OWNED");
  if (owned->shutdown.valid()) {
    auto status = upgrade_status(UpgradeAction::status);
    if (!status) return std::unexpected(std::move(status).error());
    if (!status->idle()) return code_failure("UPGRADE_WORK_ACTIVE");
    if (owned->exit_record) owned->exit_record->expect_end();
    // Closing this channel is what sets the stop going, so it comes after the idle check; from
    // here there is no way back to normal service.
    owned->shutdown.reset();
  }
  OwnedChild& child = *owned;
  const Monotonic deadline = child.clock->monotonic() + child.timing.upgrade_exit;
  for (;;) {
    auto exited = child.exited();
    if (!exited) return code_failure("UPGRADE_STOP_FAILED");
    // Tested before the deadline, so a child that has exited counts as stopped even when the time
    // is already up.
    if (*exited) return {};
    if (child.clock->monotonic() >= deadline) return code_failure("UPGRADE_STOP_PENDING");
    child.clock->sleep(child.timing.exit_poll);
  }
}

std::expected<Resident, StartFailure> Resident::replacement_after_upgrade_stop(const Start& start) {
  if (!owned) return failure(StartFailureKind::upgrade_resident_not_owned);
  if (owned->shutdown.valid()) return failure(StartFailureKind::upgrade_resident_not_stopped);
  auto exited = owned->exited();
  if (!exited) return failure(StartFailureKind::upgrade_stop_failed);
  if (!*exited) return failure(StartFailureKind::upgrade_stop_pending);
  // The new start gets its own copy while this Resident keeps the original, so the host lock stays
  // held between the two daemons and no other desktop can take it.
  auto lock = duplicate(host_lock);
  if (!lock) return failure(StartFailureKind::resident_lock_unavailable);
  return start(std::move(*lock));
}

}  // namespace norvane_desktop::bootstrap
