#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/application_api/protocol/agent_check.hpp"
#include "norvane/domain/json/codec.hpp"

// Checking a coding agent: its native authentication, its task collaboration, or a live check that makes real
// (possibly charged) model calls through the router and is confirmed in the page first. The page's input
// becomes the daemon's request here; the confirmation, its text and the judging of a live answer live with it.
namespace norvane_product_session::agent_checks {

namespace codec = norvane_domain::json::codec;
using norvane_application_api::protocol::AgentCheckRequestV1;
using norvane_application_api::protocol::AgentModelCheckTargetV2;

inline constexpr char agent_input_invalid[] = "AGENT_INPUT_INVALID";

// What the page asks to check. A missing scope is the native authentication; a target goes with "live" only.
struct AgentCheckInput {
  std::string agent_id;
  std::string language;
  std::optional<std::string> scope;
  std::optional<AgentModelCheckTargetV2> target;
};
NORVANE_JSON_RECORD(AgentCheckInput, "AgentCheckInput", codec::strict,
                    codec::field("agent_id", &AgentCheckInput::agent_id),
                    codec::field("language", &AgentCheckInput::language),
                    codec::field("scope", &AgentCheckInput::scope).omit_none(),
                    codec::field("target", &AgentCheckInput::target).omit_none());

// The daemon's request for the input: the language, the scope, the agent's accepted scopes and live surfaces,
// and the target's own rule. Every refusal is "AGENT_INPUT_INVALID".
std::expected<AgentCheckRequestV1, std::string_view> request(const AgentCheckInput& input);

// The text a live check asks with, in English or Chinese.
std::string live_message(const AgentModelCheckTargetV2& target, bool english);

}  // namespace norvane_product_session::agent_checks
