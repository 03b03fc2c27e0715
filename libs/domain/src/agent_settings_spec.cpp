/*
 * Defines the JSON codecs of the agent settings intents and tells whether a settings spec does
 * nothing but restore.
 */
#include "norvane/domain/agents/settings_spec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::agents {

NORVANE_JSON_DEFINE(AgentCollaborationTriggerModeV2);
NORVANE_JSON_DEFINE(AgentCollaborationSelectionV2);
NORVANE_JSON_DEFINE(AgentModelFacetIntent);
NORVANE_JSON_DEFINE(AgentCollaborationFacetIntent);
NORVANE_JSON_DEFINE(AgentManagementSkillFacetIntent);
NORVANE_JSON_DEFINE(AgentAccessTokenIntentV1);
NORVANE_JSON_DEFINE(AgentSettingsSpecV2);

// An absent management skill neither configures nor restores. A spec that keeps everything is not
// restore-only either, because at least one facet must restore.
bool AgentSettingsSpecV2::is_restore_only() const {
  if (!std::holds_alternative<KeepIntent>(access_token)) return false;
  const bool skill_configures = management_skill && management_skill->configures();
  if (model.configures() || collaboration.configures() || skill_configures) return false;
  return model.restores() || collaboration.restores() || (management_skill && management_skill->restores());
}

}  // namespace norvane_domain::agents
