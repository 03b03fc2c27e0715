#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/domain/agents/model_budget_conflict.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/operation/failure.hpp"

// The client's view of one daemon operation, and the lookup of an operation by the idempotency key it was
// submitted under, used when the desktop cannot know whether a change reached the daemon.
namespace norvane_application_api::client_access {

namespace codec = norvane_domain::json::codec;
using norvane_domain::change::CanonicalDigest;
using protocol::PrincipalKind;

struct ClientOperationViewV1 {
  std::optional<norvane_domain::agents::AgentModelBudgetConflictV1> model_budget_conflict;
  std::string operation_id;
  // The daemon's vocabulary, carried as is; only the final states below mean something to the desktop.
  std::string state;
  // Raised by the daemon whenever the view changes: a lower one than already seen is an older view.
  std::uint64_t sequence = 0;
  bool cancellable = false;
  CanonicalDigest accepted_digest;
  std::optional<std::string> safe_error_code;
  std::optional<norvane_domain::operation::OperationFailureV1> failure_detail;
  friend bool operator==(const ClientOperationViewV1&, const ClientOperationViewV1&) = default;
};
NORVANE_JSON_RECORD(
    ClientOperationViewV1, "ClientOperationViewV1", codec::strict,
    codec::field("model_budget_conflict", &ClientOperationViewV1::model_budget_conflict).omit_none(),
    codec::field("operation_id", &ClientOperationViewV1::operation_id),
    codec::field("state", &ClientOperationViewV1::state),
    codec::field("sequence", &ClientOperationViewV1::sequence),
    codec::field("cancellable", &ClientOperationViewV1::cancellable),
    codec::field("accepted_digest", &ClientOperationViewV1::accepted_digest),
    codec::field("safe_error_code", &ClientOperationViewV1::safe_error_code).write_null(),
    codec::field("failure_detail", &ClientOperationViewV1::failure_detail).omit_none().omissible_at_end());

// "succeeded", "needs_attention" and "rolled_back": the operation will not change again.
bool is_final_state(std::string_view state);

// The question "which operation do you hold under this key?". Written only.
struct OperationIdempotencyLookupV1 {
  PrincipalKind principal_kind = PrincipalKind::interactive_user;
  // The daemon operation that was submitted, such as "ApplyComputeSave".
  std::string operation_kind;
  std::string idempotency_key;
  CanonicalDigest accepted_digest;
  bool include_model_budget_conflict = false;
  bool include_failure_detail = false;
};
NORVANE_JSON_RECORD(
    OperationIdempotencyLookupV1, "OperationIdempotencyLookupV1", codec::strict,
    codec::field("principal_kind", &OperationIdempotencyLookupV1::principal_kind),
    codec::field("operation_kind", &OperationIdempotencyLookupV1::operation_kind),
    codec::field("idempotency_key", &OperationIdempotencyLookupV1::idempotency_key),
    codec::field("accepted_digest", &OperationIdempotencyLookupV1::accepted_digest),
    codec::field("include_model_budget_conflict", &OperationIdempotencyLookupV1::include_model_budget_conflict)
        .or_default()
        .omit_false(),
    codec::field("include_failure_detail", &OperationIdempotencyLookupV1::include_failure_detail)
        .or_default()
        .omit_false());

struct OperationIdempotencyResultV1 {
  std::optional<ClientOperationViewV1> operation;
  bool digest_matches = false;
};
NORVANE_JSON_RECORD(OperationIdempotencyResultV1, "OperationIdempotencyResultV1", codec::strict,
                    codec::field("operation", &OperationIdempotencyResultV1::operation).write_null(),
                    codec::field("digest_matches", &OperationIdempotencyResultV1::digest_matches));

// The lookup of a compute save known only by its idempotency key: the client has no digest of its own to
// offer, so it sends the digest of a fixed text and asks only for the failure detail.
OperationIdempotencyLookupV1 compute_save_lookup(std::string idempotency_key);

// What the desktop remembers of one submitted change while it follows it.
struct SubmissionTrack {
  std::optional<std::string> operation_id;
  CanonicalDigest accepted_digest;
  // Set when the daemon holds the key under another digest and its digest was taken over.
  bool digest_replaced = false;
  std::uint64_t highest_sequence = 0;
};

enum class LookupRefusal : unsigned char {
  idempotency_key_reused,       // "IDEMPOTENCY_KEY_REUSED"
  operation_identity_mismatch,  // "OPERATION_IDENTITY_MISMATCH"
  operation_snapshot_stale,     // "OPERATION_SNAPSHOT_STALE"
};
std::string_view code_of(LookupRefusal refusal);

// Judges a lookup's answer against what the submission knows: none when no operation is held under the
// key, otherwise the view, with the submission updated. A refusal leaves the submission as it was.
std::expected<std::optional<ClientOperationViewV1>, LookupRefusal> judge_lookup(
    SubmissionTrack& submission, OperationIdempotencyResultV1 result);

}  // namespace norvane_application_api::client_access
