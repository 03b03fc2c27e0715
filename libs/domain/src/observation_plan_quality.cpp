/*
 * Emits the JSON codecs for the plan quality samples query, the execution identity and the two
 * filters, inside the namespace that owns the types.
 */
#include "norvane/domain/observation/plan_quality.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::plan_quality {
NORVANE_JSON_DEFINE(PlanCompetenceFilter);
NORVANE_JSON_DEFINE(PlanTrustRowFilterV1);
NORVANE_JSON_DEFINE(PlanQualityExecutionIdentity);
NORVANE_JSON_DEFINE(PlanQualitySamplesQuery);
}  // namespace norvane_domain::observation::plan_quality
