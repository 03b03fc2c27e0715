/*
 * Expands the JSON codec definition macro for the reference capability types and the model
 * reference view built in this namespace.
 */
#include "norvane/domain/compute/ratings/reference.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::ratings::reference {

NORVANE_JSON_DEFINE(ReferenceCapabilityStateV1);
NORVANE_JSON_DEFINE(ReferenceCapabilityV1);
NORVANE_JSON_DEFINE(ModelReferenceViewV1);

}  // namespace norvane_domain::compute::ratings::reference
