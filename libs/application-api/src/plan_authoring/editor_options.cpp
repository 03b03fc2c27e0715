/*
 * Defines the JSON codecs for the choices a plan editor can be offered: authoring options,
 * candidates with their defaults, free suggestions and context window previews. Reasons for an
 * unavailable candidate or suggestion are types with codecs of their own.
 */
#include "norvane/application_api/plan_authoring/editor_options.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::plan_authoring {
NORVANE_JSON_DEFINE(PlanAuthoringChoiceReasonV1);
NORVANE_JSON_DEFINE(PlanAuthoringChoiceV1);
NORVANE_JSON_DEFINE(PlanCandidateDefaultsV1);
NORVANE_JSON_DEFINE(PlanAuthoringOptionsV1);
NORVANE_JSON_DEFINE(PlanCandidateOptionV1);
NORVANE_JSON_DEFINE(PlanCandidateUnavailableReasonV1);
NORVANE_JSON_DEFINE(PlanUnavailableCandidateV1);
NORVANE_JSON_DEFINE(SuggestionUnavailableReasonV1);
NORVANE_JSON_DEFINE(FreeSuggestionV1);
NORVANE_JSON_DEFINE(FreeSuggestionsV1);
NORVANE_JSON_DEFINE(PlanContextWindowPreviewV1);
NORVANE_JSON_DEFINE(PlanEditorOptionsV1);
}  // namespace norvane_application_api::plan_authoring
