#include "norvane/domain/routing/assessment.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(AssessmentStandardV1);

}  // namespace norvane_domain::routing
