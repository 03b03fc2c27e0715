#include "norvane/desktop/commands/agent_commands.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "norvane/application_api/agent_settings/requests.hpp"
#include "norvane/client_core/client_access.hpp"
#include "norvane/domain/operation/agent_access_grant.hpp"
#include "norvane/product_session/agent_discovery.hpp"
#include "norvane/product_session/agent_results.hpp"
#include "norvane/product_session/agent_settings_preview.hpp"
#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/commands/confirm.hpp"

namespace norvane_desktop::commands {

namespace control = norvane_diagnostics::event::control;
namespace hub = norvane_product_session::commands;
namespace session = norvane_product_session::session;
namespace agents = norvane_product_session::session::agents;
using norvane_application_api::agent_settings::AgentSettingsRetryV1;
using norvane_application_api::client_access::ClientServiceStatusV1;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::protocol::SecretText;
using norvane_client_core::ClientEmptyRequestV1;
using norvane_domain::agents::AgentNativeTargetV1;
using norvane_domain::agents::AgentSettingsSpecV2;
using norvane_product_session::authority::SessionAuthority;
using norvane_product_session::session::NativeConnectionStatus;

namespace {

using TokenInput = std::optional<ComputeCandidateRefV2>;

// ----- the snapshot -----

// What the first lock copies: the session's client, its authority (which names the session) and the host's
// link to the daemon as it was then.
struct HeldSession {
  norvane_client_core::Client client;
  std::shared_ptr<SessionAuthority> authority;
  std::optional<NativeConnectionStatus> connection;
};

Result<HeldSession> hold_session(const SessionScope& scope, std::uint64_t captured) {
  auto lock = hub::confirmation_session(scope, captured);
  if (!lock) return std::unexpected(std::move(lock).error());
  ProductSession* held = lock->session();
  if (held == nullptr) return std::unexpected(DesktopFailure::from(resident_unavailable));
  return HeldSession{held->client, held->authority, held->authority->native_connection()};
}

Result<session::AgentPlanCatalogViewV2> whole_plan_catalog(const norvane_client_core::Client& client) {
  auto catalog = norvane_client_core::read_agent_plan_catalog(client);
  if (!catalog) return std::unexpected(session::failure_of(std::move(catalog).error()));
  return std::move(*catalog);
}

Result<agents::AgentSnapshot> read_agent_snapshot(const CommandFrame& frame, std::string_view label,
                                                  const std::vector<AgentNativeTargetV1>& targets,
                                                  const std::optional<std::string>& context_id) {
  auto context = frame.live_client_context(label);
  if (!context) return std::unexpected(std::move(context).error());
  const SessionScope scope = frame.scope();
  const std::uint64_t captured = scope.generation();

  auto held = hold_session(scope, captured);
  if (!held) return std::unexpected(std::move(held).error());
  // The reads, which may take many daemon calls, leave the slot free; any failure ends the command here.
  auto first =
      session::query<ClientServiceStatusV1>(held->client, "GetClientServiceStatus", ClientEmptyRequestV1{});
  if (!first) return std::unexpected(std::move(first).error());
  auto entries = agents::read_agent_entries_for_context(held->client, targets, context_id);
  if (!entries) return std::unexpected(std::move(entries).error());
  auto plans = whole_plan_catalog(held->client);
  if (!plans) return std::unexpected(std::move(plans).error());

  auto lock = hub::confirmation_session(scope, captured);
  if (!lock) return std::unexpected(std::move(lock).error());
  ProductSession* current = lock->session();
  if (current == nullptr || current->authority != held->authority) {
    return std::unexpected(DesktopFailure::from(resident_unavailable));
  }
  auto second = session::query<ClientServiceStatusV1>(current->client, "GetClientServiceStatus",
                                                      ClientEmptyRequestV1{});
  if (!second) return std::unexpected(std::move(second).error());
  if (scope.generation() != captured) {
    return std::unexpected(DesktopFailure::from(norvane_product_session::confirmation::confirmation_stale));
  }
  if (!context->is_active()) {
    return std::unexpected(
        DesktopFailure::from(norvane_product_session::commands::context::client_context_invalid));
  }
  const auto connection = held->authority->native_connection();
  if (!norvane_application_api::client_access::same_service_state(*first, *second) ||
      connection != held->connection) {
    return std::unexpected(DesktopFailure::from(agent_snapshot_changed));
  }
  return agents::AgentSnapshot{std::move(*entries), std::move(*plans),
                               connection == NativeConnectionStatus::ready};
}

// ----- the settings preview -----

// The user's own token is taken only for a change that keeps the access token and configures the model,
// and only in the token's own form; a page that names an input slot itself is refused. A refused token is
// wiped as its holder goes.
Result<void> check_custom_token(const AgentSettingsSpecV2& spec, const std::optional<SecretText>& token) {
  const bool sets = std::holds_alternative<norvane_domain::agents::SetTokenIntent>(spec.access_token);
  if (!token) {
    if (sets) return std::unexpected(DesktopFailure::from(agent_token_invalid));
    return {};
  }
  const bool keeps = std::holds_alternative<norvane_domain::agents::KeepIntent>(spec.access_token);
  if (!keeps || !spec.model.configures() ||
      !norvane_domain::operation::valid_user_agent_token(token->view())) {
    return std::unexpected(DesktopFailure::from(agent_token_invalid));
  }
  return {};
}

// Registers the token (when there is one) with the session's authority, synchronously on this task with
// the session held, and names that input in the settings change it goes with.
Result<TokenInput> register_custom_token(ProductSession& product_session, AgentSettingsSpecV2& spec,
                                         std::optional<SecretText> token) {
  if (auto checked = check_custom_token(spec, token); !checked)
    return std::unexpected(std::move(checked).error());
  if (!token) return TokenInput();
  auto input = product_session.authority->register_agent_token_input(std::move(*token));
  if (!input) return std::unexpected(DesktopFailure::from(input.error()));
  spec.access_token = norvane_domain::agents::SetTokenIntent{input->candidate_ref};
  return TokenInput(std::move(*input));
}

// What the locked part of the preview leaves: the preview alone or the pending confirmation, and the token
// input with the authority that registered it, for a release after a failed confirmation.
struct PreparedChange {
  agents::AgentPreparation preparation;
  TokenInput token_input;
  std::shared_ptr<SessionAuthority> registrar;
};

Result<PreparedChange> prepare_change(const SessionScope& scope, std::uint64_t captured,
                                      agents::AgentSettingsInput input) {
  std::optional<SecretText> token = std::move(input.custom_token);
  input.custom_token.reset();
  auto lock = hub::confirmation_session(scope, captured);
  if (!lock) return std::unexpected(std::move(lock).error());
  ProductSession* held = lock->session();
  if (held == nullptr) return std::unexpected(DesktopFailure::from(resident_unavailable));

  auto token_input = register_custom_token(*held, input.spec, std::move(token));
  if (!token_input) return std::unexpected(std::move(token_input).error());
  auto prepared = agents::preview_agent_settings_registered(*held, std::move(input), *token_input);
  const bool pending = prepared && std::holds_alternative<session::AgentConfirmation>(*prepared);
  // Only a pending confirmation takes the input further; its release's own failure changes no answer.
  if (!pending && *token_input) (void)held->authority->release_model_input(**token_input);
  if (!prepared) return std::unexpected(std::move(prepared).error());
  return PreparedChange{std::move(*prepared), std::move(*token_input), held->authority};
}

// Whether the session that registered the input still holds it for an apply that has not settled.
bool held_for_pending_apply(const CommandFrame& frame, const PreparedChange& change) {
  auto lock = frame.lock_slot();
  const ProductSession* current = lock.session();
  if (current == nullptr || current->authority != change.registrar) return false;
  return std::ranges::any_of(current->pending_model_inputs, [&](const auto& entry) {
    return std::ranges::any_of(entry.second, [&](const ComputeCandidateRefV2& input) {
      return input.candidate_ref == change.token_input->candidate_ref;
    });
  });
}

Result<agents::AgentOutcome> preview_and_confirm(const CommandFrame& frame, std::string_view label,
                                                 agents::AgentSettingsInput input) {
  auto context = frame.live_client_context(label);
  if (!context) return std::unexpected(std::move(context).error());
  const SessionScope scope = frame.scope();
  const std::uint64_t captured = scope.generation();
  const auto diagnostics =
      hub::ActionDiagnostics::begin(scope.diagnostics, control::ActionOperation::agent_settings);
  diagnostics.preview(control::PreviewPhase::begin, std::nullopt);

  auto change = prepare_change(scope, captured, std::move(input));
  if (!change) return std::unexpected(std::move(change).error());
  if (auto* preview = std::get_if<agents::AgentPreview>(&change->preparation)) {
    diagnostics.preview(control::PreviewPhase::end, std::nullopt);
    diagnostics.end(control::ActionFailed{norvane_diagnostics::error::EventErrorCode::action_required},
                    std::nullopt);
    return agents::AgentOutcome{std::move(*preview), std::nullopt};
  }

  hub::NativeConfirmation pending(std::make_unique<session::AgentConfirmation>(
      std::move(std::get<session::AgentConfirmation>(change->preparation))));
  diagnostics.preview(control::PreviewPhase::end, pending.preview_revision());
  auto outcome = hub::confirm(std::move(pending), *context, scope, captured, diagnostics);
  if (!outcome) {
    // A confirmation that failed before its apply drops the change, and the token goes with it at once; an
    // apply still pending keeps it until it settles.
    if (change->token_input && !held_for_pending_apply(frame, *change)) {
      (void)change->registrar->release_model_input(*change->token_input);
    }
    return std::unexpected(std::move(outcome).error());
  }
  auto* agent = std::get_if<std::shared_ptr<agents::AgentOutcome>>(&*outcome);
  if (agent == nullptr || !*agent)
    return std::unexpected(DesktopFailure::from(hub::confirmation_kind_mismatch));
  return std::move(**agent);
}

}  // namespace

bridge::Answer agent_snapshot(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto targets = argument<std::optional<std::vector<AgentNativeTargetV1>>>(call, "nativeTargets");
  if (!targets) return std::move(targets).error();
  auto context_id = argument<std::optional<std::string>>(call, "contextId");
  if (!context_id) return std::move(context_id).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call,
                   read_agent_snapshot(frame, call.window_label,
                                       targets->value_or(std::vector<AgentNativeTargetV1>{}), *context_id));
}

bridge::Answer preview_agent_settings(const CommandFrame& frame, const bridge::CommandCall& call) {
  // The token is wiping text from its first reading: every exit before the authority takes it wipes it.
  auto input = argument<agents::AgentSettingsInput>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, preview_and_confirm(frame, call.window_label, std::move(*input)));
}

bridge::Answer retry_agent_settings(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto input = argument<AgentSettingsRetryV1>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto answered = [&]() -> Result<norvane_domain::json::Value> {
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    // Held until the daemon has answered; no grant, no confirmation: the daemon judges the record.
    auto lock = frame.lock_session();
    if (!lock) return std::unexpected(std::move(lock).error());
    return session::query<norvane_domain::json::Value>(lock->session()->client, "ApplyAgentConnectionChange",
                                                       *input);
  }();
  return answer_of(call, answered);
}

void bind_agent_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"agent_snapshot", &agent_snapshot},
      {"preview_agent_settings", &preview_agent_settings},
      {"retry_agent_settings", &retry_agent_settings},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
