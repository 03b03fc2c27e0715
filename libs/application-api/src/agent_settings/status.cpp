#include "norvane/application_api/agent_settings/status.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::agent_settings {
NORVANE_JSON_DEFINE(AgentModelSurfaceResultV2);
NORVANE_JSON_DEFINE(AgentModelSettingsStatusV2);
NORVANE_JSON_DEFINE(AgentCollaborationOnlySettingsStatusV2);
NORVANE_JSON_DEFINE(AgentSettingsStatusV2);
}  // namespace norvane_application_api::agent_settings
