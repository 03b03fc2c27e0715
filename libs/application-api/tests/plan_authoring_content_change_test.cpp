/*
 * Pins how plan content changes, with their targets and draft references, are read from JSON and
 * written back, and which bytes the confirmation digest covers. Table rows pair an input text with
 * either the compact text written back or an error text, so accepted and refused inputs go through
 * the same check. The change tests wrap the shared sample editor state with content_change_text,
 * and the digest tests pass changes read that way to plan_content_confirmation_digest. Texts are
 * compared literally, so member order and error wording are fixed here too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <string_view>

#include "norvane/application_api/plan_authoring/content_change.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_application_api::plan_authoring {
namespace {

using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::RevisionSetV1;
using norvane_domain::testing::check_value_rows;
using norvane_domain::testing::from_value_written;
using norvane_domain::testing::parsed;
using norvane_domain::testing::read_value_record;

// An object may list its members in another order, while an array is positional with the tag
// first: `["update","plans//not an id",7]` fills plan_id and then expected_head_revision. Both
// forms are written as an object led by intent. An empty creation key and an odd plan id are
// carried as they are. The largest revision, 2^64-1, must come back digit for digit, which a
// detour through a double would lose.
TEST(PlanContentTarget, ReadsBothFormsAndWritesTheIntentFirst) {
  check_value_rows<PlanContentTargetV2>({
      {R"({"intent":"create","creation_key":"k"})", R"({"intent":"create","creation_key":"k"})"},
      {R"(["create","k"])", R"({"intent":"create","creation_key":"k"})"},
      {R"({"creation_key":"k","intent":"create"})", R"({"intent":"create","creation_key":"k"})"},
      {R"({"intent":"create","creation_key":""})", R"({"intent":"create","creation_key":""})"},
      {R"({"intent":"update","plan_id":"p","expected_head_revision":0})",
       R"({"intent":"update","plan_id":"p","expected_head_revision":0})"},
      {R"(["update","plans//not an id",7])",
       R"({"intent":"update","plan_id":"plans//not an id","expected_head_revision":7})"},
      {R"({"expected_head_revision":18446744073709551615,"plan_id":"p","intent":"update"})",
       R"({"intent":"update","plan_id":"p","expected_head_revision":18446744073709551615})"},
  });
}

// The tag decides which fields are known, so plan_id is unknown in a create and creation_key is
// unknown in an update. Tag names are case-sensitive, and the bare string form is refused because
// the tag has to sit beside the fields.
TEST(PlanContentTarget, RefusesWhatIsNotOneOfItsVariants) {
  // Lengths in the array errors leave the tag out: `["create"]` counts as 0 and
  // `["update","p",1,2]` as 3. Too few elements name the variant, too many give just the expected
  // count, and an empty array fails earlier, on the missing tag.
  check_value_rows<PlanContentTargetV2>({
      {R"({"intent":"create"})", "error: missing field `creation_key`"},
      {R"({"intent":"update","plan_id":"p"})", "error: missing field `expected_head_revision`"},
      {R"({"intent":"create","creation_key":"k","plan_id":"p"})",
       "error: unknown field `plan_id`, expected `creation_key`"},
      {R"({"intent":"update","plan_id":"p","expected_head_revision":1,"creation_key":"k"})",
       "error: unknown field `creation_key`, expected `plan_id` or `expected_head_revision`"},
      {R"({"intent":"delete"})", "error: unknown variant `delete`, expected `create` or `update`"},
      {R"({"intent":"Create","creation_key":"k"})", "error: unknown variant `Create`, expected `create` or `update`"},
      {R"({"intent":1})", "error: invalid type: integer `1`, expected variant identifier"},
      {R"({"creation_key":"k"})", "error: missing field `intent`"},
      {"[]", "error: missing field `intent`"},
      {R"(["create"])", "error: invalid length 0, expected struct variant PlanContentTargetV2::Create with 1 element"},
      {R"(["create","k1","k2"])", "error: invalid length 2, expected 1 element in sequence"},
      {R"(["update","p"])", "error: invalid length 1, expected struct variant PlanContentTargetV2::Update with 2 elements"},
      {R"(["update","p",1,2])", "error: invalid length 3, expected 2 elements in sequence"},
      {R"({"intent":"update","plan_id":"p","expected_head_revision":-1})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"intent":"update","plan_id":"p","expected_head_revision":1.5})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"intent":"update","plan_id":7,"expected_head_revision":1})",
       "error: invalid type: integer `7`, expected a string"},
      {R"("create")", "error: invalid type: string \"create\", expected internally tagged enum PlanContentTargetV2"},
  });
}

// This is a plain struct without a tag, so the array length counts from the first element and
// `["d"]` has length 1. The revision is not converted from other JSON types: the string "3" and
// the number 1.5 are both refused.
TEST(PlanDraftRef, ReadsExactlyTwoMembers) {
  check_value_rows<PlanDraftRefV1>({
      {R"({"revision":3,"draft_id":"d"})", R"({"draft_id":"d","revision":3})"},
      {R"(["d",3])", R"({"draft_id":"d","revision":3})"},
      {R"(["d"])", "error: invalid length 1, expected struct PlanDraftRefV1 with 2 elements"},
      {R"(["d",3,4])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"draft_id":"d","revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"draft_id":"d","revision":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"draft_id":"d","revision":"3"})", "error: invalid type: string \"3\", expected u64"},
      {R"({"draft_id":"d","revision":3,"plan_id":"p"})",
       "error: unknown field `plan_id`, expected `draft_id` or `revision`"},
      {"null", "error: invalid type: null, expected struct PlanDraftRefV1"},
  });
}

std::string content_change_text(std::string_view schema, std::string_view target, std::string_view tail) {
  // Target and tail go in as raw JSON, but the schema is put between quotes without escaping, so
  // it must not contain characters that need it. The tail has to close the object: `}` leaves
  // consumed_draft out, and a tail starting with a comma adds it first.
  return R"({"schema":")" + std::string(schema) + R"(","target":)" + std::string(target) + R"(,"editor":)" +
         std::string(norvane_domain::testing::sample_plan_editor) + std::string(tail);
}

TEST(PlanContentChange, WritesEveryMemberAndANoneDraftAsNull) {
  const std::string editor(norvane_domain::testing::sample_plan_editor);
  const std::string create = R"({"intent":"create","creation_key":"k"})";
  // Used both as an input and as an expected text, which shows that the written form reads back to
  // itself.
  const std::string without_draft = content_change_text("norvane.plan-content-change/v2", create, R"(,"consumed_draft":null})");
  const std::string with_draft =
      content_change_text("norvane.plan-content-change/v2", create, R"(,"consumed_draft":{"draft_id":"d","revision":2}})");
  // Owns both texts: several are temporaries made inside the braced list, and views of them could
  // dangle by the time the loop body runs.
  struct ChangeCase {
    std::string input;
    std::string written;
  };
  // Array and object forms may be mixed between levels, as in the object change whose target and
  // draft are arrays. An absent draft and a null one both end up as `"consumed_draft":null`.
  for (const ChangeCase& change_case : {
           ChangeCase{content_change_text("norvane.plan-content-change/v2", create, "}"), without_draft},
           ChangeCase{without_draft, without_draft},
           ChangeCase{with_draft, with_draft},
           ChangeCase{content_change_text("norvane.plan-content-change/v2", R"(["create","k"])", R"(,"consumed_draft":["d",2]})"),
                      with_draft},
           ChangeCase{R"(["norvane.plan-content-change/v2",["create","k"],)" + editor + ",null]", without_draft},
           // Any schema reads and is written back unchanged, the empty one included.
           ChangeCase{content_change_text("", create, "}"), content_change_text("", create, R"(,"consumed_draft":null})")},
           ChangeCase{content_change_text("norvane.plan-content-change/v3", create, "}"),
                      content_change_text("norvane.plan-content-change/v3", create, R"(,"consumed_draft":null})")},
       }) {
    EXPECT_EQ(from_value_written<PlanContentChangeV2>(change_case.input), change_case.written) << change_case.input;
  }
  // The array form needs all four elements, although the object form may leave consumed_draft out.
  // In the last pair the outer array is complete, so the error comes from the nested draft and
  // names PlanDraftRefV1.
  for (const auto& [input, expected] : {
           std::pair{R"(["s",["create","k"],)" + editor + "]",
                     std::string("error: invalid length 3, expected struct PlanContentChangeV2 with 4 elements")},
           std::pair{R"(["s",["create","k"],)" + editor + ",null,null]",
                     std::string("error: invalid length 5, expected fewer elements in array")},
           std::pair{R"(["s",["create","k"],)" + editor + R"(,["d"]])",
                     std::string("error: invalid length 1, expected struct PlanDraftRefV1 with 2 elements")},
       }) {
    EXPECT_EQ(from_value_written<PlanContentChangeV2>(input), expected) << input;
  }
  // Of several problems one is reported. The second row lacks both schema and editor and the error
  // names schema; the third lacks target and editor, yet the unknown field is what it reports.
  check_value_rows<PlanContentChangeV2>({
      {R"({"schema":"s","target":{"intent":"create","creation_key":"k"}})", "error: missing field `editor`"},
      {R"({"target":{"intent":"create","creation_key":"k"}})", "error: missing field `schema`"},
      {R"({"schema":"s","consumed":null})",
       "error: unknown field `consumed`, expected one of `schema`, `target`, `editor`, `consumed_draft`"},
      {"true", "error: invalid type: boolean `true`, expected struct PlanContentChangeV2"},
  });
}

TEST(PlanContentChange, ACopySharesNothingWithItsOriginal) {
  // Held on the heap so that it can be destroyed while the copy is still in use.
  auto original = std::make_unique<PlanContentChangeV2>(read_value_record<PlanContentChangeV2>(
      content_change_text("s", R"({"intent":"update","plan_id":"p","expected_head_revision":4})",
                  R"(,"consumed_draft":{"draft_id":"d","revision":2}})")));
  const std::string original_text = codec::to_compact(*original);

  // The edits below reach a string, a list, the optional draft and the target variant, since each
  // of these could share storage in its own way.
  PlanContentChangeV2 copy = *original;
  copy.editor.display_name = "Renamed";
  copy.editor.candidates.clear();
  // The arrow needs a draft to be present; the tail given above supplies one.
  copy.consumed_draft->draft_id = "e";
  copy.target = read_value_record<PlanContentTargetV2>(R"(["update","q",4])");
  EXPECT_EQ(codec::to_compact(*original), original_text);

  // Taken before the original is destroyed and compared afterwards, so a copy that still pointed
  // into it could give a different text.
  const std::string copy_text = codec::to_compact(copy);
  original.reset();
  EXPECT_EQ(codec::to_compact(copy), copy_text);
  // Without these two checks the comparisons above would also hold if the edits had never reached
  // the copy.
  EXPECT_NE(copy_text.find(R"("plan_id":"q")"), std::string::npos);
  EXPECT_NE(copy_text.find(R"("display_name":"Renamed")"), std::string::npos);
}

TEST(PlanContentConfirmationDigest, HashesTheFixedSchemaTheChangeAndTheRevisions) {
  const auto change = read_value_record<PlanContentChangeV2>(
      content_change_text("any schema", R"({"intent":"create","creation_key":"k"})", "}"));
  const std::string editor = norvane_domain::json::to_canonical(parsed(norvane_domain::testing::sample_plan_editor));
  // The hashed bytes are a canonical array of the fixed schema, the change and the revisions.
  // Members are sorted by key here, so consumed_draft comes first, unlike in the written form. The
  // change's own schema, "any schema", stays inside the change and does not replace the first
  // element.
  const std::string hashed = R"(["norvane.plan-content-change/v2",{"consumed_draft":null,"editor":)" + editor +
                             R"(,"schema":"any schema","target":{"creation_key":"k","intent":"create"}},{"target":3}])";
  const auto digest = plan_content_confirmation_digest(change, RevisionSetV1{3, {}});
  EXPECT_EQ(digest, CanonicalDigest::of_bytes(hashed));
  EXPECT_EQ(digest.text().size(), CanonicalDigest::text_size);

  // An empty dependency map is left out; every difference of a value changes the digest.
  EXPECT_EQ(plan_content_confirmation_digest(change, read_value_record<RevisionSetV1>(R"({"target":3,"dependencies":{}})")),
            digest);
  PlanContentChangeV2 drafted = change;
  drafted.consumed_draft = PlanDraftRefV1{"d", 1};
  // Each digest differs from the base in one value: target 4 instead of 3, one added dependency,
  // or a draft.
  for (const CanonicalDigest& other : {
           plan_content_confirmation_digest(change, RevisionSetV1{4, {}}),
           plan_content_confirmation_digest(change, RevisionSetV1{3, {{"agents", 1}}}),
           plan_content_confirmation_digest(drafted, RevisionSetV1{3, {}}),
       }) {
    EXPECT_NE(other, digest);
  }
}

TEST(PlanContentConfirmationDigest, IgnoresTheOrderOfMembersItWasReadIn) {
  // The sample editor state with its members reversed, and the target's tag last.
  auto editor = parsed(norvane_domain::testing::sample_plan_editor).as_object();
  // Reversing depends on Object keeping insertion order. Just the editor's top-level members are
  // turned round; nested values keep their order.
  norvane_domain::json::Object reversed;
  for (auto member = editor.rbegin(); member != editor.rend(); ++member) reversed[member->key()] = member->value();
  const std::string reordered = R"({"consumed_draft":null,"editor":)" +
                                norvane_domain::json::to_compact(norvane_domain::json::Value(reversed)) +
                                R"(,"target":{"creation_key":"k","intent":"create"},"schema":"s"})";
  // The same values in the usual order, with consumed_draft left out where the reordered text says
  // null, so both spellings of no draft must hash alike.
  const auto change = read_value_record<PlanContentChangeV2>(
      content_change_text("s", R"({"intent":"create","creation_key":"k"})", "}"));
  EXPECT_EQ(plan_content_confirmation_digest(read_value_record<PlanContentChangeV2>(reordered), RevisionSetV1{3, {}}),
            plan_content_confirmation_digest(change, RevisionSetV1{3, {}}));
}

TEST(PlanContentPreviewRequest, CarriesTheChangeAlone) {
  const auto change = read_value_record<PlanContentChangeV2>(
      content_change_text("norvane.plan-content-change/v2", R"(["update","p",7])", "}"));
  // The change was read with an array target, yet inside the request it must be written exactly as
  // it is on its own, under the single member `change`.
  EXPECT_EQ(codec::to_compact(PlanContentPreviewRequestV2{change}),
            R"({"change":)" + codec::to_compact(change) + "}");
}

}  // namespace
}  // namespace norvane_application_api::plan_authoring
