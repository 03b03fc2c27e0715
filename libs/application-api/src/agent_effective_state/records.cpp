#include "norvane/application_api/agent_effective_state/records.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::agent_effective_state {
NORVANE_JSON_DEFINE(AgentEffectiveStateRequestV1);
NORVANE_JSON_DEFINE(AgentEffectiveFactStateV1);
NORVANE_JSON_DEFINE(AgentEffectiveFactV1);
NORVANE_JSON_DEFINE(AgentNativeNextActionV1);
NORVANE_JSON_DEFINE(AgentEffectiveUsageV1);
NORVANE_JSON_DEFINE(AgentEffectiveRequestEvidenceV1);
NORVANE_JSON_DEFINE(AgentEffectiveStateV1);
}  // namespace norvane_application_api::agent_effective_state
