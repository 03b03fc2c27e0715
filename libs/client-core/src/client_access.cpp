/*
 * Makes three kinds of backend call (service status, plan catalog, operation lookup) and turns
 * each outcome into a typed record or a ClientAccessFailure. The calls share fetch, which takes
 * the reply data as a plain JSON value and decodes it in a second step. The catalog read repeats
 * that call page by page and returns the merged catalog or a failure, never a partial one. The
 * lookup passes its decoded result to judge_lookup with the caller's submission track, and a
 * refusal there becomes an access code.
 */
#include "norvane/client_core/client_access.hpp"

#include <string>

#include "norvane/platform/random_id.hpp"

namespace norvane_client_core {

namespace {

using client_access::AgentPlanCatalogQueryV2;
using client_access::AgentPlanCatalogViewV2;

// The data of a reply to a client-access operation, decoded as Record.
template <class Record, class Payload>
ClientAccessResult<Record> fetch(const Client& client, std::string_view request_id, std::string_view operation,
                                 const Payload& payload) {
  // The data is asked for as a raw JSON value, so that absent data and data of the wrong shape can
  // be told apart below.
  auto reply = query<Payload, norvane_domain::json::Value>(client, request_id, operation, payload);
  if (!reply) return std::unexpected(ClientAccessFailure(reply.error()));
  // Tested before the data: a reply with an error and no data is reported as the backend's
  // failure, not as response_data_missing. The whole reply moves into the failure, so the caller
  // keeps what came with the error.
  if (reply->error) return std::unexpected(ClientAccessFailure(BackendFailure{std::move(*reply)}));
  if (!reply->data) return std::unexpected(ClientAccessFailure(ClientAccessCode::response_data_missing));
  auto record = codec::from_value<Record>(*reply->data);
  if (!record) return std::unexpected(ClientAccessFailure(ClientAccessCode::response_data_invalid));
  return std::move(*record);
}

// A page must be of this catalog's schema, hold no more than was asked for, and, when it follows a cursor,
// name a next page further on in the same snapshot.
bool page_acceptable(const AgentPlanCatalogQueryV2& query, const AgentPlanCatalogViewV2& page) {
  if (page.schema != client_access::agent_plan_catalog_schema) return false;
  // Drafts and plans share one limit: with a limit of 50, 30 drafts and 20 plans pass, 30 and 21
  // do not.
  if (page.drafts.size() + page.plans.size() > query.limit) return false;
  // The first request has no cursor and the last page names no next one; in both cases there are
  // no two cursors to compare.
  if (!page.next_cursor || !query.cursor) return true;
  // The offset must grow strictly: a page asked for at offset 40 may name 41 but not 40, or the
  // caller's loop could fetch the same page again.
  return page.next_cursor->snapshot_digest.text() == query.cursor->snapshot_digest.text() &&
         page.next_cursor->offset > query.cursor->offset;
}

ClientAccessCode access_code_of(client_access::LookupRefusal refusal) {
  switch (refusal) {
    case client_access::LookupRefusal::idempotency_key_reused: return ClientAccessCode::idempotency_key_reused;
    case client_access::LookupRefusal::operation_identity_mismatch:
      return ClientAccessCode::operation_identity_mismatch;
    case client_access::LookupRefusal::operation_snapshot_stale: return ClientAccessCode::operation_snapshot_stale;
  }
  // Reached only by a value that none of the cases names.
  return ClientAccessCode::idempotency_key_reused;
}

}  // namespace

std::string_view code_text(ClientAccessCode code) {
  switch (code) {
    case ClientAccessCode::response_data_missing: return "RESPONSE_DATA_MISSING";
    case ClientAccessCode::response_data_invalid: return "RESPONSE_DATA_INVALID";
    case ClientAccessCode::catalog_page_invalid: return "CATALOG_PAGE_INVALID";
    case ClientAccessCode::catalog_limit_exceeded: return "CATALOG_LIMIT_EXCEEDED";
    case ClientAccessCode::idempotency_key_reused: return "IDEMPOTENCY_KEY_REUSED";
    case ClientAccessCode::operation_identity_mismatch: return "OPERATION_IDENTITY_MISMATCH";
    case ClientAccessCode::operation_snapshot_stale: return "OPERATION_SNAPSHOT_STALE";
    case ClientAccessCode::random_unavailable: return "RANDOM_UNAVAILABLE";
  }
  return "RESPONSE_DATA_INVALID";
}

ClientAccessResult<client_access::ClientServiceStatusV1> client_service_status(const Client& client,
                                                                               std::string_view request_id) {
  return fetch<client_access::ClientServiceStatusV1>(client, request_id, "GetClientServiceStatus",
                                                     ClientEmptyRequestV1{});
}

// Takes no request id from the caller, since one read may need several requests. A failure on a
// later page discards the pages already merged.
ClientAccessResult<AgentPlanCatalogViewV2> read_agent_plan_catalog(const Client& client) {
  AgentPlanCatalogViewV2 merged;
  AgentPlanCatalogQueryV2 query_record{.limit = client_access::catalog_page_limit, .cursor = std::nullopt};
  for (std::size_t page_count = 1;; ++page_count) {
    // Each page is a request of its own and gets a fresh id; without one, nothing is sent for that
    // page.
    auto request_id = norvane_platform::random_id();
    if (!request_id) return std::unexpected(ClientAccessFailure(ClientAccessCode::random_unavailable));
    auto page = fetch<AgentPlanCatalogViewV2>(client, *request_id, "ListAgentPlanCatalog", query_record);
    if (!page) return std::unexpected(std::move(page).error());
    if (!page_acceptable(query_record, *page)) {
      return std::unexpected(ClientAccessFailure(ClientAccessCode::catalog_page_invalid));
    }
    // The records are moved out, so this must come after page_acceptable has counted them. Only
    // the two lists are carried over; the other members of merged keep their initial values.
    merged.plans.insert(merged.plans.end(), std::make_move_iterator(page->plans.begin()),
                        std::make_move_iterator(page->plans.end()));
    merged.drafts.insert(merged.drafts.end(), std::make_move_iterator(page->drafts.begin()),
                         std::make_move_iterator(page->drafts.end()));
    if (!page->next_cursor) return merged;
    query_record.cursor = std::move(page->next_cursor);
    // Checked after the page is merged and known to have a successor. With a count limit of 3, a
    // catalog ending on page 3 is returned, while a third page that names a fourth fails before
    // that is requested.
    if (page_count >= client_access::catalog_page_count_limit) {
      return std::unexpected(ClientAccessFailure(ClientAccessCode::catalog_limit_exceeded));
    }
  }
}

ClientAccessResult<std::optional<client_access::ClientOperationViewV1>> find_operation_by_idempotency(
    const Client& client, std::string_view request_id, const client_access::OperationIdempotencyLookupV1& lookup,
    client_access::SubmissionTrack& submission) {
  auto result =
      fetch<client_access::OperationIdempotencyResultV1>(client, request_id, "FindOperationByIdempotency", lookup);
  // A failed fetch returns before the submission track is handed on, so it leaves the track as it
  // was.
  if (!result) return std::unexpected(std::move(result).error());
  auto judged = client_access::judge_lookup(submission, std::move(*result));
  if (!judged) return std::unexpected(ClientAccessFailure(access_code_of(judged.error())));
  // An empty optional is a success too: callers must test the result first and the operation
  // inside it second.
  return std::move(*judged);
}

}  // namespace norvane_client_core
