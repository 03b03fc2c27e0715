#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/plan_authoring/change_previews.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::plan_authoring {
namespace {

using norvane_domain::testing::check_value_rows;
using norvane_domain::testing::from_value_written;
using norvane_domain::testing::parsed;

const std::string preview_reference =
    R"({"workspace_id":"w","plan_id":"p","content_revision":4,"content_digest":"d"})";
const std::string preview_head = R"({"reference":)" + preview_reference +
                                 R"(,"head_revision":9,"model_alias":"m","status":"enabled"})";
const std::string preview_version = R"({"schema":"v","reference":)" + preview_reference + R"(,"configuration":)" +
                                    std::string(norvane_domain::testing::sample_plan_authoring) +
                                    R"(,"compiled":{"groups":[]}})";
const std::string preview_draft = R"({"schema":"s","workspace_id":"w","draft_id":"d","revision":2,"editor":)" +
                                  std::string(norvane_domain::testing::sample_plan_editor) + "}";

// The written form of a content preview: the six required members, then `tail` (from "consumed_draft").
std::string content_preview_written(std::string_view schema, std::string_view optionals) {
  return R"({"schema":")" + std::string(schema) +
         R"(","change_digest":"c","expected_revisions":{"target":3},"alias_registry_digest":"a",)" +
         std::string(optionals) + "}";
}
const std::string content_nones = R"("before_head":null,"legacy_source":null,"plan_head":)" + preview_head +
                                  R"(,"plan_version":)" + preview_version + R"(,"consumed_draft":null)";

