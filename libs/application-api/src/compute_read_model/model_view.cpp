/*
 * Defines the JSON codecs for the managed model view and the availability, price context and
 * presentation types that go with it.
 */
#include "norvane/application_api/compute_read_model/model_view.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_read_model {

NORVANE_JSON_DEFINE(ComputeModelAvailabilityV1);
NORVANE_JSON_DEFINE(ComputeModelAvailabilityReasonV1);
NORVANE_JSON_DEFINE(ComputePriceContextV1);
NORVANE_JSON_DEFINE(ComputeModelPresentationV1);
NORVANE_JSON_DEFINE(ComputeManagedModelViewV2);

}  // namespace norvane_application_api::compute_read_model
