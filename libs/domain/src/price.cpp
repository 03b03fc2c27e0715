/*
 * Expands the JSON codec definition macro for the version 1 price schedule.
 */
#include "norvane/domain/compute/price.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::price {

NORVANE_JSON_DEFINE(PriceScheduleV1);

}  // namespace norvane_domain::compute::price
