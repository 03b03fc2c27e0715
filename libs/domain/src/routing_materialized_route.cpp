/*
 * Expands NORVANE_JSON_DEFINE for two routing types within the namespace that declares them.
 */
#include "norvane/domain/routing/materialized_route.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(MaterializedCostPolicyV1);
NORVANE_JSON_DEFINE(RequestOwnedRouteV1);

}  // namespace norvane_domain::routing
