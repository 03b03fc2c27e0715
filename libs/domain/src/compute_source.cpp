/*
 * Applies NORVANE_JSON_DEFINE to the materialization state, placing its JSON codec code here.
 */
#include "norvane/domain/compute/source.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::source {

NORVANE_JSON_DEFINE(MaterializationState);

}  // namespace norvane_domain::compute::source
