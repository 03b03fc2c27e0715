#include "norvane/application_api/client_access/operation_view.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::client_access {
NORVANE_JSON_DEFINE(OperationIdempotencyResultV1);
}  // namespace norvane_application_api::client_access

namespace norvane_application_api::client_access {
NORVANE_JSON_DEFINE(ClientOperationViewV1);
NORVANE_JSON_DEFINE(OperationIdempotencyLookupV1);
}  // namespace norvane_application_api::client_access
