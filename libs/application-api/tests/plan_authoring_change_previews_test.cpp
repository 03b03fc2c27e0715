/*
 * Checks how plan change previews are read from JSON, written back, and accepted or refused. The
 * text constants and helpers at the top build inputs and expected outputs from shared pieces, and
 * later constants use earlier ones, so their order matters. The reading tests compare each input
 * with its written form or its error text. The acceptance tests then pass parsed values to the
 * accept functions and compare the resulting codes; for content previews they also supply a route
 * digest and a function that takes the digest from the compiled plan. The last test repeats both
 * steps on fixture replies.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/plan_authoring/change_previews.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"
#include "norvane/domain/testing/stored_plan.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::plan_authoring {
namespace {

using norvane_domain::testing::check_value_rows;
using norvane_domain::testing::from_value_written;
using norvane_domain::testing::parsed;
using norvane_domain::testing::read_value_record;
using norvane_domain::testing::stored_classified_plan;

// Part of both the inputs and the expected outputs, so its members must stay in the order in which
// they are written.
const std::string preview_reference =
    R"({"workspace_id":"w","plan_id":"p","content_revision":4,"content_digest":"d"})";
const std::string preview_head = R"({"reference":)" + preview_reference +
                                 R"(,"head_revision":9,"model_alias":"m","status":"enabled"})";
// A plan version around `compiled`, the text of its compiled member.
std::string preview_version_with(std::string_view compiled) {
  // The compiled text goes in as it stands, without being parsed. That lets the same frame hold a
  // stored plan, as read, or a sealed body, as written, with all other members equal. The returned
  // string owns its text, so a view of a temporary is fine as argument.
  return R"({"schema":"v","reference":)" + preview_reference + R"(,"configuration":)" +
         std::string(norvane_domain::testing::sample_plan_authoring) + R"(,"compiled":)" +
         std::string(compiled) + "}";
}
// The plan version the previews read: its compiled member is a stored plan, which reading rebuilds and seals.
const std::string preview_version = preview_version_with(codec::to_compact(stored_classified_plan(1)));
// The same version as it is written: the sealed plan writes its body, not the stored plan it was read from.
const std::string preview_version_written = preview_version_with(codec::to_compact(
    read_value_record<norvane_domain::agent_plan::PlanVersionV1>(preview_version).compiled));
// This text is expected back unchanged from the draft preview, so the sample editor in it must
// already be in written form.
const std::string preview_draft = R"({"schema":"s","workspace_id":"w","draft_id":"d","revision":2,"editor":)" +
                                  std::string(norvane_domain::testing::sample_plan_editor) + "}";

// A content preview's text in written order: the four leading members, then `optionals` (from "before_head").
std::string content_preview_text(std::string_view schema, std::string_view optionals) {
  // The optional part follows the comma directly and brings no leading comma or closing brace of
  // its own. The schema is a parameter because the reading tests accept any text there, such as
  // `x`, while acceptance compares it.
  return R"({"schema":")" + std::string(schema) +
         R"(","change_digest":"c","expected_revisions":{"target":3},"alias_registry_digest":"a",)" +
         std::string(optionals) + "}";
}
// The members from "before_head" on, the optional ones none, around the plan version text `version`.
std::string content_nones(std::string_view version) {
  // None is written as an explicit null here, so the three optional members appear in the expected
  // text even when the input leaves them out.
  return R"("before_head":null,"legacy_source":null,"plan_head":)" + preview_head + R"(,"plan_version":)" +
         std::string(version) + R"(,"consumed_draft":null)";
}
// The members from "before_head" on, each present, with `version` as both legacy source and plan version.
std::string content_full(std::string_view version) {
  // One version text fills two places, so a single call with the written version gives the
  // expected form of both.
  return R"("before_head":)" + preview_head + R"(,"legacy_source":)" + std::string(version) +
         R"(,"plan_head":)" + preview_head + R"(,"plan_version":)" + std::string(version) +
         R"(,"consumed_draft":{"draft_id":"d","revision":1})";
}

TEST(PlanContentPreview, ReadsItsNineMembers) {
  // Expected texts use the written plan version and inputs the stored one. Using the stored
  // version on both sides would fail, because the compiled member changes form between reading and
  // writing.
  const std::string nones_written = content_preview_text("x", content_nones(preview_version_written));
  const std::string full_written = content_preview_text("x", content_full(preview_version_written));
  // Gives the six required members in reverse order and leaves out the three optional ones.
  // `expected_revisions` is in array form, `[3]`, and has to come back as `{"target":3}`.
  const std::string required_only =
      R"({"plan_version":)" + preview_version + R"(,"plan_head":)" + preview_head +
      R"(,"alias_registry_digest":"a","expected_revisions":[3],"change_digest":"c",)"
      R"("schema":"x"})";
  // The nine values by position, with null for the head before, the legacy source and the consumed
  // draft.
  const std::string array_nones = R"(["x","c",{"target":3},"a",null,null,)" + preview_head + "," + preview_version +
                                  ",null]";
  // `written` holds either the text written back or, for input that must fail, the text starting
  // with `error: `.
  struct ContentCase {
    std::string input;
    std::string written;
  };
  // In array form a missing value is reported by its position, counted from 0. With five values,
  // `x` to the first null fill positions 0 to 4; the legacy source at 5 may be missing, and the
  // plan head at 6 may not, hence length 6. With eight values the consumed draft at 8 is missing,
  // and although an object may omit it, the array may not. Wrong types and unknown members are
  // reported as they are met, before any missing member: `{"schema":"x","change_digest":1}` fails
  // on the number, not on the absent plan head.
  for (const ContentCase& content_case : {
           ContentCase{required_only, nones_written},
           ContentCase{content_preview_text("x", content_nones(preview_version)), nones_written},
           ContentCase{content_preview_text("x", content_full(preview_version)), full_written},
           ContentCase{array_nones, nones_written},
           ContentCase{R"(["x","c",{"target":3},"a",)" + preview_head + "," + preview_version + "," +
                           preview_head + "," + preview_version + R"(,["d",1]])",
                       full_written},
           ContentCase{R"(["x","c",{"target":3},"a",null,null,)" + preview_head + "," + preview_version + "]",
                       "error: invalid length 8, expected struct PlanContentPreviewV2 with 9 elements"},
           ContentCase{
               R"(["x","c",{"target":3},"a",null,null,)" + preview_head + "," + preview_version + ",null,1]",
               "error: invalid length 10, expected fewer elements in array"},
           // The missing legacy source would be none; the missing plan head is not.
           ContentCase{R"(["x","c",{"target":3},"a",null])",
                       "error: invalid length 6, expected struct PlanContentPreviewV2 with 9 elements"},
           ContentCase{R"({"schema":"x","change_digest":"c","expected_revisions":{"target":3},"plan_head":)" +
                           preview_head + R"(,"plan_version":)" + preview_version + "}",
                       "error: missing field `alias_registry_digest`"},
           ContentCase{R"({"schema":"x","change_digest":1})",
                       "error: invalid type: integer `1`, expected a string"},
           ContentCase{
               R"({"schema":"x","extra":1})",
               "error: unknown field `extra`, expected one of `schema`, `change_digest`, "
               "`expected_revisions`, "
               "`alias_registry_digest`, `before_head`, `legacy_source`, `plan_head`, `plan_version`, "
               "`consumed_draft`"},
           ContentCase{R"({"schema":"x","consumed_draft":["d"]})",
                       "error: invalid length 1, expected struct PlanDraftRefV1 with 2 elements"},
           ContentCase{"\"x\"", "error: invalid type: string \"x\", expected struct PlanContentPreviewV2"},
       }) {
    EXPECT_EQ(from_value_written<PlanContentPreviewV2>(content_case.input), content_case.written) << content_case.input;
  }
}

TEST(PlanDraftPreview, ReadsItsSixMembers) {
  // The digest member is read as plain text: `not a digest` is accepted and written back
  // unchanged.
  const std::string nones = R"({"legacy_source":null,"schema":"x","change_digest":"not a digest",)"
                            R"("expected_revisions":{"target":3},"before":null,"after":null})";
  // Called with the stored version for the input and with the written version for the expected
  // text; everything around the version stays the same.
  const auto full = [](std::string_view version) {
    return R"({"legacy_source":)" + std::string(version) +
           R"(,"schema":"x","change_digest":"c","expected_revisions":{"target":3},"before":)" +
           preview_draft + R"(,"after":null})";
  };
  const std::string full_written = full(preview_version_written);
  struct DraftCase {
    std::string input;
    std::string written;
  };
  // The legacy source comes first here, and it may be missing even in an array. That is why `[]`
  // reports length 1 and not 0: position 0 counts as none, and the schema at position 1 is the
  // first value that is really lacking. The last member, `after`, may be left out of an object but
  // not of an array, so five values fail with length 5. The first row omits all three optional
  // members and expects them as null.
  for (const DraftCase& draft_case : {
           DraftCase{R"({"expected_revisions":{"target":3},"change_digest":"not a digest","schema":"x"})",
                     nones},
           DraftCase{nones, nones},
           DraftCase{full(preview_version), full_written},
           DraftCase{"[" + preview_version + R"(,"x","c",{"target":3},)" + preview_draft + ",null]",
                     full_written},
           DraftCase{R"([null,"x","c",{"target":3},null])",
                     "error: invalid length 5, expected struct PlanDraftPreviewV1 with 6 elements"},
           DraftCase{"[]", "error: invalid length 1, expected struct PlanDraftPreviewV1 with 6 elements"},
           DraftCase{R"([null,"x","c",{"target":3},null,null,null])",
                     "error: invalid length 7, expected fewer elements in array"},
           DraftCase{R"({"schema":"x","expected_revisions":{"target":3}})",
                     "error: missing field `change_digest`"},
           DraftCase{R"({"change_digest":"c"})", "error: missing field `schema`"},
           DraftCase{R"({"schema":"x","change_digest":3})",
                     "error: invalid type: integer `3`, expected a string"},
           DraftCase{
               R"({"schema":"x","draft":null})",
               "error: unknown field `draft`, expected one of `legacy_source`, `schema`, `change_digest`, "
               "`expected_revisions`, `before`, `after`"},
       }) {
    EXPECT_EQ(from_value_written<PlanDraftPreviewV1>(draft_case.input), draft_case.written) << draft_case.input;
  }
}

// Must begin with `{"schema":"x"`. The acceptance test below puts the real schema in place of the
// one character at index 11: the brace, the quoted name and the colon fill 0 to 9, the opening
// quote is 10, and `x` is 11.
const std::string lifecycle_written = R"({"schema":"x","change_digest":"c","expected_revisions":{"target":3},)"
                                      R"("before_head":)" + preview_head + R"(,"plan_head":)" + preview_head +
                                      R"(,"references_digest":"r","has_agent_references":true,)"
                                      R"("has_version_holds":false,"no_new_calls":true})";

TEST(PlanLifecyclePreview, ReadsItsNineRequiredMembers) {
  const std::string head = preview_head;
  struct LifecycleCase {
    std::string input;
    std::string written;
  };
  // Left without its closing bracket, so that one row can close it and another can add a tenth
  // value first.
  const std::string nine = R"(["x","c",{"target":3},)" + head + "," + head + R"(,"r",true,false,true)";
  // None of the nine members has a default. The row without `before_head` also lacks
  // `no_new_calls`, and the error names the one that comes first in member order. The flags take
  // JSON booleans only, so 1 and `"true"` are refused.
  for (const LifecycleCase& lifecycle_case : {
           LifecycleCase{lifecycle_written, lifecycle_written},
           LifecycleCase{nine + "]", lifecycle_written},
           LifecycleCase{R"(["x","c",{"target":3},)" + head + "," + head + R"(,"r",true,false])",
                         "error: invalid length 8, expected struct PlanLifecyclePreviewV1 with 9 elements"},
           LifecycleCase{nine + ",1]", "error: invalid length 10, expected fewer elements in array"},
           LifecycleCase{R"({"schema":"x","change_digest":"c","expected_revisions":{"target":3},"plan_head":)" + head +
                             R"(,"references_digest":"r","has_agent_references":true,"has_version_holds":false})",
                         "error: missing field `before_head`"},
           LifecycleCase{R"({"has_version_holds":1})", "error: invalid type: integer `1`, expected a boolean"},
           LifecycleCase{R"({"has_version_holds":"true"})",
                         "error: invalid type: string \"true\", expected a boolean"},
           LifecycleCase{R"({"holds":true})",
                         "error: unknown field `holds`, expected one of `schema`, `change_digest`, "
                         "`expected_revisions`, `before_head`, `plan_head`, `references_digest`, "
                         "`has_agent_references`, `has_version_holds`, `no_new_calls`"},
       }) {
    EXPECT_EQ(from_value_written<PlanLifecyclePreviewV1>(lifecycle_case.input), lifecycle_case.written)
        << lifecycle_case.input;
  }
}

TEST(PlanLifecycleChange, WritesTheRequestedState) {
  using norvane_domain::publication::PlanLifecycleV1;
  // Each pair deduces its second type as a character pointer, not as an array of the literal's
  // length. The three pairs therefore share one type, which the braced list needs.
  for (const auto& [status, text] : {std::pair{PlanLifecycleV1::disabled, "disabled"},
                                     std::pair{PlanLifecycleV1::enabled, "enabled"},
                                     std::pair{PlanLifecycleV1::deleted, "deleted"}}) {
    // No schema is set here, yet the expected text holds one: a newly made change must be written
    // with it.
    PlanLifecycleChangeV1 change;
    // The id is read from the JSON string `"p"`, quotes included, through the same reader as the
    // other records.
    change.plan_id = norvane_domain::testing::read_value_record<norvane_domain::agent_plan::AgentPlanId>(R"("p")");
    change.expected_head_revision = 9;
    change.status = status;
    EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(change)),
              R"({"schema":"norvane.plan-lifecycle-change/v1","plan_id":"p","expected_head_revision":9,"status":")" +
                  std::string(text) + "\"}");
  }
}

TEST(PublicationCheckpointPreview, ReadsItsFiveRequiredMembers) {
  const std::string written = R"({"schema":"x","change_digest":"c","expected_revisions":{"target":3,)"
                              R"("dependencies":{"a":1}},"before_digest":"b","publication_revision":5})";
  // Dependencies are kept when given, and the array `[3,{"a":1}]` is read as the object with
  // `target` and `dependencies`. All five members are required, and null does not count as a
  // digest text. The revision has to be a whole number that is not negative: -1 fails by value,
  // 1.5 and `"5"` by type.
  check_value_rows<PublicationCheckpointPreviewV1>({
      {R"({"publication_revision":5,"before_digest":"b","expected_revisions":{"target":3,"dependencies":{"a":1}},)"
       R"("change_digest":"c","schema":"x"})",
       written},
      {R"(["x","c",[3,{"a":1}],"b",5])", written},
      {R"(["x","c",[3],"b"])", "error: invalid length 4, expected struct PublicationCheckpointPreviewV1 with 5 elements"},
      {R"(["x","c",[3],"b",5,6])", "error: invalid length 6, expected fewer elements in array"},
      {R"({"schema":"x","change_digest":"c","expected_revisions":[3],"before_digest":"b"})",
       "error: missing field `publication_revision`"},
      {R"({"schema":"x","expected_revisions":[3],"publication_revision":1})", "error: missing field `change_digest`"},
      {R"(["x","c",[3],null,5])", "error: invalid type: null, expected a string"},
      {R"(["x","c",[3],"b",-1])", "error: invalid value: integer `-1`, expected u64"},
      {R"(["x","c",[3],"b",1.5])", "error: invalid type: floating point `1.5`, expected u64"},
      {R"(["x","c",[3],"b","5"])", "error: invalid type: string \"5\", expected u64"},
      {R"({"revision":1})",
       "error: unknown field `revision`, expected one of `schema`, `change_digest`, `expected_revisions`, "
       "`before_digest`, `publication_revision`"},
  });
}

// The route digest of a compiled plan, as its sealed body carries it: what the editable route digest is
// compared with.
norvane_domain::change::CanonicalDigest preview_route_digest(
    const norvane_domain::routing::CompiledAgentPlanV1& plan) {
  // Nothing is recomputed here. The acceptance tests hand this function to the content check,
  // which needs a way to get from a compiled plan to its digest.
  return plan.body().materialized_route_digest;
}

// The route digest of a stored plan, recomputed from its built plan.
norvane_domain::change::CanonicalDigest preview_plan_route(
    const norvane_domain::routing::StoredPlanV1& stored) {
  const auto built = stored.build();
  if (!built) {
    // A function that returns a value cannot use the ASSERT macros, which return without one. The
    // failure is recorded instead, and an empty digest goes back to the caller, so the test goes
    // on but is already marked as failed.
    ADD_FAILURE() << built.error().display();
    return {};
  }
  // Computed from the materialized route, not taken from the digest kept in the body, so the
  // accepted case also shows that the two agree.
  const auto route = built->body().materialized.route_digest();
  if (!route) {
    ADD_FAILURE() << route.error().display();
    return {};
  }
  return *route;
}

// Taken as `auto` because the accept functions return different preview types. Only the outcome is
// kept: the word `accepted` or the error's own code.
std::string acceptance_code(const auto& accepted) {
  return accepted ? std::string("accepted") : std::string(accepted.error());
}

TEST(PreviewAcceptance, AnswersEachPreviewsOwnCodes) {
  const auto route = preview_plan_route(stored_classified_plan(1));
  // The same digest under its prefix in upper case: the comparison is byte for byte.
  const auto upper_route = norvane_domain::change::CanonicalDigest::from_unchecked_text(
      "SHA256:" + std::string(route.text()).substr(7));
  // Plan 2 supplies a well-formed digest that differs from the route in the preview, which is
  // built around plan 1.
  const auto other_route = preview_plan_route(stored_classified_plan(2));
  // Uses the stored form of the plan version, since this text is read as a reply would be. Only
  // the schema varies between the rows.
  const auto content = [&](std::string_view schema) {
    return parsed(content_preview_text(schema, content_nones(preview_version)));
  };
  struct AcceptanceCase {
    std::string name;
    std::string code;
    std::string expected;
  };
  // The same kind of failure has different codes by preview. A content preview that cannot be read
  // gives `RESPONSE_DATA_INVALID`, but one with another schema or route gives
  // `RENAME_WOULD_CHANGE_ROUTE`. Draft and lifecycle previews answer `PREVIEW_INVALID` in both
  // cases. A checkpoint separates them: `RESPONSE_DATA_INVALID` when unreadable, `PREVIEW_INVALID`
  // for another schema. Schemas must match exactly, as a trailing space or one capital letter is
  // enough to fail. All codes are computed while the list is built, before the first comparison.
  for (
      const AcceptanceCase& acceptance_case : {
          AcceptanceCase{"content",
                         acceptance_code(accept_content_preview(content("norvane.plan-content-preview/v2"),
                                                                route, preview_route_digest)),
                         "accepted"},
          AcceptanceCase{"content, another plan's route",
                         acceptance_code(accept_content_preview(content("norvane.plan-content-preview/v2"),
                                                                other_route, preview_route_digest)),
                         "RENAME_WOULD_CHANGE_ROUTE"},
          AcceptanceCase{"content, route in other case",
                         acceptance_code(accept_content_preview(content("norvane.plan-content-preview/v2"),
                                                                upper_route, preview_route_digest)),
                         "RENAME_WOULD_CHANGE_ROUTE"},
          AcceptanceCase{"content, other schema",
                         acceptance_code(accept_content_preview(content("norvane.plan-content-preview/v2 "),
                                                                route, preview_route_digest)),
                         "RENAME_WOULD_CHANGE_ROUTE"},
          AcceptanceCase{"content, unreadable",
                         acceptance_code(accept_content_preview(parsed("{}"), route, preview_route_digest)),
                         "RESPONSE_DATA_INVALID"},
          AcceptanceCase{"draft",
                         acceptance_code(accept_draft_preview(
                             parsed(R"({"schema":"norvane.plan-draft-preview/v1","change_digest":"c",)"
                                    R"("expected_revisions":[3]})"))),
                         "accepted"},
          AcceptanceCase{
              "draft, other schema",
              acceptance_code(accept_draft_preview(parsed(
                  R"({"schema":"norvane.plan-draft-preview/v1 ","change_digest":"c","expected_revisions":[3]})"))),
              "PREVIEW_INVALID"},
          AcceptanceCase{"draft, unreadable", acceptance_code(accept_draft_preview(parsed("[]"))),
                         "PREVIEW_INVALID"},
          AcceptanceCase{
              "lifecycle",
              acceptance_code(accept_lifecycle_preview(parsed(
                  std::string(lifecycle_written).replace(11, 1, "norvane.plan-lifecycle-preview/v1")))),
              "accepted"},
          AcceptanceCase{"lifecycle, other schema",
                         acceptance_code(accept_lifecycle_preview(parsed(lifecycle_written))),
                         "PREVIEW_INVALID"},
          AcceptanceCase{"lifecycle, unreadable", acceptance_code(accept_lifecycle_preview(parsed("null"))),
                         "PREVIEW_INVALID"},
          AcceptanceCase{"checkpoint",
                         acceptance_code(accept_checkpoint_preview(
                             parsed(R"(["norvane.publication-checkpoint-preview/v1","c",[3],"b",5])"))),
                         "accepted"},
          AcceptanceCase{"checkpoint, other schema",
                         acceptance_code(accept_checkpoint_preview(
                             parsed(R"(["norvane.Publication-checkpoint-preview/v1","c",[3],"b",5])"))),
                         "PREVIEW_INVALID"},
          AcceptanceCase{"checkpoint, unreadable",
                         acceptance_code(accept_checkpoint_preview(
                             parsed(R"(["norvane.publication-checkpoint-preview/v1","c",[3],null,5])"))),
                         "RESPONSE_DATA_INVALID"},
      }) {
    EXPECT_EQ(acceptance_case.code, acceptance_case.expected) << acceptance_case.name;
  }
}

TEST(PreviewAcceptance, TheStandInsRepliesAreAccepted) {
  using test_support::standin_fixture;
  // The content reply's plan version holds a stored plan, read and sealed; a written plan version holds the
  // sealed plan's body instead, so the reply writes back as its text with that one member replaced.
  const std::string content_text = standin_fixture("PreviewAgentPlanChange.content.json");
  const auto content_preview = read_value_record<PlanContentPreviewV2>(content_text);
  // Ties the fixture to plan 1 of the test support: if that plan changes, the fixture has to
  // change with it.
  EXPECT_EQ(content_preview.plan_version.compiled, *stored_classified_plan(1).build());
  // Two steps down: the plan version is taken out of the reply as text, parsed again, and its
  // compiled member taken out of that.
  const std::string stored_text = test_support::standin_member(
      parsed(test_support::standin_member(parsed(content_text), "plan_version")), "compiled");
  std::string content_written = content_text;
  const auto stored_at = content_written.find(stored_text);
  // The member's text must occur in the fixture character for character, spacing included. Without
  // this stop, `replace` would get `npos` as its position and throw.
  ASSERT_NE(stored_at, std::string::npos);
  // Uses the plan read above, so the expected text differs from the fixture in this member alone.
  content_written.replace(stored_at, stored_text.size(),
                          codec::to_compact(content_preview.plan_version.compiled));
  EXPECT_EQ(from_value_written<PlanContentPreviewV2>(content_text), content_written);
  // These three hold no compiled plan that changes form, so they need no replacement like the one
  // above.
  test_support::expect_fixture_round_trip<PlanDraftPreviewV1>("PreviewAgentPlanChange.draft.json");
  test_support::expect_fixture_round_trip<PlanLifecyclePreviewV1>("PreviewAgentPlanChange.lifecycle.json");
  test_support::expect_fixture_round_trip<PublicationCheckpointPreviewV1>("PreviewAgentPlanChange.checkpoint.json");
  // Acceptance starts from the fixture text as it arrived, not from the rewritten text, with the
  // route recomputed from plan 1. The fixture therefore has to carry the exact content schema as
  // well as that plan's route.
  EXPECT_EQ(acceptance_code(accept_content_preview(
                parsed(content_text), preview_plan_route(stored_classified_plan(1)), preview_route_digest)),
            "accepted");
  EXPECT_EQ(acceptance_code(accept_draft_preview(parsed(standin_fixture("PreviewAgentPlanChange.draft.json")))),
            "accepted");
  EXPECT_EQ(
      acceptance_code(accept_lifecycle_preview(parsed(standin_fixture("PreviewAgentPlanChange.lifecycle.json")))),
      "accepted");
  EXPECT_EQ(
      acceptance_code(accept_checkpoint_preview(parsed(standin_fixture("PreviewAgentPlanChange.checkpoint.json")))),
      "accepted");
}

}  // namespace
}  // namespace norvane_application_api::plan_authoring
