/*
 * Defines the JSON codecs for the observation read request, its schema and its intent.
 */
#include "norvane/application_api/observation_read/request.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::observation_read {
NORVANE_JSON_DEFINE(ObservationReadSchemaV2);
NORVANE_JSON_DEFINE(ObservationReadIntentV2);
NORVANE_JSON_DEFINE(ObservationReadRequestV2);
}  // namespace norvane_application_api::observation_read
