#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/domain/agents/profile.hpp"
#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/branch_editor.hpp"
#include "norvane/domain/routing/branch_routing.hpp"
#include "norvane/domain/routing/strategy.hpp"

// A plan as it is published (the authoring record, holding the strategy of its mode alone) and as the user
// edits it (the editor state, holding the settings of every mode side by side), with the checks of each and
// the conversions between them.
namespace norvane_domain::routing {

// The worker of a plan: the harness that runs its delegated tasks and the protocol that worker speaks to the
// gateway. Every pair reads; the authoring check refuses the pairs a worker cannot use.
struct WorkerPlanV1 {
  delegation::WorkerHarnessV1 harness = delegation::WorkerHarnessV1::codex_cli;
  agents::AgentIngressProtocolV1 protocol = agents::AgentIngressProtocolV1::responses;
  friend bool operator==(const WorkerPlanV1&, const WorkerPlanV1&) = default;
};
NORVANE_JSON_RECORD(WorkerPlanV1, "WorkerPlanV1", json::codec::strict,
                    json::codec::field("harness", &WorkerPlanV1::harness),
                    json::codec::field("protocol", &WorkerPlanV1::protocol));

// The editor mode a plan's strategy belongs to.
enum class PlanEditorMode { fixed_model, smart_saving, free_first, custom_branches };
NORVANE_JSON_ENUM(PlanEditorMode, "PlanEditorMode", json::codec::EnumOptions{},
                  {PlanEditorMode::fixed_model, "fixed_model"}, {PlanEditorMode::smart_saving, "smart_saving"},
                  {PlanEditorMode::free_first, "free_first"}, {PlanEditorMode::custom_branches, "custom_branches"});

struct BranchesStrategy {
  BranchRoutingV1 routing;
  friend bool operator==(const BranchesStrategy&, const BranchesStrategy&) = default;
};

// Requests go to the economy group unless the classifier finds them complex.
struct SmartSavingStrategy {
  std::optional<NativeProtocolSelectionV1> native_protocol;
  std::vector<strategy::CandidateSelectionV1> economy;
  std::vector<strategy::CandidateSelectionV1> primary;
  JudgmentSettingsV1 judgment;
  bool reselect_on_user_message = false;
  ComplexityClassifierModeV1 classifier;
  std::vector<std::string> complex_keywords;  // as typed
  friend bool operator==(const SmartSavingStrategy&, const SmartSavingStrategy&) = default;
};

struct FreeFirstStrategy {
  std::vector<strategy::CandidateSelectionV1> candidates;
  bool primary_fallback = false;
  std::vector<strategy::CandidateSelectionV1> primary;  // may hold entries only with the fallback on
  friend bool operator==(const FreeFirstStrategy&, const FreeFirstStrategy&) = default;
};

struct CustomStrategy {
  std::vector<strategy::CandidateSelectionV1> candidates;
  friend bool operator==(const CustomStrategy&, const CustomStrategy&) = default;
};

// How a plan routes its requests. Equality is exact, lists in order and keywords as typed: it decides
// whether an edit changed the plan.
struct AgentPlanStrategyV2 : std::variant<BranchesStrategy, SmartSavingStrategy, FreeFirstStrategy, CustomStrategy> {
  using variant::variant;
};
NORVANE_JSON_UNION(
    AgentPlanStrategyV2, "AgentPlanStrategyV2", json::codec::internally_tagged("mode"),
    json::codec::fields<BranchesStrategy>("branches", json::codec::field("routing", &BranchesStrategy::routing)),
    json::codec::fields<SmartSavingStrategy>(
        "smart_saving", json::codec::field("native_protocol", &SmartSavingStrategy::native_protocol).omit_none(),
        json::codec::field("economy", &SmartSavingStrategy::economy),
        json::codec::field("primary", &SmartSavingStrategy::primary),
        json::codec::field("judgment", &SmartSavingStrategy::judgment),
        json::codec::field("reselect_on_user_message", &SmartSavingStrategy::reselect_on_user_message)
            .or_default(),
        json::codec::field("classifier", &SmartSavingStrategy::classifier),
        json::codec::field("complex_keywords", &SmartSavingStrategy::complex_keywords)),
    json::codec::fields<FreeFirstStrategy>(
        "free_first", json::codec::field("candidates", &FreeFirstStrategy::candidates),
        json::codec::field("primary_fallback", &FreeFirstStrategy::primary_fallback),
        json::codec::field("primary", &FreeFirstStrategy::primary)),
    json::codec::fields<CustomStrategy>("custom", json::codec::field("candidates", &CustomStrategy::candidates)));

// Why an authoring record was refused. A judge-protocol failure is carried unchanged; the other cases
// carry nothing, since callers report codes of their own.
struct PlanAuthoringError {
  enum class Case : std::uint8_t { NativeProtocol, SchemaUnsupported, DraftInvalid, IdentityInvalid, ContentInvalid };
  Case failure = Case::ContentInvalid;
  std::optional<NativeProtocolError> native_protocol;  // with NativeProtocol only

