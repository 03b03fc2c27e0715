/*
 * Defines the JSON codecs for the requests to preview and apply an observation deletion.
 */
#include "norvane/application_api/observation_read/deletion.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::observation_read {
NORVANE_JSON_DEFINE(ObservationDeletePreviewRequestV2);
NORVANE_JSON_DEFINE(ObservationDeleteApplyRequestV2);
}  // namespace norvane_application_api::observation_read
