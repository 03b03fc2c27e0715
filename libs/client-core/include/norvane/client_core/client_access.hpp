#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <variant>

#include "norvane/application_api/client_access/operation_view.hpp"
#include "norvane/application_api/client_access/plan_catalog.hpp"
#include "norvane/application_api/client_access/service_status.hpp"
#include "norvane/client_core/typed_call.hpp"

// The client-access reads: the service's status, the whole plan catalog page by page, and the operation
// held under an idempotency key. Each ends with its record or with one failure: the transport's, the
// daemon's whole error envelope, or a code of the desktop's own.
namespace norvane_client_core {

namespace client_access = norvane_application_api::client_access;

enum class ClientAccessCode : unsigned char {
  response_data_missing,        // "RESPONSE_DATA_MISSING"
  response_data_invalid,        // "RESPONSE_DATA_INVALID"
  catalog_page_invalid,         // "CATALOG_PAGE_INVALID"
  catalog_limit_exceeded,       // "CATALOG_LIMIT_EXCEEDED"
  idempotency_key_reused,       // "IDEMPOTENCY_KEY_REUSED"
  operation_identity_mismatch,  // "OPERATION_IDENTITY_MISMATCH"
  operation_snapshot_stale,     // "OPERATION_SNAPSHOT_STALE"
  random_unavailable,           // "RANDOM_UNAVAILABLE"
};
std::string_view code_text(ClientAccessCode code);

// The daemon's reply that carried an error, whole.
struct BackendFailure {
  MachineEnvelope envelope;
};

using ClientAccessFailure = std::variant<ClientFailure, BackendFailure, ClientAccessCode>;

template <class T>
using ClientAccessResult = std::expected<T, ClientAccessFailure>;

// "GetClientServiceStatus".
ClientAccessResult<client_access::ClientServiceStatusV1> client_service_status(const Client& client,
                                                                               std::string_view request_id);

// Every page of "ListAgentPlanCatalog", merged in page order. Each page is a request of its own under a
// fresh random request id; when the entropy source fails, the read ends with "RANDOM_UNAVAILABLE". A catalog
// whose snapshot changes while it is paged fails the read rather than restarting it; at most
// catalog_page_count_limit pages are asked for.
ClientAccessResult<client_access::AgentPlanCatalogViewV2> read_agent_plan_catalog(const Client& client);

// "FindOperationByIdempotency", judged against what the submission knows (which it updates only when the
// view is accepted). None when the daemon holds no operation under the key.
ClientAccessResult<std::optional<client_access::ClientOperationViewV1>> find_operation_by_idempotency(
    const Client& client, std::string_view request_id, const client_access::OperationIdempotencyLookupV1& lookup,
    client_access::SubmissionTrack& submission);

}  // namespace norvane_client_core
