/*
 * Holds the one JSON codec definition for the routing timeline query, with no timeline logic.
 */
#include "norvane/domain/observation/routing_timeline.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::routing_timeline {

NORVANE_JSON_DEFINE(RoutingTimelineQueryV1);

}  // namespace norvane_domain::observation::routing_timeline
