#include "norvane/application_api/agent_settings/login_item.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::agent_settings {
NORVANE_JSON_DEFINE(AgentLoginItemStatusV2);
NORVANE_JSON_DEFINE(AgentLoginItemDeclarationV2);
}  // namespace norvane_application_api::agent_settings
