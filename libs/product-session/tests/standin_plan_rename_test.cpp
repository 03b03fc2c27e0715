#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"
#include "standin_plan_support.hpp"

// Renames and name restores of a plan, previewed by the stand-in resident against the catalogue it pages
// and applied through the confirm hub.
namespace norvane_product_session::session {
namespace {

namespace json = norvane_domain::json;
namespace control = norvane_diagnostics::event::control;
using norvane_domain::testing::check_value_rows;
using norvane_domain::testing::stored_classified_plan;

// Each row pairs a JSON text with the object it is written back as, or with the exact error. The
// array form maps by position onto plan_id, display_name, language. "EN" is accepted here because
// reading checks only the shape; the language rule belongs to the preview, which answers
// INVALID_LANGUAGE for the same value.
TEST(RenameInput, ReadsAnObjectOrExactlyThreeElementsStrictly) {
  const std::string written = R"({"plan_id":"plan-a","display_name":"Fast lane","language":"EN"})";
  check_value_rows<RenameInput>({
      {written, written},
      {R"(["plan-a","Fast lane","EN"])", written},
      {R"(["plan-a","Fast lane"])", "error: invalid length 2, expected struct RenameInput with 3 elements"},
      {R"(["plan-a","Fast lane","en","x"])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"plan_id":"plan-a","display_name":"Fast lane"})", "error: missing field `language`"},
      {R"({"plan_id":"plan-a","display_name":"Fast lane","language":"en","draft_id":"d"})",
       "error: unknown field `draft_id`, expected one of `plan_id`, `display_name`, `language`"},
      {R"("plan-a")", "error: invalid type: string \"plan-a\", expected struct RenameInput"},
  });
  // The repeated key is checked with the text helper, not the value rows. The two ids differ,
  // "plan-a" and "b", and neither the first nor the last wins: the whole input is refused.
  norvane_domain::testing::check_text_rows<RenameInput>({
      {R"({"plan_id":"plan-a","plan_id":"b","display_name":"Fast lane","language":"en"})",
       "error: duplicate field `plan_id`"},
  });
}

// A restore carries no name of its own: the name comes from the session's `restore_names`, so a
// display_name sent along is an unknown field and is not ignored. A null is refused too, with no
// default input in its place.
TEST(RestoreInput, ReadsAnObjectOrExactlyTwoElementsStrictly) {
  const std::string written = R"({"plan_id":"plan-a","language":"zh"})";
  check_value_rows<RestoreInput>({
      {written, written},
      {R"(["plan-a","zh"])", written},
      {R"(["plan-a"])", "error: invalid length 1, expected struct RestoreInput with 2 elements"},
      {R"(["plan-a","zh","x"])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"language":"zh"})", "error: missing field `plan_id`"},
      {R"({"plan_id":"plan-a","language":"zh","display_name":"x"})",
       "error: unknown field `display_name`, expected `plan_id` or `language`"},
      {"null", "error: invalid type: null, expected struct RestoreInput"},
  });
}

using testing::catalogue_failure;
using testing::code_of;
using testing::failure_code;
using testing::PlanEntry;
using testing::replaced;
using testing::route_of;
using testing::state_with;
using RenameDesktop = testing::PlanDesktop;

// The stand-in answers a plan change's preview by the kind of change document it is sent.
TEST(PlanRename, TheStandInPreviewsEachKindOfPlanChange) {
  RenameDesktop standin(state_with({}));
  struct Case {
    std::string schema;
    std::string expected;  // the preview's schema, or the refusal
  };
  // The schema must match in full, version included: content-change/v2 is answered, while v3 of
  // the same kind gets INVALID_ARGUMENTS.
  for (const auto& each : std::vector<Case>{
           {"norvane.plan-content-change/v2", "norvane.plan-content-preview/v2"},
           {"norvane.plan-draft-change/v1", "norvane.plan-draft-preview/v1"},
           {"norvane.plan-lifecycle-change/v1", "norvane.plan-lifecycle-preview/v1"},
           {"norvane.publication-checkpoint-change/v1", "norvane.publication-checkpoint-preview/v1"},
           {"norvane.plan-content-change/v3", "INVALID_ARGUMENTS"},
       }) {
    // Goes straight to the client instead of through the session's preview, so the change needs
    // nothing but its schema and no plan has to be in the catalogue.
    auto preview =
        query<json::Value>(standin.session().client, "PreviewAgentPlanChange",
                           json::parse(R"({"change":{"schema":")" + each.schema + R"("}})").value());
    EXPECT_EQ(preview ? std::string(preview->get_object().at("schema").get_string())
                      : failure_code(preview.error()),
              each.expected)
        << each.schema;
  }
}

TEST(PlanRename, RefusalsEndThePreviewWithTheGateClosed) {
  // Extra state starts with a comma because it is joined onto the members of a JSON object. This
  // one makes the preview answer with compiled plan 2 while the catalogue entry keeps its default
  // route, so the two disagree.
  const std::string other_route =
      R"(,"plan_preview":{"compiled":)" + json::codec::to_compact(stored_classified_plan(2)) + "}";
  struct Case {
    std::string name;
    std::string state;
    RenameInput input;
    // Serves as both the setup and the expected end state: a refused preview must leave the gate
    // as it found it.
    bool gate_open;
    std::string expected;
    std::size_t previews;  // requests of "PreviewAgentPlanChange"
  };
  const std::vector<PlanEntry> plain{PlanEntry{}};
  const RenameInput rename{"plan-a", "Fast lane", "en"};
  // Rows follow the order of the checks: gate, language, catalogue and plan, then the preview's
  // answer. The first row breaks two rules at once, an open gate and "EN", and expects the gate's
  // code, which pins that order. A count of 0 means the refusal came before the preview request, 1
  // that the answer caused it. A route mismatch is tried from both sides, by changing the
  // preview's compiled plan and by changing the entry's route.
  const std::vector<Case> cases = {
      {"open gate before a bad language",
       state_with(plain),
       {"plan-a", "Fast lane", "EN"},
       true,
       "CONFIRMATION_ALREADY_OPEN",
       0},
      {"language in upper case",
       state_with(plain),
       {"plan-a", "Fast lane", "EN"},
       false,
       "INVALID_LANGUAGE",
       0},
      {"language with a region",
       state_with(plain),
       {"plan-a", "Fast lane", "zh-CN"},
       false,
       "INVALID_LANGUAGE",
       0},
      {"the current name", state_with(plain), {"plan-a", "Slow lane", "zh"}, false, "NAME_UNCHANGED", 0},
      {"unknown plan", state_with(plain), {"plan-b", "Fast lane", "en"}, false, "PLAN_NOT_FOUND", 0},
      {"catalogue unreadable", state_with(plain, catalogue_failure), rename, false, "SNAPSHOT_UNAVAILABLE",
       0},
      {"mutations unavailable",
       state_with(plain,
                  R"(,"service_status":{"schema":"norvane.client-service-status/v1","daemon_role":"r",)"
                  R"("recovery_ready":true,"mutation_available":false,"gateway":"ready",)"
                  R"("active_publication":null,"revisions":{"target":0}})"),
       rename, false, "TRUSTED_AUTHORITY_UNAVAILABLE", 0},
      {"no editor state from the plan", state_with({PlanEntry{.schema = "norvane.plan-authoring/v1"}}),
       rename, false, "PLAN_INVALID", 0},
      {"another route", state_with(plain, other_route), rename, false, "RENAME_WOULD_CHANGE_ROUTE", 1},
      {"another schema", state_with(plain, R"(,"plan_preview":{"schema":"norvane.plan-content-preview/v3"})"),
       rename, false, "RENAME_WOULD_CHANGE_ROUTE", 1},
      {"the plan's route moved", state_with({PlanEntry{.route = route_of(2)}}), rename, false,
       "RENAME_WOULD_CHANGE_ROUTE", 1},
      {"preview refused",
       state_with(plain, R"(,"replies":{"PreviewAgentPlanChange":[{"status":"conflict","error":)"
                         R"({"code":"REVISION_CONFLICT","category":"conflict","message_key":"k",)"
                         R"("retryable":false,"details_schema":"none"}}]})"),
       rename, false, "REVISION_CONFLICT", 1},
      {"preview without data", state_with(plain, R"(,"replies":{"PreviewAgentPlanChange":[{}]})"), rename,
       false, "RESPONSE_DATA_MISSING", 1},
      {"preview of another shape",
       state_with(plain, R"(,"replies":{"PreviewAgentPlanChange":[{"data":{"schema":"x"}}]})"), rename, false,
       "RESPONSE_DATA_INVALID", 1},
  };
  for (const auto& each : cases) {
    RenameDesktop standin(each.state);
    // Declared outside the `if` so that the permit lives to the end of the iteration; dropped
    // earlier, the gate would close before the preview and the last check.
    std::optional<confirmation::ConfirmationPermit> held;
    if (each.gate_open) held = standin.desktop->open_gate();
    auto result = standin.session().preview(each.input);
    EXPECT_EQ(code_of(result), each.expected) << each.name;
    EXPECT_EQ(standin.payloads("PreviewAgentPlanChange").size(), each.previews) << each.name;
    EXPECT_EQ(standin.session().confirmation.is_open(), each.gate_open) << each.name;
    // These two refusals need nothing from the catalogue, so not even a read may go out. Others,
    // such as NAME_UNCHANGED, depend on what the catalogue holds.
    if (each.expected == "CONFIRMATION_ALREADY_OPEN" || each.expected == "INVALID_LANGUAGE") {
      EXPECT_EQ(standin.request_count(), 0u) << each.name;
    }
  }
}

TEST(PlanRename, PreviewsTheNameOnlyChangeOfTheFirstEntryAndAppliesItWithoutADialog) {
  // The language must change only the action label; the change, the evidence and the revisions are
  // the same for both.
  for (const std::string language : {"en", "zh"}) {
    // The same id twice: the first entry is the plan.
    RenameDesktop standin(state_with({PlanEntry{}, PlanEntry{.name = "Second", .head_revision = 9}}));
    // Taking the second entry would show up as expected_head_revision 9 and previous name "Second"
    // instead of 4 and "Slow lane".
    auto confirmation = standin.session().preview({"plan-a", "Fast lane", language});
    ASSERT_TRUE(confirmation) << code_of(confirmation);
    EXPECT_TRUE(standin.session().confirmation.is_open());

    const auto payloads = standin.payloads("PreviewAgentPlanChange");
    ASSERT_EQ(payloads.size(), 1u);
    ASSERT_EQ(payloads[0].get_object().size(), 1u);
    const json::Value& change = payloads[0].get_object().at("change");
    // The plan's editor state under its alias, only the name replaced.
    auto desired = json::codec::from_value<norvane_domain::routing::AgentPlanAuthoringV2>(
        json::parse(norvane_domain::testing::sample_plan_authoring).value());
    ASSERT_TRUE(desired);
    // The editor carries the alias "plan-1", while the change's target names the plan by its id
    // "plan-a".
    auto editor = desired->editor("plan-1");
    ASSERT_TRUE(editor);
    // Comparing compact text also fixes the member order and rules out extra members;
    // consumed_draft has to be written as an explicit null.
    EXPECT_EQ(json::to_compact(change),
              R"({"schema":"norvane.plan-content-change/v2","target":{"intent":"update","plan_id":"plan-a",)"
              R"("expected_head_revision":4},"editor":)" +
                  replaced(json::codec::to_compact(*editor), R"("display_name":"Plan")",
                           R"("display_name":"Fast lane")") +
                  R"(,"consumed_draft":null})");

    EXPECT_EQ(confirmation->input.display_name, "Fast lane");
    EXPECT_EQ(confirmation->input.language, language);
    EXPECT_EQ(confirmation->previous_name, "Slow lane");
    // The change to apply must be the very one previewed, since the accept digest sent with it
    // belongs to that preview.
    EXPECT_EQ(json::to_compact(confirmation->apply.change), json::to_compact(change));
    EXPECT_EQ(confirmation->apply.accept_digest.text(), "sha256:" + std::string(64, '1'));
    EXPECT_EQ(confirmation->apply.expected_revisions.target, 4u);
    EXPECT_EQ(confirmation->apply.idempotency_key.size(), 64u);
    EXPECT_EQ(confirmation->action_label, language == "en" ? "Publish" : "发布");
    EXPECT_EQ(confirmation->evidence, operation_observation::IntentEvidence::rename("plan-a", "Fast lane"));
    EXPECT_FALSE(confirmation->message);
    // With no message and no confirmation required, the apply below must run without showing a
    // dialog, which the empty `shown` list verifies.
    EXPECT_FALSE(confirmation->requires_confirmation);
    EXPECT_EQ(confirmation->preview_revision, 4u);

    // Copied now because the confirmation is moved into the apply, and the key is needed
    // afterwards to build the expected payload.
    const std::string key = confirmation->apply.idempotency_key;
    auto outcome = standin.apply(std::move(*confirmation));
    ASSERT_TRUE(outcome) << testing::code_of(outcome);
    const auto* mutation = testing::mutation_of(*outcome);
    ASSERT_NE(mutation, nullptr);
    // Two separate states: the mutation reports that the change was submitted, the operation
    // inside it reports how it ended.
    EXPECT_EQ(mutation->state, "submitted") << language;
    ASSERT_TRUE(mutation->operation);
    EXPECT_EQ(mutation->operation->state, "succeeded");
    EXPECT_TRUE(standin.desktop->shown.empty()) << language;
    const auto applies = standin.payloads("ApplyAgentPlanChange");
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(json::to_compact(applies[0]),
              R"({"change":)" + json::to_compact(change) + R"(,"accept_digest":"sha256:)" +
                  std::string(64, '1') +
                  R"(","expected_revisions":{"target":4,"dependencies":{"aliases":2}},"idempotency_key":")" +
                  key + R"(","include_model_budget_conflict":true})");
    // The replaced name is kept for a restore, under the plan's id.
    EXPECT_EQ(standin.session().restore_names, (std::vector<RestoreName>{{"plan-a", "Slow lane"}}));
    // The gate is closed although the local `confirmation` is still in scope: its hold went with
    // the move into the apply.
    EXPECT_FALSE(standin.session().confirmation.is_open());
  }
}

