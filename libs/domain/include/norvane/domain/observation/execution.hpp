#pragma once

#include <cstdint>

#include "norvane/domain/json/codec/declare.hpp"

// How the work of an agent turn is attributed to the plans that routed it.
namespace norvane_domain::observation::execution {

namespace codec = json::codec;

enum class AgentTurnAttributionV1 : std::uint8_t { single, mixed, unknown };
NORVANE_JSON_ENUM(AgentTurnAttributionV1, "AgentTurnAttributionV1", codec::EnumOptions{},
                  {AgentTurnAttributionV1::single, "single"}, {AgentTurnAttributionV1::mixed, "mixed"},
                  {AgentTurnAttributionV1::unknown, "unknown"});

}  // namespace norvane_domain::observation::execution
