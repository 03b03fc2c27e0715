#pragma once

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_domain::agents {

// The API dialect in which an agent sends its model requests to the local gateway.
enum class AgentIngressProtocolV1 { responses, messages, chat_completions };
NORVANE_JSON_ENUM(AgentIngressProtocolV1, "AgentIngressProtocolV1", json::codec::EnumOptions{},
                  {AgentIngressProtocolV1::responses, "responses"}, {AgentIngressProtocolV1::messages, "messages"},
                  {AgentIngressProtocolV1::chat_completions, "chat_completions"});

}  // namespace norvane_domain::agents
