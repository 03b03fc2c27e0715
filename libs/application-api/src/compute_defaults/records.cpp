/*
 * Defines the JSON codecs for two groups of compute records: key budgets, with their query, result
 * and save request, and model defaults, with their query, fields and result.
 */
#include "norvane/application_api/compute_defaults/defaults.hpp"
#include "norvane/application_api/compute_defaults/key_budgets.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_defaults {

NORVANE_JSON_DEFINE(ComputeKeyBudgetsQueryV1);
NORVANE_JSON_DEFINE(ComputeKeyBudgetsResultV1);
NORVANE_JSON_DEFINE(ComputeKeyBudgetSaveRequestV1);

NORVANE_JSON_DEFINE(ComputeDefaultsQueryV1);
NORVANE_JSON_DEFINE(ComputeDefaultFieldViewV1);
NORVANE_JSON_DEFINE(ComputeModelDefaultsV1);
NORVANE_JSON_DEFINE(ComputeDefaultsResultV1);

}  // namespace norvane_application_api::compute_defaults
