/*
 * Follows a plan edit from the page's input to the request that applies it. Most tests write a
 * catalogue state for a resident, build an EditorInput that fits it, call preview_editor, and
 * compare the returned confirmation with the payloads the resident received. PlanDesktop::apply
 * then takes the confirmation by move, so its fields are checked before that call, and a dialog's
 * answer is set before it too. A preview can leave the confirmation gate open, and an open gate
 * refuses the next preview, so tests that preview twice must first finish or drop the earlier
 * confirmation. The JSON and revision checks at the start need no resident.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "norvane/application_api/plan_authoring/content_change.hpp"
#include "norvane/domain/testing/records.hpp"
#include "norvane/product_session/plan_editor.hpp"
#include "standin_plan_support.hpp"

// The plan editor's six actions, previewed against the stand-in resident's catalogue and applied (or
// declined) through the confirm hub.
namespace norvane_product_session::session {
namespace {

namespace json = norvane_domain::json;
namespace control = norvane_diagnostics::event::control;
namespace plan_authoring = norvane_application_api::plan_authoring;
using norvane_domain::testing::check_value_rows;
using testing::catalogue_failure;
using testing::catalogue_state;
using testing::code_of;
using testing::PlanDesktop;
using testing::PlanEntry;
using testing::replaced;

// The accept digest expected from the resident's lifecycle preview. A publish is not compared with
// it, because its digest is computed locally.
const std::string fixture_digest = "sha256:" + std::string(64, '1');

// The sample editor state under the name the page typed.
std::string editor_json(std::string_view name = "Route A") {
  // Works by text replacement, so the sample has to contain the display name in exactly this
  // spelling. The new name is inserted without escaping: a quote or backslash in it would break
  // the JSON.
  return replaced(std::string(norvane_domain::testing::sample_plan_editor), R"("display_name":"Plan")",
                  R"("display_name":")" + std::string(name) + '"');
}

// Neither value() has a fallback, so the sample with its new name must parse and decode as an
// editor state.
norvane_domain::routing::PlanEditorStateV2 editor_state(std::string_view name = "Route A") {
  return json::codec::from_value<norvane_domain::routing::PlanEditorStateV2>(
             json::parse(editor_json(name)).value())
      .value();
}

// Plan "p1" at head 3, published as "Old route".
const PlanEntry route_p1{.id = "p1", .name = "Old route", .head_revision = 3};

// A stored draft; `plan` and `base` are left out when empty.
std::string draft_json(std::string_view id, std::uint64_t revision, std::string_view plan = "",
                       std::optional<std::uint64_t> base = std::nullopt) {
  // Members are appended in a fixed order, and the object stays open until the editor closes it in
  // the last line.
  std::string text = R"({"schema":"norvane.plan-draft/v1","workspace_id":"personal/default","draft_id":")" +
                     std::string(id) + R"(","revision":)" + std::to_string(revision);
  // An empty plan leaves the member out instead of writing null or an empty id; this is how a
  // draft for a plan not yet created is written.
  if (!plan.empty()) text += R"(,"plan_id":")" + std::string(plan) + '"';
  // Tests whether a base is present, not its value, so a base of 0 would still be written.
  if (base) text += R"(,"base_head_revision":)" + std::to_string(*base);
  // The stored editor is named "Draft" while the page's input says "Route A". A save or publish
  // that took its content from the stored draft instead of the page would therefore differ from
  // the expected documents.
  return text + R"(,"editor":)" + editor_json("Draft") + "}";
}

// Draft "d1" at revision 2, saved for p1 at its current head.
const std::string draft_d1 = draft_json("d1", 2, "p1", 3);

// The page editing p1 through draft d1, opened on the catalogue as it is.
EditorInput input_for(EditorAction action, std::string language = "en") {
  // The revisions agree with route_p1 (head 3) and draft_d1 (revision 2), so against a catalogue
  // of those two the input passes the stale checks. Tests change single members to move away from
  // that match; changing a revision here means changing the stored entry as well.
  return EditorInput{.action = action,
                     .plan_id = "p1",
                     .draft_id = "d1",
                     .expected_head_revision = 3,
                     .expected_draft_revision = 2,
                     .editor = editor_state(),
                     .language = std::move(language)};
}

std::string compact(const json::Value& value) {
  return json::to_compact(value);
}

TEST(EditorInput, ReadsSevenMembersAsAnObjectOrAnArrayStrictly) {
  // Encoded from the decoded state, so that it has the member order and spacing the codec writes
  // and can be compared as text inside larger documents.
  const std::string editor = json::codec::to_compact(editor_state());
  // The form every accepted spelling of this input is written back in: all seven members in order,
  // with an absent revision as an explicit null.
  const std::string written =
      R"({"action":"disable","plan_id":"p1","draft_id":"d1","expected_head_revision":3,)"
      R"("expected_draft_revision":null,"editor":)" +
      editor + R"(,"language":"en"})";
  const std::string unplanned = R"({"action":"publish","plan_id":null,"draft_id":"d1",)"
                                R"("expected_head_revision":null,"expected_draft_revision":null,"editor":)" +
                                editor + R"(,"language":"zh"})";
  // Each row pairs an input with what it becomes: the JSON written back, or the text after "error:
  // ". The array form is positional and needs exactly seven elements, so six and eight both fail,
  // while the object form may leave out the optional plan id and revisions. The action is read
  // both as a plain name and as an object with a null value.
  check_value_rows<EditorInput>({
      {written, written},
      {R"(["disable","p1","d1",3,null,)" + editor + R"(,"en"])", written},
      // Optional members may be absent or null.
      {R"({"action":"publish","draft_id":"d1","editor":)" + editor + R"(,"language":"zh"})", unplanned},
      {R"({"action":{"publish":null},"plan_id":null,"draft_id":"d1","editor":)" + editor +
           R"(,"language":"zh"})",
       unplanned},
      {R"(["disable","p1","d1",3,null,)" + editor + "]",
       "error: invalid length 6, expected struct EditorInput with 7 elements"},
      {R"(["disable","p1","d1",3,null,)" + editor + R"(,"en","x"])",
       "error: invalid length 8, expected fewer elements in array"},
      {R"({"action":"disable","plan_id":"p1","editor":)" + editor + R"(,"language":"en"})",
       "error: missing field `draft_id`"},
      {R"({"action":"disable","draft_id":"d1","editor":)" + editor +
           R"(,"language":"en","display_name":"x"})",
       "error: unknown field `display_name`, expected one of `action`, `plan_id`, `draft_id`, "
       "`expected_head_revision`, `expected_draft_revision`, `editor`, `language`"},
      {R"({"action":"remove","draft_id":"d1","editor":)" + editor + R"(,"language":"en"})",
       "error: unknown variant `remove`, expected one of `publish`, `save_draft`, `discard_draft`, "
       "`disable`, "
       "`enable`, `delete`"},
      {R"("d1")", "error: invalid type: string \"d1\", expected struct EditorInput"},
  });
  // A repeated member is checked on JSON text, where both occurrences are still present to be
  // noticed. It is refused instead of letting the first or the last one win.
  norvane_domain::testing::check_text_rows<EditorInput>({
      {R"({"action":"enable","action":"disable","draft_id":"d1","editor":)" + editor + R"(,"language":"en"})",
       "error: duplicate field `action`"},
  });
}

TEST(EditorAction, ReadsTheSixActionNames) {
  // Each name has to survive reading and writing back unchanged. The last one belongs to the
  // enumerator delete_plan, since delete is a keyword in C++ and cannot name an enumerator.
  for (const std::string name : {"publish", "save_draft", "discard_draft", "disable", "enable", "delete"}) {
    auto action = json::codec::from_value<EditorAction>(json::Value(name));
    ASSERT_TRUE(action) << name;
    EXPECT_EQ(json::codec::to_compact(*action), '"' + name + '"');
  }
}

// Both pairs are compared for presence as well as value. A head the page did not know of (none
// against 3) is as stale as one that has since gone (3 against none), and two absent values agree.
TEST(EditorBase, TheHeadPairIsCheckedBeforeTheDraftPair) {
  using Revision = std::optional<std::uint64_t>;
  // The first two members are what the page was opened on, the last two what the catalogue holds
  // now.
  struct Case {
    Revision expected_head, expected_draft, current_head, current_draft;
    std::string_view expected;
  };
  const Revision none;
  for (const auto& each : std::vector<Case>{
           {none, none, none, none, "ok"},
           {3, 2, 3, 2, "ok"},
           {3, none, 3, none, "ok"},
           {none, 1, none, 1, "ok"},
           {none, none, 3, none, "PLAN_HEAD_STALE"},
           {3, none, none, none, "PLAN_HEAD_STALE"},
           {2, 2, 3, 2, "PLAN_HEAD_STALE"},
           {2, 1, 3, 2, "PLAN_HEAD_STALE"},  // both stale: the head first
           {3, 2, 3, none, "DRAFT_REVISION_STALE"},
           {3, none, 3, 2, "DRAFT_REVISION_STALE"},
           {3, 1, 3, 2, "DRAFT_REVISION_STALE"},
       }) {
    auto checked =
        validate_editor_base(each.expected_head, each.expected_draft, each.current_head, each.current_draft);
    // The zeros stand in for absent revisions in the failure message only; the check itself
    // received the optionals.
    EXPECT_EQ(checked ? std::string_view("ok") : checked.error(), each.expected)
        << each.expected_head.value_or(0) << "/" << each.expected_draft.value_or(0) << " against "
        << each.current_head.value_or(0) << "/" << each.current_draft.value_or(0);
  }
}

// Follows one action that asks and one that does not through the same session, so the second also
// shows what the first left behind.
TEST(PlanEditor, DisablingARouteSendsItsLifecycleChangeAndAsksInThePage) {
  PlanDesktop standin(catalogue_state({route_p1}, {draft_d1}));
  auto disable = standin.session().preview_editor(input_for(EditorAction::disable));
  ASSERT_TRUE(disable) << code_of(disable);

  // The head revision travels inside the change document, which lets the receiver notice that the
  // plan has moved since the page read it.
  const std::string change =
      R"({"schema":"norvane.plan-lifecycle-change/v1","plan_id":"p1","expected_head_revision":3,"status":"disabled"})";
  const auto previews = standin.payloads("PreviewAgentPlanChange");
  ASSERT_EQ(previews.size(), 1u);
  // The preview payload wraps the document in a single member, and the confirmation carries the
  // identical document. What the user confirms is then what was previewed.
  EXPECT_EQ(compact(previews[0]), R"({"change":)" + change + "}");
  EXPECT_EQ(compact(disable->apply.change), change);
  EXPECT_EQ(disable->evidence.schema, "norvane.desktop-plan-intent/v1");
  // Pinned as a literal so that a different serialisation or hash of the intent fails here. The
  // next test compares with IntentEvidence::plan itself and would follow such a change without
  // failing.
  EXPECT_EQ(disable->evidence.digest.text(),
            "sha256:20704cb8712c6f143cf7a25f91aa128cb866e83bf42a7ea5146b5086e087f5e8");
  // The lifecycle preview's digest and revisions.
  EXPECT_EQ(disable->apply.accept_digest.text(), fixture_digest);
  // The revision to apply against comes from the preview's answer (4) and is not the plan's head
  // revision (3) that the change document names.
  EXPECT_EQ(compact(json::codec::to_value(disable->apply.expected_revisions)), R"({"target":4})");
  EXPECT_FALSE(disable->apply.include_model_budget_conflict);
  EXPECT_EQ(disable->apply.idempotency_key.size(), 64u);
  // The display name is the one typed in the page, while previous_name below is the one published
  // in the catalogue.
  EXPECT_EQ(json::codec::to_compact(disable->input),
            R"({"plan_id":"p1","display_name":"Route A","language":"en"})");
  EXPECT_EQ(disable->previous_name, "Old route");
  EXPECT_EQ(disable->action_label, "Disable route");
  // Kept in its own string because the confirmation is moved into apply before the dialog's text
  // is compared with it.
  const std::string message =
      "Route A\nNew calls will no longer use this route. In-flight calls keep their current version.\n\n"
      "Apply this change?";
  EXPECT_EQ(disable->message, message);
  EXPECT_TRUE(disable->requires_confirmation);
  // A successful preview holds the gate until its confirmation is dealt with, so no second change
  // can be prepared meanwhile.
  EXPECT_TRUE(standin.session().confirmation.is_open());

  standin.desktop->answers(true);
  auto disabled = standin.apply(std::move(*disable), control::ActionOperation::plan_editor);
  ASSERT_TRUE(disabled) << testing::code_of(disabled);
  ASSERT_EQ(standin.desktop->shown.size(), 1u);
  EXPECT_EQ(standin.desktop->shown[0].title, "Norvane · Confirm change");
  EXPECT_EQ(standin.desktop->shown[0].confirm_label, "Disable route");
  EXPECT_EQ(standin.desktop->shown[0].cancel_label, "Cancel");
  EXPECT_EQ(standin.desktop->shown[0].message, message);
  ASSERT_EQ(standin.payloads("ApplyAgentPlanChange").size(), 1u);

  // That this preview succeeds shows the gate was released by the finished apply: a gate still
  // open would end it with CONFIRMATION_ALREADY_OPEN.
  auto enable = standin.session().preview_editor(input_for(EditorAction::enable));
  ASSERT_TRUE(enable) << code_of(enable);
  EXPECT_FALSE(enable->requires_confirmation);
  auto enabled = standin.apply(std::move(*enable), control::ActionOperation::plan_editor);
  ASSERT_TRUE(enabled) << testing::code_of(enabled);
  // Still the one dialog of the disable, although the enable was applied too.
  EXPECT_EQ(standin.desktop->shown.size(), 1u);
  EXPECT_EQ(standin.payloads("ApplyAgentPlanChange").size(), 2u);
}

// Each action on p1 through d1: what is sent for its preview, whether the hub asks, and what it asks with.
TEST(PlanEditor, EachActionSendsItsChangeDocumentAndOnlyTheThreeConfirmedOnesAsk) {
  const std::string editor = json::codec::to_compact(editor_state());
  // Left open after the action's key: a draft row adds the action object and the brace that closes
  // the whole document.
  const std::string draft_change_head =
      R"({"schema":"norvane.plan-draft-change/v1","workspace_id":"personal/default","draft_id":"d1",)"
      R"("expected_revision":2,"action":)";
  // Also left open; a lifecycle row adds the status and the closing brace, and the three lifecycle
  // documents differ in nothing else.
  const std::string lifecycle = R"({"schema":"norvane.plan-lifecycle-change/v1","plan_id":"p1",)"
                                R"("expected_head_revision":3,"status":)";
  struct Texts {
    std::string label;
    std::string message;
  };
  struct Case {
    EditorAction action;
    std::string change;                     // the change document the confirmation carries
    bool previewed;                         // sent to the resident for its preview
    std::optional<Texts> english, chinese;  // the dialog's texts; none without a dialog
  };
  // The saved draft carries revision 3, one above the expected 2, while the change itself still
  // names 2 as the revision it replaces. The publish consumes d1 because that draft was saved for
  // p1 at head 3, the head being updated.
  const std::vector<Case> cases = {
      {EditorAction::publish,
       R"({"schema":"norvane.plan-content-change/v2","target":{"intent":"update","plan_id":"p1",)"
       R"("expected_head_revision":3},"editor":)" +
           editor + R"(,"consumed_draft":{"draft_id":"d1","revision":2}})",
       false, std::nullopt, std::nullopt},
      {EditorAction::save_draft,
       draft_change_head +
           R"({"kind":"save","draft":{"schema":"norvane.plan-draft/v1","workspace_id":"personal/default",)"
           R"("draft_id":"d1","revision":3,"plan_id":"p1","base_head_revision":3,"editor":)" +
           editor + "}}}",
       true, std::nullopt, std::nullopt},
      {EditorAction::discard_draft, draft_change_head + R"({"kind":"discard"}})", true,
       Texts{"Discard draft",
             "Discard draft: Route A\nThis changes only the saved draft.\n\nApply this change?"},
       Texts{"丢弃草稿", "丢弃草稿: Route A\n只更新保存的草稿。\n\n确认应用此变更？"}},
      {EditorAction::disable, lifecycle + R"("disabled"})", true,
       Texts{
           "Disable route",
           "Route A\nNew calls will no longer use this route. In-flight calls keep their current version.\n\n"
           "Apply this change?"},
       Texts{"停用路由",
             "Route A\n后续调用将无法再使用此路由。在途请求继续使用原版本。\n\n确认应用此变更？"}},
      {EditorAction::enable, lifecycle + R"("enabled"})", true, std::nullopt, std::nullopt},
      {EditorAction::delete_plan, lifecycle + R"("deleted"})", true,
       Texts{"Delete route",
             "Route A\nThis route will be deleted. New calls will no longer be able to use it.\n\nApply this "
             "change?"},
       Texts{"删除路由", "Route A\n将删除此路由，后续调用将无法再使用它。\n\n确认应用此变更？"}},
  };
  // The language may alter the dialog's texts but not the change document, so both passes compare
  // with the same documents. Six actions in two languages make twelve runs, each with its own
  // resident.
  for (const std::string language : {"en", "zh"}) {
    for (const auto& each : cases) {
      const std::string name = json::codec::to_compact(each.action) + " in " + language;
      PlanDesktop standin(catalogue_state({route_p1}, {draft_d1}));
      auto confirmation = standin.session().preview_editor(input_for(each.action, language));
      ASSERT_TRUE(confirmation) << name << ": " << code_of(confirmation);
      const auto previews = standin.payloads("PreviewAgentPlanChange");
      // A publish sends no preview request; its digest and revisions are worked out on this side,
      // as the next test checks in detail.
      ASSERT_EQ(previews.size(), each.previewed ? 1u : 0u) << name;
      if (each.previewed) {
        EXPECT_EQ(compact(previews[0]), R"({"change":)" + each.change + "}") << name;
      }
      EXPECT_EQ(compact(confirmation->apply.change), each.change) << name;
      // Computed from the row's expected document instead of the returned one, so a wrong change
      // cannot vouch for itself.
      EXPECT_EQ(confirmation->evidence,
                operation_observation::IntentEvidence::plan(json::parse(each.change).value()))
          << name;
      EXPECT_EQ(confirmation->apply.include_model_budget_conflict, each.action == EditorAction::publish)
          << name;
      const auto& texts = language == "en" ? each.english : each.chinese;
      EXPECT_EQ(confirmation->requires_confirmation, texts.has_value()) << name;
      if (texts) {
        EXPECT_EQ(confirmation->action_label, texts->label) << name;
        EXPECT_EQ(confirmation->message, texts->message) << name;
      }

      // Set for the actions without a dialog as well. It has no effect there, and the count of
      // shown dialogs below tells whether the user was asked.
      standin.desktop->answers(true);
      auto outcome = standin.apply(std::move(*confirmation), control::ActionOperation::plan_editor);
      ASSERT_TRUE(outcome) << name << ": " << testing::code_of(outcome);
      const auto* mutation = testing::mutation_of(*outcome);
      ASSERT_NE(mutation, nullptr) << name;
      EXPECT_EQ(mutation->state, "submitted") << name;
      ASSERT_EQ(standin.desktop->shown.size(), texts ? 1u : 0u) << name;
      if (texts) {
        const auto& shown = standin.desktop->shown[0];
        EXPECT_EQ(shown.title, language == "en" ? "Norvane · Confirm change" : "Norvane · 确认更改") << name;
        EXPECT_EQ(shown.confirm_label, texts->label) << name;
        EXPECT_EQ(shown.cancel_label, language == "en" ? "Cancel" : "取消") << name;
        EXPECT_EQ(shown.message, texts->message) << name;
      }
      // The change has to reach the apply exactly as it was previewed, otherwise the accept digest
      // would cover a different document.
      const auto applies = standin.payloads("ApplyAgentPlanChange");
      ASSERT_EQ(applies.size(), 1u) << name;
      EXPECT_EQ(compact(applies[0].get_object().at("change")), each.change) << name;
      // For the other five actions the member is left out of the request entirely, not sent as
      // false.
      EXPECT_EQ(applies[0].get_object().contains("include_model_budget_conflict"),
                each.action == EditorAction::publish)
          << name;
      // The plan's name before the change is kept for a restore, whatever the change.
      EXPECT_EQ(standin.session().restore_names, (std::vector<RestoreName>{{"p1", "Old route"}})) << name;
    }
  }
}

// With no preview from the resident, the digest has to be bound to the change and to the revisions
// reported in the service status. The session also decides here whether the publish uses up the
// stored draft.
TEST(PlanEditor, APublishIsDigestedLocallyAgainstTheServiceRevisionsAndConsumesOnlyADraftOfItsBase) {
  const std::string editor = json::codec::to_compact(editor_state());
  const std::string update_target = R"({"intent":"update","plan_id":"p1","expected_head_revision":3})";
  // A plan that does not exist yet has no id of its own, so the draft's id serves as its creation
  // key.
  const std::string create_target = R"({"intent":"create","creation_key":"d1"})";
  struct Case {
    std::string name;
    std::vector<PlanEntry> plans;
    std::vector<std::string> drafts;
    bool existing;  // the input names p1 at head 3
    std::optional<std::uint64_t> draft_revision;
    std::string target;
    std::string consumed;
  };
  // A draft is consumed when what it was saved for equals the target: the same plan and the same
  // base head for an update, neither of them for a create. Draft d1 for p1 at base 3 is consumed
  // when head 3 is updated; at base 2, without a base or for p2 it is not. The expected draft
  // revision matches the stored one in each row, so no row ends as stale and the consumption alone
  // varies.
  const std::vector<Case> cases = {
      {"a draft of the plan at its head",
       {route_p1},
       {draft_d1},
       true,
       2,
       update_target,
       R"({"draft_id":"d1","revision":2})"},
      {"a draft of an older head",
       {route_p1},
       {draft_json("d1", 5, "p1", 2)},
       true,
       5,
       update_target,
       "null"},
      {"a draft without its base head",
       {route_p1},
       {draft_json("d1", 5, "p1")},
       true,
       5,
       update_target,
       "null"},
      {"a draft of another plan", {route_p1}, {draft_json("d1", 5, "p2", 3)}, true, 5, update_target, "null"},
      {"a draft for no plan beside a plan",
       {route_p1},
       {draft_json("d1", 5)},
       true,
       5,
       update_target,
       "null"},
      {"no stored draft", {route_p1}, {}, true, std::nullopt, update_target, "null"},
      {"a new plan from its draft",
       {},
       {draft_json("d1", 1)},
       false,
       1,
       create_target,
       R"({"draft_id":"d1","revision":1})"},
      {"a new plan from a draft with a base head",
       {},
       {draft_json("d1", 1, "", 3)},
       false,
       1,
       create_target,
       "null"},
      {"a new plan from a draft of a plan",
       {},
       {draft_json("d1", 1, "p1", 3)},
       false,
       1,
       create_target,
       "null"},
      {"a new plan without a draft", {}, {}, false, std::nullopt, create_target, "null"},
  };
  // Left open before the value of the revisions; the loop adds that value and the closing brace.
  const std::string service = R"(,"service_status":{"schema":"norvane.client-service-status/v1",)"
                              R"("daemon_role":"r","recovery_ready":true,"mutation_available":true,)"
                              R"("gateway":"ready","active_publication":null,"revisions":)";
  for (const auto& each : cases) {
    // Starts empty, so the first pass passes the inequality below trivially. The second pass then
    // compares its digest with the first one's for the same change.
    std::string digest;
    // The second set adds a dependency revision, which has to come through to expected_revisions
    // unchanged.
    for (const std::string revisions : {R"({"target":5})", R"({"target":6,"dependencies":{"aliases":2}})"}) {
      PlanDesktop standin(catalogue_state(each.plans, each.drafts, service + revisions + "}"));
      EditorInput input = input_for(EditorAction::publish);
      // Plan and head are cleared together: a head revision without a plan would be refused as
      // PLAN_HEAD_STALE.
      if (!each.existing) {
        input.plan_id.reset();
        input.expected_head_revision.reset();
      }
      input.expected_draft_revision = each.draft_revision;
      auto publish = standin.session().preview_editor(input);
      ASSERT_TRUE(publish) << each.name << ": " << code_of(publish);
      EXPECT_TRUE(standin.payloads("PreviewAgentPlanChange").empty()) << each.name;
      EXPECT_EQ(compact(publish->apply.change), R"({"schema":"norvane.plan-content-change/v2","target":)" +
                                                    each.target + R"(,"editor":)" + editor +
                                                    R"(,"consumed_draft":)" + each.consumed + "}")
          << each.name;
      EXPECT_EQ(compact(json::codec::to_value(publish->apply.expected_revisions)), revisions) << each.name;
      // The digest function takes the typed change, so the JSON is decoded again. This also proves
      // that the document built by the session can be read back.
      const auto change = json::codec::from_value<plan_authoring::PlanContentChangeV2>(publish->apply.change);
      ASSERT_TRUE(change) << each.name;
      EXPECT_EQ(publish->apply.accept_digest,
                plan_authoring::plan_content_confirmation_digest(*change, publish->apply.expected_revisions))
          << each.name;
      // Other revisions, another digest.
      EXPECT_NE(publish->apply.accept_digest.text(), digest) << each.name;
      digest = publish->apply.accept_digest.text();
      EXPECT_TRUE(publish->apply.include_model_budget_conflict) << each.name;
      EXPECT_FALSE(publish->requires_confirmation) << each.name;
      // A plan about to be created is identified by the draft's id, here d1, and has no earlier
      // name to restore.
      EXPECT_EQ(publish->input.plan_id, each.existing ? "p1" : "d1") << each.name;
      EXPECT_EQ(publish->previous_name, each.existing ? "Old route" : "") << each.name;
    }
  }

  // A new plan is applied at once and leaves nothing to restore.
  PlanDesktop standin(catalogue_state({}, {draft_json("d1", 1)}));
  // The entry for d1 is planted under the id the new plan will be known by. Creating the plan has
  // to drop it, as a restore would otherwise offer a name the plan never had, while the entry for
  // p9 has to stay.
  standin.session().restore_names = {{"d1", "Stale"}, {"p9", "Other"}};
  EditorInput input = input_for(EditorAction::publish);
  input.plan_id.reset();
  input.expected_head_revision.reset();
  input.expected_draft_revision = 1;
  auto publish = standin.session().preview_editor(input);
  ASSERT_TRUE(publish) << code_of(publish);
  auto outcome = standin.apply(std::move(*publish), control::ActionOperation::plan_editor);
  ASSERT_TRUE(outcome) << testing::code_of(outcome);
  EXPECT_TRUE(standin.desktop->shown.empty());
  EXPECT_EQ(standin.payloads("ApplyAgentPlanChange").size(), 1u);
  EXPECT_EQ(standin.session().restore_names, (std::vector<RestoreName>{{"p9", "Other"}}));
}

// The next revision is the stored one plus one (2 becomes 3), or 1 when nothing is stored. The
// change names the revision it replaces, with null meaning that no draft may exist yet.
TEST(PlanEditor, SavingWritesTheNextDraftRevisionOrTheFirst) {
  struct Case {
    std::string name;
    std::vector<PlanEntry> plans;
    std::vector<std::string> drafts;
    bool existing;
    std::optional<std::uint64_t> draft_revision;
    std::string expected_revision;  // of the change
    std::string draft;              // the saved draft, up to its editor
  };
  // The beginning shared by the three saved drafts. Each row goes on with its revision and, for an
  // existing plan, the plan and base head, which a draft of a new plan leaves out.
  const std::string head =
      R"({"schema":"norvane.plan-draft/v1","workspace_id":"personal/default","draft_id":"d1",)";
  for (const auto& each : std::vector<Case>{
           {"the first save of a plan's draft",
            {route_p1},
            {},
            true,
            std::nullopt,
            "null",
            head + R"("revision":1,"plan_id":"p1","base_head_revision":3)"},
           {"a later save",
            {route_p1},
            {draft_d1},
            true,
            2,
            "2",
            head + R"("revision":3,"plan_id":"p1","base_head_revision":3)"},
           {"the first save of a new plan", {}, {}, false, std::nullopt, "null", head + R"("revision":1)"},
       }) {
    PlanDesktop standin(catalogue_state(each.plans, each.drafts));
    EditorInput input = input_for(EditorAction::save_draft);
    if (!each.existing) {
      input.plan_id.reset();
      input.expected_head_revision.reset();
    }
    input.expected_draft_revision = each.draft_revision;
    auto save = standin.session().preview_editor(input);
    ASSERT_TRUE(save) << each.name << ": " << code_of(save);
    // The row's draft has no closing brace: the editor is appended to it, and the three braces at
    // the end close the draft, the action and the change.
    EXPECT_EQ(compact(save->apply.change),
              R"({"schema":"norvane.plan-draft-change/v1","workspace_id":"personal/default","draft_id":"d1",)"
              R"("expected_revision":)" +
                  each.expected_revision + R"(,"action":{"kind":"save","draft":)" + each.draft +
                  R"(,"editor":)" + json::codec::to_compact(editor_state()) + "}}}")
        << each.name;
    // The name comes from the published plan even though a save changes just the draft; without a
    // plan it is empty.
    EXPECT_EQ(save->previous_name, each.existing ? "Old route" : "") << each.name;
  }
}

// Each refusal has to leave the gate as it found it. One that kept it open would block later edits
// in the same session.
TEST(PlanEditor, RefusalsEndThePreviewWithTheGateClosed) {
  // The daemon reports itself ready in other respects, so mutation_available alone accounts for
  // the refusal.
  const std::string no_mutations = R"(,"service_status":{"schema":"norvane.client-service-status/v1",)"
                                   R"("daemon_role":"r","recovery_ready":true,"mutation_available":false,)"
                                   R"("gateway":"ready","active_publication":null,"revisions":{"target":0}})";
  // A scripted reply in place of the resident's own preview. Its error code is expected to come
  // through to the caller unchanged.
  const std::string refused = R"(,"replies":{"PreviewAgentPlanChange":[{"status":"conflict","error":)"
                              R"({"code":"REVISION_CONFLICT","category":"conflict","message_key":"k",)"
                              R"("retryable":false,"details_schema":"none"}}]})";
  // The largest revision the type can hold. A save needs the next one, which does not exist:
  // adding one to this unsigned value would wrap around to 0.
  const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  // The published plan's own editor state: publishing it changes nothing.
  auto unchanged = json::codec::from_value<norvane_domain::routing::AgentPlanAuthoringV2>(
                       json::parse(testing::desired_json(route_p1)).value())
                       .value()
                       .editor("plan-1")
                       .value();
  using Edit = std::function<void(EditorInput&)>;
  const Edit as_is = [](EditorInput&) {};
  // Clears the pair so that the stale check passes for a catalogue without plans. The refusal then
  // comes from the action itself, which needs a plan to work on.
  const Edit new_plan = [](EditorInput& input) {
    input.plan_id.reset();
    input.expected_head_revision.reset();
  };
  struct Case {
    std::string name;
    std::string state;
    EditorAction action;
    Edit edit;
    bool gate_open;
    std::string expected;
    std::size_t previews;  // requests of "PreviewAgentPlanChange"
  };
  // The catalogue that input_for fits without changes; rows using it are refused for what their
  // edit does or for the gate.
  const std::string plain = catalogue_state({route_p1}, {draft_d1});
  // Some rows also fix the order of the checks. With the gate open and the language wrong, the
  // gate is reported; an unknown plan is PLAN_NOT_FOUND although the head given for it cannot
  // match either. A zero in the last column means the refusal came before the resident was asked
  // for a preview. In the rows with a 1 it was asked, and its answer was an error, was empty or
  // had a schema that does not belong to the action.
  const std::vector<Case> cases = {
      {"open gate before a bad language", plain, EditorAction::disable,
       [](EditorInput& input) { input.language = "EN"; }, true, "CONFIRMATION_ALREADY_OPEN", 0},
      {"language in upper case", plain, EditorAction::disable,
       [](EditorInput& input) { input.language = "EN"; }, false, "INVALID_LANGUAGE", 0},
      {"draft id with a parent step", plain, EditorAction::save_draft,
       [](EditorInput& input) { input.draft_id = "drafts/../d1"; }, false, "DRAFT_ID_INVALID", 0},
      {"empty draft id", plain, EditorAction::publish, [](EditorInput& input) { input.draft_id.clear(); },
       false, "DRAFT_ID_INVALID", 0},
      {"editor name with a control character", plain, EditorAction::save_draft,
       [](EditorInput& input) { input.editor.display_name = "Route\x01"; }, false, "EDITOR_INVALID", 0},
      {"mutations unavailable", catalogue_state({route_p1}, {draft_d1}, no_mutations), EditorAction::enable,
       as_is, false, "TRUSTED_AUTHORITY_UNAVAILABLE", 0},
      {"catalogue unreadable", catalogue_state({route_p1}, {draft_d1}, catalogue_failure),
       EditorAction::publish, as_is, false, "SNAPSHOT_UNAVAILABLE", 0},
      {"unknown plan", plain, EditorAction::publish, [](EditorInput& input) { input.plan_id = "p2"; }, false,
       "PLAN_NOT_FOUND", 0},
      {"plan without its head revision", plain, EditorAction::publish,
       [](EditorInput& input) { input.expected_head_revision.reset(); }, false, "PLAN_HEAD_STALE", 0},
      {"head revision without a plan", catalogue_state({}, {draft_json("d1", 2)}), EditorAction::publish,
       [](EditorInput& input) { input.plan_id.reset(); }, false, "PLAN_HEAD_STALE", 0},
      {"an older head", plain, EditorAction::disable,
       [](EditorInput& input) { input.expected_head_revision = 2; }, false, "PLAN_HEAD_STALE", 0},
      {"draft revision without a stored draft", catalogue_state({route_p1}, {}), EditorAction::save_draft,
       as_is, false, "DRAFT_REVISION_STALE", 0},
      {"a stored draft the editor did not open", plain, EditorAction::discard_draft,
       [](EditorInput& input) { input.expected_draft_revision.reset(); }, false, "DRAFT_REVISION_STALE", 0},
      {"an older draft", plain, EditorAction::save_draft,
       [](EditorInput& input) { input.expected_draft_revision = 1; }, false, "DRAFT_REVISION_STALE", 0},
      {"disable without a plan", catalogue_state({}, {draft_json("d1", 2)}), EditorAction::disable, new_plan,
       false, "PLAN_NOT_FOUND", 0},
      {"delete without a plan", catalogue_state({}, {draft_json("d1", 2)}), EditorAction::delete_plan,
       new_plan, false, "PLAN_NOT_FOUND", 0},
      {"save of the last draft revision", catalogue_state({route_p1}, {draft_json("d1", last, "p1", 3)}),
       EditorAction::save_draft, [&](EditorInput& input) { input.expected_draft_revision = last; }, false,
       "DRAFT_INVALID", 0},
      {"publish of the published plan", plain, EditorAction::publish,
       [&](EditorInput& input) { input.editor = unchanged; }, false, "PLAN_UNCHANGED", 0},
      {"save previewed as a lifecycle change",
       catalogue_state({route_p1}, {draft_d1},
                       R"(,"plan_preview":{"schema":"norvane.plan-lifecycle-preview/v1"})"),
       EditorAction::save_draft, as_is, false, "PREVIEW_INVALID", 1},
      {"disable previewed as a draft change",
       catalogue_state({route_p1}, {draft_d1},
                       R"(,"plan_preview":{"schema":"norvane.plan-draft-preview/v1"})"),
       EditorAction::disable, as_is, false, "PREVIEW_INVALID", 1},
      {"preview of another shape",
       catalogue_state({route_p1}, {draft_d1},
                       R"(,"replies":{"PreviewAgentPlanChange":[{"data":{"schema":"x"}}]})"),
       EditorAction::discard_draft, as_is, false, "PREVIEW_INVALID", 1},
      {"preview refused", catalogue_state({route_p1}, {draft_d1}, refused), EditorAction::delete_plan, as_is,
       false, "REVISION_CONFLICT", 1},
      {"preview without data",
       catalogue_state({route_p1}, {draft_d1}, R"(,"replies":{"PreviewAgentPlanChange":[{}]})"),
       EditorAction::enable, as_is, false, "RESPONSE_DATA_MISSING", 1},
  };
  for (const auto& each : cases) {
    PlanDesktop standin(each.state);
    // Declared outside the condition so that the permit lives to the end of the row and the gate
    // is still open when it is checked below.
    std::optional<confirmation::ConfirmationPermit> held;
    if (each.gate_open) held = standin.desktop->open_gate();
    // Built afresh for each row, so one row's edit cannot reach the next.
    EditorInput input = input_for(each.action);
    each.edit(input);
    auto result = standin.session().preview_editor(input);
    EXPECT_EQ(code_of(result), each.expected) << each.name;
    EXPECT_EQ(standin.payloads("PreviewAgentPlanChange").size(), each.previews) << each.name;
    // Open for the row that holds the permit itself, closed for the others: a refused preview
    // neither takes the gate nor releases one held elsewhere.
    EXPECT_EQ(standin.session().confirmation.is_open(), each.gate_open) << each.name;
    // These four are decided from the session and the input alone, so not even the catalogue may
    // have been read. The other refusals make no such promise.
    if (each.expected == "CONFIRMATION_ALREADY_OPEN" || each.expected == "INVALID_LANGUAGE" ||
        each.expected == "DRAFT_ID_INVALID" || each.expected == "EDITOR_INVALID") {
      EXPECT_EQ(standin.request_count(), 0u) << each.name;
    }
  }
}

// Covers the three actions that raise a dialog; the others have nothing to decline.
TEST(PlanEditor, ADeclinedActionSendsNothing) {
  for (const auto action : {EditorAction::discard_draft, EditorAction::disable, EditorAction::delete_plan}) {
    const std::string name = json::codec::to_compact(action);
    PlanDesktop standin(catalogue_state({route_p1}, {draft_d1}));
    auto confirmation = standin.session().preview_editor(input_for(action, "zh"));
    ASSERT_TRUE(confirmation) << name << ": " << code_of(confirmation);
    standin.desktop->answers(false);
    auto outcome = standin.apply(std::move(*confirmation), control::ActionOperation::plan_editor);
    // Declining is an outcome and not an error, so the result holds a value whose state tells that
    // nothing was applied.
    ASSERT_TRUE(outcome) << name << ": " << testing::code_of(outcome);
    const auto* mutation = testing::mutation_of(*outcome);
    ASSERT_NE(mutation, nullptr) << name;
    EXPECT_EQ(json::codec::to_compact(*mutation), R"({"state":"cancelled_before_apply","operation":null})")
        << name;
    EXPECT_EQ(standin.desktop->shown.size(), 1u) << name;
    EXPECT_TRUE(standin.payloads("ApplyAgentPlanChange").empty()) << name;
    // Neither a name to restore nor a pending submission may remain: both would describe a change
    // that was not sent. The gate has to be closed so that the user can start over.
    EXPECT_TRUE(standin.session().restore_names.empty()) << name;
    EXPECT_FALSE(standin.session().pending) << name;
    EXPECT_FALSE(standin.session().confirmation.is_open()) << name;
  }
}

// When a reply is lost, the client cannot tell whether the change was carried out. Repeating the
// same intent under the same idempotency key lets the daemon recognise it, while a new key could
// apply it twice.
TEST(PlanEditor, ARepeatedActionReusesTheKeyTheDaemonNeverSaw) {
  // The fault loses the apply before the resident records it, so the submission stays unresolved.
  PlanDesktop standin(
      catalogue_state({route_p1}, {draft_d1}, R"(,"change_faults":{"ApplyAgentPlanChange":"lose"})"));
  auto first = standin.session().preview_editor(input_for(EditorAction::enable));
  ASSERT_TRUE(first) << code_of(first);
  // Copied now because the confirmation is moved into the apply next.
  const std::string key = first->apply.idempotency_key;
  (void)standin.apply(std::move(*first), control::ActionOperation::plan_editor);
  // The apply's own outcome does not matter here. The submission kept as pending does, being the
  // session's record of an intent that is still undecided.
  ASSERT_TRUE(standin.session().pending);

  // Another action is another intent and draws its own key; the same action sends the same key again.
  {
    // The inner scope ends this confirmation, which is not applied, before the next preview: a
    // gate still open would refuse that one.
    auto other = standin.session().preview_editor(input_for(EditorAction::save_draft));
    ASSERT_TRUE(other) << code_of(other);
    EXPECT_NE(other->apply.idempotency_key, key);
  }
  // The save previewed in between must not have displaced the remembered enable, or this preview
  // would draw a fresh key.
  auto repeat = standin.session().preview_editor(input_for(EditorAction::enable));
  ASSERT_TRUE(repeat) << code_of(repeat);
  EXPECT_EQ(repeat->apply.idempotency_key, key);
}

}  // namespace
}  // namespace norvane_product_session::session
