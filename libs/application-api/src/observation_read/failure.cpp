/*
 * Defines the JSON codecs for an observation read failure and its reason type.
 */
#include "norvane/application_api/observation_read/failure.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::observation_read {
NORVANE_JSON_DEFINE(ObservationReadFailureReasonV1);
NORVANE_JSON_DEFINE(ObservationReadFailureV1);
}  // namespace norvane_application_api::observation_read
