/*
 * Defines the JSON codecs for locating and editing price targets and for querying effective
 * prices. Both groups belong to the same namespace, though their headers are separate.
 */
#include "norvane/application_api/prices/effective.hpp"
#include "norvane/application_api/prices/targets.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::prices {

NORVANE_JSON_DEFINE(PriceTargetLocatorV1);
NORVANE_JSON_DEFINE(PriceRateFieldV1);
NORVANE_JSON_DEFINE(PriceEditContextV1);

NORVANE_JSON_DEFINE(EffectivePriceTargetQueryV2);
NORVANE_JSON_DEFINE(GetEffectivePricesV2);
NORVANE_JSON_DEFINE(EffectivePriceResultItemV2);
NORVANE_JSON_DEFINE(EffectivePricesResultV2);

}  // namespace norvane_application_api::prices
