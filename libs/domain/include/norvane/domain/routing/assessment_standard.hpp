#pragma once

#include "norvane/domain/json/codec/declare.hpp"

// Whether a judgment's competence assessment follows the standard texts or the user's own.
namespace norvane_domain::routing {

enum class AssessmentStandardV1 { default_, custom };
NORVANE_JSON_ENUM(AssessmentStandardV1, "AssessmentStandardV1", json::codec::EnumOptions{},
                  {AssessmentStandardV1::default_, "default"}, {AssessmentStandardV1::custom, "custom"});

}  // namespace norvane_domain::routing
