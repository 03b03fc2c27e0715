#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/product_session/agent_results.hpp"

// The home page's agents beside their settings summaries, and the current model selection of an agent for
// the model-association view.
namespace norvane_product_session::agent_home {

using session::agents::AgentHomeEntry;
using session::agents::AgentModelSelectionV2;
using session::agents::AgentModelSettingsStatusV2;
using session::agents::AgentSettingsSummaryEntryV1;
using session::agents::TrialAgentChoice;

// The context ids of the choices that have one, in byte order, each once: what the summary is asked for.
std::set<std::string> home_context_ids(const std::vector<TrialAgentChoice>& choices);

// Every choice in order, with the summary entry of its context as its facets (none without one).
std::vector<AgentHomeEntry> home_entries(const std::vector<TrialAgentChoice>& choices,
                                         const std::map<std::string, AgentSettingsSummaryEntryV1>& summaries);

// The agent has no selection; the view records it as such.
struct NoSelection {
  friend bool operator==(const NoSelection&, const NoSelection&) = default;
};
// The status does not say what the agent uses; the view leaves the agent out and is not complete.
struct Undetermined {
  friend bool operator==(const Undetermined&, const Undetermined&) = default;
};
using AssociationSelection = std::variant<AgentModelSelectionV2, NoSelection, Undetermined>;

// A selection only from a model status of this context and schema that is configured with a valid
// selection; no selection when nothing was ever configured or it was restored; undetermined otherwise.
AssociationSelection association_selection(AgentModelSettingsStatusV2 status, std::string_view context_id);

}  // namespace norvane_product_session::agent_home
