/*
 * Defines the JSON codec for the request that applies a price override.
 */
#include "norvane/application_api/prices/price_override.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::prices {
NORVANE_JSON_DEFINE(ApplyPriceOverrideChangeV2);
}  // namespace norvane_application_api::prices
