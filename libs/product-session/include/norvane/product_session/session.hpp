#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/application_api/client_access/plan_catalog.hpp"
#include "norvane/application_api/client_access/service_status.hpp"
#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/compute_change/management_change.hpp"
#include "norvane/application_api/compute_read_model/key_masks.hpp"
#include "norvane/application_api/compute_scan/connection_options.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/client_core/client_access.hpp"
#include "norvane/client_core/named_calls.hpp"
#include "norvane/client_core/typed_call.hpp"
#include "norvane/diagnostics/clock.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/observation/retention_v2.hpp"
#include "norvane/product_session/confirmation.hpp"
#include "norvane/product_session/failure.hpp"
#include "norvane/product_session/native_connection.hpp"
#include "norvane/product_session/operation_observation.hpp"
#include "norvane/product_session/random_id.hpp"
#include "norvane/product_session/session_authority.hpp"
#include "norvane/product_session/subscription.hpp"

// The desktop's session with one running daemon: the client, the authority that wraps the trusted host,
// the confirmation gate and the record of the last submitted mutation. All state is touched under the
// desktop's session lock, one task at a time; the authority, the gate's current generation and the
// subscription's closed flag are shared handles other tasks may also hold.
namespace norvane_product_session::agent_checks {
struct AgentCheckInput;
}
namespace norvane_product_session::prices {
struct PriceEditInput;
}

namespace norvane_product_session::session {

namespace codec = norvane_domain::json::codec;
using authority::HostAuthority;
using authority::SessionAuthority;
using confirmation::ConfirmationGate;
using failure::DesktopFailure;
using norvane_application_api::client_access::AgentPlanCatalogViewV2;
using norvane_application_api::client_access::ClientOperationViewV1;
using norvane_application_api::client_access::ClientServiceStatusV1;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::compute_change::ComputeSubscriptionCheckResultV2;
using norvane_application_api::compute_change::ComputeValidationRefV2;
using norvane_application_api::protocol::ClientFailure;
using norvane_application_api::protocol::MachineEnvelope;
using norvane_client_core::Client;
using norvane_client_core::ClientEmptyRequestV1;
using norvane_client_core::OperationCancelRequestV1;
using operation_observation::IntentEvidence;
using operation_observation::SubmittedOperation;

template <class T>
using Result = std::expected<T, DesktopFailure>;

// The failure of a client-access read, as a command reports it.
DesktopFailure failure_of(norvane_client_core::ClientAccessFailure failure);

// One named operation with a typed request: a fresh request id, one call, and the reply's data read as
// Response. A reply carrying an error is the backend failure whatever its data holds; the status and
// warnings are not looked at; nothing is retried.
template <class Response, class Request>
Result<Response> query(const Client& client, std::string_view operation, const Request& request) {
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  auto reply = norvane_client_core::query<Request, norvane_domain::json::Value>(client, *request_id, operation,
                                                                                request);
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  if (reply->error) return std::unexpected(DesktopFailure::backend(std::move(*reply)));
  if (!reply->data) return std::unexpected(DesktopFailure::from(failure::response_data_missing));
  auto record = codec::from_value<Response>(*reply->data);
  if (!record) return std::unexpected(DesktopFailure::from(failure::response_data_invalid));
  return std::move(*record);
}

// The request of one call that carries the grant the caller registered for exactly this payload, under a
// fresh request id. The grant's text is wiped when the request is released, after its one call.
template <class Payload>
Result<norvane_client_core::LocalControlWireRequestV2> protected_request(std::string_view operation,
                                                                         const Payload& payload,
                                                                         authority::SecretText grant) {
  namespace protocol = norvane_application_api::protocol;
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  return norvane_client_core::protected_request(
      operation, *request_id, payload,
      protocol::ProtectedClientGrantV2{protocol::PrincipalKind::desktop, std::move(grant)});
}

// One such call. The reply comes back as the daemon sent it, an error included; data that does not read as
// Response is the transport's failure.
template <class Response, class Payload>
Result<norvane_application_api::protocol::MachineEnvelopeV2<Response>> protected_query(
    const Client& client, std::string_view operation, const Payload& payload, authority::SecretText grant) {
  auto request = protected_request(operation, payload, std::move(grant));
  if (!request) return std::unexpected(std::move(request).error());
  auto reply = norvane_client_core::call_typed<Response>(client, std::move(*request));
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  return std::move(*reply);
}

// The same call, its reply as the client gave it: parsed, its data not yet read, or (from a dispatcher in
// the process) its wire form.
template <class Payload>
Result<norvane_client_core::CallReply> protected_call(const Client& client, std::string_view operation,
                                                      const Payload& payload, authority::SecretText grant) {
  auto request = protected_request(operation, payload, std::move(grant));
  if (!request) return std::unexpected(std::move(request).error());
  auto reply = client.call(std::move(*request));
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  return std::move(*reply);
}

struct RestoreName {
  std::string plan_id;
  std::string previous_name;
  friend bool operator==(const RestoreName&, const RestoreName&) = default;
};
NORVANE_JSON_RECORD(RestoreName, "RestoreName", codec::strict, codec::field("plan_id", &RestoreName::plan_id),
                    codec::field("previous_name", &RestoreName::previous_name));

// Following the pending operation from the front end.
struct ObservationState {
  std::optional<std::uint64_t> last_sequence;
  std::uint64_t generation = 1;
  bool stopped = false;
};

struct DesktopSnapshot {
  std::optional<NativeConnectionStatus> native_connection;
  ClientServiceStatusV1 service;
  AgentPlanCatalogViewV2 catalog;
  std::optional<DesktopFailure> catalog_error;
  bool trusted_authority = false;
  std::optional<SubmittedOperation> pending;
  std::vector<RestoreName> restore_names;
};
NORVANE_JSON_RECORD(DesktopSnapshot, "DesktopSnapshot", codec::strict,
                    codec::field("native_connection", &DesktopSnapshot::native_connection).omit_none(),
                    codec::field("service", &DesktopSnapshot::service),
                    codec::field("catalog", &DesktopSnapshot::catalog),
                    codec::field("catalog_error", &DesktopSnapshot::catalog_error).write_null(),
                    codec::field("trusted_authority", &DesktopSnapshot::trusted_authority),
                    codec::field("pending", &DesktopSnapshot::pending).write_null(),
                    codec::field("restore_names", &DesktopSnapshot::restore_names));

// The result of an applied change. States: "submitted", "original_operation_restored", "response_unknown",
// "cancelled_before_apply".
struct MutationOutcome {
  std::string state;
  std::optional<ClientOperationViewV1> operation;
};
NORVANE_JSON_RECORD(MutationOutcome, "MutationOutcome", codec::strict,
                    codec::field("state", &MutationOutcome::state),
                    codec::field("operation", &MutationOutcome::operation).write_null());

// What an apply came back with: the daemon's reply, or the transport's failure.
using ApplyReply = std::expected<MachineEnvelope, ClientFailure>;

struct SubscriptionCheckConfirmation;
struct ModelSaveConfirmation;
struct AgentCheckConfirmation;
struct PriceConfirmation;
struct Confirmation;
struct RenameInput;
struct RestoreInput;
struct EditorInput;

class ProductSession {
 public:
  ProductSession(Client client, std::shared_ptr<HostAuthority> host,
                 std::shared_ptr<const norvane_diagnostics::clock::Clock> clock =
                     norvane_diagnostics::clock::system_clock());
  ProductSession(ProductSession&&) = default;
  ProductSession& operator=(ProductSession&&) = default;
  // The authority goes first: when it is the last reference it releases the remaining protected inputs
  // and drops the host, which for a daemon this process spawned stops it.
  ~ProductSession();

