#include "norvane/application_api/agent_settings/apply.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::agent_settings {
NORVANE_JSON_DEFINE(AgentSettingsApplyV2);
}  // namespace norvane_application_api::agent_settings