  static PlanAuthoringError of(Case failure) { return PlanAuthoringError{failure, std::nullopt}; }
  static PlanAuthoringError protocol(NativeProtocolError error) {
    return PlanAuthoringError{Case::NativeProtocol, std::move(error)};
  }
  // The one-byte kind of callers that take one; a NativeProtocol failure has none.
  std::optional<std::uint8_t> kind() const;

  friend bool operator==(const PlanAuthoringError&, const PlanAuthoringError&) = default;
};

inline constexpr std::string_view plan_authoring_schema = "norvane.plan-authoring/v2";
inline constexpr std::string_view plan_editor_schema = "norvane.plan-editor/v2";
// The most bytes of compact text an editor state may be saved with.
inline constexpr std::size_t max_plan_editor_bytes = 262'144;

struct AgentPlanAuthoringV2;

// The smart-saving form: the strategy's members without its judge protocol, which is chosen anew whenever a
// record is built from the state.
struct SmartEditorV2 {
  std::vector<strategy::CandidateSelectionV1> economy;
  std::vector<strategy::CandidateSelectionV1> primary;
  JudgmentSettingsV1 judgment;
  bool reselect_on_user_message = false;
  ComplexityClassifierModeV1 classifier;
  std::vector<std::string> complex_keywords;  // as typed
  friend bool operator==(const SmartEditorV2&, const SmartEditorV2&) = default;
};
NORVANE_JSON_RECORD(SmartEditorV2, "SmartEditorV2", json::codec::strict,
                    json::codec::field("economy", &SmartEditorV2::economy),
                    json::codec::field("primary", &SmartEditorV2::primary),
                    json::codec::field("judgment", &SmartEditorV2::judgment),
                    json::codec::field("reselect_on_user_message", &SmartEditorV2::reselect_on_user_message)
                        .or_default(),
                    json::codec::field("classifier", &SmartEditorV2::classifier),
                    json::codec::field("complex_keywords", &SmartEditorV2::complex_keywords));

// The free-first form. The primary list is kept whatever the flag says, so switching the fallback off and on
// again loses nothing; only the record built from the state drops it.
struct FreeEditorV2 {
  std::vector<strategy::CandidateSelectionV1> candidates;
  std::vector<strategy::CandidateSelectionV1> primary;
  bool primary_fallback = false;
  friend bool operator==(const FreeEditorV2&, const FreeEditorV2&) = default;
};
NORVANE_JSON_RECORD(FreeEditorV2, "FreeEditorV2", json::codec::strict,
                    json::codec::field("candidates", &FreeEditorV2::candidates),
                    json::codec::field("primary", &FreeEditorV2::primary),
                    json::codec::field("primary_fallback", &FreeEditorV2::primary_fallback));

// What the front end edits: the texts as typed, the alias, the mode and the settings of every mode; the mode
// picks the settings that become the strategy. Reading checks no content; an unfinished state reads, and the
// draft check decides whether it may be kept.
struct PlanEditorStateV2 {
  std::string schema;
  std::string display_name;
  std::string purpose;
  std::optional<std::string> custom_alias;
  PlanEditorMode mode = PlanEditorMode::fixed_model;
  bool follow_request_reasoning = false;
  std::vector<strategy::CandidateSelectionV1> candidates;  // the fixed-model form
  SmartEditorV2 smart;
  FreeEditorV2 free;
  std::optional<BranchRoutingEditorV1> branch_routing;  // none until custom branches are set up
  bool delegation_enabled = false;
  std::optional<WorkerPlanV1> work;
  strategy::CapabilityRequirementsV1 requirements;
  strategy::RoutingLimitsV1 limits;

