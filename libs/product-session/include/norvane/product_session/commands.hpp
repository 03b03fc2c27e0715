#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/application_api/compute_change/subscription_check.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/diagnostics/context.hpp"
#include "norvane/diagnostics/event/control.hpp"
#include "norvane/product_session/agent_results.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/web_confirmation.hpp"

// The pieces every confirmed change is built from: the dialog's texts, the action's diagnostic trail and the
// outcomes the confirm hub hands back with the action results they stand for.
namespace norvane_product_session::commands {

namespace codec = norvane_domain::json::codec;
using norvane_diagnostics::event::control::ActionOperation;
using norvane_diagnostics::event::control::ActionResult;
using norvane_product_session::web_confirmation::WebConfirmationPrompt;
using session::MutationOutcome;

// Waits for the session lock unless confirmations were expired since `captured`.
inline std::expected<confirmation::SessionLock, failure::DesktopFailure> confirmation_session(
    const confirmation::SessionScope& scope, std::uint64_t captured) {
  return confirmation::lock_current_session(scope, captured);
}

// ----- texts -----

// "en" is English; every other language text, also an empty one, gets the Chinese texts.
inline bool is_english(std::string_view language) { return language == "en"; }

enum class DialogKind : std::uint8_t { agent_check, plan_change, agent_settings, model_save };

// The in-page dialog of a confirmation. A plan change brings its own confirm label.
WebConfirmationPrompt dialog_prompt(DialogKind kind, bool english, std::string message,
                                    std::string plan_confirm_label = {});

// The text of a rename that comes without a prepared message.
std::string rename_message(bool english, std::string_view current_name, std::string_view requested_name);

// ----- outcomes -----

// The agent preview the change was confirmed on, as the page was shown it, and the change's outcome.
using session::agents::AgentOutcome;

// What an agent check came to. A declined check has no state and counts nothing.
struct AgentCheckCompletion {
  bool accepted = false;
  std::string scope;
  bool model_call = false;
  std::optional<std::string> state;
  std::uint32_t call_count = 0;
  std::uint32_t requested_call_count = 0;
  friend bool operator==(const AgentCheckCompletion&, const AgentCheckCompletion&) = default;
};
NORVANE_JSON_RECORD(AgentCheckCompletion, "AgentCheckCompletion", codec::strict,
                    codec::field("accepted", &AgentCheckCompletion::accepted),
                    codec::field("scope", &AgentCheckCompletion::scope),
                    codec::field("model_call", &AgentCheckCompletion::model_call),
                    codec::field("state", &AgentCheckCompletion::state).omit_none(),
                    codec::field("call_count", &AgentCheckCompletion::call_count),
                    codec::field("requested_call_count", &AgentCheckCompletion::requested_call_count));

// The result of a compute save the daemon took: its apply result and the reference to its operation. Only
// written, for the page.
struct ModelSaveAccepted {
  norvane_application_api::protocol::ApplyResultV1 result;
  norvane_application_api::protocol::OperationReferenceV1 operation;
};
NORVANE_JSON_RECORD(ModelSaveAccepted, "ModelSaveAccepted", codec::strict,
                    codec::field("result", &ModelSaveAccepted::result),
                    codec::field("operation", &ModelSaveAccepted::operation));

struct SubscriptionCheckOutcome {
  norvane_application_api::compute_change::ComputeSubscriptionCheckResultV2 result;
  // The check's daemon operation, for the action's correlation token.
  std::optional<std::string> operation_id;
};

struct NativeOutcome : std::variant<MutationOutcome, std::shared_ptr<AgentOutcome>, AgentCheckCompletion,
                                    ModelSaveAccepted, std::shared_ptr<SubscriptionCheckOutcome>> {
  using variant::variant;

  // The mutation of a plan or price change; "CONFIRMATION_KIND_MISMATCH" for every other kind.
  std::expected<MutationOutcome, failure::DesktopFailure> mutation() &&;
  // The id of the daemon operation the outcome refers to; none for an agent check.
  std::optional<std::string> operation_id() const;
};

inline constexpr char confirmation_kind_mismatch[] = "CONFIRMATION_KIND_MISMATCH";

ActionResult action_result(const NativeOutcome& outcome, bool accepted);
ActionResult mutation_outcome_result(const MutationOutcome& outcome);
// By the state of a saved model's apply result.
ActionResult model_save_result(std::string_view state);
// By the status of a finished subscription check.
ActionResult subscription_check_result(
    norvane_application_api::compute_change::ComputeSubscriptionCheckStatusV2 status);

// ----- the action's trail -----

class ActionDiagnostics {
 public:
  static ActionDiagnostics begin(const norvane_diagnostics::context::DiagnosticHandle& handle,
                                 ActionOperation operation,
                                 const norvane_diagnostics::clock::Clock& clock = *norvane_diagnostics::clock::system_clock());

  void preview(norvane_diagnostics::event::control::PreviewPhase phase, std::optional<std::uint64_t> revision) const;
  void confirmation(norvane_diagnostics::event::control::ConfirmationPhase phase,
                    std::optional<bool> accepted) const;
  void apply(norvane_diagnostics::event::control::ApplyPhase phase, std::optional<std::uint64_t> revision,
             std::optional<ActionResult> result) const;
  void end(ActionResult result, std::optional<norvane_diagnostics::identity::CorrelationToken> token) const;
  std::optional<norvane_diagnostics::identity::CorrelationToken> token(
      const std::optional<std::string>& operation_id) const;

 private:
  ActionDiagnostics(norvane_diagnostics::context::DiagnosticContext context, ActionOperation operation,
                    const norvane_diagnostics::clock::Clock& clock)
      : context_(std::move(context)), operation_(operation), clock_(&clock), started_at_(clock.monotonic()) {}

  norvane_diagnostics::context::DiagnosticContext context_;
  ActionOperation operation_;
  const norvane_diagnostics::clock::Clock* clock_;
  norvane_diagnostics::clock::Monotonic started_at_;
};

}  // namespace norvane_product_session::commands
