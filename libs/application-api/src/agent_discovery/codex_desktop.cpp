#include "norvane/application_api/agent_discovery/codex_desktop.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::agent_discovery {
NORVANE_JSON_DEFINE(CodexDesktopInstanceViewV1);
}  // namespace norvane_application_api::agent_discovery