TEST(PlanRename, ARestorePreviewsTheRecordedNameAndWithoutOneAsksNothing) {
  RenameDesktop standin(state_with({PlanEntry{}}));
  // The missing name is reported whether or not the gate is open, so that lookup comes before the
  // gate check.
  for (bool gate_open : {false, true}) {
    std::optional<confirmation::ConfirmationPermit> held;
    if (gate_open) held = standin.desktop->open_gate();
    EXPECT_EQ(code_of(standin.session().preview_restore({"plan-a", "en"})), "PREVIOUS_NAME_UNAVAILABLE");
  }
  // Set directly, without a rename first. The entry for "plan-b" stands in front so that taking
  // the first name instead of matching the id would give "Other".
  standin.session().restore_names = {{"plan-b", "Other"}, {"plan-a", "Old lane"}};
  EXPECT_EQ(code_of(standin.session().preview_restore({"plan-c", "en"})), "PREVIOUS_NAME_UNAVAILABLE");
  EXPECT_EQ(standin.request_count(), 0u);

  {
    // The inner scope ends this confirmation and so closes the gate; otherwise the "fr" call after
    // it would meet an open gate before its language was checked.
    auto restore = standin.session().preview_restore({"plan-a", "zh"});
    ASSERT_TRUE(restore) << code_of(restore);
    EXPECT_EQ(restore->input.plan_id, "plan-a");
    EXPECT_EQ(restore->input.display_name, "Old lane");
    EXPECT_EQ(restore->input.language, "zh");
    // The previous name is the catalogue's current one, not the recorded one, so a restore can
    // itself be taken back.
    EXPECT_EQ(restore->previous_name, "Slow lane");
    EXPECT_EQ(restore->evidence, operation_observation::IntentEvidence::rename("plan-a", "Old lane"));
    const auto& editor = restore->apply.change.get_object().at("editor").get_object();
    EXPECT_EQ(editor.at("display_name").get_string(), "Old lane");
  }
  // A restore is a rename, with the rename's language rule.
  EXPECT_EQ(code_of(standin.session().preview_restore({"plan-a", "fr"})), "INVALID_LANGUAGE");
}

