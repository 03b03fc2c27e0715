#pragma once

#include <vector>

#include "norvane/domain/agents/profile.hpp"
#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_domain::routing {

// The ingress dialects an agent is reported to support, and those it speaks natively. Carried by the plan
// status the daemon reports; nothing here interprets it.
struct AgentProtocolAdviceV1 {
  std::vector<agents::AgentIngressProtocolV1> supported;
  std::vector<agents::AgentIngressProtocolV1> native;
  friend bool operator==(const AgentProtocolAdviceV1&, const AgentProtocolAdviceV1&) = default;
};
NORVANE_JSON_RECORD(AgentProtocolAdviceV1, "AgentProtocolAdviceV1", json::codec::strict,
                    json::codec::field("supported", &AgentProtocolAdviceV1::supported),
                    json::codec::field("native", &AgentProtocolAdviceV1::native));

}  // namespace norvane_domain::routing
