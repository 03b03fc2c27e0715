/*
 * Runs pending plan, price and agent-settings changes to their end and checks the traces they
 * leave: the requests at the daemon, the recorded events, the calls to the host and the state of
 * the session. Each test opens a gate, builds the pending change on it and hands it to the run,
 * with the daemon's replies scripted beforehand. A change may need a dialog, which the test
 * answers through the desktop's page or a preset answer. An operation without a scripted reply
 * fails in transport, and some rows rely on that.
 */
#include <gtest/gtest.h>

#include "change_test_support.hpp"

// The plan, price and agent-settings roads of the confirm hub against an in-process daemon.
namespace norvane_product_session::commands {
namespace {

namespace control = norvane_diagnostics::event::control;

using namespace std::chrono_literals;
using testing::change_digest;
using testing::change_key;
using testing::code_of;
using testing::data_reply;
using testing::envelope;
using testing::error_reply;
using testing::token_ref;

// The id and the state each appear twice, in the data and in the operation, and are filled from
// the same arguments so that they agree. The digest is the one that the requests below carry as
// accept_digest.
testing::MachineEnvelope accepted_change_reply(std::string_view id, std::string_view state) {
  return envelope(R"({"schema_version":{"major":2,"minor":0},"status":"accepted","data":{"operation_id":")" +
                  std::string(id) + R"(","accepted_digest":")" + change_digest + R"(","state":")" +
                  std::string(state) + R"("},"operation":{"operation_id":")" + std::string(id) +
                  R"(","state":")" + std::string(state) + R"(","sequence":5,"cancellable":false}})");
}
// No state means that the daemon found no operation under the key. Otherwise the operation is
// always op-1, so this reply fits an apply that was answered with that id.
testing::MachineEnvelope lookup_reply(std::optional<std::string_view> state) {
  if (!state) return data_reply(R"({"operation":null,"digest_matches":true})");
  return data_reply(R"({"operation":{"operation_id":"op-1","state":")" + std::string(*state) +
                    R"(","sequence":6,"cancellable":false,"accepted_digest":")" + change_digest +
                    R"(","safe_error_code":null},"digest_matches":true})");
}

// Keeps a handle on the daemon that the client talks to. The base is initialised before the
// member, so the client is built from the pointer before it is moved away; the order in the
// initialiser list does not change that.
struct Desktop : testing::ChangeDesktop {
  std::shared_ptr<testing::ScriptedDaemon> daemon;
  explicit Desktop(
      std::shared_ptr<testing::ScriptedDaemon> scripted = std::make_shared<testing::ScriptedDaemon>())
      : ChangeDesktop(testing::client_of(scripted)), daemon(std::move(scripted)) {}
};

TEST(PlanChange, ARenameAppliesWithoutADialogAndKeepsThePreviousName) {
  Desktop desktop;
  // plan-a is listed twice with another plan in between, to show that applying drops every older
  // entry of the plan and appends the new one at the end, leaving plan-b untouched.
  desktop.session->restore_names = {{"plan-a", "Older name"}, {"plan-b", "Other"}, {"plan-a", "Oldest"}};
  desktop.daemon->answer("ApplyAgentPlanChange", accepted_change_reply("op-1", "succeeded"));
  auto result = desktop.run(testing::plan_change(desktop.open_gate()), control::ActionOperation::rename);
  ASSERT_TRUE(result) << code_of(result);
  EXPECT_TRUE(desktop.shown.empty());
  // There is no confirmation event, since a rename asks nothing.
  EXPECT_EQ(desktop.events(), (std::vector<std::string>{"apply:\"begin\"", "apply:\"end\":\"applied\"",
                                                        "action_end:\"applied\""}));
  EXPECT_EQ(desktop.session->restore_names,
            (std::vector<session::RestoreName>{{"plan-b", "Other"}, {"plan-a", "Slow lane"}}));
  // The record stays in the session after the apply succeeded. It ties the idempotency key and the
  // intent to the operation id that the daemon gave.
  const auto& pending = *desktop.session->pending;
  EXPECT_EQ(pending.plan_id, "plan-a");
  EXPECT_EQ(pending.operation_kind, "ApplyAgentPlanChange");
  EXPECT_EQ(pending.idempotency_key, change_key);
  EXPECT_EQ(pending.intent, operation_observation::IntentEvidence::rename("plan-a", "Fast lane"));
  EXPECT_EQ(pending.operation_id, "op-1");
  const auto requests = desktop.daemon->requests();
  // Fatal, because the lines below index the first request.
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_FALSE(requests[0].protected_grant);
  EXPECT_EQ(norvane_domain::json::codec::to_compact(requests[0].payload),
            R"({"change":{"schema":"norvane.plan-content-change/v2"},"accept_digest":")" + change_digest +
                R"(","expected_revisions":{"target":4},"idempotency_key":")" + change_key + R"("})");
  EXPECT_FALSE(desktop.session->confirmation.is_open());
  // The run must give the lock back when it ends, or a later action could not take it.
  EXPECT_TRUE(desktop.lock_is_free());
}

