/*
 * Applies NORVANE_JSON_DEFINE to the metadata record types, which places their JSON codec code in
 * this source.
 */
#include "norvane/domain/compute/model_metadata_records.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::model_metadata_records {

NORVANE_JSON_DEFINE(ProviderMetadataRecordV1);
NORVANE_JSON_DEFINE(MetadataReasoningRenderingHintsV1);
NORVANE_JSON_DEFINE(ModelMetadataRecordV1);

}  // namespace norvane_domain::compute::model_metadata_records
