/*
 * Expands the JSON codec definition macro for versions 2 and 3 of the decision service operation
 * input.
 */
#include "norvane/domain/operation/decision_service_inputs.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::operation {
NORVANE_JSON_DEFINE(DecisionServiceOperationInputV2);
NORVANE_JSON_DEFINE(DecisionServiceOperationInputV3);
}  // namespace norvane_domain::operation
