/*
 * Applies NORVANE_JSON_DEFINE to the key spend settlement, placing its JSON codec code here.
 */
#include "norvane/domain/compute/management/key_spend.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::management::key_spend {

NORVANE_JSON_DEFINE(KeySpendSettlementV1);

}  // namespace norvane_domain::compute::management::key_spend
