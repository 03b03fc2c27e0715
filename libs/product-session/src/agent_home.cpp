#include "norvane/product_session/agent_home.hpp"

#include <utility>

namespace norvane_product_session::agent_home {

namespace {

using norvane_application_api::agent_settings::AgentModelSettingsStateV2;
using norvane_application_api::agent_settings::model_settings_status_schema;

constexpr std::uint8_t valid_selection = 255;

}  // namespace

std::set<std::string> home_context_ids(const std::vector<TrialAgentChoice>& choices) {
  std::set<std::string> ids;
  for (const auto& choice : choices) {
    if (choice.context_id) ids.insert(*choice.context_id);
  }
  return ids;
}

std::vector<AgentHomeEntry> home_entries(
    const std::vector<TrialAgentChoice>& choices,
    const std::map<std::string, AgentSettingsSummaryEntryV1>& summaries) {
  std::vector<AgentHomeEntry> entries;
  entries.reserve(choices.size());
  for (const auto& choice : choices) {
    AgentHomeEntry entry{choice.agent_id, choice.configuration_state, choice.context_id, std::nullopt};
    if (choice.context_id) {
      if (auto found = summaries.find(*choice.context_id); found != summaries.end())
        entry.facets = found->second;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

AssociationSelection association_selection(AgentModelSettingsStatusV2 status, std::string_view context_id) {
  if (status.context_id != context_id || status.schema != model_settings_status_schema) return Undetermined{};
  if (!status.current_selection) {
    const bool nothing_configured = status.state == AgentModelSettingsStateV2::not_configured ||
                                    status.state == AgentModelSettingsStateV2::restored;
    return nothing_configured ? AssociationSelection(NoSelection{}) : Undetermined{};
  }
  if (status.state != AgentModelSettingsStateV2::configured) return Undetermined{};
  if (status.current_selection->validate() != valid_selection) return Undetermined{};
  return std::move(*status.current_selection);
}

}  // namespace norvane_product_session::agent_home
