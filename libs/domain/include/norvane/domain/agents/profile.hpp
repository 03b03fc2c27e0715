#pragma once

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_domain::agents {

// Which outside coding agent a value speaks of.
enum class AgentKindV1 { codex, claude_code, qoder, pi, deepseek_harness, opencode, hermes };
NORVANE_JSON_ENUM(AgentKindV1, "AgentKindV1", json::codec::strings_only, {AgentKindV1::codex, "codex"},
                  {AgentKindV1::claude_code, "claude_code"}, {AgentKindV1::qoder, "qoder"},
                  {AgentKindV1::pi, "pi"}, {AgentKindV1::deepseek_harness, "deepseek_harness"},
                  {AgentKindV1::opencode, "opencode"}, {AgentKindV1::hermes, "hermes"});

// The API dialect in which an agent sends its model requests to the local gateway.
enum class AgentIngressProtocolV1 { responses, messages, chat_completions };
NORVANE_JSON_ENUM(AgentIngressProtocolV1, "AgentIngressProtocolV1", json::codec::strings_only,
                  {AgentIngressProtocolV1::responses, "responses"}, {AgentIngressProtocolV1::messages, "messages"},
                  {AgentIngressProtocolV1::chat_completions, "chat_completions"});

}  // namespace norvane_domain::agents
