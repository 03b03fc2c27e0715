#include <array>
#include <algorithm>

#include "norvane/application_api/client_access/operation_view.hpp"
#include "norvane/application_api/client_access/service_status.hpp"

namespace norvane_application_api::client_access {

namespace {

bool same_revisions_and_publication(const ClientServiceStatusV1& earlier, const ClientServiceStatusV1& later) {
  return earlier.revisions.target == later.revisions.target &&
         earlier.revisions.dependencies == later.revisions.dependencies &&
         earlier.active_publication == later.active_publication;
}

bool open_for_changes(const ClientServiceStatusV1& status) {
  return status.recovery_ready && status.mutation_available;
}

}  // namespace

bool same_service_state(const ClientServiceStatusV1& earlier, const ClientServiceStatusV1& later) {
  return same_revisions_and_publication(earlier, later) && earlier.recovery_ready == later.recovery_ready &&
         earlier.mutation_available == later.mutation_available;
}

bool fit_for_launch(const ClientServiceStatusV1& earlier, const ClientServiceStatusV1& later) {
  return open_for_changes(later) && same_revisions_and_publication(earlier, later) && open_for_changes(earlier);
}

bool is_final_state(std::string_view state) {
  static constexpr std::array<std::string_view, 3> final_states = {"succeeded", "needs_attention", "rolled_back"};
  return std::ranges::find(final_states, state) != final_states.end();
}

OperationIdempotencyLookupV1 compute_save_lookup(std::string idempotency_key) {
  return OperationIdempotencyLookupV1{
      .principal_kind = PrincipalKind::interactive_user,
      .operation_kind = "ApplyComputeSave",
      .idempotency_key = std::move(idempotency_key),
      .accepted_digest = CanonicalDigest::of_bytes(std::string_view("subscription-api-sync-lookup/v1")),
      .include_model_budget_conflict = false,
      .include_failure_detail = true,
  };
}

std::string_view code_of(LookupRefusal refusal) {
  switch (refusal) {
    case LookupRefusal::idempotency_key_reused: return "IDEMPOTENCY_KEY_REUSED";
    case LookupRefusal::operation_identity_mismatch: return "OPERATION_IDENTITY_MISMATCH";
    case LookupRefusal::operation_snapshot_stale: return "OPERATION_SNAPSHOT_STALE";
  }
  return "IDEMPOTENCY_KEY_REUSED";
}

std::expected<std::optional<ClientOperationViewV1>, LookupRefusal> judge_lookup(
    SubmissionTrack& submission, OperationIdempotencyResultV1 result) {
  if (!result.operation) {
    if (result.digest_matches) return std::optional<ClientOperationViewV1>();
    return std::unexpected(LookupRefusal::idempotency_key_reused);
  }
  ClientOperationViewV1& view = *result.operation;
  if (submission.operation_id && *submission.operation_id != view.operation_id) {
    return std::unexpected(LookupRefusal::operation_identity_mismatch);
  }
  if (view.sequence < submission.highest_sequence) return std::unexpected(LookupRefusal::operation_snapshot_stale);
  submission.operation_id = view.operation_id;
  if (!result.digest_matches) {
    submission.accepted_digest = view.accepted_digest;
    submission.digest_replaced = true;
  }
  submission.highest_sequence = view.sequence;
  return std::optional<ClientOperationViewV1>(std::move(view));
}

}  // namespace norvane_application_api::client_access
