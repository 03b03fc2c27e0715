#pragma once

#include <cstdint>

#include "norvane/domain/json/codec/declare.hpp"

// The verdicts the daemon gives on an agent's wiring to the router. The desktop passes them on and compares
// only "configured" itself.
namespace norvane_application_api::agent_settings {

namespace codec = norvane_domain::json::codec;

// The state of one settings facet (model, collaboration or management skill).
enum class AgentModelSettingsStateV2 : std::uint8_t {
  not_configured,
  configured,
  restored,
  drift,
  pending,
  needs_attention,
};
NORVANE_JSON_ENUM(AgentModelSettingsStateV2, "AgentModelSettingsStateV2", codec::EnumOptions{},
                  {AgentModelSettingsStateV2::not_configured, "not_configured"},
                  {AgentModelSettingsStateV2::configured, "configured"},
                  {AgentModelSettingsStateV2::restored, "restored"},
                  {AgentModelSettingsStateV2::drift, "drift"},
                  {AgentModelSettingsStateV2::pending, "pending"},
                  {AgentModelSettingsStateV2::needs_attention, "needs_attention"});

// The check state of one agent surface.
enum class AgentModelCheckStateV2 : std::uint8_t { not_verified, passed, failed };
NORVANE_JSON_ENUM(AgentModelCheckStateV2, "AgentModelCheckStateV2", codec::EnumOptions{},
                  {AgentModelCheckStateV2::not_verified, "not_verified"},
                  {AgentModelCheckStateV2::passed, "passed"}, {AgentModelCheckStateV2::failed, "failed"});

}  // namespace norvane_application_api::agent_settings
