/*
 * Defines the JSON codecs for the delegation task view and its content availability type.
 */
#include "norvane/application_api/delegation_tasks/task_view.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::delegation_tasks {
NORVANE_JSON_DEFINE(DelegationContentAvailabilityV1);
NORVANE_JSON_DEFINE(DelegationTaskViewV1);
}  // namespace norvane_application_api::delegation_tasks