// The second argument of plan_change is the previous name to remember. After "A" and then "B" only
// "B" is left, and the empty name removes that entry without adding one.
TEST(PlanChange, TwoRenamesLeaveOneEntryAndAChangeWithoutAPreviousNameLeavesNone) {
  Desktop desktop;
  // One reply is scripted for each of the three runs, with its own operation id.
  desktop.daemon->answer("ApplyAgentPlanChange", accepted_change_reply("op-1", "succeeded"));
  desktop.daemon->answer("ApplyAgentPlanChange", accepted_change_reply("op-2", "succeeded"));
  desktop.daemon->answer("ApplyAgentPlanChange", accepted_change_reply("op-3", "succeeded"));
  ASSERT_TRUE(desktop.run(testing::plan_change(desktop.open_gate(), "A"), control::ActionOperation::rename));
  ASSERT_TRUE(desktop.run(testing::plan_change(desktop.open_gate(), "B"), control::ActionOperation::rename));
  EXPECT_EQ(desktop.session->restore_names, (std::vector<session::RestoreName>{{"plan-a", "B"}}));
  ASSERT_TRUE(
      desktop.run(testing::plan_change(desktop.open_gate(), ""), control::ActionOperation::plan_editor));
  EXPECT_TRUE(desktop.session->restore_names.empty());
}

// The true passed to plan_change asks for a dialog, which the rename tests do without.
TEST(PlanChange, AnEditorChangeShowsItsOwnLabelAndADeclineSendsNothing) {
  Desktop desktop;
  desktop.answers(false);
  desktop.session->restore_names = {{"plan-a", "Kept"}};
  auto result = desktop.run(testing::plan_change(desktop.open_gate(), "Slow lane", true),
                            control::ActionOperation::plan_editor);
  ASSERT_TRUE(result) << code_of(result);
  // A decline is a regular outcome with its own state and not an error, so the result holds a
  // value.
  EXPECT_EQ(std::get<session::MutationOutcome>(*result).state, "cancelled_before_apply");
  ASSERT_EQ(desktop.shown.size(), 1U);
  EXPECT_EQ(desktop.shown[0].title, "Norvane · Confirm change");
  EXPECT_EQ(desktop.shown[0].confirm_label, "Publish");
  EXPECT_EQ(desktop.shown[0].message, "Publish the edited plan?");
  // The apply step begins and ends as denied although nothing is sent: the events follow the
  // action, not the traffic to the daemon.
  EXPECT_EQ(desktop.events(), (std::vector<std::string>{
                                  "confirmation:\"shown\"", "confirmation:\"result\":false",
                                  "apply:\"begin\"", "apply:\"end\":\"denied\"", "action_end:\"denied\""}));
  EXPECT_TRUE(desktop.daemon->operations().empty());
  EXPECT_FALSE(desktop.session->pending);
  // The remembered name changes only with an applied change, so a decline leaves it as it was.
  EXPECT_EQ(desktop.session->restore_names, (std::vector<session::RestoreName>{{"plan-a", "Kept"}}));
  EXPECT_FALSE(desktop.session->confirmation.is_open());
}

TEST(PlanChange, AnAcceptanceAfterSixtyOneSecondsIsExpiredAndSendsNothing) {
  Desktop desktop;
  auto pending = testing::plan_change(desktop.open_gate(), "Slow lane", true);
  // The clock moves while the dialog is open and the page then accepts. The answer is a yes, and
  // only its lateness can stop the change.
  desktop.page = [&desktop](const web_confirmation::WebConfirmationRequest& request) {
    desktop.clock->advance(61s);
    (void)desktop.broker.resolve("main", request.confirmation_id, true);
  };
  auto result = desktop.run(std::move(pending), control::ActionOperation::plan_editor);
  EXPECT_EQ(code_of(result), "CONFIRMATION_EXPIRED");
  EXPECT_TRUE(desktop.daemon->operations().empty());
  EXPECT_FALSE(desktop.session->pending);
  EXPECT_TRUE(desktop.session->restore_names.empty());
  // The expiry is returned as its own code, but the closing event reports it under the general
  // external_error.
  EXPECT_EQ(desktop.events().back(), "action_end:{\"failed\":{\"code\":\"external_error\"}}");
}

