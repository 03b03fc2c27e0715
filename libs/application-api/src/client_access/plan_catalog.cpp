#include "norvane/application_api/client_access/plan_catalog.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::client_access {
NORVANE_JSON_DEFINE(AgentPlanCatalogCursorV2);
NORVANE_JSON_DEFINE(AgentPlanCatalogQueryV2);
NORVANE_JSON_DEFINE(AgentPlanCatalogViewV2);
}  // namespace norvane_application_api::client_access
