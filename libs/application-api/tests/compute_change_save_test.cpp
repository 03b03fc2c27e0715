/*
 * Pins the JSON forms of the compute save preview, its change entries and the save result, in both
 * directions. Constants hold the nested records, helpers wrap them into object or positional
 * texts, and row tables pair each text with its rewritten form or the exact error. Optional
 * members that are absent or null, and optional lists that are empty, are left out on writing, so
 * several inputs share one short output. The closing tests compare a built result with its literal
 * text and run stored fixtures through the same codecs, writing both directly and by way of a JSON
 * tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/compute_change/save.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::compute_change {
namespace {

using namespace norvane_application_api::test_support;

constexpr std::string_view save_candidate = R"({"candidate_ref":"c","candidate_revision":1})";
constexpr std::string_view save_spec =
    R"({"schema_version":{"major":1,"minor":0},"command_id":"compute.save","desired_state":{"schema":"x"}})";
// The empty `action` is deliberate input: reading requires the member to be a string but accepts
// one without characters.
constexpr std::string_view save_change =
    R"({"resource_kind":"compute_source","resource_id":"s","action":""})";
constexpr std::string_view save_operation =
    R"({"operation_id":"op","state":"succeeded","sequence":2,"cancellable":false})";

// A preview object: the required members, the changes as given, and `before`/`after` around them.
std::string preview_text(std::string_view changes = "[]", std::string_view before = "",
                         std::string_view after = "") {
  // Commas are the caller's job: `before` has to end with one and `after` has to start with one,
  // while the empty defaults already give valid JSON. `changes` may be any JSON value, which lets
  // a row pass `null`. The `{"target":3}` here is the object form of the `[3]` in
  // preview_elements.
  return "{" + std::string(before) + R"("spec":)" + std::string(save_spec) +
         R"(,"accept_digest":"not a digest","expected_revisions":{"target":3},"changes":)" +
         std::string(changes) + std::string(after) + "}";
}

// The positional form's required elements (positions 2 to 5) after the two references.
std::string preview_elements(std::string_view references, std::string_view rest = "") {
  // `references` has to end with a comma and `rest` has to start with one. "null,null," with ",[]"
  // gives seven elements: two nulls, the spec, the digest, [3], a list of one change and an empty
  // list. Without `rest` there are six, which still reads because the last position is optional.
  return "[" + std::string(references) + std::string(save_spec) + R"(,"not a digest",[3],[)" +
         std::string(save_change) + "]" + std::string(rest) + "]";
}

// `changes` must be present and is written even when empty, whereas an empty `affected_plan_refs`
// disappears. For both lists null is an error and not another way to say empty. Member names are
// case-sensitive, so `Changes` is unknown.
TEST(ComputeSavePreview, WritesChangesAlwaysAndTheRestOnlyWhenPresent) {
  const std::string least = preview_text();
  const std::string one_change = preview_text("[" + std::string(save_change) + "]");
  // Neither the changes nor the plan references are sorted (b before a, plan-z before plan-a), so
  // getting this text back unchanged shows that the given order is kept.
  const std::string full = preview_text(
      R"([{"resource_kind":"b","resource_id":"2","action":"x"},{"resource_kind":"a","resource_id":"1","action":"y"}])",
      R"("candidate":)" + std::string(save_candidate) + ",", R"(,"affected_plan_refs":["plan-z","plan-a"])");
  // The length in an error for a short array is the first required position left unfilled. `[]` is
  // reported as length 2 because positions 0 and 1 are the optional references, and the spec at
  // position 2 is the first that must exist. With five elements it is `changes`, at position 5,
  // that is missing.
  check_value_rows<ComputeSavePreviewV2>({
      {least, least},
      {full, full},
      {preview_text("[]", R"("candidate":null,"validation":null,)", R"(,"affected_plan_refs":[])"), least},
      {preview_elements("null,null,"), one_change},
      {preview_elements("null,null,", ",[]"), one_change},
      {preview_elements(std::string(save_candidate) + ",null,", R"(,["p"])"),
       preview_text("[" + std::string(save_change) + "]",
                    R"("candidate":)" + std::string(save_candidate) + ",", R"(,"affected_plan_refs":["p"])")},
      {preview_text("[]", "", R"(,"affected_plan_refs":null)"),
       "error: invalid type: null, expected a sequence"},
      {preview_text("null"), "error: invalid type: null, expected a sequence"},
      {R"({"accept_digest":"d","expected_revisions":[1]})", "error: missing field `spec`"},
      {"{" + std::string(R"("spec":)") + std::string(save_spec) +
           R"(,"accept_digest":"d","expected_revisions":[1]})",
       "error: missing field `changes`"},
      {preview_text("[]", "", R"(,"Changes":[])"),
       "error: unknown field `Changes`, expected one of `candidate`, `validation`, `spec`, `accept_digest`, "
       "`expected_revisions`, `changes`, `affected_plan_refs`"},
      {preview_text(R"([{"resource_kind":"a","resource_id":"1","action":"x","extra":1}])"),
       "error: unknown field `extra`, expected one of `resource_kind`, `resource_id`, `action`"},
      {"[]", "error: invalid length 2, expected struct ComputeSavePreviewV2 with 7 elements"},
      {"[null,null," + std::string(save_spec) + R"(,"d",[3]])",
       "error: invalid length 5, expected struct ComputeSavePreviewV2 with 7 elements"},
      {preview_elements("null,null,", R"(,[],1)"),
       "error: invalid length 8, expected fewer elements in array"},
      {"1", "error: invalid type: integer `1`, expected struct ComputeSavePreviewV2"},
  });
}

// When several members are missing, the first in declared order is named: `{"resource_id":"s"}`
// lacks both `resource_kind` and `action`, and the error mentions `resource_kind`.
TEST(ComputeSaveChangeView, ThreeRequiredTexts) {
  check_value_rows<ComputeSaveChangeViewV2>({
      {save_change, save_change},
      {R"(["compute_source","s",""])", save_change},
      {R"(["compute_source","s"])",
       "error: invalid length 2, expected struct ComputeSaveChangeViewV2 with 3 elements"},
      {R"(["compute_source","s","",""])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"resource_id":"s"})", "error: missing field `resource_kind`"},
      {R"({"resource_kind":"k","resource_id":"s","action":1})",
       "error: invalid type: integer `1`, expected a string"},
      {"null", "error: invalid type: null, expected struct ComputeSaveChangeViewV2"},
  });
}

// `disposition` sits at position 2 behind two optional references, so `[null,null,"saved"]` is the
// shortest array that reads. Any later positions may be left off from the end; to reach `reason`
// at position 8, the ones between must be filled with null or, for `bindings`, with an empty list.
TEST(ComputeSaveResult, OnlyTheDispositionIsRequiredAndNothingIsWrittenAsNull) {
  // Uses edge values that are present yet easy to mistake for absent: an empty `source_id` and a
  // `saved_revision` of 0 must both be written. The bindings are out of order by `model_ref` and
  // carry the largest and smallest u64 revisions.
  const std::string full =
      R"({"candidate":)" + std::string(save_candidate) +
      R"(,"disposition":"saved","source_id":"","bindings":[{"model_ref":"m","binding_id":"b","revision":18446744073709551615},{"model_ref":"a","binding_id":"c","revision":0}],"saved_revision":0,"management_state":"needs_authorization","operation":)" +
      std::string(save_operation) + R"(,"reason":"r"})";
  // A disposition can also be given as an object whose sole key is the name and whose value is
  // null: `{"pending":null}` reads as pending and is written back as the plain string. Any other
  // value under the key, or a second key, is an error.
  check_value_rows<ComputeSaveResultV2>({
      {R"({"disposition":"failed"})", R"({"disposition":"failed"})"},
      {full, full},
      {R"({"candidate":null,"validation":null,"disposition":"conflict","source_id":null,"bindings":[],"saved_revision":null,"management_state":null,"operation":null,"reason":null})",
       R"({"disposition":"conflict"})"},
      {R"({"disposition":{"pending":null}})", R"({"disposition":"pending"})"},
      {R"([null,null,"saved"])", R"({"disposition":"saved"})"},
      {R"([null,null,"saved","s",[["m","b",1]],7])",
       R"({"disposition":"saved","source_id":"s","bindings":[{"model_ref":"m","binding_id":"b","revision":1}],"saved_revision":7})"},
      {R"([null,null,"needs_input",null,[],null,"ready",null,"r"])",
       R"({"disposition":"needs_input","management_state":"ready","reason":"r"})"},
      {R"({"reason":"r"})", "error: missing field `disposition`"},
      {R"({"disposition":"Saved"})",
       "error: unknown variant `Saved`, expected one of `saved`, `pending`, `needs_input`, `conflict`, "
       "`failed`"},
      {R"({"disposition":"succeeded"})",
       "error: unknown variant `succeeded`, expected one of `saved`, `pending`, `needs_input`, `conflict`, "
       "`failed`"},
      {R"({"disposition":{"pending":true}})", "error: invalid type: boolean `true`, expected unit"},
      {R"({"disposition":{"pending":null,"saved":null}})",
       "error: invalid value: map, expected map with a single key"},
      {R"({"disposition":"saved","bindings":null})", "error: invalid type: null, expected a sequence"},
      {R"({"disposition":"saved","saved_revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"disposition":"saved","saved_revision":1.5})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"disposition":"saved","management_state":"gone"})",
       "error: unknown variant `gone`, expected one of `needs_credential`, `needs_authorization`, `ready`, "
       "`disabled`"},
      {R"({"disposition":"saved","bindings":[{"model_ref":"m","revision":1}]})",
       "error: missing field `binding_id`"},
      {R"({"disposition":"saved","bindings":[["m","b",1,2]]})",
       "error: invalid length 4, expected fewer elements in array"},
      {R"({"disposition":"saved","bindings":[["m","b"]]})",
       "error: invalid length 2, expected struct ComputeSavedBindingV2 with 3 elements"},
      {R"({"disposition":"saved","extra":1})",
       "error: unknown field `extra`, expected one of `candidate`, `validation`, `disposition`, `source_id`, "
       "`bindings`, "
       "`saved_revision`, `management_state`, `operation`, `reason`"},
      {R"([null,null])", "error: invalid length 2, expected struct ComputeSaveResultV2 with 9 elements"},
      {R"([null,null,"saved",null,[],null,null,null,null,null])",
       "error: invalid length 10, expected fewer elements in array"},
      {R"("saved")", R"(error: invalid type: string "saved", expected struct ComputeSaveResultV2)"},
  });
}

// The built result sets a disposition and a reason and leaves the rest absent. Comparing the whole
// text means that any further member it came to write would fail here.
TEST(ComputeSaveResult, TheResultBuiltWhenNoOperationIsFoundIsWrittenExactly) {
  const auto built = ComputeSaveResultV2::operation_not_found();
  EXPECT_EQ(built.disposition, ComputeSaveDispositionV2::needs_input);
  EXPECT_TRUE(built.bindings.empty());
  EXPECT_EQ(codec::to_compact(built), R"({"disposition":"needs_input","reason":"OPERATION_NOT_FOUND"})");
  // There are two ways to write a record: straight to text, or to a value tree that the domain
  // writer then prints. Both have to give the same characters.
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(built)), codec::to_compact(built));
}

TEST(ComputeSave, StandInRepliesReadAsTheRecords) {
  expect_fixture_round_trip<ComputeSavePreviewV2>("PreviewComputeSave.json");
  expect_fixture_round_trip<ComputeSaveResultV2>("GetComputeSaveResult.json");
  // The preview's values write the same text as a tree as they do directly.
  auto preview = codec::from_value<ComputeSavePreviewV2>(parsed(standin_fixture("PreviewComputeSave.json")));
  // Stops the test if the fixture does not decode, since the lines below dereference the result.
  ASSERT_TRUE(preview);
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(*preview)), codec::to_compact(*preview));
  // Repeats the comparison for the list of changes alone, because a list goes through the codec as
  // a value in its own right.
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(preview->changes)),
            codec::to_compact(preview->changes));
}

}  // namespace
}  // namespace norvane_application_api::compute_change
