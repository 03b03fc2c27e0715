#pragma once

#include <optional>
#include <vector>

#include "norvane/product_session/agent_results.hpp"
#include "norvane/product_session/authority.hpp"
#include "norvane/product_session/native_connection.hpp"
#include "norvane/product_session/session.hpp"

// The agents the flow of trying a new model offers, and whether the host is an authority the page may trust.
namespace norvane_product_session::trial_agents {

using session::Result;
using session::agents::AgentEntry;
using session::agents::TrialAgentChoice;

// An entry as a choice: the desktop instance, the settings and the status error are dropped.
TrialAgentChoice trial_choice(AgentEntry entry);

// Discovery without targets, so that the Hermes profile on this disk is used; every entry, in order.
Result<std::vector<TrialAgentChoice>> read_trial_agent_choices(const session::Client& client);

// Trusted when the host reports its native connection ready, or reports none at all. The desktop snapshot
// answers the same.
bool trusted(std::optional<session::NativeConnectionStatus> native_connection);
bool trusted(authority::HostAuthority& host);

}  // namespace norvane_product_session::trial_agents
