#pragma once

#include <variant>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/decision.hpp"
#include "norvane/domain/routing/decision_v2.hpp"
#include "norvane/domain/routing/decision_v3.hpp"

namespace norvane_domain::routing {

// A decision service of any version, in the service's own form with no tag: one listing holds all three.
// The forms never collide, since every reader refuses members it does not know and the schemas differ.
struct DecisionServiceRecord : std::variant<DecisionServiceV1, DecisionServiceV2, DecisionServiceV3> {
  using variant::variant;
};
NORVANE_JSON_UNION(DecisionServiceRecord, "DecisionServiceRecord", json::codec::untagged,
                   json::codec::alternative<DecisionServiceV1>(), json::codec::alternative<DecisionServiceV2>(),
                   json::codec::alternative<DecisionServiceV3>());

}  // namespace norvane_domain::routing
