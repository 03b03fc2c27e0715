#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <variant>

#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/commands/context.hpp"
#include "norvane/product_session/pending_confirmations.hpp"

// The one road of a confirmed change: the dialog when the kind asks for one, the answer taken under the
// session lock again, the apply and what became of it, and the action's diagnostic trail throughout.
namespace norvane_product_session::commands {

// The pending confirmation a preview hands to the hub, one of six kinds.
struct NativeConfirmation
    : std::variant<std::unique_ptr<session::AgentCheckConfirmation>, std::unique_ptr<session::ModelSaveConfirmation>,
                   std::unique_ptr<session::Confirmation>, std::unique_ptr<session::PriceConfirmation>,
                   std::unique_ptr<session::AgentConfirmation>,
                   std::unique_ptr<session::SubscriptionCheckConfirmation>> {
  using variant::variant;

  bool requires_confirmation() const;
  bool english() const;
  std::string message() const;
  std::optional<std::uint64_t> preview_revision() const;
};

// The plan-change, price-change and agent-settings continuations, run under the held session lock with the
// user's answer: the gate's finish, the submitted operation, the apply and its reconciliation.
std::expected<NativeOutcome, failure::DesktopFailure> finish_native_confirmation(session::ProductSession& session,
                                                                                 session::Confirmation& plan,
                                                                                 bool accepted);
std::expected<NativeOutcome, failure::DesktopFailure> finish_price_confirmation(session::ProductSession& session,
                                                                                session::PriceConfirmation& price,
                                                                                bool accepted);
std::expected<NativeOutcome, failure::DesktopFailure> finish_agent_confirmation(session::ProductSession& session,
                                                                                session::AgentConfirmation& agent,
                                                                                bool accepted);
// One of the three above by the confirmation's kind; none for every other kind.
std::optional<std::expected<NativeOutcome, failure::DesktopFailure>> finish_change(session::ProductSession& session,
                                                                                   NativeConfirmation& pending,
                                                                                   bool accepted);
// The dialog of a plan change or an agent-settings change; none for every other kind.
std::optional<WebConfirmationPrompt> change_prompt(const NativeConfirmation& pending);

// Continues the command's own action record, begun before its preview, so that the action's elapsed time
// counts from the command's start.
std::expected<NativeOutcome, failure::DesktopFailure> confirm(NativeConfirmation confirmation,
                                                              const context::ClientContext& context,
                                                              const confirmation::SessionScope& scope,
                                                              std::uint64_t captured_generation,
                                                              const ActionDiagnostics& diagnostics);
// For a change without a preview of its own (the compute save): the hub begins the action record itself.
std::expected<NativeOutcome, failure::DesktopFailure> confirm(NativeConfirmation confirmation,
                                                              const context::ClientContext& context,
                                                              const confirmation::SessionScope& scope,
                                                              std::uint64_t captured_generation,
                                                              ActionOperation operation);

// Closes the gate with the answer and, for an acceptance, registers the check with the host authority.
struct PendingAgentCheck {
  norvane_client_core::Client client;
  norvane_application_api::protocol::AgentCheckRequestV1 request;
  norvane_application_api::protocol::SecretText grant;
};
std::expected<std::variant<AgentCheckCompletion, PendingAgentCheck>, failure::DesktopFailure> begin_agent_check(
    session::ProductSession& session, const session::AgentCheckConfirmation& confirmation, bool accepted);

// The completion of a live check judged against its target: the scope, the model call, the surface and
// applied revision, the state, the counts and the checked ids. Any deviation is "RESPONSE_DATA_INVALID".
std::expected<AgentCheckCompletion, failure::DesktopFailure> from_live_result(
    const norvane_application_api::protocol::AgentModelCheckTargetV2& target, const norvane_domain::json::Value& data);

}  // namespace norvane_product_session::commands
