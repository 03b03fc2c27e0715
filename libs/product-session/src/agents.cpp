#include "norvane/product_session/agents.hpp"

#include <algorithm>
#include <variant>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/pending_confirmations.hpp"

namespace norvane_product_session::session {

namespace agents {

NORVANE_JSON_DEFINE(AgentEntry);
NORVANE_JSON_DEFINE(AgentResidentServicePreview);
NORVANE_JSON_DEFINE(AgentPreview);
NORVANE_JSON_DEFINE(AgentSettingsInput);
NORVANE_JSON_DEFINE(AgentNames);
NORVANE_JSON_DEFINE(Scan);

namespace {

using norvane_domain::agents::AgentModelFacetIntent;
using norvane_domain::agents::CodexDefault;

const CodexDefault* configured_codex_default(const AgentModelFacetIntent& facet) {
  const auto* configure = std::get_if<AgentModelFacetIntent::Configure>(&facet);
  return configure == nullptr ? nullptr : std::get_if<CodexDefault>(&configure->settings);
}

// The daemon may offer a Codex agent more fixed models than were asked for, and in its own order; every
// requested one must still be there.
bool trusted_model(const AgentModelFacetIntent& requested, const AgentModelFacetIntent& previewed) {
  const CodexDefault* asked = configured_codex_default(requested);
  const CodexDefault* given = configured_codex_default(previewed);
  if (asked == nullptr || given == nullptr) return requested == previewed;
  return asked->native_model_mode == given->native_model_mode &&
         asked->allowed_plan_ids == given->allowed_plan_ids && asked->default_selection == given->default_selection &&
         std::ranges::all_of(asked->fixed_models, [given](const auto& model) {
           return std::ranges::find(given->fixed_models, model) != given->fixed_models.end();
         });
}

}  // namespace

bool trusted_preview_spec(const AgentSettingsSpecV2& requested, const AgentSettingsSpecV2& previewed) {
  return requested.schema_version == previewed.schema_version && requested.context_id == previewed.context_id &&
         requested.native_target == previewed.native_target &&
         requested.management_skill == previewed.management_skill &&
         requested.collaboration == previewed.collaboration && requested.access_token == previewed.access_token &&
         trusted_model(requested.model, previewed.model);
}

}  // namespace agents

// ----- the confirmation text of a restoring change -----

namespace {

using norvane_domain::agents::QoderAdditional;

struct Bilingual {
  std::string_view english;
  std::string_view chinese;
  std::string_view in(bool english_text) const { return english_text ? english : chinese; }
};

constexpr Bilingual remove_routes_title{"Remove additional Norvane model routes", "移除附加 Norvane 模型路由"};
constexpr Bilingual restore_model_title{"Restore owned model settings", "恢复受管模型设置"};
constexpr Bilingual restore_skill_title{"Restore Norvane management Skill", "恢复 Norvane 管理 Skill"};
constexpr Bilingual disable_routing_title{"Disable task routing", "停用任务路由"};
constexpr Bilingual remove_routes_text{
    "Remove only Norvane-owned additional model routes. Your native models, current default model and login "
    "configuration stay unchanged.",
    "仅移除 Norvane 拥有的附加模型路由；原生模型、当前默认模型和登录配置保持不变。"};
constexpr Bilingual collaboration_unchanged{" Task collaboration stays unchanged.", "任务协作保持不变。"};
constexpr Bilingual restore_model_text{"Restore the previously saved model configuration.", "恢复先前保存的模型配置。"};
constexpr Bilingual disable_routing_alone{"Disable task routing for this Agent. Model configuration stays unchanged.",
                                          "停用此 Agent 的任务路由；模型配置保持不变。"};
constexpr Bilingual disable_routing_text{"Disable task routing for this Agent.", "停用此 Agent 的任务路由。"};
constexpr Bilingual restore_skill_text{
    "Conditionally restore the owned management Skill. Current model routing remains unchanged.",
    "按所有权恢复管理 Skill，当前模型路由保持不变。"};
constexpr Bilingual configuration_directory{"Selected configuration directory", "所选配置目录"};

bool concerns_qoder(const AgentConfirmation& confirmation) {
  if (confirmation.display_name == "Qoder") return true;
  const auto* model = confirmation.status ? confirmation.status->model() : nullptr;
  return model != nullptr && model->current_selection &&
         std::holds_alternative<QoderAdditional>(*model->current_selection);
}

}  // namespace

std::string AgentConfirmation::message() const {
  const bool english = commands::is_english(input.language);
  const auto& spec = input.spec;
  const bool qoder = concerns_qoder(*this);
  const bool model_restored = spec.model.restores();
  const bool skill_restored = spec.management_skill && spec.management_skill->restores();

  std::string_view title = disable_routing_title.in(english);
  if (model_restored) {
    title = (qoder ? remove_routes_title : restore_model_title).in(english);
  } else if (skill_restored) {
    title = restore_skill_title.in(english);
  }

  std::vector<std::string> parts;
  if (const auto* target = spec.native_target ? std::get_if<agents::AgentNativeTargetV1::Hermes>(&*spec.native_target)
                                              : nullptr) {
    parts.push_back(std::string(configuration_directory.in(english)) + ": " + target->config_root);
  }
  if (model_restored && qoder) {
    std::string text(remove_routes_text.in(english));
    if (spec.collaboration.keeps()) text += collaboration_unchanged.in(english);
    parts.push_back(std::move(text));
  } else if (model_restored) {
    parts.emplace_back(restore_model_text.in(english));
  }
  if (spec.collaboration.restores()) {
    parts.emplace_back((model_restored ? disable_routing_text : disable_routing_alone).in(english));
  }
  if (skill_restored) parts.emplace_back(restore_skill_text.in(english));

  std::string text = std::string(title) + " · " + display_name + "\n\n";
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) text += "\n\n";
    text += parts[index];
  }
  return text;
}

}  // namespace norvane_product_session::session
