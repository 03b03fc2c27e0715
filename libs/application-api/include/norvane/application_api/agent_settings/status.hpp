#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/application_api/agent_effective_state/records.hpp"
#include "norvane/application_api/agent_settings/facets.hpp"
#include "norvane/application_api/agent_settings/native_adapter.hpp"
#include "norvane/application_api/agent_settings/states.hpp"
#include "norvane/application_api/protocol/agent_check.hpp"
#include "norvane/domain/agent_vocabulary/model_check.hpp"
#include "norvane/domain/agents/native_target.hpp"
#include "norvane/domain/agents/settings.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/publication/revision.hpp"

// One agent's settings in one agent context as the daemon reports them for "GetAgentConnectionStatus" and
// inside agent entries. The daemon composes them; the desktop reads, passes on and tests a few members.
namespace norvane_application_api::agent_settings {

using norvane_domain::publication::GatewayPublicationRevision;

// The outcome on one configured surface; `reason_code` is written as null when none.
struct AgentModelSurfaceResultV2 {
  norvane_domain::agent_vocabulary::AgentModelSurfaceV2 surface{};
  GatewayPublicationRevision applied_revision;
  AgentModelCheckStateV2 state = AgentModelCheckStateV2::not_verified;
  std::optional<std::string> reason_code;
};
NORVANE_JSON_RECORD(AgentModelSurfaceResultV2, "AgentModelSurfaceResultV2", codec::strict,
                    field("surface", &AgentModelSurfaceResultV2::surface),
                    field("applied_revision", &AgentModelSurfaceResultV2::applied_revision),
                    field("state", &AgentModelSurfaceResultV2::state),
                    field("reason_code", &AgentModelSurfaceResultV2::reason_code).write_null());

inline constexpr std::string_view model_settings_status_schema = "norvane.agent-model-settings-status/v2";

// The model status. Its first eleven members stand in every array form; the six after `model_verified`
// may be left off the end. The operation texts and the revision are written as null when none, the rest
// of the optional members are left out.
struct AgentModelSettingsStatusV2 {
  std::optional<norvane_domain::agents::AgentNativeTargetV1> native_target;
  std::string schema;
  std::string context_id;
  AgentModelSettingsStateV2 state = AgentModelSettingsStateV2::not_configured;
  std::optional<std::string> operation_id;
  std::optional<std::string> operation_state;
  std::optional<std::string> restore_point_ref;
  std::optional<GatewayPublicationRevision> applied_revision;
  std::vector<AgentModelSurfaceResultV2> surface_results;
  std::vector<protocol::AgentModelCheckTargetV2> live_check_targets;
  bool model_verified = false;
  std::optional<norvane_domain::agents::AgentModelSelectionV2> current_selection;
  std::vector<std::string> protected_native_model_ids;
  std::optional<AgentCollaborationSettingsStatusV2> collaboration;
  std::optional<AgentManagementSkillStatusV1> management_skill;
  std::optional<AgentNativeAdapterStatusV1> native_adapter;
  std::optional<agent_effective_state::AgentEffectiveStateV1> effective;
};
NORVANE_JSON_RECORD(
    AgentModelSettingsStatusV2, "AgentModelSettingsStatusV2", codec::strict,
    field("native_target", &AgentModelSettingsStatusV2::native_target).omit_none(),
    field("schema", &AgentModelSettingsStatusV2::schema),
    field("context_id", &AgentModelSettingsStatusV2::context_id),
    field("state", &AgentModelSettingsStatusV2::state),
    field("operation_id", &AgentModelSettingsStatusV2::operation_id).write_null(),
    field("operation_state", &AgentModelSettingsStatusV2::operation_state).write_null(),
    field("restore_point_ref", &AgentModelSettingsStatusV2::restore_point_ref).write_null(),
    field("applied_revision", &AgentModelSettingsStatusV2::applied_revision).write_null(),
    field("surface_results", &AgentModelSettingsStatusV2::surface_results),
    // Absent is empty in an object; in the array form its element must stand.
    field("live_check_targets", &AgentModelSettingsStatusV2::live_check_targets).or_default().omit_empty(),
    field("model_verified", &AgentModelSettingsStatusV2::model_verified),
    field("current_selection", &AgentModelSettingsStatusV2::current_selection).omit_none().or_default(),
    field("protected_native_model_ids", &AgentModelSettingsStatusV2::protected_native_model_ids)
        .or_default()
        .omit_empty(),
    field("collaboration", &AgentModelSettingsStatusV2::collaboration).omit_none().or_default(),
    field("management_skill", &AgentModelSettingsStatusV2::management_skill).omit_none().or_default(),
    field("native_adapter", &AgentModelSettingsStatusV2::native_adapter).omit_none().or_default(),
    field("effective", &AgentModelSettingsStatusV2::effective).omit_none().or_default());

// The status of an agent whose only facet is collaboration; its array form has all four elements.
struct AgentCollaborationOnlySettingsStatusV2 {
  std::optional<AgentManagementSkillStatusV1> management_skill;
  std::string schema;
  std::string context_id;
  AgentCollaborationSettingsStatusV2 collaboration;
};
NORVANE_JSON_RECORD(AgentCollaborationOnlySettingsStatusV2, "AgentCollaborationOnlySettingsStatusV2",
                    codec::strict,
                    field("management_skill", &AgentCollaborationOnlySettingsStatusV2::management_skill)
                        .omit_none(),
                    field("schema", &AgentCollaborationOnlySettingsStatusV2::schema),
                    field("context_id", &AgentCollaborationOnlySettingsStatusV2::context_id),
                    field("collaboration", &AgentCollaborationOnlySettingsStatusV2::collaboration));

// Untagged: the model status is tried first, then the collaboration-only one, on one buffered value. Each
// alternative sits behind its own allocation so that the union stays one pointer wide.
struct AgentSettingsStatusV2
    : std::variant<codec::Boxed<AgentModelSettingsStatusV2>, codec::Boxed<AgentCollaborationOnlySettingsStatusV2>> {
  using variant::variant;

  const AgentModelSettingsStatusV2* model() const {
    const auto* held = std::get_if<0>(this);
    return held == nullptr ? nullptr : &**held;
  }
  const AgentCollaborationOnlySettingsStatusV2* collaboration_only() const {
    const auto* held = std::get_if<1>(this);
    return held == nullptr ? nullptr : &**held;
  }
};
NORVANE_JSON_UNION(AgentSettingsStatusV2, "AgentSettingsStatusV2", codec::untagged,
                   codec::alternative<codec::Boxed<AgentModelSettingsStatusV2>>(),
                   codec::alternative<codec::Boxed<AgentCollaborationOnlySettingsStatusV2>>());

}  // namespace norvane_application_api::agent_settings
