/*
 * Applies NORVANE_JSON_DEFINE to the model metadata types, which places their JSON codec code in
 * this one source. The macro calls stand in the namespace that the unqualified type names are
 * looked up from, so a type from another namespace needs its own block.
 */
#include "norvane/domain/compute/model_metadata.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::model_metadata {

NORVANE_JSON_DEFINE(MetadataCapabilityStateV1);
NORVANE_JSON_DEFINE(MetadataTokenStateV1);
NORVANE_JSON_DEFINE(MetadataCompletenessV1);
NORVANE_JSON_DEFINE(MetadataCostHintStateV1);
NORVANE_JSON_DEFINE(MetadataReasoningRenderingStateV1);
NORVANE_JSON_DEFINE(MetadataExecutionFitStateV1);
NORVANE_JSON_DEFINE(MetadataUsageScenarioV1);
NORVANE_JSON_DEFINE(MetadataAuthenticationHintV1);
NORVANE_JSON_DEFINE(MetadataTokenLimitV1);
NORVANE_JSON_DEFINE(MetadataExecutionFitV1);
NORVANE_JSON_DEFINE(ModelCapabilityHintsV1);
NORVANE_JSON_DEFINE(ProviderMetadataCompletenessV1);
NORVANE_JSON_DEFINE(ModelMetadataCompletenessV1);
NORVANE_JSON_DEFINE(MetadataEvidenceSourceV1);
NORVANE_JSON_DEFINE(MetadataClientRunV1);
NORVANE_JSON_DEFINE(MetadataProvenanceRefV1);
NORVANE_JSON_DEFINE(MetadataInferenceBasisV1);
NORVANE_JSON_DEFINE(MetadataInferenceRecordKindV1);
NORVANE_JSON_DEFINE(MetadataFieldProvenanceV1);
NORVANE_JSON_DEFINE(MetadataInferenceRuleV1);
NORVANE_JSON_DEFINE(MetadataLimitVariantV1);
NORVANE_JSON_DEFINE(MetadataReasoningHintV1);
NORVANE_JSON_DEFINE(MetadataCanonicalModelV1);
NORVANE_JSON_DEFINE(MetadataProductInterfaceV1);
NORVANE_JSON_DEFINE(MetadataAccessProductV1);

}  // namespace norvane_domain::compute::model_metadata
