#include "norvane/domain/observation/plan_quality.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::plan_quality {
NORVANE_JSON_DEFINE(PlanCompetenceFilter);
}  // namespace norvane_domain::observation::plan_quality
