/*
 * Fixes the texts of the confirmation dialogs and the rule that turns the end of an action into
 * the result reported for it. Outcomes of several kinds go through the common NativeOutcome type,
 * and each is judged by the state that its own kind carries. The last test covers what can be
 * taken back out of that type: the mutation, and the operation id where there is one.
 */
#include "norvane/product_session/commands.hpp"

#include <gtest/gtest.h>

#include "norvane/domain/json/parse.hpp"

namespace norvane_product_session::commands {
namespace {

namespace control = norvane_diagnostics::event::control;
using control::ActionApplied;
using control::ActionDenied;
using control::ActionFailed;
using norvane_application_api::client_access::ClientOperationViewV1;
using norvane_diagnostics::error::EventErrorCode;

// Returns the general result type, so that failures and ActionApplied can share one table column.
ActionResult failed(EventErrorCode code) { return ActionFailed{code}; }

TEST(DialogTexts, EachKindInBothLanguagesByteForByte) {
  struct Case {
    DialogKind kind;
    bool english;
    const char* title;
    const char* confirm;
    const char* cancel;
  };
  // The label passed in is "Publish" for each row, but it appears only for plan_change, and there
  // untranslated in both languages. The other kinds bring their own button text.
  const Case cases[] = {
      {DialogKind::agent_check, true, "Norvane \u00b7 Verify model access", "Run live check", "Cancel"},
      {DialogKind::agent_check, false, "Norvane \u00b7 验证模型接入", "开始真实验证", "取消"},
      {DialogKind::plan_change, true, "Norvane \u00b7 Confirm change", "Publish", "Cancel"},
      {DialogKind::plan_change, false, "Norvane \u00b7 确认更改", "Publish", "取消"},
      {DialogKind::agent_settings, true, "Norvane \u00b7 Confirm change", "Apply change", "Cancel"},
      {DialogKind::model_save, false, "Norvane \u00b7 确认更改", "应用更改", "取消"},
  };
  for (const auto& each : cases) {
    auto prompt = dialog_prompt(each.kind, each.english, "message", "Publish");
    EXPECT_EQ(prompt.title, each.title);
    EXPECT_EQ(prompt.confirm_label, each.confirm);
    EXPECT_EQ(prompt.cancel_label, each.cancel);
    EXPECT_EQ(prompt.message, "message");
  }
}

TEST(DialogTexts, OnlyEnIsEnglish) {
  EXPECT_TRUE(is_english("en"));
  // The match is exact: neither upper case nor a region suffix counts, so "EN" and "en-US" are not
  // English, and neither is an empty value.
  for (std::string_view other : {"zh", "", "EN", "en-US", "fr"}) EXPECT_FALSE(is_english(other)) << other;
}

TEST(DialogTexts, RenameTextPutsTheCurrentNameFirst) {
  // The arrow is spelled as its three UTF-8 bytes, which makes the comparison one of bytes. The
  // space after it also ends the last hex escape; a hex digit in that place would be read as part
  // of it.
  EXPECT_EQ(rename_message(true, "Old", "New"),
            "Publish route name change\nOld \xE2\x86\x92 New\nRouting and authorization stay unchanged.\n\n"
            "Publish this change?");
  EXPECT_EQ(rename_message(false, "旧", "新"),
            "发布路由名称修改\n旧 \xE2\x86\x92 新\n路由策略与授权保持不变。\n\n确认发布此变更？");
}

// Sets the outer state and the state in the operation view separately, so that a row can let them
// differ. Without a second argument there is no view at all.
MutationOutcome mutation(std::string state, std::optional<std::string> operation_state = std::nullopt) {
  MutationOutcome outcome{std::move(state), std::nullopt};
  if (operation_state) {
    ClientOperationViewV1 view;
    view.operation_id = "op-1";
    view.state = *operation_state;
    outcome.operation = view;
  }
  return outcome;
}

// Statuses are named by their text form and converted by the codec, so the text must be one that
// the codec knows.
SubscriptionCheckOutcome subscription_outcome(std::string_view status) {
  SubscriptionCheckOutcome outcome;
  using Status = norvane_application_api::compute_change::ComputeSubscriptionCheckStatusV2;
  outcome.result.status = norvane_domain::json::codec::Codec<Status>::from_text(status).value();
  outcome.operation_id = "op-9";
  return outcome;
}

TEST(ActionResults, FollowTheOutcomeKindAndItsState) {
  struct Case {
    const char* name;
    NativeOutcome outcome;
    ActionResult expected;
  };
  ModelSaveAccepted saved;
  saved.operation.operation_id = "op-2";
  // Copies the prepared outcome on each call, so the rows share the operation id but not the
  // state.
  auto save = [&saved](std::string state) {
    auto copy = saved;
    copy.result.state = std::move(state);
    return copy;
  };
  // Where a mutation has an operation view, the state in the view decides: "submitted" with
  // "succeeded" inside is applied. Without a view the outer state decides. needs_attention becomes
  // recovery, while an unfinished, unknown or rolled back end becomes external_error. An agent
  // outcome is judged by its mutation and fails if it has none.
  const Case cases[] = {
      {"mutation succeeded in the view", mutation("submitted", "succeeded"), ActionApplied{}},
      {"mutation by its own state", mutation("succeeded"), ActionApplied{}},
      {"mutation needs attention", mutation("submitted", "needs_attention"), failed(EventErrorCode::recovery)},
      {"mutation unknown", mutation("response_unknown"), failed(EventErrorCode::external_error)},
      {"agent without mutation", std::make_shared<AgentOutcome>(), failed(EventErrorCode::external_error)},
      {"agent applied", std::make_shared<AgentOutcome>(AgentOutcome{{}, mutation("submitted", "succeeded")}),
       ActionApplied{}},
      {"check passed", AgentCheckCompletion{true, "live", true, "passed", 1, 1}, ActionApplied{}},
      {"check declined completion", AgentCheckCompletion{false, "live", false, std::nullopt, 0, 0},
       failed(EventErrorCode::external_error)},
      {"save succeeded", save("succeeded"), ActionApplied{}},
      {"save needs attention", save("needs_attention"), failed(EventErrorCode::recovery)},
      {"save rolled back", save("rolled_back"), failed(EventErrorCode::external_error)},
      {"save running", save("running"), failed(EventErrorCode::external_error)},
      {"verified", std::make_shared<SubscriptionCheckOutcome>(subscription_outcome("verified")), ActionApplied{}},
      {"source changed", std::make_shared<SubscriptionCheckOutcome>(subscription_outcome("source_changed")),
       failed(EventErrorCode::conflict)},
      {"needs auth", std::make_shared<SubscriptionCheckOutcome>(subscription_outcome("needs_auth")),
       failed(EventErrorCode::authorization)},
      {"unavailable", std::make_shared<SubscriptionCheckOutcome>(subscription_outcome("unavailable")),
       failed(EventErrorCode::unavailable)},
      {"retained", std::make_shared<SubscriptionCheckOutcome>(subscription_outcome("retained")),
       failed(EventErrorCode::external_error)},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(action_result(each.outcome, true), each.expected) << each.name;
    // With the flag false the result is denied whatever the outcome says, even for one that
    // succeeded.
    EXPECT_EQ(action_result(each.outcome, false), ActionResult(ActionDenied{})) << each.name;
  }
}

TEST(NativeOutcomeTest, OnlyAMutationGivesAMutationAndOperationIdsFollowTheKind) {
  EXPECT_EQ(NativeOutcome(mutation("submitted", "running")).mutation()->state, "submitted");
  auto mismatch = NativeOutcome(std::make_shared<AgentOutcome>()).mutation();
  // Has to be fatal, because the next line reads the error and there is none if a mutation was
  // returned.
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(*mismatch.error().native_code(), "CONFIRMATION_KIND_MISMATCH");

  // A mutation takes its id from the operation view and a subscription check from its own field;
  // an agent check has none to give.
  EXPECT_EQ(NativeOutcome(mutation("submitted", "running")).operation_id(), "op-1");
  EXPECT_EQ(NativeOutcome(AgentCheckCompletion{}).operation_id(), std::nullopt);
  EXPECT_EQ(NativeOutcome(std::make_shared<SubscriptionCheckOutcome>(subscription_outcome("verified"))).operation_id(),
            "op-9");
}

}  // namespace
}  // namespace norvane_product_session::commands
