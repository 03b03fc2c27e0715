/*
 * Defines the JSON codecs for the request, search, content and facts queries and for the routing
 * context with its state types; V1 context types sit beside V2 queries here.
 */
#include "norvane/domain/observation/query_v2.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::query_v2 {

NORVANE_JSON_DEFINE(ObservationRequestQuery);
NORVANE_JSON_DEFINE(ObservationRoutingContextStateV1);
NORVANE_JSON_DEFINE(ObservationRoutingContextNameStateV1);
NORVANE_JSON_DEFINE(ObservationRoutingContextV1);
NORVANE_JSON_DEFINE(ObservationSearchQueryV2);
NORVANE_JSON_DEFINE(ObservationContentQueryV2);
NORVANE_JSON_DEFINE(ObservationFactsQueryV2);

}  // namespace norvane_domain::observation::query_v2
