/*
 * Defines the JSON codecs for the managed key view and its availability and per-model status
 * types.
 */
#include "norvane/application_api/compute_read_model/key_view.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_read_model {

NORVANE_JSON_DEFINE(ComputeManagedKeyAvailabilityV2);
NORVANE_JSON_DEFINE(ComputeManagedKeyModelStatusV2);
NORVANE_JSON_DEFINE(ComputeManagedKeyViewV2);

}  // namespace norvane_application_api::compute_read_model
