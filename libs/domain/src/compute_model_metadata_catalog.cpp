/*
 * Applies NORVANE_JSON_DEFINE to the catalog and the types around it, which places their JSON
 * codec code in this source.
 */
#include "norvane/domain/compute/model_metadata_catalog.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::model_metadata {

NORVANE_JSON_DEFINE(MetadataAvailabilityV1);
NORVANE_JSON_DEFINE(MetadataBindingCapabilityOverridesV1);
NORVANE_JSON_DEFINE(MetadataEndpointBindingV1);
NORVANE_JSON_DEFINE(MetadataDynamicRouteV1);
NORVANE_JSON_DEFINE(ModelMetadataCatalogV1);

}  // namespace norvane_domain::compute::model_metadata
