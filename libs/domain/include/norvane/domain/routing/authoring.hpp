#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/domain/agents/profile.hpp"
#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/codec/held.hpp"
#include "norvane/domain/routing/branch_routing.hpp"
#include "norvane/domain/routing/strategy.hpp"

// The plan editor state is still carried as the JSON it came in (an object or an array, as any record) and
// written back unchanged; its members and checks arrive with the plan editor.
namespace norvane_domain::routing {

NORVANE_HELD_RECORD(PlanEditorStateV2, object_or_array);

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
