/*
 * Defines the JSON codecs of the catalog and ancestry queries in this one translation unit.
 */
#include "norvane/domain/observation/content_catalog.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::content_catalog {

NORVANE_JSON_DEFINE(ObservationCatalogQueryV2);
NORVANE_JSON_DEFINE(ObservationAncestryQueryV2);

}  // namespace norvane_domain::observation::content_catalog
