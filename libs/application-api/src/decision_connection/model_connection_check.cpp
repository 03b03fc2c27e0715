/*
 * Defines the JSON codec for the second version of the model connection check view.
 */
#include "norvane/application_api/decision_connection/model_connection_check.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::decision_connection {

NORVANE_JSON_DEFINE(ModelConnectionCheckViewV2);

}  // namespace norvane_application_api::decision_connection
