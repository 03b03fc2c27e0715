/*
 * Defines the JSON codecs for the requests that ask for plan editor options, including the agent
 * and published-plan parts.
 */
#include "norvane/application_api/plan_authoring/options_request.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::plan_authoring {
NORVANE_JSON_DEFINE(PlanPreviewAgentV1);
NORVANE_JSON_DEFINE(PublishedPlanCapabilityRequestV1);
NORVANE_JSON_DEFINE(PlanAuthoringRequestV1);
NORVANE_JSON_DEFINE(PlanEditorOptionsRequestV1);
}  // namespace norvane_application_api::plan_authoring