TEST(ChangeRoads, AGoneWindowMakesEveryKindStaleWithoutADialog) {
  // The kinds are 0 for the plan, 1 for the price and 2 for the agent settings. Each gets a new
  // desktop, so no events or requests carry over.
  for (int kind = 0; kind < 3; ++kind) {
    Desktop desktop;
    desktop.visible = false;
    // Each branch is wrapped in NativeConfirmation, because the conditional operator needs a
    // common type for the three changes.
    NativeConfirmation pending = kind == 0   ? NativeConfirmation(testing::plan_change(desktop.open_gate()))
                                 : kind == 1 ? NativeConfirmation(testing::price_change(desktop.open_gate()))
                                             : NativeConfirmation(testing::agent_change(
                                                   desktop.open_gate(), testing::restore_spec, true, true));
    // Taken after the gate was opened, so that the comparison below spans the run alone.
    const auto next = desktop.session->confirmation.next_generation();
    auto result = desktop.run(std::move(pending), control::ActionOperation::rename);
    EXPECT_EQ(code_of(result), "CONFIRMATION_STALE") << kind;
    // A stale end has its own event value and is not reported as a failure. No apply event
    // appears, since the action stops before that step.
    EXPECT_EQ(desktop.events(),
              (std::vector<std::string>{"confirmation:\"expired\"", "action_end:\"stale\""}))
        << kind;
    EXPECT_NE(desktop.session->confirmation.next_generation(), next) << kind;
    EXPECT_TRUE(desktop.shown.empty()) << kind;
    EXPECT_TRUE(desktop.daemon->operations().empty()) << kind;
    EXPECT_FALSE(desktop.session->confirmation.is_open()) << kind;
  }
}

TEST(PriceChange, AppliesAtOnceUnderTheTargetsDigest) {
  Desktop desktop;
  desktop.daemon->answer("ApplyPriceOverrideChange", accepted_change_reply("op-1", "succeeded"));
  auto result =
      desktop.run(testing::price_change(desktop.open_gate()), control::ActionOperation::price_change);
  ASSERT_TRUE(result) << code_of(result);
  EXPECT_TRUE(desktop.shown.empty());
  EXPECT_EQ(desktop.events(), (std::vector<std::string>{"apply:\"begin\"", "apply:\"end\":\"applied\"",
                                                        "action_end:\"applied\""}));
  const auto& pending = *desktop.session->pending;
  // A price change has no plan, so the digest of its target takes the place of the plan id in the
  // pending record.
  EXPECT_EQ(pending.plan_id, testing::price_target().digest().value().text());
  EXPECT_EQ(pending.operation_kind, "ApplyPriceOverrideChange");
  EXPECT_EQ(pending.intent->schema, "norvane.desktop-price-intent/v1");
  const auto requests = desktop.daemon->requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(norvane_domain::json::codec::to_compact(requests[0].payload),
            R"({"spec":{"schema_version":{"major":1,"minor":0},"command_id":"price_override.set",)"
            R"("desired_state":{"rate":1500000}},"accept_digest":")" +
                change_digest + R"(","expected_revisions":{"target":2},"idempotency_key":")" + change_key +
                R"("})");
  // Names are remembered for plans only; a price change must not add one.
  EXPECT_TRUE(desktop.session->restore_names.empty());
}

// With "usd" the target fails its validation. The refusal comes before the request and before the
// pending record, and the gate is closed all the same.
TEST(PriceChange, ATargetThatDoesNotValidateIsNotSent) {
  Desktop desktop;
  auto result =
      desktop.run(testing::price_change(desktop.open_gate(), "usd"), control::ActionOperation::price_change);
  EXPECT_EQ(code_of(result), "REQUEST_INVALID");
  EXPECT_TRUE(desktop.daemon->operations().empty());
  EXPECT_FALSE(desktop.session->pending);
  EXPECT_FALSE(desktop.session->confirmation.is_open());
}

