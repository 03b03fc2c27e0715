/*
 * Applies NORVANE_JSON_DEFINE to the model default types, which places their JSON codec code in
 * this source and holds no other logic.
 */
#include "norvane/domain/compute/management/defaults.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::management::defaults {
NORVANE_JSON_DEFINE(ModelDefaultFieldV1);
NORVANE_JSON_DEFINE(OfficialModelLocatorV1);
NORVANE_JSON_DEFINE(ModelDefaultValueV1);
NORVANE_JSON_DEFINE(ModelDefaultPreferenceV1);
}  // namespace norvane_domain::compute::management::defaults
