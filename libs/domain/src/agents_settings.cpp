/*
 * Checks an agent's model selection and works out which plans it may use, besides defining the
 * JSON codecs of the selection types. The selection is a variant with one alternative per mode, so
 * both public methods visit it and branch on the mode's type at compile time. Validation first
 * checks fixed models, then requires at least one model or plan, then applies the mode's own
 * rules. It answers 255 or 2, without saying which rule failed.
 */
#include "norvane/domain/agents/settings.hpp"

#include <algorithm>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/publication/projection.hpp"

namespace norvane_domain::agents {

NORVANE_JSON_DEFINE(CodexNativeModelModeV2);
NORVANE_JSON_DEFINE(AgentFixedModelSelectionV2);
NORVANE_JSON_DEFINE(AgentModelDefaultSelectionV2);
NORVANE_JSON_DEFINE(AgentClaudePresetSelectionV2);
NORVANE_JSON_DEFINE(AgentClaudePresetMappingsV2);
NORVANE_JSON_DEFINE(AgentModelSelectionV2);

namespace {

constexpr std::uint8_t valid = 255;
constexpr std::uint8_t invalid = 2;

// True for AdditionalPlans of whatever agent, so that one branch in validate() covers all those
// modes.
template <class>
inline constexpr bool additional_plans = false;
template <AgentKindV1 Agent>
inline constexpr bool additional_plans<AdditionalPlans<Agent>> = true;

// Each fixed model goes into the agent's configuration under its own name and is served by a binding the
// gateway can address.
bool valid_fixed_models(const std::vector<AgentFixedModelSelectionV2>& models) {
  for (auto it = models.begin(); it != models.end(); ++it) {
    if (!agent_vocabulary::valid_client_model_name(it->client_model_id)) return false;
    // Looks only at earlier entries, so a model never matches itself: with names a, b, a the third
    // is refused. An empty list passes.
    bool repeated = std::any_of(models.begin(), it, [&](const AgentFixedModelSelectionV2& earlier) {
      return earlier.client_model_id == it->client_model_id;
    });
    if (repeated) return false;
    if (!publication::valid_reference(it->candidate.binding_id)) return false;
  }
  return true;
}

// Plans mapped to a protocol must be allowed, and only the two protocols these agents speak besides chat
// completions may be mapped.
template <class Mode>
bool valid_plan_protocols(const Mode& mode) {
  // An empty mapping passes, since plans need not be mapped.
  return std::all_of(mode.plan_protocols.begin(), mode.plan_protocols.end(), [&](const auto& entry) {
    return mode.allowed_plan_ids.contains(entry.first) && entry.second != AgentIngressProtocolV1::chat_completions;
  });
}

bool valid_default(const CodexDefault& codex) {
  return std::visit(
      [&](const auto& choice) {
        using Choice = std::decay_t<decltype(choice)>;
        // The default must agree with the rest of the mode: keeping the native model needs the
        // mode that preserves it, a fixed model must be listed, and a plan must be allowed.
        if constexpr (std::is_same_v<Choice, PreserveNativeModel>) {
          return codex.native_model_mode == CodexNativeModelModeV2::preserve_available;
        } else if constexpr (std::is_same_v<Choice, FixedModelChoice>) {
          return std::any_of(codex.fixed_models.begin(), codex.fixed_models.end(),
                             [&](const AgentFixedModelSelectionV2& model) {
                               return model.client_model_id == choice.client_model_id;
                             });
        } else {
          return codex.allowed_plan_ids.contains(choice.plan_id);
        }
      },
      static_cast<const AgentModelDefaultSelectionV2::variant&>(codex.default_selection));
}

}  // namespace

AllowedPlanIds AgentModelSelectionV2::allowed_plan_ids() const {
  return std::visit(
      [](const auto& mode) -> AllowedPlanIds {
        using Mode = std::decay_t<decltype(mode)>;
        if constexpr (std::is_same_v<Mode, HermesDefault>) {
          return {mode.plan_id};
        } else if constexpr (std::is_same_v<Mode, ClaudeLauncher>) {
          // Claude has no plan list of its own here: its plans are those its presets choose. Two
          // presets on the same plan yield one entry, and a preset with another kind of choice
          // adds none.
          AllowedPlanIds plans;
          for (const auto* preset : {&mode.preset_mappings.opus, &mode.preset_mappings.sonnet,
                                     &mode.preset_mappings.haiku}) {
            if (const auto* plan = std::get_if<PlanChoice>(preset)) plans.insert(plan->plan_id);
          }
          return plans;
        } else {
          return mode.allowed_plan_ids;
        }
      },
      static_cast<const variant&>(*this));
}

std::uint8_t AgentModelSelectionV2::validate() const {
  const auto& modes = static_cast<const variant&>(*this);
  std::size_t fixed_models = 0;
  if (const auto* codex = std::get_if<CodexDefault>(&modes)) {
    if (!valid_fixed_models(codex->fixed_models)) return invalid;
    fixed_models = codex->fixed_models.size();
  } else if (const auto* claude = std::get_if<ClaudeLauncher>(&modes)) {
    if (!valid_fixed_models(claude->fixed_models)) return invalid;
    fixed_models = claude->fixed_models.size();
  }
  // Either kind alone is enough: two fixed models and no plans give 2 and pass, while an empty
  // selection gives 0 and is refused.
  if (fixed_models + allowed_plan_ids().size() == 0) return invalid;
  bool mode_rules = std::visit(
      [](const auto& mode) {
        using Mode = std::decay_t<decltype(mode)>;
        if constexpr (std::is_same_v<Mode, OpenCodeAdditional> || additional_plans<Mode>) {
          return valid_plan_protocols(mode);
        } else if constexpr (std::is_same_v<Mode, CodexDefault>) {
          return valid_default(mode);
        } else if constexpr (std::is_same_v<Mode, ClaudeLauncher>) {
          // The set must hold exactly this one surface; an empty set or an additional surface is
          // refused.
          return mode.surfaces == std::set<AgentModelSurfaceV2>{AgentModelSurfaceV2::claude_cli};
        } else {
          return true;
        }
      },
      modes);
  return mode_rules ? valid : invalid;
}

}  // namespace norvane_domain::agents
