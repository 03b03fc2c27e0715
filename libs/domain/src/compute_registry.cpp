/*
 * Applies NORVANE_JSON_DEFINE to the registry types, among them the upstream protocol, which
 * places their JSON codec code in this source.
 */
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::registry {

NORVANE_JSON_DEFINE(UpstreamProtocol);
NORVANE_JSON_DEFINE(BillingClass);
NORVANE_JSON_DEFINE(ConnectionOrigin);
NORVANE_JSON_DEFINE(ConnectorRuntimeKind);
NORVANE_JSON_DEFINE(FreeAccess);
NORVANE_JSON_DEFINE(ProtocolEndpointV1);

}  // namespace norvane_domain::compute::registry
