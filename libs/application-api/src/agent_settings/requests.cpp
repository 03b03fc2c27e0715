#include "norvane/application_api/agent_settings/requests.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::agent_settings {
NORVANE_JSON_DEFINE(AgentSettingsStatusProjectionV2);
NORVANE_JSON_DEFINE(AgentSettingsStatusRequestV2);
NORVANE_JSON_DEFINE(AgentSettingsPreviewRequestV2);
NORVANE_JSON_DEFINE(AgentSettingsRetryV1);
}  // namespace norvane_application_api::agent_settings
