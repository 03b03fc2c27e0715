#include "norvane/domain/agent_vocabulary/model_check.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::agent_vocabulary {
NORVANE_JSON_DEFINE(AgentModelSurfaceV2);
}  // namespace norvane_domain::agent_vocabulary
