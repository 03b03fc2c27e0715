#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_change {

NORVANE_JSON_DEFINE(ComputeModelMembershipV2);
NORVANE_JSON_DEFINE(ComputeCandidateModelFactBasisV2);
NORVANE_JSON_DEFINE(ComputeCandidateInputStateV2);
NORVANE_JSON_DEFINE(ComputeCandidateFactStateV2);
NORVANE_JSON_DEFINE(ComputeCandidateModelViewV2);
NORVANE_JSON_DEFINE(ComputeCandidateProducerV2);
NORVANE_JSON_DEFINE(ComputeCandidateProvenanceKindV2);
NORVANE_JSON_DEFINE(ComputeCheckCorrelationV2);
NORVANE_JSON_DEFINE(ComputeCandidateTargetV2);
NORVANE_JSON_DEFINE(ComputeCandidateIssueV2);
NORVANE_JSON_DEFINE(ComputeCandidateViewV2);

}  // namespace norvane_application_api::compute_change
