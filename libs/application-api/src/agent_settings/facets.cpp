#include "norvane/application_api/agent_settings/facets.hpp"
#include "norvane/application_api/agent_settings/native_adapter.hpp"
#include "norvane/application_api/agent_settings/requests.hpp"
#include "norvane/application_api/agent_settings/states.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::agent_settings {
NORVANE_JSON_DEFINE(AgentModelSettingsStateV2);
NORVANE_JSON_DEFINE(AgentModelCheckStateV2);
NORVANE_JSON_DEFINE(AgentNativeRuntimeLoadingV1);
NORVANE_JSON_DEFINE(AgentNativeAdapterNextActionV1);
NORVANE_JSON_DEFINE(AgentNativeAdapterStatusV1);
NORVANE_JSON_DEFINE(AgentSkillResourceStatusV1);
NORVANE_JSON_DEFINE(AgentManagementSkillStatusV1);
NORVANE_JSON_DEFINE(AgentCollaborationCurrentSelectionV2);
NORVANE_JSON_DEFINE(AgentCollaborationSettingsStatusV2);
NORVANE_JSON_DEFINE(AgentCollaborationEffectV2);
NORVANE_JSON_DEFINE(AgentScanRequestV1);
}  // namespace norvane_application_api::agent_settings
