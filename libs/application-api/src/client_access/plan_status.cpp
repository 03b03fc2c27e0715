#include "norvane/application_api/client_access/plan_status.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::client_access {
NORVANE_JSON_DEFINE(AgentPlanStatusV2);
}  // namespace norvane_application_api::client_access