TEST(AgentSettings, ADeclinedRestoreReleasesTheTokenAndAnswersThePreview) {
  Desktop desktop;
  desktop.answers(false);
  // Registering is itself recorded as a host call, which is why it comes first in the list of
  // calls checked below.
  testing::register_token(*desktop.session);
  auto result = desktop.run(testing::agent_change(desktop.open_gate(), testing::restore_spec, true, true),
                            control::ActionOperation::agent_settings);
  ASSERT_TRUE(result) << code_of(result);
  const auto& agent = *std::get<std::shared_ptr<AgentOutcome>>(*result);
  EXPECT_EQ(agent.mutation->state, "cancelled_before_apply");
  EXPECT_EQ(agent.preview.schema, "norvane.agent-settings-preview/v2");
  ASSERT_EQ(desktop.shown.size(), 1U);
  EXPECT_EQ(desktop.shown[0].confirm_label, "Apply change");
  EXPECT_EQ(desktop.shown[0].message,
            "Restore owned model settings · Codex\n\nRestore the previously saved model configuration.");
  // The token input is released although nothing was applied, and the login item is not touched:
  // its removal waits for the acceptance.
  EXPECT_EQ(desktop.host->calls,
            (std::vector<std::string>{"register_input:" + token_ref, "release:" + token_ref}));
  EXPECT_TRUE(desktop.daemon->operations().empty());
  EXPECT_EQ(desktop.events().back(), "action_end:\"denied\"");
}

// Removing the login item belongs to a restore. A configuring change makes no host call, and its
// request has no login_item member at all, not even a null one.
TEST(AgentSettings, AConfiguringChangeAppliesWithoutADialogOrLoginItemStep) {
  Desktop desktop;
  desktop.daemon->answer("ApplyAgentConnectionChange", accepted_change_reply("op-1", "succeeded"));
  auto result = desktop.run(testing::agent_change(desktop.open_gate(), testing::configure_spec, true, false),
                            control::ActionOperation::agent_settings);
  ASSERT_TRUE(result) << code_of(result);
  EXPECT_TRUE(desktop.shown.empty());
  EXPECT_TRUE(desktop.host->calls.empty());
  const auto requests = desktop.daemon->requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_FALSE(requests[0].payload.as_object().contains("login_item"));
  EXPECT_EQ(desktop.session->pending->operation_kind, "ApplyAgentConnectionChange");
  // The plan id is left empty, as an agent change concerns no plan.
  EXPECT_EQ(desktop.session->pending->plan_id, "");
  EXPECT_EQ(desktop.events(), (std::vector<std::string>{"apply:\"begin\"", "apply:\"end\":\"applied\"",
                                                        "action_end:\"applied\""}));
}

TEST(AgentSettings, AFailedLoginItemRemovalEndsTheActionBeforeAnythingIsSent) {
  Desktop desktop;
  desktop.answers(true);
  // The removal comes before the request, so its failure leaves the daemon without any operation
  // and the session without a pending record. The caller gets the host's own code.
  desktop.host->removal = std::unexpected(std::string("SERVICE_UNAVAILABLE"));
  auto result = desktop.run(testing::agent_change(desktop.open_gate(), testing::restore_spec, true, false),
                            control::ActionOperation::agent_settings);
  EXPECT_EQ(code_of(result), "SERVICE_UNAVAILABLE");
  EXPECT_TRUE(desktop.daemon->operations().empty());
  EXPECT_FALSE(desktop.session->pending);
  EXPECT_EQ(desktop.events().back(), "action_end:{\"failed\":{\"code\":\"external_error\"}}");
}

