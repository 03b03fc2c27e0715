/*
 * Reads the daemon's state into a desktop snapshot and settles what became of the change the
 * session last submitted. The shared state is pending: a lookup with the daemon can update it,
 * retry_key decides from it whether its idempotency key may be sent again, and
 * reconcile_apply_response turns an apply reply into an outcome or clears it. Once a lookup shows
 * a terminal state, the model inputs kept for that key are released through the authority.
 */
#include "norvane/product_session/session.hpp"

#include "norvane/application_api/protocol/error.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/product_session/trial_agents.hpp"

namespace norvane_product_session::session {

using norvane_application_api::protocol::ErrorCode;

// The first two alternatives are tested for and the last is taken as given, so std::get throws if
// the variant holds anything else.
DesktopFailure failure_of(norvane_client_core::ClientAccessFailure failure) {
  if (auto* transport = std::get_if<ClientFailure>(&failure)) return DesktopFailure::transport(*transport);
  if (auto* backend = std::get_if<norvane_client_core::BackendFailure>(&failure)) {
    return DesktopFailure::backend(std::move(backend->envelope));
  }
  return DesktopFailure::from(norvane_client_core::code_text(std::get<norvane_client_core::ClientAccessCode>(failure)));
}

ProductSession::ProductSession(Client client_, std::shared_ptr<HostAuthority> host,
                               std::shared_ptr<const norvane_diagnostics::clock::Clock> clock)
    : authority(std::make_shared<SessionAuthority>(std::move(host))),
      client(std::move(client_)),
      confirmation(std::move(clock)) {}

// Gives up this session's share of the authority before the other members are destroyed. If it was
// the last share, SessionAuthority's destructor releases the remaining inputs to the host.
ProductSession::~ProductSession() { authority.reset(); }

Result<DesktopSnapshot> ProductSession::snapshot() {
  auto service = query<ClientServiceStatusV1>(client, "GetClientServiceStatus", ClientEmptyRequestV1{});
  if (!service) return std::unexpected(std::move(service).error());
  // A catalog failure is kept as a value instead of being returned, because the service status is
  // still worth showing without a catalog. It ends up in catalog_error, whereas a failed service
  // query above ends the whole call.
  Result<AgentPlanCatalogViewV2> catalog = [&]() -> Result<AgentPlanCatalogViewV2> {
    auto read = norvane_client_core::read_agent_plan_catalog(client);
    if (!read) return std::unexpected(failure_of(std::move(read).error()));
    return std::move(*read);
  }();
  return snapshot_from_read(std::move(*service), std::move(catalog));
}

DesktopSnapshot ProductSession::snapshot_from_read(ClientServiceStatusV1 service,
                                                   Result<AgentPlanCatalogViewV2> catalog) {
  DesktopSnapshot snapshot;
  snapshot.service = std::move(service);
  if (catalog) {
    snapshot.catalog = std::move(*catalog);
  } else {
    snapshot.catalog_error = std::move(catalog).error();
  }
  snapshot.native_connection = authority->native_connection();
  // Derived from the value just stored, so the flag and the status in one snapshot agree; asking
  // the host twice could give two answers.
  snapshot.trusted_authority = trial_agents::trusted(snapshot.native_connection);
  snapshot.pending = pending;
  snapshot.restore_names = restore_names;
  return snapshot;
}

void ProductSession::reset_observation() {
  observation.generation += 1;
  observation.last_sequence.reset();
  observation.stopped = false;
}

// Forgets the entry only after every candidate was released. The first refusal returns with the
// whole entry still in place, so a later call starts again from the first candidate;
// SessionAuthority answers success for a well-formed one it no longer holds. An unknown key is a
// success too.
Result<void> ProductSession::release_pending_model_inputs(std::string_view idempotency_key) {
  auto entry = pending_model_inputs.find(std::string(idempotency_key));
  if (entry == pending_model_inputs.end()) return {};
  for (const auto& candidate : entry->second) {
    auto released = authority->release_model_input(candidate);
    if (!released) return std::unexpected(DesktopFailure::from(released.error()));
  }
  pending_model_inputs.erase(entry);
  return {};
}

Result<std::optional<ClientOperationViewV1>> ProductSession::find_pending() {
  auto view = operation_observation::lookup(client, pending);
  if (!view || !*view) return view;
  if (operation_observation::is_terminal((*view)->state) && pending) {
    // The operation has ended whatever the host says: a refused release keeps the entry, and the host's
    // channel has recorded the failed exchange.
    (void)release_pending_model_inputs(pending->idempotency_key);
  }
  return view;
}

// Decides which key an intent may use. Empty means a fresh one: nothing is pending, the pending
// intent differs, or its operation has ended. The remembered key comes back when the daemon has no
// operation for it. An operation still running is an error, so the same intent is not started
// twice.
Result<std::optional<std::string>> ProductSession::retry_key(const IntentEvidence& intent) {
  if (!pending || !pending->intent || *pending->intent != intent) return std::optional<std::string>();
  // Kept from before the lookup, which can change pending. The error below needs both the flag and
  // an operation id that changed during this call; the flag with an unchanged id does not stop a
  // retry.
  const auto remembered = pending->operation_id;
  auto view = find_pending();
  if (!view) return std::unexpected(std::move(view).error());
  if (pending && pending->latest_edit_not_applied && pending->operation_id != remembered) {
    return std::unexpected(DesktopFailure::from("LATEST_EDIT_NOT_APPLIED"));
  }
  if (!*view) {
    // The earlier apply never took effect: the same key may be sent again.
    if (!pending) return std::optional<std::string>();
    return std::optional<std::string>(pending->idempotency_key);
  }
  if (operation_observation::is_terminal((*view)->state)) return std::optional<std::string>();
  return std::unexpected(DesktopFailure::from("OPERATION_IN_PROGRESS"));
}

// Expects pending to describe the apply that was just sent. Without a reply the daemon's record
// decides; a reply with an operation, or without an error, is matched against pending; an error
// alone means the change was refused.
Result<MutationOutcome> ProductSession::reconcile_apply_response(ApplyReply reply) {
  reset_observation();
  auto outcome = [&](ClientOperationViewV1 view) -> Result<MutationOutcome> {
    // Read when the outcome is built, so a flag set on pending by a lookup in this call is seen.
    const bool restored = pending && pending->latest_edit_not_applied;
    return MutationOutcome{restored ? "original_operation_restored" : "submitted", std::move(view)};
  };

  if (!reply) {
    // Whether or not the request left, the daemon's record of the key decides; it is never sent again.
    auto view = find_pending();
    if (!view) return std::unexpected(std::move(view).error());
    // An empty view proves neither success nor failure. This branch leaves pending alone, so
    // retry_key can still offer the same key for the same intent.
    if (!*view) return MutationOutcome{"response_unknown", std::nullopt};
    return outcome(std::move(**view));
  }

  MachineEnvelope& envelope = *reply;
  if (!envelope.error || envelope.operation) {
    if (!pending) return std::unexpected(DesktopFailure::from("RESPONSE_OPERATION_MISSING"));
    auto accepted = operation_observation::accepted_operation_view(envelope, *pending);
    if (!accepted) return std::unexpected(std::move(accepted).error());
    if (accepted->state != "rolled_back" && accepted->state != "needs_attention") {
      return outcome(std::move(*accepted));
    }
    // The reference alone does not say why; the daemon's full record does.
    auto view = find_pending();
    if (!view) return std::unexpected(std::move(view).error());
    if (!*view) return std::unexpected(DesktopFailure::from("OPERATION_RESULT_UNVERIFIED"));
    return outcome(std::move(**view));
  }

  // A reused key means the daemon has met it before, so the operation under it is looked for
  // before the error is believed. If none is found, the error is handled like the others.
  if (envelope.error->code == ErrorCode::idempotency_key_reused) {
    auto view = find_pending();
    if (!view) return std::unexpected(std::move(view).error());
    if (*view) return outcome(std::move(**view));
  }
  // With pending gone, the next equal intent gets a fresh key from retry_key.
  pending.reset();
  return std::unexpected(DesktopFailure::backend(std::move(envelope)));
}

}  // namespace norvane_product_session::session

namespace norvane_product_session::session {
NORVANE_JSON_DEFINE(RestoreName);
NORVANE_JSON_DEFINE(DesktopSnapshot);
NORVANE_JSON_DEFINE(MutationOutcome);
}  // namespace norvane_product_session::session