  // The service status (its failure ends the snapshot) and the plan catalog (its failure is shown inside).
  Result<DesktopSnapshot> snapshot();
  // Asks the authority for its status once; changes nothing.
  DesktopSnapshot snapshot_from_read(ClientServiceStatusV1 service, Result<AgentPlanCatalogViewV2> catalog);
  // Every outstanding confirmation becomes stale, also when none is open.
  void invalidate_confirmation() { confirmation.invalidate(); }
  void reset_observation();

  // The daemon's view of `pending`; once that operation has ended, its protected inputs are released. A
  // release the host refuses does not fail the lookup: the entry stays for a later lookup or the session's
  // end.
  Result<std::optional<ClientOperationViewV1>> find_pending();
  // The key a repeated preview of the same intent may send again: none when a fresh key is to be drawn.
  Result<std::optional<std::string>> retry_key(const IntentEvidence& intent);
  // Decides from the daemon's own record what became of the apply just sent. A lost reply is looked up by
  // its key, never sent again.
  Result<MutationOutcome> reconcile_apply_response(ApplyReply reply);
  // Releases, in list order, the inputs registered for the apply sent under `idempotency_key`; the first
  // failure is answered at once and the entry stays.
  Result<void> release_pending_model_inputs(std::string_view idempotency_key);

  // ----- plan renames (plan_rename.cpp) -----
  // Checks the rename against the daemon's catalog, has the daemon preview the name-only change and, when
  // the route stays as it is, opens the gate. Nothing is changed when it fails.
  Result<Confirmation> preview(const RenameInput& input);
  // The rename back to the name recorded before the plan's last accepted change; without one,
  // PREVIOUS_NAME_UNAVAILABLE before anything else is looked at.
  Result<Confirmation> preview_restore(const RestoreInput& input);

  // ----- the plan editor (plan_editor.cpp) -----
  // Checks the editor input and the revisions it was opened on against the daemon's catalog, builds the
  // action's change document, has the daemon preview it (a publish is digested here instead) and opens the
  // gate last. Nothing is changed when it fails.
  Result<Confirmation> preview_editor(const EditorInput& input);

  // ----- the route references (route_references.cpp) -----
  // Has the daemon preview a publication checkpoint, which brings the references of the published routes up
  // to date, and opens the gate; applied as a change of the plan "publication/current", never asked in a
  // dialog. Nothing is changed when it fails.
  Result<Confirmation> preview_reference_refresh(std::string_view language);

