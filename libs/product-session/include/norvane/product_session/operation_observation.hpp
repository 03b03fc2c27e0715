#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/application_api/client_access/operation_view.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/application_api/worker/select_request.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/product_session/failure.hpp"

// What a confirmed change was submitted as, and what the daemon's own record of its idempotency key says
// became of it.
namespace norvane_product_session::operation_observation {

namespace codec = norvane_domain::json::codec;
using failure::DesktopFailure;
using norvane_application_api::client_access::ClientOperationViewV1;
using norvane_application_api::protocol::MachineEnvelope;
using norvane_application_api::protocol::PrincipalKind;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::ChangeSpecV1;
using norvane_domain::change::RevisionSetV1;

template <class T>
using Result = std::expected<T, DesktopFailure>;

// What the user asked for, so that the same request is recognised when it is previewed again.
struct IntentEvidence {
  std::string schema;
  CanonicalDigest digest;
  friend bool operator==(const IntentEvidence&, const IntentEvidence&) = default;

  // Digests the compact array of the two texts, ["plan-a","Fast lane"].
  static IntentEvidence rename(std::string_view plan_id, std::string_view display_name);
  // A plan change document (content, draft, lifecycle or checkpoint): the canonical digest of its JSON.
  static IntentEvidence plan(const norvane_domain::json::Value& change);
  // Digest the compact pair [change, revisions].
  static IntentEvidence subscription_check(const ChangeSpecV1& spec, const RevisionSetV1& revisions);
  static IntentEvidence model_save(const ChangeSpecV1& spec, const RevisionSetV1& revisions);
  // Digests the request's canonical JSON.
  static IntentEvidence worker_dependency_selection(
      const norvane_application_api::worker::WorkerDependenciesSelectRequestV1& request);
};
NORVANE_JSON_RECORD(IntentEvidence, "IntentEvidence", codec::strict,
                    codec::field("schema", &IntentEvidence::schema),
                    codec::field("digest", &IntentEvidence::digest));

// The mutation last submitted under an idempotency key, as the session follows it.
struct SubmittedOperation {
  std::string plan_id;
  PrincipalKind principal_kind = PrincipalKind::interactive_user;
  std::string operation_kind;
  std::string idempotency_key;
  // What the daemon is expected to hold under the key; taken over from the daemon when it holds another
  // change there.
  CanonicalDigest accepted_digest;
  std::optional<std::string> operation_id;
  // A later view must not go below it.
  std::uint64_t after_sequence = 0;
  std::optional<IntentEvidence> intent;
  // Once set, never cleared: the daemon kept an earlier change under the key.
  bool latest_edit_not_applied = false;
  friend bool operator==(const SubmittedOperation&, const SubmittedOperation&) = default;
};
NORVANE_JSON_RECORD(SubmittedOperation, "SubmittedOperation", codec::strict,
                    codec::field("plan_id", &SubmittedOperation::plan_id),
                    codec::field("principal_kind", &SubmittedOperation::principal_kind),
                    codec::field("operation_kind", &SubmittedOperation::operation_kind),
                    codec::field("idempotency_key", &SubmittedOperation::idempotency_key),
                    codec::field("accepted_digest", &SubmittedOperation::accepted_digest),
                    codec::field("operation_id", &SubmittedOperation::operation_id).write_null(),
                    codec::field("after_sequence", &SubmittedOperation::after_sequence),
                    codec::field("intent", &SubmittedOperation::intent).write_null(),
                    codec::field("latest_edit_not_applied", &SubmittedOperation::latest_edit_not_applied));

// "succeeded", "needs_attention" and "rolled_back"; every other state is in progress.
bool is_terminal(std::string_view state);

// The daemon's current view of the slot's operation, none when the slot is empty (nothing is sent) or the
// daemon holds nothing under the key. An accepted view updates the slot; a refused one leaves it as it was.
Result<std::optional<ClientOperationViewV1>> lookup(const norvane_client_core::Client& client,
                                                    std::optional<SubmittedOperation>& slot);

// The view of an apply the daemon accepted, checked against what was submitted; records the operation id
// and sequence in the submission.
Result<ClientOperationViewV1> accepted_operation_view(const MachineEnvelope& envelope, SubmittedOperation& submitted);

}  // namespace norvane_product_session::operation_observation
