/*
 * Defines the JSON codecs for the query and the preview of an agent's previous routing.
 */
#include "norvane/application_api/previous_routing/records.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::previous_routing {
NORVANE_JSON_DEFINE(AgentPreviousRoutingQueryV1);
NORVANE_JSON_DEFINE(AgentPreviousRoutingPreviewV1);
}  // namespace norvane_application_api::previous_routing
