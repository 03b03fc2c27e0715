#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/product_session/agents.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/session.hpp"

// The preview of a change of one agent's settings: checked, previewed by the daemon, trusted or refused,
// and prepared for the confirm hub.
namespace norvane_product_session::session::agents {

inline constexpr std::string_view agent_settings_intent = "norvane.desktop-agent-settings-intent/v2";
inline constexpr std::string_view agent_settings_preview_schema = "norvane.agent-settings-preview/v2";
inline constexpr std::string_view agent_preview_invalid = "AGENT_PREVIEW_INVALID";
inline constexpr std::string_view trusted_authority_unavailable = "TRUSTED_AUTHORITY_UNAVAILABLE";

// The preview alone, when the daemon says nothing can be applied; otherwise the pending confirmation, with
// the gate open.
using AgentPreparation = std::variant<AgentPreview, AgentConfirmation>;

// Runs on the session its caller holds locked. `token_input` is the user's own token as the command
// registered it; it is kept in the confirmation and never released here, whatever the outcome. Daemon calls
// go one after the other, and the gate opens last, after every one of them.
Result<AgentPreparation> preview_agent_settings_registered(
    ProductSession& session, AgentSettingsInput input,
    std::optional<norvane_application_api::compute_change::ComputeCandidateRefV2> token_input);

}  // namespace norvane_product_session::session::agents
