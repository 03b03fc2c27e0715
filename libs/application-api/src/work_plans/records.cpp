/*
 * Defines the JSON codecs for work plan views, their list and their availability.
 */
#include "norvane/application_api/work_plans/records.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::work_plans {
NORVANE_JSON_DEFINE(WorkPlanAvailabilityV1);
NORVANE_JSON_DEFINE(WorkPlanViewV1);
NORVANE_JSON_DEFINE(WorkPlanListV1);
}  // namespace norvane_application_api::work_plans
