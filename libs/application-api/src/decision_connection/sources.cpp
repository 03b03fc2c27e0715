/*
 * Defines the JSON codecs for decision connection sources, covering their authentication kind,
 * state, suggestions and summaries.
 */
#include "norvane/application_api/decision_connection/sources.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::decision_connection {

NORVANE_JSON_DEFINE(DecisionSourceAuthKindV1);
NORVANE_JSON_DEFINE(DecisionSourceStateV1);
NORVANE_JSON_DEFINE(DecisionSourceSuggestionV1);
NORVANE_JSON_DEFINE(DecisionSourceSummaryV1);
NORVANE_JSON_DEFINE(DecisionConnectionSourcesV1);

}  // namespace norvane_application_api::decision_connection
