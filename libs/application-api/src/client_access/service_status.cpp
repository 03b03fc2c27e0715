#include "norvane/application_api/client_access/service_status.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::client_access {
NORVANE_JSON_DEFINE(ClientGatewayStateV1);
NORVANE_JSON_DEFINE(PublicationIdentityViewV1);
NORVANE_JSON_DEFINE(ClientServiceStatusV1);
}  // namespace norvane_application_api::client_access