  // Whether the state may be saved as a draft: sizes, control characters, credential-like texts, the relaxed
  // judgment and branch rules, and the size of its compact text. One failure, DraftInvalid, whatever broke.
  std::expected<void, PlanAuthoringError> validate_draft() const;
  // The authoring record of the state with the current judge protocol and no earlier record.
  std::expected<AgentPlanAuthoringV2, PlanAuthoringError> effective() const;
  // The draft check, the strategy of the state's mode alone with `native` as its protocol where the
  // classifier takes one, the judgments resolved (keeping the assessment `earlier`, when not null, was frozen
  // with), the parsed name and purpose, then the authoring check on the result.
  std::expected<AgentPlanAuthoringV2, PlanAuthoringError> effective_with_native(
      const std::optional<NativeProtocolSelectionV1>& native, const AgentPlanAuthoringV2* earlier) const;

  friend bool operator==(const PlanEditorStateV2&, const PlanEditorStateV2&) = default;
};
NORVANE_JSON_RECORD(PlanEditorStateV2, "PlanEditorStateV2", json::codec::strict,
                    json::codec::field("schema", &PlanEditorStateV2::schema),
                    json::codec::field("display_name", &PlanEditorStateV2::display_name),
                    json::codec::field("purpose", &PlanEditorStateV2::purpose),
                    json::codec::field("custom_alias", &PlanEditorStateV2::custom_alias).omit_none(),
                    json::codec::field("mode", &PlanEditorStateV2::mode),
                    json::codec::field("follow_request_reasoning", &PlanEditorStateV2::follow_request_reasoning)
                        .or_default()
                        .omit_false(),
                    json::codec::field("candidates", &PlanEditorStateV2::candidates),
                    json::codec::field("smart", &PlanEditorStateV2::smart),
                    json::codec::field("free", &PlanEditorStateV2::free),
                    json::codec::field("branch_routing", &PlanEditorStateV2::branch_routing).omit_none(),
                    json::codec::field("delegation_enabled", &PlanEditorStateV2::delegation_enabled),
                    json::codec::field("work", &PlanEditorStateV2::work).omit_none(),
                    json::codec::field("requirements", &PlanEditorStateV2::requirements),
                    json::codec::field("limits", &PlanEditorStateV2::limits));

// A published plan's configuration. Reading takes the name and purpose as plain text; `validate` applies
// their rules with the rest.
struct AgentPlanAuthoringV2 {
  std::string schema;
  std::string display_name;
  std::string purpose;
  PlanEditorMode mode = PlanEditorMode::fixed_model;
  bool follow_request_reasoning = false;
  strategy::CapabilityRequirementsV1 requirements;
  strategy::RoutingLimitsV1 limits;
  AgentPlanStrategyV2 strategy;
  bool delegation_enabled = false;
  std::optional<WorkerPlanV1> work;

  // The first failing rule: schema, identity, requirements, limits, worker, then the strategy by mode.
  std::expected<void, PlanAuthoringError> validate() const;
  // The editor state of a valid record: its strategy's section filled, every other section at its default,
  // and judgments of a native decision service resolved for the current protocol. The record's own protocol
  // is not carried.
  std::expected<PlanEditorStateV2, PlanAuthoringError> editor(std::optional<std::string> alias) const;

  friend bool operator==(const AgentPlanAuthoringV2&, const AgentPlanAuthoringV2&) = default;
};
NORVANE_JSON_RECORD(AgentPlanAuthoringV2, "AgentPlanAuthoringV2", json::codec::strict,
                    json::codec::field("schema", &AgentPlanAuthoringV2::schema),
                    json::codec::field("display_name", &AgentPlanAuthoringV2::display_name),
                    json::codec::field("purpose", &AgentPlanAuthoringV2::purpose),
                    json::codec::field("mode", &AgentPlanAuthoringV2::mode),
                    json::codec::field("follow_request_reasoning", &AgentPlanAuthoringV2::follow_request_reasoning)
                        .or_default()
                        .omit_false(),
                    json::codec::field("requirements", &AgentPlanAuthoringV2::requirements),
                    json::codec::field("limits", &AgentPlanAuthoringV2::limits),
                    json::codec::field("strategy", &AgentPlanAuthoringV2::strategy),
                    json::codec::field("delegation_enabled", &AgentPlanAuthoringV2::delegation_enabled),
                    json::codec::field("work", &AgentPlanAuthoringV2::work).omit_none().omissible_at_end());

}  // namespace norvane_domain::routing
