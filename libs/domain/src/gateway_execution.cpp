/*
 * Builds the JSON codec tables for GatewayAuthenticationSemanticsV1 through the shared define
 * macro.
 */
#include "norvane/domain/routing/gateway_execution.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing::gateway_execution {

NORVANE_JSON_DEFINE(GatewayAuthenticationSemanticsV1);

}  // namespace norvane_domain::routing::gateway_execution
