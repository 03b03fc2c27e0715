/*
 * Emits the JSON codecs for a decision failure and its kind, both at version V1.
 */
#include "norvane/domain/observation/decision_failure.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::decision_failure {

NORVANE_JSON_DEFINE(DecisionFailureKindV1);
NORVANE_JSON_DEFINE(DecisionFailureV1);

}  // namespace norvane_domain::observation::decision_failure
