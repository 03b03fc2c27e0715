#include "norvane/product_session/agent_results.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_product_session::session::agents {

NORVANE_JSON_DEFINE(AgentSnapshot);
NORVANE_JSON_DEFINE(AgentOutcome);
NORVANE_JSON_DEFINE(TrialAgentModel);
NORVANE_JSON_DEFINE(TrialAgentChoice);
NORVANE_JSON_DEFINE(TrialAgentChoices);
NORVANE_JSON_DEFINE(AgentHomeEntry);
NORVANE_JSON_DEFINE(AgentHomeSummary);
NORVANE_JSON_DEFINE(AgentModelAssociation);
NORVANE_JSON_DEFINE(AgentModelAssociations);

}  // namespace norvane_product_session::session::agents
