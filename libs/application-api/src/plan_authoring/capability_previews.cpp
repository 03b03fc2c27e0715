/*
 * Defines the JSON codecs for capability previews of three clients, together with the modalities,
 * reasoning controls, limits, issues and unavailability reasons listed beside them. It holds codec
 * definitions alone, so the shape of each type is settled where it is declared.
 */
#include "norvane/application_api/plan_authoring/capability_previews.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::plan_authoring {
NORVANE_JSON_DEFINE(CodexInputModalityV1);
NORVANE_JSON_DEFINE(CodexReasoningControlV1);
NORVANE_JSON_DEFINE(CodexCandidateCapabilityLimitKindV1);
NORVANE_JSON_DEFINE(CodexFixedCapabilityLimitV1);
NORVANE_JSON_DEFINE(CodexCapabilityIssueKindV1);
NORVANE_JSON_DEFINE(CodexCandidateCapabilityLimitV1);
NORVANE_JSON_DEFINE(CodexCapabilityIssueV1);
NORVANE_JSON_DEFINE(DshCapabilityUnavailableReasonV1);
NORVANE_JSON_DEFINE(ClaudeClientCapabilityPreviewV1);
NORVANE_JSON_DEFINE(CodexClientCapabilityPreviewV1);
NORVANE_JSON_DEFINE(DshClientCapabilityPreviewV1);
}  // namespace norvane_application_api::plan_authoring
