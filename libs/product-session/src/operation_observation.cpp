/*
 * Ties a submitted operation to the intent behind it and follows it afterwards. IntentEvidence
 * pairs a schema name with a digest of what was asked, so repeating a request gives equal evidence
 * while the schema keeps different kinds of request apart. accepted_operation_view checks the
 * reply to a submission and records the operation's id and sequence in the slot. lookup later
 * finds the operation again by its idempotency key and brings the slot up to date.
 */
#include "norvane/product_session/operation_observation.hpp"

#include "norvane/client_core/client_access.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/product_session/random_id.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_product_session::operation_observation {

namespace json = norvane_domain::json;
namespace client_access = norvane_application_api::client_access;
using norvane_application_api::protocol::ApplyResultV1;

namespace {

// The digest covers the compact JSON array of spec and revisions, in that order. The same spec
// against other revisions is therefore a different intent.
IntentEvidence pair_evidence(std::string_view schema, const ChangeSpecV1& spec, const RevisionSetV1& revisions) {
  json::Array pair;
  pair.push_back(codec::to_value(spec));
  pair.push_back(codec::to_value(revisions));
  return {std::string(schema), CanonicalDigest::of_bytes(json::to_compact(json::Value(std::move(pair))))};
}

}  // namespace

// Writes a two-element JSON array by hand, without spaces. For plan p1 and the name Work the
// digest covers ["p1","Work"]. Any change to these bytes, even an added space, would give other
// evidence for the same rename.
IntentEvidence IntentEvidence::rename(std::string_view plan_id, std::string_view display_name) {
  std::string bytes = "[";
  json::write_string(bytes, plan_id);
  bytes.push_back(',');
  json::write_string(bytes, display_name);
  bytes.push_back(']');
  return {"norvane.desktop-rename-intent/v1", CanonicalDigest::of_bytes(bytes)};
}

IntentEvidence IntentEvidence::plan(const json::Value& change) {
  return {"norvane.desktop-plan-intent/v1", CanonicalDigest::of(change)};
}

IntentEvidence IntentEvidence::subscription_check(const ChangeSpecV1& spec, const RevisionSetV1& revisions) {
  return pair_evidence("norvane.desktop-subscription-check-intent/v1", spec, revisions);
}

IntentEvidence IntentEvidence::model_save(const ChangeSpecV1& spec, const RevisionSetV1& revisions) {
  return pair_evidence("norvane.desktop-model-save-intent/v1", spec, revisions);
}

// Digests the canonical JSON text, whereas the pairs above use the compact text.
IntentEvidence IntentEvidence::worker_dependency_selection(
    const norvane_application_api::worker::WorkerDependenciesSelectRequestV1& request) {
  return {"norvane.desktop-worker-dependency-selection-intent/v1",
          CanonicalDigest::of_bytes(json::to_canonical(codec::to_value(request)))};
}

bool is_terminal(std::string_view state) { return client_access::is_final_state(state); }

Result<std::optional<ClientOperationViewV1>> lookup(const norvane_client_core::Client& client,
                                                    std::optional<SubmittedOperation>& slot) {
  // Nothing submitted is not an error: the caller gets an empty result and no request is sent.
  if (!slot) return std::optional<ClientOperationViewV1>();
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  const client_access::OperationIdempotencyLookupV1 request{
      .principal_kind = slot->principal_kind,
      .operation_kind = slot->operation_kind,
      .idempotency_key = slot->idempotency_key,
      .accepted_digest = slot->accepted_digest,
      .include_model_budget_conflict = true,
      .include_failure_detail = true,
  };
  // The track starts from what the slot already knows. Its values are copied back only when an
  // operation was found, so a failed or empty search leaves the slot as it was and can be
  // repeated.
  client_access::SubmissionTrack track{slot->operation_id, slot->accepted_digest, false, slot->after_sequence};
  auto found = norvane_client_core::find_operation_by_idempotency(client, *request_id, request, track);
  if (!found) return std::unexpected(session::failure_of(std::move(found).error()));
  if (*found) {
    slot->operation_id = track.operation_id;
    slot->accepted_digest = track.accepted_digest;
    slot->after_sequence = track.highest_sequence;
    // This flag is set here and not cleared, so a later lookup without a replaced digest does not
    // undo it.
    if (track.digest_replaced) slot->latest_edit_not_applied = true;
  }
  return std::move(*found);
}

// Writes to submitted only after every check has passed; a rejected reply leaves it unchanged.
Result<ClientOperationViewV1> accepted_operation_view(const MachineEnvelope& envelope, SubmittedOperation& submitted) {
  if (!envelope.operation) return std::unexpected(DesktopFailure::from("RESPONSE_OPERATION_MISSING"));
  if (!envelope.data) return std::unexpected(DesktopFailure::from(failure::response_data_missing));
  auto result = codec::from_value<ApplyResultV1>(*envelope.data);
  if (!result) return std::unexpected(DesktopFailure::from(failure::response_data_invalid));
  const auto& reference = *envelope.operation;
  // The reply names the operation twice, in its data and in the envelope, and both must agree on
  // id and state. The digest must be the submitted one, or the reply belongs to another change.
  if (result->operation_id != reference.operation_id || result->state != reference.state ||
      result->accepted_digest != submitted.accepted_digest) {
    return std::unexpected(DesktopFailure::from("RESPONSE_OPERATION_MISMATCH"));
  }
  submitted.operation_id = reference.operation_id;
  submitted.after_sequence = reference.sequence;
  ClientOperationViewV1 view;
  view.operation_id = reference.operation_id;
  view.state = reference.state;
  view.sequence = reference.sequence;
  view.cancellable = reference.cancellable;
  view.accepted_digest = result->accepted_digest;
  return view;
}

}  // namespace norvane_product_session::operation_observation

namespace norvane_product_session::operation_observation {
NORVANE_JSON_DEFINE(IntentEvidence);
NORVANE_JSON_DEFINE(SubmittedOperation);
}  // namespace norvane_product_session::operation_observation
