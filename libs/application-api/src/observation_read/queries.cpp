/*
 * Defines the JSON codecs for the observation status and home value queries and for the value
 * report options.
 */
#include "norvane/application_api/observation_read/queries.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::observation_read {
NORVANE_JSON_DEFINE(ObservationStatusQueryV2);
NORVANE_JSON_DEFINE(ObservationHomeValueQueryV2);
NORVANE_JSON_DEFINE(ObservationValueReportOptionsV2);
NORVANE_JSON_DEFINE(ApiEquivalentValueOptionsV1);
}  // namespace norvane_application_api::observation_read
