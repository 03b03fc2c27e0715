/*
 * Defines the JSON codecs for the client and server hellos, principal kinds, protected client
 * grants and local control requests.
 */
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(ClientHelloV1);
NORVANE_JSON_DEFINE(ServerHelloV1);
NORVANE_JSON_DEFINE(PrincipalKind);
NORVANE_JSON_DEFINE(ProtectedClientGrantV2);
NORVANE_JSON_DEFINE(LocalControlWireRequestV2);
}  // namespace norvane_application_api::protocol
