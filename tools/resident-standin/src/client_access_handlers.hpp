#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The client-access operations and the named calls of subscriptions, compute management and workers,
// answered from a state a test may script, and the log of raw request lines tests read back.
//
// The state file is one JSON object; every member is optional:
//   "service_status": the data of GetClientServiceStatus;
//   "catalog": {"snapshot_digest", "page_size", "drafts", "plans"}: the catalog that ListAgentPlanCatalog
//   pages; "operations": [{"principal_kind", "operation_kind", "idempotency_key", "view"}]: what
//     FindOperationByIdempotency and CancelOperation find;
//   "data": {"<operation>": value}: the data of an operation without a handler of its own (in place of its
//     reply data file, "fixtures/<operation>.json", which answers by default), of the snapshot reads, and the
//     masked keys "GetComputeKeyMasksV1" answers (one view or a list of views, chosen by source id; refused
//     when the request expects another source revision than the view's);
//   "replies": {"<operation>": [envelope members, ...]}: replies given once each, in order, before any of
//     the above; members not given are those of a succeeded envelope echoing the request id;
//   "delays": {"<operation>": milliseconds}: every answer to the operation is sent that much later.
namespace norvane_standin {

std::expected<void, std::string> load_state(const std::filesystem::path& file, ProductState& state);
std::expected<void, std::string> load_state_text(std::string_view text, ProductState& state);

// Appends the request line as received. A grant's capability is replaced, so no credential reaches the file.
void record_request(const std::filesystem::path& log, std::string_view line,
                    const protocol::LocalControlWireRequestV2& request);

// The next scripted reply for the request's operation, if any is left.
std::optional<protocol::MachineEnvelope> scripted_reply(ProductState& state,
                                                        const protocol::LocalControlWireRequestV2& request);

const std::vector<std::pair<std::string, Handler>>& client_access_handlers();

}  // namespace norvane_standin
