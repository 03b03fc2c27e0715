/*
 * Defines the JSON codecs for the delegation run view, its scope and accepted-time state.
 */
#include "norvane/application_api/delegation_tasks/run_view.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::delegation_tasks {
NORVANE_JSON_DEFINE(DelegationAcceptedTimeStateV1);
NORVANE_JSON_DEFINE(DelegationRunScopeV1);
NORVANE_JSON_DEFINE(DelegationRunViewV1);
}  // namespace norvane_application_api::delegation_tasks
