#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/agents/native_target.hpp"
#include "norvane/domain/agents/settings.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// A requested change of one agent's settings, facet by facet, as the user previews and confirms it. Its
// canonical digest names the change, so every member is written exactly as the daemon writes it.
namespace norvane_domain::agents {

// When an agent hands work to others: only when asked, or as its usual way of working.
enum class AgentCollaborationTriggerModeV2 { explicit_, delegate_by_default };
NORVANE_JSON_ENUM(AgentCollaborationTriggerModeV2, "AgentCollaborationTriggerModeV2", codec::strings_only,
                  {AgentCollaborationTriggerModeV2::explicit_, "explicit"},
                  {AgentCollaborationTriggerModeV2::delegate_by_default, "delegate_by_default"});

struct AgentCollaborationSelectionV2 {
  AgentCollaborationTriggerModeV2 trigger_mode = AgentCollaborationTriggerModeV2::explicit_;
  friend bool operator==(const AgentCollaborationSelectionV2&,
                         const AgentCollaborationSelectionV2&) = default;
};
NORVANE_JSON_RECORD(AgentCollaborationSelectionV2, "AgentCollaborationSelectionV2", codec::object_only,
                    field("trigger_mode", &AgentCollaborationSelectionV2::trigger_mode));

// Leave the facet (or the access token) as it is. Whatever else stands beside the tag is ignored.
struct KeepIntent {
  friend bool operator==(const KeepIntent&, const KeepIntent&) = default;
};
// Set the facet to this selection.
template <class Selection>
struct ConfigureIntent {
  Selection settings;
  friend bool operator==(const ConfigureIntent&, const ConfigureIntent&) = default;
};
// Bring the facet back to a restore point only the daemon understands; any text.
struct RestoreIntent {
  std::string restore_point_ref;
  friend bool operator==(const RestoreIntent&, const RestoreIntent&) = default;
};

// What a settings change does with one facet. The three facets differ only in their selection.
template <class Selection>
struct AgentFacetIntent : std::variant<KeepIntent, ConfigureIntent<Selection>, RestoreIntent> {
  using Base = std::variant<KeepIntent, ConfigureIntent<Selection>, RestoreIntent>;
  using Base::Base;
  using Keep = KeepIntent;
  using Configure = ConfigureIntent<Selection>;
  using Restore = RestoreIntent;

  bool keeps() const { return std::holds_alternative<KeepIntent>(*this); }
  bool configures() const { return std::holds_alternative<Configure>(*this); }
  bool restores() const { return std::holds_alternative<RestoreIntent>(*this); }
};

namespace detail {
template <class Selection>
constexpr auto facet_intent_shape() {
  using Configure = ConfigureIntent<Selection>;
  return codec::union_of<AgentFacetIntent<Selection>>(
      "AgentFacetIntent", codec::object_tagged("intent"), codec::unit<KeepIntent>("keep"),
      codec::fields<Configure>("configure", field("settings", &Configure::settings)),
      codec::fields<RestoreIntent>("restore", field("restore_point_ref", &RestoreIntent::restore_point_ref)));
}
}  // namespace detail

using AgentModelFacetIntent = AgentFacetIntent<AgentModelSelectionV2>;
using AgentCollaborationFacetIntent = AgentFacetIntent<AgentCollaborationSelectionV2>;
using AgentManagementSkillFacetIntent = AgentFacetIntent<AgentManagementSkillSelectionV1>;
NORVANE_JSON_SHAPE(AgentModelFacetIntent, detail::facet_intent_shape<AgentModelSelectionV2>());
NORVANE_JSON_SHAPE(AgentCollaborationFacetIntent,
                   detail::facet_intent_shape<AgentCollaborationSelectionV2>());
NORVANE_JSON_SHAPE(AgentManagementSkillFacetIntent,
                   detail::facet_intent_shape<AgentManagementSkillSelectionV1>());

// Generate a new access token for the agent.
struct RegenerateTokenIntent {
  friend bool operator==(const RegenerateTokenIntent&, const RegenerateTokenIntent&) = default;
};
// Take the new token from the protected input the desktop already handed to the daemon. Only the input's
// name travels here, never the token: this record, its JSON and its digest stay free of secrets.
struct SetTokenIntent {
  std::string input_slot;
  friend bool operator==(const SetTokenIntent&, const SetTokenIntent&) = default;
};

struct AgentAccessTokenIntentV1 : std::variant<KeepIntent, RegenerateTokenIntent, SetTokenIntent> {
  using variant::variant;
  using Keep = KeepIntent;
  using Regenerate = RegenerateTokenIntent;
  using Set = SetTokenIntent;
};
NORVANE_JSON_UNION(AgentAccessTokenIntentV1, "AgentAccessTokenIntentV1", codec::object_tagged("intent"),
                   codec::unit<KeepIntent>("keep"), codec::unit<RegenerateTokenIntent>("regenerate"),
                   codec::fields<SetTokenIntent>("set", field("input_slot", &SetTokenIntent::input_slot)));

// A copy is a deep copy. There is deliberately no equality: a previewed change is compared with the
// requested one member by member, by the rules of whoever compares them.
struct AgentSettingsSpecV2 {
  change::SchemaVersion schema_version;
  std::string context_id;
  std::optional<AgentNativeTargetV1> native_target;
  // The one facet that may be absent; absent and "keep" are different changes and are written differently.
  std::optional<AgentManagementSkillFacetIntent> management_skill;
  AgentModelFacetIntent model;
  AgentCollaborationFacetIntent collaboration;
  std::optional<std::string> restore_native_model;
  std::vector<std::string> protected_native_model_ids;
  AgentAccessTokenIntentV1 access_token;

  // The token is kept, no facet is configured and at least one (the model, the collaboration, or a present
  // management skill) is restored. The native model members do not count.
  bool is_restore_only() const;
};
NORVANE_JSON_RECORD(AgentSettingsSpecV2, "AgentSettingsSpecV2", codec::object_only,
                    field("schema_version", &AgentSettingsSpecV2::schema_version),
                    field("context_id", &AgentSettingsSpecV2::context_id),
                    field("native_target", &AgentSettingsSpecV2::native_target).omit_none(),
                    field("management_skill", &AgentSettingsSpecV2::management_skill).omit_none(),
                    field("model", &AgentSettingsSpecV2::model).or_default(),
                    field("collaboration", &AgentSettingsSpecV2::collaboration).or_default(),
                    field("restore_native_model", &AgentSettingsSpecV2::restore_native_model).omit_none(),
                    field("protected_native_model_ids", &AgentSettingsSpecV2::protected_native_model_ids)
                        .or_default()
                        .omit_empty(),
                    field("access_token", &AgentSettingsSpecV2::access_token).or_default());

}  // namespace norvane_domain::agents
