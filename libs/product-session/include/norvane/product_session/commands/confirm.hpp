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

// The kinds that have their continuation here so far; plan, price and agent-settings changes and subscription
// checks join as their session areas arrive.
struct NativeConfirmation
    : std::variant<std::unique_ptr<session::AgentCheckConfirmation>, std::unique_ptr<session::ModelSaveConfirmation>> {
  using variant::variant;

  bool requires_confirmation() const;
  bool english() const;
  const std::string& message() const;
  std::optional<std::uint64_t> preview_revision() const;
};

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

// The completion of a live check read from the reply's data; "RESPONSE_DATA_INVALID" when it does not read.
std::expected<AgentCheckCompletion, failure::DesktopFailure> completion_from_live_result(
    const norvane_domain::json::Value& data);

}  // namespace norvane_product_session::commands
