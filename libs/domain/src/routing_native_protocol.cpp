/*
 * Expands NORVANE_JSON_DEFINE for AgentProtocolAdviceV1 within its own namespace.
 */
#include "norvane/domain/routing/native_protocol.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(AgentProtocolAdviceV1);

}  // namespace norvane_domain::routing
