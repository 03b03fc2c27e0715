/*
 * Defines the JSON codecs for listing model metadata by page and getting a single entry's detail,
 * with the snapshot reference.
 */
#include "norvane/application_api/model_metadata/paging.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::model_metadata {
NORVANE_JSON_DEFINE(ModelMetadataSnapshotRefV1);
NORVANE_JSON_DEFINE(ListModelMetadataV1);
NORVANE_JSON_DEFINE(GetModelMetadataV1);
NORVANE_JSON_DEFINE(ModelMetadataEntryV1);
NORVANE_JSON_DEFINE(ModelMetadataPageV1);
NORVANE_JSON_DEFINE(ModelMetadataDetailV1);
}  // namespace norvane_application_api::model_metadata
