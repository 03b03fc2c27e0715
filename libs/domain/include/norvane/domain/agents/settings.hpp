#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/agent_vocabulary/model_check.hpp"
#include "norvane/domain/agents/profile.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/strategy.hpp"

// Which models a managed coding agent may use and through which agent plans its requests may be routed.
// Reading checks only the JSON shape, so a selection the user cannot save yet can still be shown and
// mended; `validate` holds the rules.
namespace norvane_domain::agents {
namespace codec = json::codec;
using codec::field;
using agent_vocabulary::AgentModelSurfaceV2;

// "plan_protocols": an object from plan identifier to protocol, keys written in ascending byte order.
using PlanProtocolMap = std::map<agent_plan::AgentPlanId, AgentIngressProtocolV1>;

// "allowed_plan_ids": an array of plan identifiers in ascending byte order, without repeats.
using AllowedPlanIds = std::set<agent_plan::AgentPlanId>;

// How a Codex selection treats the models Codex itself offers.
enum class CodexNativeModelModeV2 { norvane_only, preserve_available };
NORVANE_JSON_ENUM(CodexNativeModelModeV2, "CodexNativeModelModeV2", codec::strings_only,
                  {CodexNativeModelModeV2::norvane_only, "norvane_only"},
                  {CodexNativeModelModeV2::preserve_available, "preserve_available"});

// Agent selections are objects only: a union is tagged by a member that may stand anywhere in it.
using codec::object_tagged;

// One model offered to an agent under the name the agent asks for it by, served by one candidate.
struct AgentFixedModelSelectionV2 {
  std::string client_model_id;
  routing::strategy::CandidateSelectionV1 candidate;
  friend bool operator==(const AgentFixedModelSelectionV2&, const AgentFixedModelSelectionV2&) = default;
};
NORVANE_JSON_RECORD(AgentFixedModelSelectionV2, "AgentFixedModelSelectionV2", codec::object_only,
                    field("client_model_id", &AgentFixedModelSelectionV2::client_model_id),
                    field("candidate", &AgentFixedModelSelectionV2::candidate));

// The agent keeps its own native model.
struct PreserveNativeModel {
  friend bool operator==(const PreserveNativeModel&, const PreserveNativeModel&) = default;
};
// The fixed model with this client model id.
struct FixedModelChoice {
  std::string client_model_id;
  friend bool operator==(const FixedModelChoice&, const FixedModelChoice&) = default;
};
// Routed through this agent plan.
struct PlanChoice {
  agent_plan::AgentPlanId plan_id;
  friend bool operator==(const PlanChoice&, const PlanChoice&) = default;
};

// The default model of a Codex agent.
struct AgentModelDefaultSelectionV2 : std::variant<PreserveNativeModel, FixedModelChoice, PlanChoice> {
  using variant::variant;
  using PreserveNative = PreserveNativeModel;
  using FixedModel = FixedModelChoice;
  using Plan = PlanChoice;
};
NORVANE_JSON_UNION(AgentModelDefaultSelectionV2, "AgentModelDefaultSelectionV2", object_tagged("kind"),
                   codec::unit<PreserveNativeModel>("preserve_native"),
                   codec::fields<FixedModelChoice>("fixed_model",
                                                   field("client_model_id", &FixedModelChoice::client_model_id)),
                   codec::fields<PlanChoice>("plan", field("plan_id", &PlanChoice::plan_id)));

// What one of Claude Code's model presets is pointed at.
struct AgentClaudePresetSelectionV2 : std::variant<PreserveNativeModel, PlanChoice> {
  using variant::variant;
  using PreserveNative = PreserveNativeModel;
  using Plan = PlanChoice;
};
NORVANE_JSON_UNION(AgentClaudePresetSelectionV2, "AgentClaudePresetSelectionV2", object_tagged("kind"),
                   codec::unit<PreserveNativeModel>("preserve_native"),
                   codec::fields<PlanChoice>("plan", field("plan_id", &PlanChoice::plan_id)));

struct AgentClaudePresetMappingsV2 {
  AgentClaudePresetSelectionV2 opus;
  AgentClaudePresetSelectionV2 sonnet;
  AgentClaudePresetSelectionV2 haiku;
  friend bool operator==(const AgentClaudePresetMappingsV2&, const AgentClaudePresetMappingsV2&) = default;
};
NORVANE_JSON_RECORD(AgentClaudePresetMappingsV2, "AgentClaudePresetMappingsV2", codec::object_only,
                    field("opus", &AgentClaudePresetMappingsV2::opus),
                    field("sonnet", &AgentClaudePresetMappingsV2::sonnet),
                    field("haiku", &AgentClaudePresetMappingsV2::haiku));

// The plans an agent that adds models beside its own may route through, with the protocol of each plan
// that does not use the agent's usual one. The same content serves several agents; the parameter only
// keeps their alternatives apart.
template <AgentKindV1 Agent>
struct AdditionalPlans {
  AllowedPlanIds allowed_plan_ids;
  PlanProtocolMap plan_protocols;
  friend bool operator==(const AdditionalPlans&, const AdditionalPlans&) = default;
};

struct OpenCodeAdditional {
  bool routing_metadata = true;
  AllowedPlanIds allowed_plan_ids;
  PlanProtocolMap plan_protocols;
  friend bool operator==(const OpenCodeAdditional&, const OpenCodeAdditional&) = default;
};
struct HermesDefault {
  agent_plan::AgentPlanId plan_id;
  AgentIngressProtocolV1 protocol = AgentIngressProtocolV1::responses;
  friend bool operator==(const HermesDefault&, const HermesDefault&) = default;
};
using DshAdditional = AdditionalPlans<AgentKindV1::deepseek_harness>;
struct CodexDefault {
  CodexNativeModelModeV2 native_model_mode = CodexNativeModelModeV2::norvane_only;
  std::vector<AgentFixedModelSelectionV2> fixed_models;
  AllowedPlanIds allowed_plan_ids;
  AgentModelDefaultSelectionV2 default_selection;
  friend bool operator==(const CodexDefault&, const CodexDefault&) = default;
};
using PiAdditional = AdditionalPlans<AgentKindV1::pi>;
using QoderAdditional = AdditionalPlans<AgentKindV1::qoder>;
struct ClaudeLauncher {
  std::set<AgentModelSurfaceV2> surfaces;
  std::vector<AgentFixedModelSelectionV2> fixed_models;
  AgentClaudePresetMappingsV2 preset_mappings;
  friend bool operator==(const ClaudeLauncher&, const ClaudeLauncher&) = default;
};

// The mode of a selection names its agent.
struct AgentModelSelectionV2 : std::variant<OpenCodeAdditional, HermesDefault, DshAdditional, CodexDefault,
                                            PiAdditional, QoderAdditional, ClaudeLauncher> {
  using variant::variant;

  // 255 when valid, else 2 at the first rule broken: the fixed models' names and bindings, something
  // offered at all, then the mode's own rules.
  std::uint8_t validate() const;
  // The plans this selection lets the agent route through.
  AllowedPlanIds allowed_plan_ids() const;
};

namespace detail {
constexpr bool routing_metadata_default() { return true; }
constexpr bool is_true(const bool& value) { return value; }

template <class Plans>
constexpr auto additional_plans(std::string_view mode) {
  return codec::fields<Plans>(mode, field("allowed_plan_ids", &Plans::allowed_plan_ids),
                              field("plan_protocols", &Plans::plan_protocols).or_default().omit_empty());
}
}  // namespace detail

NORVANE_JSON_UNION(
    AgentModelSelectionV2, "AgentModelSelectionV2", object_tagged("mode"),
    codec::fields<OpenCodeAdditional>(
        "opencode_additional",
        field("routing_metadata", &OpenCodeAdditional::routing_metadata)
            .or_default(&detail::routing_metadata_default)
            .omit_when(&detail::is_true),
        field("allowed_plan_ids", &OpenCodeAdditional::allowed_plan_ids),
        field("plan_protocols", &OpenCodeAdditional::plan_protocols).or_default().omit_empty()),
    codec::fields<HermesDefault>("hermes_default", field("plan_id", &HermesDefault::plan_id),
                                 field("protocol", &HermesDefault::protocol)),
    detail::additional_plans<DshAdditional>("dsh_additional"),
    codec::fields<CodexDefault>("codex_default", field("native_model_mode", &CodexDefault::native_model_mode),
                                field("fixed_models", &CodexDefault::fixed_models),
                                field("allowed_plan_ids", &CodexDefault::allowed_plan_ids),
                                field("default_selection", &CodexDefault::default_selection)),
    detail::additional_plans<PiAdditional>("pi_additional"),
    detail::additional_plans<QoderAdditional>("qoder_additional"),
    codec::fields<ClaudeLauncher>("claude_launcher", field("surfaces", &ClaudeLauncher::surfaces),
                                  field("fixed_models", &ClaudeLauncher::fixed_models),
                                  field("preset_mappings", &ClaudeLauncher::preset_mappings)));

}  // namespace norvane_domain::agents
