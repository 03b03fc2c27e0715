/*
 * Holds the wording, result mapping and diagnostic events shared by confirmed desktop actions. A
 * NativeOutcome is a variant over the kinds of action; action_result reduces it to applied, denied
 * or failed, and operation_id extracts the id that ActionDiagnostics turns into a correlation
 * token. ActionDiagnostics emits the preview, confirmation, apply and end events of one action
 * under the same operation. The numeric variant indices used here depend on the order of the
 * alternatives.
 */
#include "norvane/product_session/commands.hpp"

#include "norvane/product_session/subscription.hpp"

namespace norvane_product_session::commands {

namespace control = norvane_diagnostics::event::control;
using control::ActionApplied;
using control::ActionDenied;
using control::ActionFailed;
using norvane_diagnostics::error::EventErrorCode;

NORVANE_JSON_DEFINE(AgentCheckCompletion);
NORVANE_JSON_DEFINE(ModelSaveAccepted);

namespace {

ActionResult failed(EventErrorCode code) { return ActionFailed{code}; }

}  // namespace

WebConfirmationPrompt dialog_prompt(DialogKind kind, bool english, std::string message,
                                    std::string plan_confirm_label) {
  // plan_confirm_label is used for plan_change alone; the other kinds ignore it and take a fixed
  // label in the chosen language.
  WebConfirmationPrompt prompt;
  prompt.message = std::move(message);
  prompt.cancel_label = english ? "Cancel" : "取消";
  switch (kind) {
    case DialogKind::agent_check:
      prompt.title = english ? "Norvane · Verify model access" : "Norvane · 验证模型接入";
      prompt.confirm_label = english ? "Run live check" : "开始真实验证";
      break;
    case DialogKind::plan_change:
      prompt.title = english ? "Norvane · Confirm change" : "Norvane · 确认更改";
      prompt.confirm_label = std::move(plan_confirm_label);
      break;
    case DialogKind::agent_settings:
    case DialogKind::model_save:
      prompt.title = english ? "Norvane · Confirm change" : "Norvane · 确认更改";
      prompt.confirm_label = english ? "Apply change" : "应用更改";
      break;
  }
  return prompt;
}

std::string rename_message(bool english, std::string_view current_name, std::string_view requested_name) {
  // The arrow is U+2192 with one space on each side.
  const std::string names = std::string(current_name) + " \u2192 " + std::string(requested_name);
  if (english) {
    return "Publish route name change\n" + names + "\nRouting and authorization stay unchanged.\n\nPublish this change?";
  }
  return "发布路由名称修改\n" + names + "\n路由策略与授权保持不变。\n\n确认发布此变更？";
}

// Callable on an rvalue only, because the outcome is moved out of the variant; a different
// alternative gives confirmation_kind_mismatch instead of throwing.
std::expected<MutationOutcome, failure::DesktopFailure> NativeOutcome::mutation() && {
  if (auto* outcome = std::get_if<MutationOutcome>(this)) return std::move(*outcome);
  return std::unexpected(failure::DesktopFailure::from(confirmation_kind_mismatch));
}

std::optional<std::string> NativeOutcome::operation_id() const {
  auto of_mutation = [](const MutationOutcome& outcome) -> std::optional<std::string> {
    if (outcome.operation) return outcome.operation->operation_id;
    return std::nullopt;
  };
  // Cases follow the variant's order. Index 2, the agent check, carries no operation and falls to
  // the default; indices 1 and 4 can be empty and then give no id either.
  switch (index()) {
    case 0:
      return of_mutation(std::get<0>(*this));
    case 1: {
      const auto& agent = std::get<1>(*this);
      return agent && agent->mutation ? of_mutation(*agent->mutation) : std::nullopt;
    }
    case 3:
      return std::get<3>(*this).operation.operation_id;
    case 4: {
      const auto& check = std::get<4>(*this);
      return check ? check->operation_id : std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

ActionResult mutation_outcome_result(const MutationOutcome& outcome) {
  // The operation's state takes precedence over the outcome's own: an outcome whose operation
  // reads "needs_attention" is reported as recovery whatever outcome.state says.
  return model_save_result(outcome.operation ? std::string_view(outcome.operation->state) : outcome.state);
}

ActionResult model_save_result(std::string_view state) {
  // States are compared as exact text, and one that matches neither line, an empty one included,
  // is reported as external_error.
  if (state == "succeeded") return ActionApplied{};
  if (state == "needs_attention") return failed(EventErrorCode::recovery);
  return failed(EventErrorCode::external_error);
}

ActionResult subscription_check_result(
    norvane_application_api::compute_change::ComputeSubscriptionCheckStatusV2 status) {
  using Status = norvane_application_api::compute_change::ComputeSubscriptionCheckStatusV2;
  switch (status) {
    case Status::verified:
      return ActionApplied{};
    case Status::source_changed:
      return failed(EventErrorCode::conflict);
    case Status::needs_auth:
      return failed(EventErrorCode::authorization);
    case Status::unavailable:
      return failed(EventErrorCode::unavailable);
    // A status without a case above also lands here, so a newly added one is reported as
    // external_error until it is given its own mapping.
    default:
      return failed(EventErrorCode::external_error);
  }
}

ActionResult action_result(const NativeOutcome& outcome, bool accepted) {
  // Tested before the variant is read, so a declined action is denied whatever its outcome holds.
  if (!accepted) return ActionDenied{};
  switch (outcome.index()) {
    case 0:
      return mutation_outcome_result(std::get<0>(outcome));
    case 1: {
      const auto& agent = std::get<1>(outcome);
      // An accepted agent change without a mutation has no state to judge and counts as failed.
      if (!agent || !agent->mutation) return failed(EventErrorCode::external_error);
      return mutation_outcome_result(*agent->mutation);
    }
    case 2: {
      const auto& check = std::get<2>(outcome);
      // state is optional, and an empty optional compares unequal to "passed", so a check without
      // a state fails.
      return check.accepted && check.state == "passed" ? ActionResult(ActionApplied{})
                                                       : failed(EventErrorCode::external_error);
    }
    case 3:
      return model_save_result(std::get<3>(outcome).result.state);
    default: {
      // Stands for index 4; an alternative added after it would reach this std::get and throw
      // std::bad_variant_access.
      const auto& check = std::get<4>(outcome);
      return check ? subscription_check_result(check->result.status) : failed(EventErrorCode::external_error);
    }
  }
}

ActionDiagnostics ActionDiagnostics::begin(const norvane_diagnostics::context::DiagnosticHandle& handle,
                                           ActionOperation operation,
                                           const norvane_diagnostics::clock::Clock& clock) {
  return ActionDiagnostics(handle.context(), operation, clock);
}

void ActionDiagnostics::preview(control::PreviewPhase phase, std::optional<std::uint64_t> revision) const {
  context_.emit(control::PreviewEvent{operation_, phase, revision});
}

void ActionDiagnostics::confirmation(control::ConfirmationPhase phase, std::optional<bool> accepted) const {
  context_.emit(control::ConfirmationEvent{operation_, phase, accepted});
}

void ActionDiagnostics::apply(control::ApplyPhase phase, std::optional<std::uint64_t> revision,
                              std::optional<ActionResult> result) const {
  context_.emit(control::ApplyEvent{operation_, phase, revision, std::move(result)});
}

void ActionDiagnostics::end(ActionResult result,
                            std::optional<norvane_diagnostics::identity::CorrelationToken> token) const {
  // Elapsed time is measured on the monotonic clock, so a change of the wall clock does not
  // distort it.
  const auto elapsed_ms = norvane_diagnostics::clock::elapsed_milliseconds(started_at_, clock_->monotonic());
  context_.emit(control::ActionEnd{operation_, std::move(result), std::move(token), elapsed_ms});
}

std::optional<norvane_diagnostics::identity::CorrelationToken> ActionDiagnostics::token(
    const std::optional<std::string>& operation_id) const {
  // An action without an operation ends without a token; otherwise the event receives a token
  // derived from the id, not the id text.
  if (!operation_id) return std::nullopt;
  return context_.token(norvane_diagnostics::correlation::CorrelationKind::operation, *operation_id);
}

}  // namespace norvane_product_session::commands
