/*
 * Defines the JSON codecs for request outcomes and tombstone reasons, and holds no projection
 * logic.
 */
#include "norvane/domain/observation/projection.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::projection {

NORVANE_JSON_DEFINE(RequestOutcome);
NORVANE_JSON_DEFINE(TombstoneReason);

}  // namespace norvane_domain::observation::projection