TEST(PlanContentPreview, ReadsItsNineMembers) {
  const std::string nones_written = content_preview_written("x", content_nones);
  const std::string required_only = R"({"plan_version":)" + preview_version + R"(,"plan_head":)" + preview_head +
                                    R"(,"alias_registry_digest":"a","expected_revisions":[3],"change_digest":"c",)"
                                    R"("schema":"x"})";
  const std::string full_written = content_preview_written(
      "x", R"("before_head":)" + preview_head + R"(,"legacy_source":)" + preview_version + R"(,"plan_head":)" +
               preview_head + R"(,"plan_version":)" + preview_version +
               R"(,"consumed_draft":{"draft_id":"d","revision":1})");
  const std::string array_nones = R"(["x","c",{"target":3},"a",null,null,)" + preview_head + "," + preview_version +
                                  ",null]";
  struct ContentCase {
    std::string input;
    std::string written;
  };
  for (const ContentCase& content_case : {
           ContentCase{required_only, nones_written},
           ContentCase{nones_written, nones_written},
           ContentCase{full_written, full_written},
           ContentCase{array_nones, nones_written},
           ContentCase{R"(["x","c",{"target":3},"a",)" + preview_head + "," + preview_version + "," + preview_head +
                           "," + preview_version + R"(,["d",1]])",
                       full_written},
           ContentCase{R"(["x","c",{"target":3},"a",null,null,)" + preview_head + "," + preview_version + "]",
                       "error: invalid length 8, expected struct PlanContentPreviewV2 with 9 elements"},
           ContentCase{R"(["x","c",{"target":3},"a",null,null,)" + preview_head + "," + preview_version + ",null,1]",
                       "error: invalid length 10, expected fewer elements in array"},
           // The missing legacy source would be none; the missing plan head is not.
           ContentCase{R"(["x","c",{"target":3},"a",null])",
                       "error: invalid length 6, expected struct PlanContentPreviewV2 with 9 elements"},
           ContentCase{R"({"schema":"x","change_digest":"c","expected_revisions":{"target":3},"plan_head":)" +
                           preview_head + R"(,"plan_version":)" + preview_version + "}",
                       "error: missing field `alias_registry_digest`"},
           ContentCase{R"({"schema":"x","change_digest":1})", "error: invalid type: integer `1`, expected a string"},
           ContentCase{R"({"schema":"x","extra":1})",
                       "error: unknown field `extra`, expected one of `schema`, `change_digest`, `expected_revisions`, "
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
  const std::string nones = R"({"legacy_source":null,"schema":"x","change_digest":"not a digest",)"
                            R"("expected_revisions":{"target":3},"before":null,"after":null})";
  const std::string full = R"({"legacy_source":)" + preview_version +
                           R"(,"schema":"x","change_digest":"c","expected_revisions":{"target":3},"before":)" +
                           preview_draft + R"(,"after":null})";
  struct DraftCase {
    std::string input;
    std::string written;
  };
  for (const DraftCase& draft_case : {
           DraftCase{R"({"expected_revisions":{"target":3},"change_digest":"not a digest","schema":"x"})", nones},
           DraftCase{nones, nones},
           DraftCase{full, full},
           DraftCase{"[" + preview_version + R"(,"x","c",{"target":3},)" + preview_draft + ",null]", full},
           DraftCase{R"([null,"x","c",{"target":3},null])",
                     "error: invalid length 5, expected struct PlanDraftPreviewV1 with 6 elements"},
           DraftCase{"[]", "error: invalid length 1, expected struct PlanDraftPreviewV1 with 6 elements"},
           DraftCase{R"([null,"x","c",{"target":3},null,null,null])",
                     "error: invalid length 7, expected fewer elements in array"},
           DraftCase{R"({"schema":"x","expected_revisions":{"target":3}})", "error: missing field `change_digest`"},
           DraftCase{R"({"change_digest":"c"})", "error: missing field `schema`"},
           DraftCase{R"({"schema":"x","change_digest":3})", "error: invalid type: integer `3`, expected a string"},
           DraftCase{R"({"schema":"x","draft":null})",
                     "error: unknown field `draft`, expected one of `legacy_source`, `schema`, `change_digest`, "
                     "`expected_revisions`, `before`, `after`"},
       }) {
    EXPECT_EQ(from_value_written<PlanDraftPreviewV1>(draft_case.input), draft_case.written) << draft_case.input;
  }
}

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
  const std::string nine = R"(["x","c",{"target":3},)" + head + "," + head + R"(,"r",true,false,true)";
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
  for (const auto& [status, text] : {std::pair{PlanLifecycleV1::disabled, "disabled"},
                                     std::pair{PlanLifecycleV1::enabled, "enabled"},
                                     std::pair{PlanLifecycleV1::deleted, "deleted"}}) {
    PlanLifecycleChangeV1 change;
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

// The tests' route digest of every compiled plan: what the editable route digest is compared with.
norvane_domain::change::CanonicalDigest preview_route_digest(const norvane_domain::routing::CompiledAgentPlanV1&) {
  return norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:route");
}

std::string acceptance_code(const auto& accepted) {
  return accepted ? std::string("accepted") : std::string(accepted.error());
}

TEST(PreviewAcceptance, AnswersEachPreviewsOwnCodes) {
  const auto route = norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:route");
  const auto other_route = norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:Route");
  const auto content = [&](std::string_view schema) {
    return parsed(content_preview_written(schema, content_nones));
  };
  struct AcceptanceCase {
    std::string name;
    std::string code;
    std::string expected;
  };
  for (const AcceptanceCase& acceptance_case : {
           AcceptanceCase{"content", acceptance_code(accept_content_preview(
                                         content("norvane.plan-content-preview/v2"), route, preview_route_digest)),
                          "accepted"},
           AcceptanceCase{"content, other route",
                          acceptance_code(accept_content_preview(content("norvane.plan-content-preview/v2"),
                                                                 other_route, preview_route_digest)),
                          "RENAME_WOULD_CHANGE_ROUTE"},
           AcceptanceCase{"content, other schema",
                          acceptance_code(accept_content_preview(content("norvane.plan-content-preview/v2 "), route,
                                                                 preview_route_digest)),
                          "RENAME_WOULD_CHANGE_ROUTE"},
           AcceptanceCase{"content, unreadable",
                          acceptance_code(accept_content_preview(parsed("{}"), route, preview_route_digest)),
                          "RESPONSE_DATA_INVALID"},
           AcceptanceCase{"draft", acceptance_code(accept_draft_preview(parsed(
                                       R"({"schema":"norvane.plan-draft-preview/v1","change_digest":"c",)"
                                       R"("expected_revisions":[3]})"))),
                          "accepted"},
           AcceptanceCase{"draft, other schema",
                          acceptance_code(accept_draft_preview(parsed(
                              R"({"schema":"norvane.plan-draft-preview/v1 ","change_digest":"c","expected_revisions":[3]})"))),
                          "PREVIEW_INVALID"},
           AcceptanceCase{"draft, unreadable", acceptance_code(accept_draft_preview(parsed("[]"))), "PREVIEW_INVALID"},
           AcceptanceCase{"lifecycle",
                          acceptance_code(accept_lifecycle_preview(parsed(std::string(lifecycle_written).replace(
                              11, 1, "norvane.plan-lifecycle-preview/v1")))),
                          "accepted"},
           AcceptanceCase{"lifecycle, other schema", acceptance_code(accept_lifecycle_preview(parsed(lifecycle_written))),
                          "PREVIEW_INVALID"},
           AcceptanceCase{"lifecycle, unreadable", acceptance_code(accept_lifecycle_preview(parsed("null"))),
                          "PREVIEW_INVALID"},
           AcceptanceCase{"checkpoint", acceptance_code(accept_checkpoint_preview(parsed(
                                            R"(["norvane.publication-checkpoint-preview/v1","c",[3],"b",5])"))),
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
  test_support::expect_fixture_round_trip<PlanContentPreviewV2>("PreviewAgentPlanChange.content.json");
  test_support::expect_fixture_round_trip<PlanDraftPreviewV1>("PreviewAgentPlanChange.draft.json");
  test_support::expect_fixture_round_trip<PlanLifecyclePreviewV1>("PreviewAgentPlanChange.lifecycle.json");
  test_support::expect_fixture_round_trip<PublicationCheckpointPreviewV1>("PreviewAgentPlanChange.checkpoint.json");
  const auto route = norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:route");
  EXPECT_EQ(acceptance_code(accept_content_preview(parsed(standin_fixture("PreviewAgentPlanChange.content.json")),
                                                   route, preview_route_digest)),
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
