#include "norvane/domain/routing/decision.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {
NORVANE_JSON_DEFINE(ClassifierAuthHeaderV1);
NORVANE_JSON_DEFINE(DecisionConnectionV1);
NORVANE_JSON_DEFINE(DecisionServiceV1);
}  // namespace norvane_domain::routing
