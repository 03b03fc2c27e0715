#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/application_api/agent_settings/native_adapter.hpp"
#include "norvane/application_api/agent_settings/states.hpp"
#include "norvane/domain/agents/settings_spec.hpp"
#include "norvane/domain/agents/skill_installation.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The collaboration and management-skill facets of an agent's settings as the daemon reports them. Every
// value is the daemon's; the desktop checks the shapes and passes the values on unchanged.
namespace norvane_application_api::agent_settings {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_domain::agents::AgentCollaborationTriggerModeV2;
using norvane_domain::agents::CollaborationSkillFileOwnership;

// One skill resource on disk. Every member is written, the two optional ones as null when none.
struct AgentSkillResourceStatusV1 {
  std::string directory;
  std::optional<CollaborationSkillFileOwnership> file_ownership;
  std::uint64_t shared_context_count = 0;
  std::optional<bool> native_available;  // none: the daemon gave no judgement
  AgentNativeRuntimeLoadingV1 runtime_loading = AgentNativeRuntimeLoadingV1::unobserved;
};
NORVANE_JSON_RECORD(AgentSkillResourceStatusV1, "AgentSkillResourceStatusV1", codec::strict,
                    field("directory", &AgentSkillResourceStatusV1::directory),
                    field("file_ownership", &AgentSkillResourceStatusV1::file_ownership).write_null(),
                    field("shared_context_count", &AgentSkillResourceStatusV1::shared_context_count),
                    field("native_available", &AgentSkillResourceStatusV1::native_available).write_null(),
                    field("runtime_loading", &AgentSkillResourceStatusV1::runtime_loading));

// `resource` is left out when none, so the array form may lack it only when it lacks everything.
struct AgentManagementSkillStatusV1 {
  std::optional<AgentSkillResourceStatusV1> resource;
  std::string schema;
  AgentModelSettingsStateV2 state = AgentModelSettingsStateV2::not_configured;
  std::optional<std::string> operation_id;
  std::optional<std::string> operation_state;
  std::optional<std::string> restore_point_ref;
};
NORVANE_JSON_RECORD(
    AgentManagementSkillStatusV1, "AgentManagementSkillStatusV1", codec::strict,
    field("resource", &AgentManagementSkillStatusV1::resource).omit_none().or_default(),
    field("schema", &AgentManagementSkillStatusV1::schema),
    field("state", &AgentManagementSkillStatusV1::state),
    field("operation_id", &AgentManagementSkillStatusV1::operation_id).write_null(),
    field("operation_state", &AgentManagementSkillStatusV1::operation_state).write_null(),
    field("restore_point_ref", &AgentManagementSkillStatusV1::restore_point_ref).write_null());

struct AgentCollaborationCurrentSelectionV2 {
  AgentCollaborationTriggerModeV2 trigger_mode = AgentCollaborationTriggerModeV2::explicit_;
};
NORVANE_JSON_RECORD(AgentCollaborationCurrentSelectionV2, "AgentCollaborationCurrentSelectionV2",
                    codec::strict,
                    field("trigger_mode", &AgentCollaborationCurrentSelectionV2::trigger_mode));

// `resource` and `current_selection` are left out when none; the three operation and restore texts are
// written as null.
struct AgentCollaborationSettingsStatusV2 {
  std::optional<AgentSkillResourceStatusV1> resource;
  std::string schema;
  AgentModelSettingsStateV2 state = AgentModelSettingsStateV2::not_configured;
  std::optional<std::string> operation_id;
  std::optional<std::string> operation_state;
  std::optional<std::string> restore_point_ref;
  std::optional<AgentCollaborationCurrentSelectionV2> current_selection;
};
NORVANE_JSON_RECORD(
    AgentCollaborationSettingsStatusV2, "AgentCollaborationSettingsStatusV2", codec::strict,
    field("resource", &AgentCollaborationSettingsStatusV2::resource).omit_none().or_default(),
    field("schema", &AgentCollaborationSettingsStatusV2::schema),
    field("state", &AgentCollaborationSettingsStatusV2::state),
    field("operation_id", &AgentCollaborationSettingsStatusV2::operation_id).write_null(),
    field("operation_state", &AgentCollaborationSettingsStatusV2::operation_state).write_null(),
    field("restore_point_ref", &AgentCollaborationSettingsStatusV2::restore_point_ref).write_null(),
    field("current_selection", &AgentCollaborationSettingsStatusV2::current_selection)
        .omit_none()
        .or_default());

// What a previewed settings change does to the collaboration facet; `action` is the daemon's word.
struct AgentCollaborationEffectV2 {
  std::string action;
  AgentCollaborationTriggerModeV2 trigger_mode = AgentCollaborationTriggerModeV2::explicit_;
};
NORVANE_JSON_RECORD(AgentCollaborationEffectV2, "AgentCollaborationEffectV2", codec::strict,
                    field("action", &AgentCollaborationEffectV2::action),
                    field("trigger_mode", &AgentCollaborationEffectV2::trigger_mode));

}  // namespace norvane_application_api::agent_settings
