/*
 * Holds the single out-of-line JSON codec definition for agent turn attribution.
 */
#include "norvane/domain/observation/execution.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::execution {

NORVANE_JSON_DEFINE(AgentTurnAttributionV1);

}  // namespace norvane_domain::observation::execution
