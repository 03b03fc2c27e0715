#pragma once

#include <string_view>

#include "norvane/domain/json/codec/held.hpp"

// Deliberately minimal: advice on an agent's protocol support ("supported", "native"), carried as the JSON it
// came in until the judge protocol arrives.
namespace norvane_domain::judgment {

NORVANE_HELD_RECORD(AgentProtocolAdviceV1, object_or_array);

}  // namespace norvane_domain::judgment
