/*
 * Defines the JSON codecs for the decision service view and for the V2 and V3 service lists.
 */
#include "norvane/application_api/decision_connection/services.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::decision_connection {

NORVANE_JSON_DEFINE(DecisionServicesSchemaV3);
NORVANE_JSON_DEFINE(DecisionServiceViewV2);
NORVANE_JSON_DEFINE(DecisionServicesV2);
NORVANE_JSON_DEFINE(DecisionServicesV3);

}  // namespace norvane_application_api::decision_connection