// Each row: the apply's reply (none: the transport fails), the lookups it leads to, and what becomes of the
// token input and of the login item the restore removed first.
TEST(AgentSettings, InputsAndTheLoginItemByHowTheApplyEnded) {
  using Status = testing::AgentLoginItemStatusV2;
  struct Case {
    const char* name;
    std::optional<testing::MachineEnvelope> reply;
    std::vector<testing::MachineEnvelope> lookups;
    // What the host reports for the removal. Going by the rows, it holds the status before, the
    // status after and whether the item was created.
    testing::AgentLoginItemDeclarationV2 removed;
    std::string expected;  // the outcome's operation state, "response_unknown" or a failure
    // Whether the token input is given up; if not, it has to remain in the session.
    bool released;
    // Whether the removed login item is put back.
    bool compensated;
  };
  const testing::AgentLoginItemDeclarationV2 removed{Status::enabled, Status::not_registered, false};
  // The input is released once the end is known: succeeded, needs attention, rolled back or
  // refused. It is kept while the operation runs or its fate is unknown. The login item is put
  // back only if the change did not take effect, by a refusal or a rollback, and the removal
  // really took it from enabled to not_registered. Rolled back with enabled before and after
  // therefore compensates nothing, and neither does needs_attention, although its input is
  // released.
  const std::vector<Case> cases = {
      {"succeeded", accepted_change_reply("op-1", "succeeded"), {}, removed, "succeeded", true, false},
      {"needs attention",
       accepted_change_reply("op-1", "needs_attention"),
       {lookup_reply("needs_attention")},
       removed,
       "needs_attention",
       true,
       false},
      {"rolled back",
       accepted_change_reply("op-1", "rolled_back"),
       {lookup_reply("rolled_back")},
       removed,
       "rolled_back",
       true,
       true},
      {"rolled back, the item was created",
       accepted_change_reply("op-1", "rolled_back"),
       {lookup_reply("rolled_back")},
       {Status::not_registered, Status::not_registered, true},
       "rolled_back",
       true,
       false},
      {"rolled back, the item still enabled",
       accepted_change_reply("op-1", "rolled_back"),
       {lookup_reply("rolled_back")},
       {Status::enabled, Status::enabled, false},
       "rolled_back",
       true,
       false},
      {"rolled back, awaiting approval",
       accepted_change_reply("op-1", "rolled_back"),
       {lookup_reply("rolled_back")},
       {Status::enabled, Status::requires_approval, false},
       "rolled_back",
       true,
       false},
      {"still running", accepted_change_reply("op-1", "running"), {}, removed, "running", false, false},
      {"refused", error_reply("REVISION_CONFLICT", "conflict"), {}, removed, "backend", true, true},
      {"lost, found running", std::nullopt, {lookup_reply("running")}, removed, "running", false, false},
      {"lost, found rolled back",
       std::nullopt,
       {lookup_reply("rolled_back")},
       removed,
       "rolled_back",
       true,
       true},
      {"lost, nothing under the key",
       std::nullopt,
       {lookup_reply(std::nullopt)},
       removed,
       "response_unknown",
       false,
       false},
      {"lost, lookup failing", std::nullopt, {}, removed, "transport", false, false},
  };
  for (const auto& each : cases) {
    Desktop desktop;
    desktop.answers(true);
    desktop.host->removal = each.removed;
    testing::register_token(*desktop.session);
    // Registering the token has already recorded a call. Without the clearing, the first call
    // checked below would be that one and not the removal.
    desktop.host->calls.clear();
    // If the row has no reply, the apply stays unanswered and fails in transport, which leads to
    // the lookup by idempotency key.
    if (each.reply) desktop.daemon->answer("ApplyAgentConnectionRestore", *each.reply);
    for (const auto& lookup : each.lookups) desktop.daemon->answer("FindOperationByIdempotency", lookup);
    auto result = desktop.run(testing::agent_change(desktop.open_gate(), testing::restore_spec, true, true),
                              control::ActionOperation::agent_settings);
    std::string got = code_of(result);
    if (result) {
      const auto* mutation = testing::mutation_of(*result);
      // The state of the operation is preferred, and the outer state is used only when no
      // operation was found. "Lost, nothing under the key" has none and so yields
      // response_unknown.
      got = mutation->operation ? mutation->operation->state : mutation->state;
    }
    EXPECT_EQ(got, each.expected) << each.name;
    const auto& calls = desktop.host->calls;
    auto called = [&](const std::string& call) { return std::ranges::find(calls, call) != calls.end(); };
    // The removal has to come before any other host call, since its result goes into the request.
    EXPECT_EQ(calls.front(), "remove_login_item") << each.name;
    EXPECT_EQ(called("release:" + token_ref), each.released) << each.name;
    // The session keeps the inputs under the idempotency key. The entry must be there exactly when
    // the host was not told to release it, so the two never disagree.
    EXPECT_EQ(desktop.session->pending_model_inputs.contains(change_key), !each.released) << each.name;
    EXPECT_EQ(called("compensate_login_item"), each.compensated) << each.name;
    const auto requests = desktop.daemon->requests();
    ASSERT_FALSE(requests.empty()) << each.name;
    // The apply is the first request even in the rows with lookups, which can only follow it.
    EXPECT_EQ(requests[0].operation_id, "ApplyAgentConnectionRestore") << each.name;
    // The request carries the declaration just as the removal returned it, including the rows
    // where the item was not really removed.
    EXPECT_EQ(norvane_domain::json::codec::to_compact(requests[0].payload.as_object().at("login_item")),
              norvane_domain::json::codec::to_compact(each.removed))
        << each.name;
    // Holds for each ending, also for the failed ones.
    EXPECT_TRUE(desktop.lock_is_free()) << each.name;
  }
}

}  // namespace
}  // namespace norvane_product_session::commands
