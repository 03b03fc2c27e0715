/*
 * Applies NORVANE_JSON_DEFINE to the key budget types, which places their JSON codec code in this
 * source; the budget rules themselves are not enforced by anything here.
 */
#include "norvane/domain/compute/management/key_budget.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::management::key_budget {
NORVANE_JSON_DEFINE(KeyBudgetPeriodV1);
NORVANE_JSON_DEFINE(KeyBudgetRenewalModeV1);
NORVANE_JSON_DEFINE(KeyBudgetRenewalV1);
NORVANE_JSON_DEFINE(KeyBudgetPolicyV1);
NORVANE_JSON_DEFINE(KeyBudgetDefinitionV1);
NORVANE_JSON_DEFINE(KeyBudgetViewV1);
NORVANE_JSON_DEFINE(KeyBudgetAssignmentV1);
NORVANE_JSON_DEFINE(KeyBudgetSelectorV1);
NORVANE_JSON_DEFINE(KeyBudgetEditV1);
}  // namespace norvane_domain::compute::management::key_budget
