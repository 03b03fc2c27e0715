#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/desktop/bootstrap/channel.hpp"
#include "norvane/desktop/bootstrap/start_failure.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/platform/file_descriptor.hpp"
#include "norvane/product_session/native_connection.hpp"

namespace norvane_client_core {
class Client;
}

namespace norvane_desktop::bootstrap {

using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_product_session::session::NativeConnectionStatus;

// The desktop's hold on the daemon: the spawned child with its protected channel (none for an adopted
// daemon), the control client, and the held host lock. Every operation below blocks its thread and needs
// exclusive access; the native authority keeps the resident behind one lock for that.
struct Resident {
  // Declared first so that it is released last: the host lock stays held until a spawned daemon has stopped.
  norvane_platform::FileDescriptor host_lock;
  std::optional<OwnedChild> owned;
  std::shared_ptr<const norvane_client_core::Client> control;

  // A grant for one confirmed operation: the capability the protected request must carry.
  std::expected<SecretText, std::string> register_operation(const norvane_domain::change::CanonicalDigest& accepted,
                                                            const norvane_domain::change::RevisionSetV1& revisions,
                                                            std::string_view operation_kind);
  // Hands one secret to the daemon. The caller has checked the reference, the secret's size and that the
  // authority is usable; the reference is recorded before the exchange, whatever its outcome.
  std::expected<void, std::string> register_model_input_once(const ComputeCandidateRefV2& candidate,
                                                             SecretText secret);
  std::expected<void, std::string> release_model_input(const ComputeCandidateRefV2& candidate);
  NativeConnectionStatus native_connection();
  // Finishes the owed acknowledgement, releases every registered input and moves the daemon into the
  // returned resident; this one no longer owns it.
  std::expected<Resident, std::string> recover_authority();

  std::expected<LauncherUpgradeStatus, std::string> upgrade_status(UpgradeAction action);
  // Asks a paused, idle daemon to exit and waits for it.
  std::expected<void, std::string> stop_for_upgrade();
  // Starts a new daemon once the old one has exited for an upgrade. `start` is the resident start with the
  // caller's data root, executable and diagnostics; it receives a duplicate of the held host lock.
  using Start = std::function<std::expected<Resident, StartFailure>(norvane_platform::FileDescriptor host_lock)>;
  std::expected<Resident, StartFailure> replacement_after_upgrade_stop(const Start& start);
};

}  // namespace norvane_desktop::bootstrap
