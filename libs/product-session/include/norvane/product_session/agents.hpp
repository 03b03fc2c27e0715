#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/agent_discovery/codex_desktop.hpp"
#include "norvane/application_api/agent_settings/facets.hpp"
#include "norvane/application_api/agent_settings/status.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/domain/agent_vocabulary/model_check.hpp"
#include "norvane/domain/agents/native_target.hpp"
#include "norvane/domain/agents/settings_spec.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/operation/operation.hpp"

// The agent records the session reads from the daemon and the page: the agents the daemon lists or scans,
// its preview of a settings change and the page's request for one. What the daemon sends may carry members
// this desktop does not know; they are skipped. The page's request refuses them.
namespace norvane_product_session::session::agents {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_application_api::agent_discovery::CodexDesktopInstanceViewV1;
using norvane_application_api::agent_settings::AgentCollaborationEffectV2;
using norvane_application_api::agent_settings::AgentSettingsStatusV2;
using norvane_domain::agent_vocabulary::AgentModelSurfaceV2;
using norvane_domain::agents::AgentNativeTargetV1;
using norvane_domain::agents::AgentSettingsSpecV2;
using norvane_domain::change::RevisionSetV1;
using norvane_domain::operation::OperationId;

// What every agent read and change answers for input it refuses.
inline constexpr std::string_view agent_input_invalid = "AGENT_INPUT_INVALID";

// One coding agent. `codex_access` and `native_model_catalog` are the daemon's own and are handed on
// untouched. In the array form every member up to `context_id` must stand.
struct AgentEntry {
  std::optional<AgentNativeTargetV1> native_target;
  std::optional<norvane_domain::json::Value> codex_access;
  std::optional<CodexDesktopInstanceViewV1> codex_desktop;
  std::string agent_id;
  std::string version;
  std::string configuration_state;
  std::vector<AgentModelSurfaceV2> available_surfaces;
  std::optional<norvane_domain::json::Value> native_model_catalog;
  std::optional<std::string> context_id;
  std::optional<AgentSettingsStatusV2> settings;
  std::optional<std::string> status_error;
};
NORVANE_JSON_RECORD(AgentEntry, "AgentEntry", codec::lenient,
                    field("native_target", &AgentEntry::native_target).omit_none(),
                    field("codex_access", &AgentEntry::codex_access).write_null(),
                    field("codex_desktop", &AgentEntry::codex_desktop).omit_none(),
                    field("agent_id", &AgentEntry::agent_id), field("version", &AgentEntry::version),
                    field("configuration_state", &AgentEntry::configuration_state),
                    field("available_surfaces", &AgentEntry::available_surfaces).or_default(),
                    field("native_model_catalog", &AgentEntry::native_model_catalog).write_null(),
                    field("context_id", &AgentEntry::context_id).write_null(),
                    field("settings", &AgentEntry::settings).write_null().omissible_at_end(),
                    field("status_error", &AgentEntry::status_error).write_null().omissible_at_end());

// What applying a previewed change means for the resident's login item. The hub removes the item before a
// restoring change when removal is required; the other flag is for the page alone.
struct AgentResidentServicePreview {
  bool login_item_required = false;
  bool login_item_removal_required = false;
};
NORVANE_JSON_RECORD(AgentResidentServicePreview, "AgentResidentServicePreview", codec::lenient,
                    field("login_item_required", &AgentResidentServicePreview::login_item_required).or_default(),
                    field("login_item_removal_required",
                          &AgentResidentServicePreview::login_item_removal_required)
                        .or_default());

// The daemon's preview of a settings change. Its `spec`, digests and revisions go into the apply unchanged;
// `blockers` and `model_effect` are the daemon's own (a null effect is a value, a missing one is not).
struct AgentPreview {
  std::string schema;
  AgentSettingsSpecV2 spec;
  OperationId accept_digest;
  OperationId dependency_digest;
  RevisionSetV1 expected_revisions;
  bool applicable = false;
  std::vector<norvane_domain::json::Value> blockers;
  norvane_domain::json::Value model_effect;
  std::optional<AgentCollaborationEffectV2> collaboration_effect;
  AgentResidentServicePreview resident_service;
};
NORVANE_JSON_RECORD(AgentPreview, "AgentPreview", codec::lenient, field("schema", &AgentPreview::schema),
                    field("spec", &AgentPreview::spec), field("accept_digest", &AgentPreview::accept_digest),
                    field("dependency_digest", &AgentPreview::dependency_digest),
                    field("expected_revisions", &AgentPreview::expected_revisions),
                    field("applicable", &AgentPreview::applicable), field("blockers", &AgentPreview::blockers),
                    field("model_effect", &AgentPreview::model_effect),
                    field("collaboration_effect", &AgentPreview::collaboration_effect).write_null().or_default(),
                    field("resident_service", &AgentPreview::resident_service).or_default());

// The page's request to preview a settings change. The preview command takes the user's own token out and
// registers it before the session sees the input, so the session's copy never holds one; the token is held
// as text that wipes itself from its first reading. Never written.
struct AgentSettingsInput {
  AgentSettingsSpecV2 spec;
  std::string language;
  std::optional<norvane_application_api::protocol::SecretText> custom_token;
};
NORVANE_JSON_RECORD(AgentSettingsInput, "AgentSettingsInput", codec::strict,
                    field("spec", &AgentSettingsInput::spec), field("language", &AgentSettingsInput::language),
                    field("custom_token", &AgentSettingsInput::custom_token).omit_none().or_default());

// The daemon's answers that wrap a list of agents ("ListAgents", the scans) share one shape: the list
// `agents`, every other member skipped. Each reader keeps its own name, which its messages show.
template <class List>
constexpr auto agent_list_shape(std::string_view name) {
  return codec::record<List>(name, codec::lenient, field("agents", &List::agents));
}

// The agents "ListAgents" answers with, read only for their display names.
struct AgentNames {
  std::vector<AgentEntry> agents;
};
NORVANE_JSON_SHAPE(AgentNames, agent_list_shape<AgentNames>("AgentNames"));

// The agents of a "ListAgents" or "ScanAgents" answer, as discovery, the per-context read and the Codex
// desktop launch read them.
struct Scan {
  std::vector<AgentEntry> agents;
};
NORVANE_JSON_SHAPE(Scan, agent_list_shape<Scan>("Scan"));

// Whether the settings the daemon previewed may stand for those the user asked for. Everything must match,
// except that a Codex default model may come back offering further fixed models, in any order. The native
// model members are not compared.
bool trusted_preview_spec(const AgentSettingsSpecV2& requested, const AgentSettingsSpecV2& previewed);

}  // namespace norvane_product_session::session::agents
