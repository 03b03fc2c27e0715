/*
 * Defines the JSON codecs for agent kinds and ingress protocols.
 */
#include "norvane/domain/agents/profile.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::agents {
NORVANE_JSON_DEFINE(AgentKindV1);
NORVANE_JSON_DEFINE(AgentIngressProtocolV1);
}  // namespace norvane_domain::agents