// After a lost apply the repeat keeps the idempotency key, so sending it again counts as the same
// request. While the operation runs, the repeat is refused; once it has succeeded, the same rename
// is a new request with a new key.
TEST(PlanRename, ARepeatedRenameReusesTheKeyTheDaemonNeverSawAndWaitsForOneStillRunning) {
  struct Case {
    std::string state;
    std::string expected;  // the repeat's key: "same", "fresh", or the failure
  };
  for (const auto& each : std::vector<Case>{
           {R"(,"change_faults":{"ApplyAgentPlanChange":"lose"})", "same"},
           {R"(,"apply_state":"running")", "OPERATION_IN_PROGRESS"},
           {"", "fresh"},
       }) {
    RenameDesktop standin(state_with({PlanEntry{}}, each.state));
    auto first = standin.session().preview({"plan-a", "Fast lane", "en"});
    ASSERT_TRUE(first) << code_of(first);
    const std::string key = first->apply.idempotency_key;
    (void)standin.apply(std::move(*first));
    // The pending record stays in all three cases, even after success, and the repeat is judged
    // against it.
    ASSERT_TRUE(standin.session().pending) << each.state;

    // In the last case the rename succeeded, yet the repeat is not NAME_UNCHANGED: the catalogue
    // does not follow applies here and still says "Slow lane".
    auto repeat = standin.session().preview({"plan-a", "Fast lane", "en"});
    std::string got = code_of(repeat);
    if (repeat) got = repeat->apply.idempotency_key == key ? "same" : "fresh";
    EXPECT_EQ(got, each.expected) << each.state;
    // The first confirmation was used up by the apply, so the gate is open only if the repeat
    // produced one of its own.
    EXPECT_EQ(standin.session().confirmation.is_open(), repeat.has_value()) << each.state;
  }
}

}  // namespace
}  // namespace norvane_product_session::session
