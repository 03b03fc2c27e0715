/*
 * Expands the JSON codec definition macro for the decision service change.
 */
#include "norvane/domain/operation/decision_service.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::operation {
NORVANE_JSON_DEFINE(DecisionServiceChangeV1);
}  // namespace norvane_domain::operation
