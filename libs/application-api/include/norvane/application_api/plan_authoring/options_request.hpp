#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/model_catalog/ratings.hpp"
#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/routing/complexity_classifier.hpp"
#include "norvane/domain/routing/reasoning.hpp"
#include "norvane/domain/routing/strategy.hpp"

// What the plan editor asks the daemon for beside the plan form: authoring options, candidates, previews of
// the form being edited (asked again shortly after every edit), free suggestions and ratings. The desktop
// reads the request from the command's argument and forwards its value tree unchanged; it checks nothing.
namespace norvane_application_api::plan_authoring {

namespace codec = norvane_domain::json::codec;

// An agent whose capability preview is wanted beside those of Codex and Claude Code.
enum class PlanPreviewAgentV1 : std::uint8_t { dsh };
NORVANE_JSON_ENUM(PlanPreviewAgentV1, "PlanPreviewAgentV1", codec::EnumOptions{}, {PlanPreviewAgentV1::dsh, "dsh"});

// A published plan revision whose capabilities are asked for; the plan id is taken as any text.
struct PublishedPlanCapabilityRequestV1 {
  norvane_domain::agent_plan::AgentPlanId plan_id;
  std::uint64_t revision = 0;
};
NORVANE_JSON_RECORD(PublishedPlanCapabilityRequestV1, "PublishedPlanCapabilityRequestV1", codec::strict,
                    codec::field("plan_id", &PublishedPlanCapabilityRequestV1::plan_id),
                    codec::field("revision", &PublishedPlanCapabilityRequestV1::revision));

// What the authoring options are wanted for, with what is preset; all none asks for the default form.
// Texts are taken as they come.
struct PlanAuthoringRequestV1 {
  std::optional<norvane_domain::agent_plan::AgentPlanId> plan_id;
  std::optional<norvane_domain::routing::PlanEditorMode> mode;
  std::optional<std::string> display_name;
  std::optional<std::string> purpose;
  std::optional<std::vector<norvane_domain::routing::strategy::CandidateSelectionV1>> candidates;
  std::optional<std::vector<norvane_domain::routing::strategy::CandidateSelectionV1>> economy;
  std::optional<std::vector<norvane_domain::routing::strategy::CandidateSelectionV1>> primary;
  std::optional<norvane_domain::routing::ComplexityClassifierModeV1> classifier;
};
NORVANE_JSON_RECORD(PlanAuthoringRequestV1, "PlanAuthoringRequestV1", codec::strict,
                    codec::field("plan_id", &PlanAuthoringRequestV1::plan_id).or_default().write_null(),
                    codec::field("mode", &PlanAuthoringRequestV1::mode).or_default().write_null(),
                    codec::field("display_name", &PlanAuthoringRequestV1::display_name).or_default().write_null(),
                    codec::field("purpose", &PlanAuthoringRequestV1::purpose).or_default().write_null(),
                    codec::field("candidates", &PlanAuthoringRequestV1::candidates).or_default().write_null(),
                    codec::field("economy", &PlanAuthoringRequestV1::economy).or_default().write_null(),
                    codec::field("primary", &PlanAuthoringRequestV1::primary).or_default().write_null(),
                    codec::field("classifier", &PlanAuthoringRequestV1::classifier).or_default().write_null());

// Every member has a default, so `{}` (or an empty array) is a complete request.
struct PlanEditorOptionsRequestV1 {
  bool include_unavailable = false;  // also report the candidates that cannot be used now
  std::optional<PublishedPlanCapabilityRequestV1> published_plan;
  std::optional<std::string> display_name;
  norvane_domain::routing::strategy::CapabilityRequirementsV1 requirements;
  norvane_domain::routing::reasoning::ReasoningSelectionsV1 native_selections;  // by candidate binding id
  bool suggest_free = false;
  std::vector<model_catalog::ModelRatingQueryItemV1> rating_items;
  std::optional<norvane_domain::routing::PlanEditorStateV2> editor;  // the form the previews are computed for
  std::optional<PlanAuthoringRequestV1> authoring;
  std::optional<PlanPreviewAgentV1> preview_agent;
};
NORVANE_JSON_RECORD(
    PlanEditorOptionsRequestV1, "PlanEditorOptionsRequestV1", codec::strict,
    codec::field("include_unavailable", &PlanEditorOptionsRequestV1::include_unavailable).or_default(),
    codec::field("published_plan", &PlanEditorOptionsRequestV1::published_plan).or_default().write_null(),
    codec::field("display_name", &PlanEditorOptionsRequestV1::display_name).or_default().write_null(),
    codec::field("requirements", &PlanEditorOptionsRequestV1::requirements).or_default(),
    codec::field("native_selections", &PlanEditorOptionsRequestV1::native_selections).or_default(),
    codec::field("suggest_free", &PlanEditorOptionsRequestV1::suggest_free).or_default(),
    codec::field("rating_items", &PlanEditorOptionsRequestV1::rating_items).or_default(),
    codec::field("editor", &PlanEditorOptionsRequestV1::editor).or_default().write_null(),
    codec::field("authoring", &PlanEditorOptionsRequestV1::authoring).or_default().omit_none(),
    codec::field("preview_agent", &PlanEditorOptionsRequestV1::preview_agent).or_default().omit_none());

}  // namespace norvane_application_api::plan_authoring
