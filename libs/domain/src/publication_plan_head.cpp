/*
 * Expands the JSON codec definition macro for plan heads, their lifecycle and execution
 * references.
 */
#include "norvane/domain/publication/plan_head.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::publication {
NORVANE_JSON_DEFINE(PlanExecutionRef);
NORVANE_JSON_DEFINE(PlanLifecycleV1);
NORVANE_JSON_DEFINE(PlanHeadV1);
}  // namespace norvane_domain::publication
