#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/model_catalog/ratings.hpp"
#include "norvane/application_api/plan_authoring/capability_previews.hpp"
#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/compute/ratings.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/routing/reasoning.hpp"
#include "norvane/domain/routing/strategy.hpp"

// The daemon's answer to the plan editor's options request: what the editor may start from, the candidates
// it may offer and those it may not, free-model suggestions, ratings and the previews of the edited form.
// The desktop reads it strictly from the reply data and writes it back unchanged for the page (also inside
// the trial set-up snapshot); it computes nothing from it.
namespace norvane_application_api::plan_authoring {

namespace routing = norvane_domain::routing;
using norvane_domain::routing::reasoning::ExactNativeReasoningV1;
using norvane_domain::routing::reasoning::NativeReasoningCapabilityV1;
using norvane_domain::routing::reasoning::ReasoningSelectionV1;
namespace registry = norvane_domain::compute::registry;

// ----- Authoring options -----

enum class PlanAuthoringChoiceReasonV1 : std::uint8_t {
  required,
  candidate_unavailable,
  reasoning_required,
  invalid_selection,
};
NORVANE_JSON_ENUM(PlanAuthoringChoiceReasonV1, "PlanAuthoringChoiceReasonV1", codec::EnumOptions{},
                  {PlanAuthoringChoiceReasonV1::required, "required"},
                  {PlanAuthoringChoiceReasonV1::candidate_unavailable, "candidate_unavailable"},
                  {PlanAuthoringChoiceReasonV1::reasoning_required, "reasoning_required"},
                  {PlanAuthoringChoiceReasonV1::invalid_selection, "invalid_selection"});

// A choice the user still has to make; `field` is the daemon's name for the part of the editor state.
struct PlanAuthoringChoiceV1 {
  std::string field;
  PlanAuthoringChoiceReasonV1 reason{};
};
NORVANE_JSON_RECORD(PlanAuthoringChoiceV1, "PlanAuthoringChoiceV1", codec::strict,
                    codec::field("field", &PlanAuthoringChoiceV1::field),
                    codec::field("reason", &PlanAuthoringChoiceV1::reason));

// The reasoning selection to put in when a candidate joins the economy or the primary group.
struct PlanCandidateDefaultsV1 {
  std::string binding_id;
  std::optional<ReasoningSelectionV1> economy;
  std::optional<ReasoningSelectionV1> primary;
};
NORVANE_JSON_RECORD(PlanCandidateDefaultsV1, "PlanCandidateDefaultsV1", codec::strict,
                    codec::field("binding_id", &PlanCandidateDefaultsV1::binding_id),
                    codec::field("economy", &PlanCandidateDefaultsV1::economy).write_null(),
                    codec::field("primary", &PlanCandidateDefaultsV1::primary).write_null());

struct PlanAuthoringOptionsV1 {
  routing::PlanEditorStateV2 editor;             // where the editor starts
  std::optional<std::string> plan_id;            // any text: no identifier rule applies here
  std::optional<std::uint64_t> expected_head_revision;  // the head the options rest on
  std::vector<PlanAuthoringChoiceV1> required_choices;
  std::vector<PlanCandidateDefaultsV1> candidate_defaults;
};
NORVANE_JSON_RECORD(PlanAuthoringOptionsV1, "PlanAuthoringOptionsV1", codec::strict,
                    codec::field("editor", &PlanAuthoringOptionsV1::editor),
                    codec::field("plan_id", &PlanAuthoringOptionsV1::plan_id).write_null(),
                    codec::field("expected_head_revision", &PlanAuthoringOptionsV1::expected_head_revision)
                        .write_null(),
                    codec::field("required_choices", &PlanAuthoringOptionsV1::required_choices),
                    codec::field("candidate_defaults", &PlanAuthoringOptionsV1::candidate_defaults));

// ----- Candidates -----

// A candidate binding the editor may offer. Nothing here checks that binding ids are unique or that the
// native dialects are among the served ones: the lists keep the daemon's order and repeats.
struct PlanCandidateOptionV1 {
  std::string binding_id;
  std::string model_configuration_id;
  std::string display_name;
  NativeReasoningCapabilityV1 reasoning;
  registry::BillingClass billing_class{};
  bool routable = false;  // only a routable candidate may be put into a plan
  std::vector<registry::UpstreamProtocol> ingress_protocols;
  std::vector<registry::UpstreamProtocol> native_ingress_protocols;
};
NORVANE_JSON_RECORD(PlanCandidateOptionV1, "PlanCandidateOptionV1", codec::strict,
                    codec::field("binding_id", &PlanCandidateOptionV1::binding_id),
                    codec::field("model_configuration_id", &PlanCandidateOptionV1::model_configuration_id),
                    codec::field("display_name", &PlanCandidateOptionV1::display_name),
                    codec::field("reasoning", &PlanCandidateOptionV1::reasoning),
                    codec::field("billing_class", &PlanCandidateOptionV1::billing_class),
                    codec::field("routable", &PlanCandidateOptionV1::routable),
                    codec::field("ingress_protocols", &PlanCandidateOptionV1::ingress_protocols),
                    codec::field("native_ingress_protocols", &PlanCandidateOptionV1::native_ingress_protocols));

enum class PlanCandidateUnavailableReasonV1 : std::uint8_t {
  invalid_model_id,
  source_not_ready,
  model_not_eligible,
  catalog_mismatch,
  credential_unavailable,
  runtime_unavailable,
  capability_unavailable,
  invalid_configuration,
};
NORVANE_JSON_ENUM(PlanCandidateUnavailableReasonV1, "PlanCandidateUnavailableReasonV1", codec::EnumOptions{},
                  {PlanCandidateUnavailableReasonV1::invalid_model_id, "invalid_model_id"},
                  {PlanCandidateUnavailableReasonV1::source_not_ready, "source_not_ready"},
                  {PlanCandidateUnavailableReasonV1::model_not_eligible, "model_not_eligible"},
                  {PlanCandidateUnavailableReasonV1::catalog_mismatch, "catalog_mismatch"},
                  {PlanCandidateUnavailableReasonV1::credential_unavailable, "credential_unavailable"},
                  {PlanCandidateUnavailableReasonV1::runtime_unavailable, "runtime_unavailable"},
                  {PlanCandidateUnavailableReasonV1::capability_unavailable, "capability_unavailable"},
                  {PlanCandidateUnavailableReasonV1::invalid_configuration, "invalid_configuration"});

struct PlanUnavailableCandidateV1 {
  std::string binding_id;
  std::string display_name;
  PlanCandidateUnavailableReasonV1 reason{};
};
NORVANE_JSON_RECORD(PlanUnavailableCandidateV1, "PlanUnavailableCandidateV1", codec::strict,
                    codec::field("binding_id", &PlanUnavailableCandidateV1::binding_id),
                    codec::field("display_name", &PlanUnavailableCandidateV1::display_name),
                    codec::field("reason", &PlanUnavailableCandidateV1::reason));

// ----- Free suggestions -----

enum class SuggestionUnavailableReasonV1 : std::uint8_t {
  not_free,
  not_routable,
  capability_unqualified,
  native_selection_required,
  native_selection_invalid,
};
NORVANE_JSON_ENUM(SuggestionUnavailableReasonV1, "SuggestionUnavailableReasonV1", codec::EnumOptions{},
                  {SuggestionUnavailableReasonV1::not_free, "not_free"},
                  {SuggestionUnavailableReasonV1::not_routable, "not_routable"},
                  {SuggestionUnavailableReasonV1::capability_unqualified, "capability_unqualified"},
                  {SuggestionUnavailableReasonV1::native_selection_required, "native_selection_required"},
                  {SuggestionUnavailableReasonV1::native_selection_invalid, "native_selection_invalid"});

// A free candidate ready to go into the plan's free group as its `selection`.
struct FreeSuggestionV1 {
  routing::strategy::CandidateSelectionV1 selection;
  std::string model_configuration_id;
  ExactNativeReasoningV1 exact_native_reasoning;
  std::optional<norvane_domain::compute::ratings::ResolvedModelRatingV1> rating;  // none: the model is not rated
};
NORVANE_JSON_RECORD(FreeSuggestionV1, "FreeSuggestionV1", codec::strict,
                    codec::field("selection", &FreeSuggestionV1::selection),
                    codec::field("model_configuration_id", &FreeSuggestionV1::model_configuration_id),
                    codec::field("exact_native_reasoning", &FreeSuggestionV1::exact_native_reasoning),
                    codec::field("rating", &FreeSuggestionV1::rating).write_null());

struct FreeSuggestionsV1 {
  std::optional<norvane_domain::compute::ratings::RatingSnapshotRefV1> snapshot_ref;
  std::vector<FreeSuggestionV1> candidates;
  // The candidates not suggested, keyed by the daemon's text for each; written in byte order of the keys.
  std::map<std::string, SuggestionUnavailableReasonV1> unavailable;
};
NORVANE_JSON_RECORD(FreeSuggestionsV1, "FreeSuggestionsV1", codec::strict,
                    codec::field("snapshot_ref", &FreeSuggestionsV1::snapshot_ref).write_null(),
                    codec::field("candidates", &FreeSuggestionsV1::candidates),
                    codec::field("unavailable", &FreeSuggestionsV1::unavailable));

// ----- The answer -----

// The context window all candidates of the plan share, and the one that applies while the plan sets none.
struct PlanContextWindowPreviewV1 {
  std::uint64_t maximum_tokens = 0;
  std::uint64_t default_tokens = 0;
};
NORVANE_JSON_RECORD(PlanContextWindowPreviewV1, "PlanContextWindowPreviewV1", codec::strict,
                    codec::field("maximum_tokens", &PlanContextWindowPreviewV1::maximum_tokens),
                    codec::field("default_tokens", &PlanContextWindowPreviewV1::default_tokens));

struct PlanEditorOptionsV1 {
  std::optional<PlanAuthoringOptionsV1> authoring;
  std::optional<std::uint64_t> unavailable_candidate_count;  // the total; the list may hold only the first
  std::vector<PlanUnavailableCandidateV1> unavailable_candidates;
  std::optional<ClaudeClientCapabilityPreviewV1> claude_capabilities;
  std::optional<PlanContextWindowPreviewV1> context_window;
  std::optional<norvane_domain::agent_plan::ModelAlias> suggested_alias;  // any text: no alias rule applies here
  std::vector<PlanCandidateOptionV1> candidates;
  std::optional<FreeSuggestionsV1> free_suggestions;
  std::optional<model_catalog::ResolveModelRatingsResultV1> ratings;
  std::optional<CodexClientCapabilityPreviewV1> codex_capabilities;
  std::optional<DshClientCapabilityPreviewV1> dsh_capabilities;  // only when the request asked for it
  norvane_domain::change::RevisionSetV1 revisions;               // the daemon state the answer reflects
};
NORVANE_JSON_RECORD(PlanEditorOptionsV1, "PlanEditorOptionsV1", codec::strict,
                    codec::field("authoring", &PlanEditorOptionsV1::authoring).omit_none(),
                    codec::field("unavailable_candidate_count", &PlanEditorOptionsV1::unavailable_candidate_count)
                        .omit_none(),
                    codec::field("unavailable_candidates", &PlanEditorOptionsV1::unavailable_candidates)
                        .or_default()
                        .omit_empty(),
                    codec::field("claude_capabilities", &PlanEditorOptionsV1::claude_capabilities).write_null(),
                    codec::field("context_window", &PlanEditorOptionsV1::context_window).write_null(),
                    codec::field("suggested_alias", &PlanEditorOptionsV1::suggested_alias).write_null(),
                    codec::field("candidates", &PlanEditorOptionsV1::candidates),
                    codec::field("free_suggestions", &PlanEditorOptionsV1::free_suggestions).write_null(),
                    codec::field("ratings", &PlanEditorOptionsV1::ratings).write_null(),
                    codec::field("codex_capabilities", &PlanEditorOptionsV1::codex_capabilities).write_null(),
                    codec::field("dsh_capabilities", &PlanEditorOptionsV1::dsh_capabilities).omit_none(),
                    codec::field("revisions", &PlanEditorOptionsV1::revisions));

}  // namespace norvane_application_api::plan_authoring
