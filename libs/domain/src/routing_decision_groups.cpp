/*
 * Defines the JSON conversions of execution groups and model group reasons.
 */
#include "norvane/domain/routing/decision_groups.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(ExecutionGroupV1);
NORVANE_JSON_DEFINE(ModelGroupReasonV1);

}  // namespace norvane_domain::routing
