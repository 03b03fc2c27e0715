#pragma once

#include <cstdint>

#include "norvane/domain/json/codec/declare.hpp"

// The plan-quality samples ("plan_quality" view): the scored stages of agent-plan executions, narrowed by
// competence, trust row, execution and score.
namespace norvane_domain::observation::plan_quality {

namespace codec = json::codec;

// Selects samples by the execution competence floor; none means no competence filter.
enum class PlanCompetenceFilter : std::uint8_t { below_floor, meets_floor };
NORVANE_JSON_ENUM(PlanCompetenceFilter, "PlanCompetenceFilter", codec::EnumOptions{},
                  {PlanCompetenceFilter::below_floor, "below_floor"},
                  {PlanCompetenceFilter::meets_floor, "meets_floor"});

}  // namespace norvane_domain::observation::plan_quality