  // ----- the subscription check (subscription.cpp) -----
  // The flag of the current check interaction; a closed interaction is replaced by a fresh one first.
  std::shared_ptr<std::atomic<bool>> resume_subscription_interaction();
  // Turns the daemon's preview into the check's confirmation and opens the gate. An unchanged repeat of the
  // check in `pending_subscription` keeps that submission's key.
  Result<SubscriptionCheckConfirmation> prepare_subscription_check_confirmation(
      subscription::ComputeSubscriptionCheckPreviewV2 preview, std::string language, std::string idempotency_key,
      std::shared_ptr<std::atomic<bool>> closed);
  // The daemon's view of `pending_subscription`, found by its key; none when empty or unknown to the daemon.
  Result<std::optional<ClientOperationViewV1>> find_subscription();
  Result<ComputeSubscriptionCheckResultV2> subscription_result_for_operation(std::string operation_id);
  // Reads the result of the check in `pending_subscription`, if there is one the daemon knows.
  Result<std::optional<ComputeSubscriptionCheckResultV2>> observe_subscription_check();
  // Forgets the check (and its cancel request) once `result` says it has ended.
  void finish_subscription_hint(const ComputeSubscriptionCheckResultV2& result);
  // Closes the current interaction; then cancels or releases the known check, or, with none known, releases
  // every validation the daemon still lists for a subscription candidate.
  Result<void> close_subscription_check();
  Result<void> apply_subscription_close_policy(const ComputeSubscriptionCheckResultV2& result);
  Result<void> request_subscription_cancel(const std::string& operation_id);
  Result<ComputeSubscriptionCheckResultV2> release_subscription_validation(ComputeValidationRefV2 validation);

  // ----- the compute save (model_save.cpp) -----
  // The language, the change inside the request and its shape, the question with a line for every existing
  // key the save touches, and the gate opened last. The masks are read only when some edit touches a key.
  Result<ModelSaveConfirmation> prepare_model_save_confirmation(
      norvane_application_api::compute_scan::ComputeConnectionApplyRequestV1 request, std::string language);
  // The daemon's masks of the keys of the saved source a change is for; none for a candidate, and none when
  // any read fails: a missing mask only makes a label plainer.
  std::optional<norvane_application_api::compute_read_model::ComputeKeyMasksViewV1> confirmation_key_masks(
      const norvane_application_api::compute_change::ComputeManagementChangeV2& change);

  // ----- prices (prices.cpp) -----
  // The gate, the language, the change, its intent and retry key, the daemon's preview, the apply request under
  // a reused or fresh key, and the gate opened last.
  Result<PriceConfirmation> preview_price(const prices::PriceEditInput& input);

  // ----- agent checks (agent_checks.cpp) -----
  // The check's request, then the snapshot and the authority's readiness, then the gate: an input refusal comes
  // before any daemon call.
  Result<AgentCheckConfirmation> prepare_agent_check(const agent_checks::AgentCheckInput& input);

  // ----- recorded-session deletion (observation_deletion.cpp) -----
  // Each step reads the service status afresh, registers its request's digest with the authority and sends
  // it with that one grant. A daemon refusal of the preview, or a preview of anything but `spec`, is
  // "DELETION_PREVIEW_UNAVAILABLE"; a refusal of the apply "DELETION_NOT_CONFIRMED_REFRESH_REQUIRED".
  Result<norvane_domain::observation::retention_v2::SessionDeletionPreviewV2> deletion_preview(
      const norvane_domain::observation::query::SessionDeletionSpecV1& spec);
  // Deletes what `preview` showed, accepting its change digest.
  Result<norvane_domain::observation::retention_v2::SessionDeletionOutcomeV2> deletion_apply(
      const norvane_domain::observation::retention_v2::SessionDeletionPreviewV2& preview);

  // ----- worker dependencies (worker_dependencies.cpp) -----
  // The dependency view of the selection's harness after its submission was interrupted, with the envelope's
  // operation made the one `operation` shows. A reply with an error is the result unchanged; a missing or
  // invalid view is "RESPONSE_DATA_INVALID".
  Result<norvane_application_api::protocol::MachineEnvelopeV2<
      norvane_application_api::worker::WorkerDependenciesViewV1>>
  recovered_worker_dependency_selection(
      const norvane_application_api::worker::WorkerDependenciesSelectRequestV1& selection,
      const ClientOperationViewV1& operation);

  std::shared_ptr<SessionAuthority> authority;
  Client client;
  std::optional<SubmittedOperation> pending;
  std::optional<SubmittedOperation> pending_subscription;
  ConfirmationGate confirmation;
  std::vector<RestoreName> restore_names;
  std::map<std::string, std::vector<ComputeCandidateRefV2>> pending_model_inputs;
  std::shared_ptr<std::atomic<bool>> subscription_closed = std::make_shared<std::atomic<bool>>(false);
  std::optional<OperationCancelRequestV1> subscription_cancel;
  ObservationState observation;
  // Compared by address only: a check that left the lock finishes on the session it began on.
  std::shared_ptr<const int> identity = std::make_shared<const int>(0);
};

}  // namespace norvane_product_session::session
