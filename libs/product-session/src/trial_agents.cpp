/*
 * Turns discovered agent entries into trial choices and decides from the native connection status
 * whether the host counts as trusted. Entries are converted one for one in the order of discovery,
 * and a discovery failure is passed on. A session snapshot and a host reference go through the
 * same status rule, so they cannot follow different ones.
 */
#include "norvane/product_session/trial_agents.hpp"

#include <utility>

#include "norvane/product_session/agent_discovery.hpp"

namespace norvane_product_session::trial_agents {

// Takes the entry by value and moves its fields out; a caller that passes an rvalue must not read
// them afterwards.
TrialAgentChoice trial_choice(AgentEntry entry) {
  return TrialAgentChoice{.agent_id = std::move(entry.agent_id),
                          .context_id = std::move(entry.context_id),
                          .native_target = std::move(entry.native_target),
                          .version = std::move(entry.version),
                          .configuration_state = std::move(entry.configuration_state),
                          .available_surfaces = std::move(entry.available_surfaces),
                          .native_model_catalog = std::move(entry.native_model_catalog),
                          .codex_access = std::move(entry.codex_access)};
}

Result<std::vector<TrialAgentChoice>> read_trial_agent_choices(const session::Client& client) {
  auto entries = session::agents::discover_agent_entries(client, {});
  if (!entries) return std::unexpected(std::move(entries).error());
  std::vector<TrialAgentChoice> choices;
  choices.reserve(entries->size());
  for (auto& entry : *entries) choices.push_back(trial_choice(std::move(entry)));
  return choices;
}

// No status at all gives true, as does ready; a status other than ready gives false.
bool trusted(std::optional<session::NativeConnectionStatus> native_connection) {
  return !native_connection || *native_connection == session::NativeConnectionStatus::ready;
}

bool trusted(authority::HostAuthority& host) {
  return trusted(host.native_connection());
}

}  // namespace norvane_product_session::trial_agents
