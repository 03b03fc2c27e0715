#include "norvane/product_session/agent_settings_preview.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "norvane/application_api/agent_settings/requests.hpp"
#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/text_rules.hpp"

namespace norvane_product_session::session::agents {

namespace {

namespace agent_settings = norvane_application_api::agent_settings;
using norvane_domain::change::CanonicalDigest;

struct KnownAgent {
  std::string_view agent_id;
  std::string_view display_name;
};

constexpr std::array<KnownAgent, 4> known_agents{{{"agent_claude_default", "Claude Code"},
                                                  {"agent_codex_default", "Codex"},
                                                  {"agent_codex_desktop", "Codex Desktop"},
                                                  {"agent_qoder_default", "Qoder"}}};

// The name the dialog shows for the agent of `context_id`; the daemon's list is read for nothing else, and
// a list that cannot be had only costs the name.
std::string display_name(const Client& client, const std::string& context_id, bool english) {
  auto names = query<AgentNames>(client, "ListAgents", ClientEmptyRequestV1{});
  const AgentEntry* entry = nullptr;
  if (names) {
    auto found = std::ranges::find(names->agents, std::optional(context_id), &AgentEntry::context_id);
    if (found != names->agents.end()) entry = &*found;
  }
  if (entry == nullptr) return english ? "Agent identity unavailable" : "Agent 名称暂不可得";
  auto known = std::ranges::find(known_agents, entry->agent_id, &KnownAgent::agent_id);
  if (known != known_agents.end()) return std::string(known->display_name);
  return english ? "Scanned Agent" : "已扫描 Agent";
}

// The agent's settings before the change, skills included; none when the daemon cannot say.
std::optional<AgentSettingsStatusV2> current_status(const Client& client, const AgentSettingsSpecV2& spec) {
  agent_settings::AgentSettingsStatusRequestV2 request{
      .projection = agent_settings::AgentSettingsStatusProjectionV2::full,
      .include_skills = true,
      .native_target = spec.native_target,
      .schema_version = {2, 0},
      .context_id = spec.context_id,
      .effective = std::nullopt};
  auto status = query<AgentSettingsStatusV2>(client, "GetAgentConnectionStatus", request);
  if (!status) return std::nullopt;
  return std::move(*status);
}

bool consistent(const AgentPreview& preview, const AgentSettingsSpecV2& requested) {
  return preview.schema == agent_settings_preview_schema && trusted_preview_spec(requested, preview.spec) &&
         preview.applicable == preview.blockers.empty();
}

}  // namespace

Result<AgentPreparation> preview_agent_settings_registered(
    ProductSession& session, AgentSettingsInput input,
    std::optional<norvane_application_api::compute_change::ComputeCandidateRefV2> token_input) {
  constexpr norvane_domain::change::SchemaVersion settings_version{2, 0};
  if (!text_rules::admitted_language(input.language) || input.spec.schema_version != settings_version) {
    return std::unexpected(DesktopFailure::from(agent_input_invalid));
  }
  if (session.confirmation.is_open()) {
    return std::unexpected(DesktopFailure::from(confirmation::confirmation_already_open));
  }

  IntentEvidence intent{std::string(agent_settings_intent), CanonicalDigest::of(codec::to_value(input.spec))};
  auto retry = session.retry_key(intent);
  if (!retry) return std::unexpected(std::move(retry).error());

  auto snapshot = session.snapshot();
  if (!snapshot) return std::unexpected(std::move(snapshot).error());
  if (!snapshot->trusted_authority || !snapshot->service.mutation_available) {
    return std::unexpected(DesktopFailure::from(trusted_authority_unavailable));
  }

  const std::string_view operation =
      input.spec.is_restore_only() ? "PreviewAgentConnectionRestore" : "PreviewAgentConnectionChange";
  auto preview =
      query<AgentPreview>(session.client, operation, agent_settings::AgentSettingsPreviewRequestV2{input.spec});
  if (!preview) return std::unexpected(std::move(preview).error());
  if (!consistent(*preview, input.spec)) return std::unexpected(DesktopFailure::from(agent_preview_invalid));
  if (!preview->applicable) return AgentPreparation(std::move(*preview));

  auto drawn = reused_or_fresh_key(std::move(*retry));
  if (!drawn) return std::unexpected(DesktopFailure::from(drawn.error()));
  std::string key = std::move(*drawn);
  agent_settings::AgentSettingsApplyV2 apply{
      .expected_revisions = preview->expected_revisions,
      .spec = preview->spec,
      .accept_digest = CanonicalDigest::from_unchecked_text(preview->accept_digest.text()),
      .dependency_digest = CanonicalDigest::from_unchecked_text(preview->dependency_digest.text()),
      .idempotency_key = std::move(key),
      .login_item = std::nullopt};
  input.spec = preview->spec;

  std::optional<AgentSettingsStatusV2> status;
  std::string name;
  if (input.spec.is_restore_only()) {
    name = display_name(session.client, input.spec.context_id, commands::is_english(input.language));
    status = current_status(session.client, input.spec);
  }

  auto permit = session.confirmation.begin();
  if (!permit) return std::unexpected(DesktopFailure::from(permit.error()));
  return AgentPreparation(AgentConfirmation{std::move(status), std::move(name), std::move(input),
                                            std::move(*preview), std::move(apply), std::move(intent),
                                            std::move(token_input), std::move(*permit)});
}

}  // namespace norvane_product_session::session::agents
