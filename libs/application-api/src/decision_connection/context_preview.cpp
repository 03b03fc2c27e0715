/*
 * Defines the JSON codec for the decision context preview request, and nothing else.
 */
#include "norvane/application_api/decision_connection/context_preview.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::decision_connection {

NORVANE_JSON_DEFINE(DecisionContextPreviewRequestV1);

}  // namespace norvane_application_api::decision_connection
