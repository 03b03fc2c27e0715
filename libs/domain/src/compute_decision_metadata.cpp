/*
 * Applies NORVANE_JSON_DEFINE to the decision metadata types, which places their JSON codec code
 * in this source.
 */
#include "norvane/domain/compute/decision_metadata.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::decision_metadata {

NORVANE_JSON_DEFINE(MetadataDecisionConditionV1);
NORVANE_JSON_DEFINE(MetadataDecisionConstraintV1);

}  // namespace norvane_domain::compute::decision_metadata
