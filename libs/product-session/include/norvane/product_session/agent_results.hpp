#pragma once

#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/agent_settings/summary.hpp"
#include "norvane/product_session/agents.hpp"
#include "norvane/product_session/session.hpp"

// What the agent commands answer the page with. Written only, compactly, members in declaration order; lists
// are written as they stand, nothing sorted or filtered. `trusted_authority` is everywhere the trust test of
// the host's native connection.
namespace norvane_product_session::session::agents {

using norvane_application_api::agent_settings::AgentModelSettingsStatusV2;
using norvane_application_api::agent_settings::AgentSettingsSummaryEntryV1;
using norvane_domain::agents::AgentModelSelectionV2;

// The agent page: the agents in the order discovery produced them, and the plan catalogue.
struct AgentSnapshot {
  std::vector<AgentEntry> agents;
  AgentPlanCatalogViewV2 plans;
  bool trusted_authority = false;
};
NORVANE_JSON_RECORD(AgentSnapshot, "AgentSnapshot", codec::strict, field("agents", &AgentSnapshot::agents),
                    field("plans", &AgentSnapshot::plans),
                    field("trusted_authority", &AgentSnapshot::trusted_authority));

// A settings preview and, unless nothing was applicable, what became of the confirmed change (a declined one
// is "cancelled_before_apply").
struct AgentOutcome {
  AgentPreview preview;
  std::optional<MutationOutcome> mutation;
};
NORVANE_JSON_RECORD(AgentOutcome, "AgentOutcome", codec::strict, field("preview", &AgentOutcome::preview),
                    field("mutation", &AgentOutcome::mutation).write_null());

// The model settings of one agent context, for the flow of trying a new model.
struct TrialAgentModel {
  AgentModelSettingsStatusV2 settings;
  AgentPlanCatalogViewV2 plans;
  bool trusted_authority = false;
};
NORVANE_JSON_RECORD(TrialAgentModel, "TrialAgentModel", codec::strict,
                    field("settings", &TrialAgentModel::settings), field("plans", &TrialAgentModel::plans),
                    field("trusted_authority", &TrialAgentModel::trusted_authority));

// An agent that can be tried: its entry without the desktop instance, the settings and the status error.
struct TrialAgentChoice {
  std::string agent_id;
  std::optional<std::string> context_id;
  std::optional<AgentNativeTargetV1> native_target;
  std::string version;
  std::string configuration_state;
  std::vector<AgentModelSurfaceV2> available_surfaces;
  std::optional<norvane_domain::json::Value> native_model_catalog;
  std::optional<norvane_domain::json::Value> codex_access;
};
NORVANE_JSON_RECORD(TrialAgentChoice, "TrialAgentChoice", codec::strict,
                    field("agent_id", &TrialAgentChoice::agent_id),
                    field("context_id", &TrialAgentChoice::context_id).write_null(),
                    field("native_target", &TrialAgentChoice::native_target).omit_none(),
                    field("version", &TrialAgentChoice::version),
                    field("configuration_state", &TrialAgentChoice::configuration_state),
                    field("available_surfaces", &TrialAgentChoice::available_surfaces),
                    field("native_model_catalog", &TrialAgentChoice::native_model_catalog).write_null(),
                    field("codex_access", &TrialAgentChoice::codex_access).write_null());

struct TrialAgentChoices {
  std::vector<TrialAgentChoice> choices;
  bool trusted_authority = false;
};
NORVANE_JSON_RECORD(TrialAgentChoices, "TrialAgentChoices", codec::strict,
                    field("choices", &TrialAgentChoices::choices),
                    field("trusted_authority", &TrialAgentChoices::trusted_authority));

// One agent on the home page, with the summary of its context's settings when the daemon gave one.
struct AgentHomeEntry {
  std::string agent_id;
  std::string configuration_state;
  std::optional<std::string> context_id;
  std::optional<AgentSettingsSummaryEntryV1> facets;
};
NORVANE_JSON_RECORD(AgentHomeEntry, "AgentHomeEntry", codec::strict,
                    field("agent_id", &AgentHomeEntry::agent_id),
                    field("configuration_state", &AgentHomeEntry::configuration_state),
                    field("context_id", &AgentHomeEntry::context_id).write_null(),
                    field("facets", &AgentHomeEntry::facets).write_null());

struct AgentHomeSummary {
  std::vector<AgentHomeEntry> agents;
  bool trusted_authority = false;
};
NORVANE_JSON_RECORD(AgentHomeSummary, "AgentHomeSummary", codec::strict,
                    field("agents", &AgentHomeSummary::agents),
                    field("trusted_authority", &AgentHomeSummary::trusted_authority));

// The models one agent uses now; none when it has no selection.
struct AgentModelAssociation {
  std::string agent_id;
  std::optional<AgentModelSelectionV2> current_selection;
};
NORVANE_JSON_RECORD(AgentModelAssociation, "AgentModelAssociation", codec::strict,
                    field("agent_id", &AgentModelAssociation::agent_id),
                    field("current_selection", &AgentModelAssociation::current_selection).write_null());

// `complete` is false when an agent was left out because its selection could not be determined.
struct AgentModelAssociations {
  std::vector<AgentModelAssociation> agents;
  bool complete = true;
};
NORVANE_JSON_RECORD(AgentModelAssociations, "AgentModelAssociations", codec::strict,
                    field("agents", &AgentModelAssociations::agents),
                    field("complete", &AgentModelAssociations::complete));

}  // namespace norvane_product_session::session::agents
