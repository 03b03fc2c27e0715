/*
 * Pins down the version 2 compute management change in two stages: what the JSON reader accepts
 * and writes back, and what `validate_shape` then allows. The tests go from the parts (subject,
 * edit, key edit, intent) to the whole change, using tables that pair an input text with its
 * written form or its error message. The builders at the top assemble change documents from raw
 * JSON pieces in output order, so a built text can also be the expected result. The stages are
 * kept apart on purpose: blank names, zero revisions and foreign schemas read without error, and
 * the last test shows which of them the shape test refuses and in what order.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "norvane/application_api/compute_change/management_change.hpp"
#include "compute_change_test_support.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::compute_change {
namespace {

using namespace norvane_application_api::test_support;
using compute_change::test_support::shape_text;

constexpr std::string_view v2_schema = "norvane.compute-management-change/v2";
// Both subject texts put the tag first, as the writer does, so they work as input and as expected
// output.
constexpr std::string_view on_candidate =
    R"({"kind":"candidate","candidate":{"candidate_ref":"candidate/1","candidate_revision":2}})";
constexpr std::string_view on_saved_source = R"({"kind":"saved_source","source_id":"source-1"})";
// This piece and the next begin with a comma because `change_text` appends them directly after its
// last required member. Where several are joined they must follow the output order `key_edits`,
// `validation`, `edit`, or the text would no longer equal what is written back.
constexpr std::string_view one_key_edit = R"(,"key_edits":[{"action":"remove","key_id":"k","expected_generation":1}])";
constexpr std::string_view good_validation =
    R"(,"validation":{"approval_operation":{"operation_id":"op","state":"s","sequence":0,"cancellable":false},"validation_ref":"v","validation_revision":1})";

// A change of the five required members, then `more` (",\"edit\":…" and the like) as given.
std::string change_text(std::string_view subject, std::string_view models, std::string_view more = "",
                        std::string_view schema = v2_schema) {
  // The subject and the models are inserted as raw JSON, so a caller may pass the object form, the
  // array form or something malformed. Only the schema is put between quotes here.
  return R"({"schema":")" + std::string(schema) + R"(","subject":)" + std::string(subject) +
         R"(,"expected_revisions":{"target":1},"selected_model_refs":)" + std::string(models) +
         R"(,"intent":"save_ready")" + std::string(more) + "}";
}

// The name lands between JSON quotes without being escaped. A raw C++ string such as `R"(a\tb)"`
// thus reaches the JSON reader as an escape and becomes a real tab there, while an unescaped quote
// in the name would end the string early.
std::string rename_to(std::string_view json_name) {
  return R"(,"edit":{"action":"rename","display_name":")" + std::string(json_name) + R"("})";
}

// Takes a piece of text and not a single `char`, because a character outside ASCII needs several
// bytes in UTF-8 and the count constructor of `std::string` repeats just one.
std::string repeated_piece(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ComputeManagementSubject, ReadsTheTagAnywhereAndKeepsTheReferenceNested) {
  // A subject may be an object with its tag in any position or an array with the tag first. Array
  // lengths in the errors leave the tag out: `["saved_source"]` has length 0 and
  // `["saved_source","a","b"]` has length 2. An empty `source_id` reads without complaint, as
  // blankness is a matter for the shape test.
  check_value_rows<ComputeManagementSubjectV2>({
      {on_saved_source, on_saved_source},
      {R"({"source_id":"source-1","kind":"saved_source"})", on_saved_source},
      {R"(["saved_source","source-1"])", on_saved_source},
      {R"({"kind":"saved_source","source_id":""})", R"({"kind":"saved_source","source_id":""})"},
      {on_candidate, on_candidate},
      {R"({"candidate":["candidate/1",2],"kind":"candidate"})", on_candidate},
      {R"(["candidate",["candidate/1",2]])", on_candidate},
      {R"({"kind":"candidate"})", "error: missing field `candidate`"},
      {R"({"kind":"saved_source","source_id":"s","candidate":["c",1]})",
       "error: unknown field `candidate`, expected `source_id`"},
      {R"({"kind":"candidate","candidate":{"candidate_ref":"c","candidate_revision":1,"x":0}})",
       "error: unknown field `x`, expected `candidate_ref` or `candidate_revision`"},
      {R"({"source_id":"s"})", "error: missing field `kind`"},
      {R"({"kind":"Saved_Source","source_id":"s"})",
       "error: unknown variant `Saved_Source`, expected `candidate` or `saved_source`"},
      {R"({"kind":1,"source_id":"s"})", "error: invalid type: integer `1`, expected variant identifier"},
      {R"({"kind":"saved_source","source_id":null})", "error: invalid type: null, expected a string"},
      {R"({"kind":"saved_source","source_id":7})", "error: invalid type: integer `7`, expected a string"},
      {R"(["saved_source"])",
       "error: invalid length 0, expected struct variant ComputeManagementSubjectV2::SavedSource with 1 element"},
      {R"(["candidate"])",
       "error: invalid length 0, expected struct variant ComputeManagementSubjectV2::Candidate with 1 element"},
      {R"(["saved_source","a","b"])", "error: invalid length 2, expected 1 element in sequence"},
      {"[]", "error: missing field `kind`"},
      {R"("saved_source")",
       R"(error: invalid type: string "saved_source", expected internally tagged enum ComputeManagementSubjectV2)"},
  });
}

TEST(ComputeManagementEdit, UnitEditsIgnoreOtherMembersAndRenameNeedsItsName) {
  // The two forms differ in strictness for edits without data. As an object, `delete` drops a
  // stray `display_name`, but as an array `["append_models",null]` fails with length 1 where 0 is
  // expected. `rename` carries data and refuses unknown members in either form. Its name is kept
  // exactly as given, including an empty one or surrounding spaces.
  check_value_rows<ComputeManagementEditV1>({
      {R"({"action":"delete","display_name":"x"})", R"({"action":"delete"})"},
      {R"({"other":[1],"action":"append_models"})", R"({"action":"append_models"})"},
      {R"({"action":"remove_models"})", R"({"action":"remove_models"})"},
      {R"({"action":"rename","display_name":""})", R"({"action":"rename","display_name":""})"},
      {R"({"display_name":" a ","action":"rename"})", R"({"action":"rename","display_name":" a "})"},
      {R"({"action":"rename"})", "error: missing field `display_name`"},
      {R"({"action":"rename","display_name":null})", "error: invalid type: null, expected a string"},
      {R"({"action":"rename","display_name":"a","note":1})", "error: unknown field `note`, expected `display_name`"},
      {R"({"action":"Delete"})",
       "error: unknown variant `Delete`, expected one of `rename`, `append_models`, `remove_models`, `delete`"},
      {R"({"action":1})", "error: invalid type: integer `1`, expected variant identifier"},
      {"{}", "error: missing field `action`"},
      {R"(["rename","n"])", R"({"action":"rename","display_name":"n"})"},
      {R"(["rename"])",
       "error: invalid length 0, expected struct variant ComputeManagementEditV1::Rename with 1 element"},
      {R"(["rename","a","b"])", "error: invalid length 2, expected 1 element in sequence"},
      {R"(["rename",1])", "error: invalid type: integer `1`, expected a string"},
      {R"(["append_models"])", R"({"action":"append_models"})"},
      {R"(["append_models",null])", "error: invalid length 1, expected 0 elements in sequence"},
      {"[]", "error: missing field `action`"},
      {"null", "error: invalid type: null, expected internally tagged enum ComputeManagementEditV1"},
  });
}

TEST(ComputeKeyEdit, EveryVariantReadsBackAsWrittenWithTheTagFirst) {
  constexpr std::string_view remove = R"({"action":"remove","key_id":"k","expected_generation":7})";
  // Generation 0 is an ordinary value to the reader, and the candidate is written as a nested
  // object even when it arrived as `["c",1]`.
  constexpr std::string_view replace =
      R"({"action":"replace","key_id":"k","expected_generation":0,"input_candidate":{"candidate_ref":"c","candidate_revision":1}})";
  constexpr std::string_view set_enabled = R"({"action":"set_enabled","key_id":"k","expected_generation":4,"enabled":false})";
  // The largest generation, 18446744073709551615, is 2^64 - 1 and must come back digit for digit,
  // which a detour through a double would not manage. `set_order` keeps the order and the
  // duplicates of its list, so `["b","a","b"]` is neither sorted nor reduced.
  check_value_rows<ComputeKeyEditV2>({
      {remove, remove},
      {R"({"key_id":"k","expected_generation":7,"action":"remove"})", remove},
      {R"({"action":"add","input_candidate":["c",1]})",
       R"({"action":"add","input_candidate":{"candidate_ref":"c","candidate_revision":1}})"},
      {replace, replace},
      {R"(["replace","k",0,["c",1]])", replace},
      {set_enabled, set_enabled},
      {R"(["set_enabled","k",4,false])", set_enabled},
      {R"({"action":"set_order","key_ids":[]})", R"({"action":"set_order","key_ids":[]})"},
      {R"({"action":"set_order","key_ids":["b","a","b"]})", R"({"action":"set_order","key_ids":["b","a","b"]})"},
      {R"({"action":"remove","key_id":"","expected_generation":18446744073709551615})",
       R"({"action":"remove","key_id":"","expected_generation":18446744073709551615})"},
  });
}

TEST(ComputeKeyEdit, RefusesWhatItsVariantDoesNotHold) {
  // Nothing is converted to fit. `1.0` and `1e3` are floating point and not integers even though
  // their values are whole, the string "7" is not a number, and 1 is not a boolean. A negative
  // integer is reported as an invalid value, since its type is right and only its range is wrong.
  // Tags are compared exactly, so ` add` with its leading space is unknown. Missing and surplus
  // array elements give different messages: `set_enabled` with two of its three values names the
  // variant, while four values give the shorter text.
  check_value_rows<ComputeKeyEditV2>({
      {R"({"key_id":"k","expected_generation":7})", "error: missing field `action`"},
      {R"({"action":null,"key_id":"k","expected_generation":7})",
       "error: invalid type: null, expected variant identifier"},
      {R"({"action":2,"key_id":"k","expected_generation":7})",
       "error: invalid type: integer `2`, expected variant identifier"},
      {R"({"action":"Add","input_candidate":["c",1]})",
       "error: unknown variant `Add`, expected one of `add`, `replace`, `remove`, `set_enabled`, `set_order`"},
      {R"({"action":" add","input_candidate":["c",1]})",
       "error: unknown variant ` add`, expected one of `add`, `replace`, `remove`, `set_enabled`, `set_order`"},
      {R"({"action":"add","input_candidate":["c",1],"key_id":"k"})",
       "error: unknown field `key_id`, expected `input_candidate`"},
      {R"({"action":"remove","key_id":"k","expected_generation":1,"enabled":true})",
       "error: unknown field `enabled`, expected `key_id` or `expected_generation`"},
      {R"({"action":"set_enabled","key_id":"k","expected_generation":1})", "error: missing field `enabled`"},
      {R"({"action":"replace","key_id":"k","expected_generation":1})", "error: missing field `input_candidate`"},
      {R"({"action":"add","input_candidate":{"candidate_ref":"c"}})", "error: missing field `candidate_revision`"},
      {R"({"action":"add","input_candidate":null})", "error: invalid type: null, expected struct ComputeCandidateRefV2"},
      {R"(["remove","k",-1])", "error: invalid value: integer `-1`, expected u64"},
      {R"(["remove","k",1.0])", "error: invalid type: floating point `1.0`, expected u64"},
      {R"(["remove","k",1e3])", "error: invalid type: floating point `1000.0`, expected u64"},
      {R"(["remove","k","7"])", R"(error: invalid type: string "7", expected u64)"},
      {R"(["remove","k",null])", "error: invalid type: null, expected u64"},
      {R"(["set_enabled","k",4,1])", "error: invalid type: integer `1`, expected a boolean"},
      {R"(["set_enabled","k",4,"true"])", R"(error: invalid type: string "true", expected a boolean)"},
      {R"(["set_enabled","k",4,null])", "error: invalid type: null, expected a boolean"},
      {R"({"action":"set_order","key_ids":["a",1]})", "error: invalid type: integer `1`, expected a string"},
      {R"({"action":"set_order","key_ids":"a"})", R"(error: invalid type: string "a", expected a sequence)"},
      {R"({"action":"remove","key_id":null,"expected_generation":1})", "error: invalid type: null, expected a string"},
      {R"(["set_enabled","k",4])",
       "error: invalid length 2, expected struct variant ComputeKeyEditV2::SetEnabled with 3 elements"},
      {R"(["set_enabled","k",4,false,1])", "error: invalid length 4, expected 3 elements in sequence"},
      {R"(["add"])", "error: invalid length 0, expected struct variant ComputeKeyEditV2::Add with 1 element"},
      {R"(["replace","k"])",
       "error: invalid length 1, expected struct variant ComputeKeyEditV2::Replace with 3 elements"},
      {R"(["remove"])", "error: invalid length 0, expected struct variant ComputeKeyEditV2::Remove with 2 elements"},
      {R"(["set_order"])",
       "error: invalid length 0, expected struct variant ComputeKeyEditV2::SetOrder with 1 element"},
      {"[]", "error: missing field `action`"},
      {R"("add")", R"(error: invalid type: string "add", expected internally tagged enum ComputeKeyEditV2)"},
      {"7", "error: invalid type: integer `7`, expected internally tagged enum ComputeKeyEditV2"},
      {"true", "error: invalid type: boolean `true`, expected internally tagged enum ComputeKeyEditV2"},
      {"null", "error: invalid type: null, expected internally tagged enum ComputeKeyEditV2"},
  });
}

TEST(ComputeManagementIntent, ReadsItsStringOrTheObjectNamingIt) {
  // The object form needs exactly one member whose value is null, and it is written back as the
  // plain string. No member and two members give the same error, because the count is wrong in
  // both cases.
  check_value_rows<ComputeManagementIntentV2>({
      {R"("save_ready")", R"("save_ready")"},
      {R"({"save_disabled":null})", R"("save_disabled")"},
      {R"("Save_Ready")", "error: unknown variant `Save_Ready`, expected `save_ready` or `save_disabled`"},
      {R"({"save_disabled":1})", "error: invalid type: integer `1`, expected unit"},
      {R"({"other":null})", "error: unknown variant `other`, expected `save_ready` or `save_disabled`"},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {R"({"save_ready":null,"save_disabled":null})", "error: invalid value: map, expected map with a single key"},
      {"1", "error: invalid type: integer `1`, expected string or map"},
  });
}

TEST(ComputeManagementChange, WritesTheOptionalMembersOnlyWhenTheyHoldSomething) {
  // Holds just the required members and is the common result of the rows that leave the optional
  // ones out, empty or null.
  const std::string minimal = change_text(on_saved_source, "[]");
  // The repeated "m1" shows that reading does not remove duplicate model references.
  const std::string full = change_text(
      on_candidate, R"(["m1","m1"])",
      std::string(one_key_edit) + std::string(good_validation) + R"(,"edit":{"action":"append_models"})");
  // An empty `key_edits` and a null `validation` or `edit` all vanish on output. A null
  // `key_edits` is an error, though, because that member is a list and not an optional value. In
  // array form the first five positions are required and the last three may be cut off from the
  // end: five, seven and eight elements read, four are too few and nine too many. When several
  // members are missing, the first in table order is named, so a document without `schema` and
  // `intent` reports `schema`.
  check_value_rows<ComputeManagementChangeV2>({
      {minimal, minimal},
      {change_text(on_saved_source, "[]", R"(,"key_edits":[],"validation":null,"edit":null)"), minimal},
      {full, full},
      // Any order on input, the table's order on output.
      {R"({"edit":{"action":"append_models"},"intent":"save_ready","selected_model_refs":["m1","m1"],"key_edits":[["remove","k",1]],"validation":[["op","s",0,false],"v",1],"expected_revisions":[1],"subject":["candidate",["candidate/1",2]],"schema":"norvane.compute-management-change/v2"})",
       full},
      // The schema reads whatever it says; only the shape test compares it.
      {change_text(on_saved_source, "[]", "", "anything"), change_text(on_saved_source, "[]", "", "anything")},
      {R"(["norvane.compute-management-change/v2",["saved_source","source-1"],{"target":1},[],"save_ready"])",
       minimal},
      {R"(["norvane.compute-management-change/v2",["saved_source","source-1"],{"target":1},[],"save_ready",[],null])",
       minimal},
      {R"(["norvane.compute-management-change/v2",["saved_source","source-1"],{"target":1},[],"save_ready",[],null,["delete"]])",
       change_text(on_saved_source, "[]", R"(,"edit":{"action":"delete"})")},
      {R"(["norvane.compute-management-change/v2",["saved_source","source-1"],{"target":1},[],"save_ready",null])",
       "error: invalid type: null, expected a sequence"},
      {R"(["norvane.compute-management-change/v2",["saved_source","source-1"],{"target":1},[]])",
       "error: invalid length 4, expected struct ComputeManagementChangeV2 with 8 elements"},
      {R"(["norvane.compute-management-change/v2",["saved_source","source-1"],{"target":1},[],"save_ready",[],null,null,1])",
       "error: invalid length 9, expected fewer elements in array"},
      {change_text(on_saved_source, "[]", R"(,"key_edits":null)"), "error: invalid type: null, expected a sequence"},
      {change_text(on_saved_source, "[]", R"(,"key_edits":{})"), "error: invalid type: map, expected a sequence"},
      {change_text(on_saved_source, "[]",
                   R"(,"key_edits":[["remove","k",1],{"action":"remove","key_id":"k"}])"),
       "error: missing field `expected_generation`"},
      {change_text(on_saved_source, R"(["m",1])"), "error: invalid type: integer `1`, expected a string"},
      {change_text(on_saved_source, "[]", R"(,"Schema":"x")"),
       "error: unknown field `Schema`, expected one of `schema`, `subject`, `expected_revisions`, "
       "`selected_model_refs`, `intent`, `key_edits`, `validation`, `edit`"},
      {R"({"schema":"s","subject":{"kind":"saved_source","source_id":"s"},"expected_revisions":{"target":1},"intent":"save_ready"})",
       "error: missing field `selected_model_refs`"},
      {R"({"subject":{"kind":"saved_source","source_id":"s"},"expected_revisions":{"target":1},"selected_model_refs":[]})",
       "error: missing field `schema`"},
      {change_text(on_saved_source, "[]", R"(,"edit":"delete")"),
       R"(error: invalid type: string "delete", expected internally tagged enum ComputeManagementEditV1)"},
      {"1", "error: invalid type: integer `1`, expected struct ComputeManagementChangeV2"},
  });
}

TEST(ComputeManagementChange, ReadsBackWhatItWrites) {
  // Both texts are already in output order, which the text comparison at the end of the loop
  // relies on. The first has none of the optional members and the second has all three, with
  // spaces around the new name to show that they are not trimmed.
  for (const std::string& text : {change_text(on_saved_source, "[]"),
                                  change_text(on_candidate, R"(["a","b"])",
                                              std::string(one_key_edit) + std::string(good_validation) +
                                                  rename_to(" x "))}) {
    auto change = codec::from_value<ComputeManagementChangeV2>(parsed(text));
    ASSERT_TRUE(change) << text;
    // Goes through the JSON value and not through text, so the second read depends only on what
    // `to_value` produced.
    auto again = codec::from_value<ComputeManagementChangeV2>(codec::to_value(*change));
    ASSERT_TRUE(again) << text;
    // Members are compared one by one first, so a failure points at the part that was lost. The
    // schema, revisions, model references and intent are covered by the text comparison alone.
    EXPECT_EQ(again->subject, change->subject);
    EXPECT_EQ(again->key_edits, change->key_edits);
    EXPECT_EQ(again->validation, change->validation);
    EXPECT_EQ(again->edit, change->edit);
    EXPECT_EQ(codec::to_compact(*again), text);
  }
}

// The order of the steps shows in the rows that break two rules at once, since the result must be
// that of the earlier step. A blank source with a zero validation gives InvalidShape, and a blank
// validation with a forbidden delete gives InvalidValidation. Moving a step in `validate_shape`
// would change these results.
TEST(ComputeManagementChange, ShapeTestRunsItsStepsInOrder) {
  // An ordinary space followed by an ideographic one: the id is not empty, yet it counts as blank
  // because both are white space.
  const std::string blank_saved_source = R"({"kind":"saved_source","source_id":" \u3000"})";
  // Used beside a fault in the schema, the subject or the model references, whose result must come
  // out ahead of the one for the validation.
  const std::string zero_validation =
      R"(,"validation":{"approval_operation":["op","s",1,true],"validation_ref":"v","validation_revision":0})";
  // The revision is valid here, so the reference made of a single tab is the only thing wrong with
  // the validation.
  const std::string blank_validation =
      R"(,"validation":{"approval_operation":["op","s",1,true],"validation_ref":"\t","validation_revision":1})";
  // The second edit has an empty `key_id` and generation 0. The rows using it still expect "ok",
  // as the shape test looks at whether key edits are present and not at what they contain.
  const std::string two_key_edits =
      R"(,"key_edits":[["add",["c",1]],{"action":"set_enabled","key_id":"","expected_generation":0,"enabled":true}])";
  constexpr std::string_view delete_edit = R"(,"edit":{"action":"delete"})";
  constexpr std::string_view append_edit = R"(,"edit":{"action":"append_models"})";
  constexpr std::string_view remove_edit = R"(,"edit":{"action":"remove_models"})";
  // The limit of 60 applies to the name as given, before any trimming: 59 letters between two
  // spaces make 61 characters and are refused. Control characters are looked for in the untrimmed
  // name as well, so a trailing line feed is an error although trimming would have removed it.
  const std::string letters_60 = repeated_piece("a", 60);
  // Takes 180 bytes in UTF-8, three for each character. That it passes while 61 such characters
  // fail shows that the name is measured in characters and not in bytes.
  const std::string chinese_60 = repeated_piece("\u4e2d", 60);
  // `text` owns its string because the documents are built at run time, whereas `expected` can be
  // a view as it refers to string literals.
  struct Case {
    std::string name;
    std::string text;
    std::string_view expected;
  };
  // The edit rows amount to four rules. Renaming a candidate restricts neither models nor key
  // edits, but renaming a saved source requires both to be empty. Appending needs a candidate, at
  // least one model and no key edits. Removing needs the same with a saved source. Deleting needs
  // a saved source with neither models nor key edits. Among the blank tests, U+200B passes because
  // it is not white space in Unicode, unlike U+00A0 and U+3000.
  const Case cases[] = {
      // Schema first, byte for byte, whatever else is wrong.
      {"v3 with a malformed subject", change_text(blank_saved_source, "[]", zero_validation,
                                                  "norvane.compute-management-change/v3"),
       "WrongSchema"},
      {"trailing space", change_text(on_saved_source, "[]", "", "norvane.compute-management-change/v2 "),
       "WrongSchema"},
      {"letter case", change_text(on_saved_source, "[]", "", "Norvane.compute-management-change/v2"), "WrongSchema"},
      // Then the subject, the model references, the validation.
      {"blank source id and zero validation", change_text(blank_saved_source, "[]", zero_validation),
       "InvalidShape"},
      {"candidate revision 0",
       change_text(R"({"kind":"candidate","candidate":["candidate/1",0]})", "[]"), "InvalidShape"},
      {"candidate of white space only",
       change_text(R"({"kind":"candidate","candidate":["\u3000\u00a0",1]})", "[]"), "InvalidShape"},
      {"blank model reference after a good one", change_text(on_candidate, R"(["m"," \t"])", zero_validation),
       "InvalidShape"},
      {"model reference of a zero-width space", change_text(on_candidate, R"(["\u200b"])"), "ok"},
      {"blank validation and delete on a candidate",
       change_text(on_candidate, R"(["m"])", blank_validation + std::string(delete_edit)), "InvalidValidation"},
      // Without an edit nothing further is restricted; intent, revisions and key edit contents never count.
      {"candidate with models and key edits", change_text(on_candidate, R"(["a","b","c"])", two_key_edits), "ok"},
      {"saved source with nothing", change_text(on_saved_source, "[]", good_validation), "ok"},
      // Rename: the display name rule.
      {"60 letters", change_text(on_candidate, "[]", rename_to(letters_60)), "ok"},
      {"61 letters", change_text(on_candidate, "[]", rename_to(letters_60 + "a")), "InvalidShape"},
      {"60 Chinese characters", change_text(on_candidate, "[]", rename_to(chinese_60)), "ok"},
      {"61 Chinese characters", change_text(on_candidate, "[]", rename_to(chinese_60 + "\u4e2d")), "InvalidShape"},
      {"59 letters between spaces", change_text(on_candidate, "[]", rename_to(" " + repeated_piece("a", 59) + " ")),
       "InvalidShape"},
      {"one letter between spaces", change_text(on_candidate, "[]", rename_to(" a ")), "ok"},
      {"a tab", change_text(on_candidate, "[]", rename_to(R"(a\tb)")), "InvalidShape"},
      {"a line feed", change_text(on_candidate, "[]", rename_to(R"(a\n)")), "InvalidShape"},
      {"U+0085", change_text(on_candidate, "[]", rename_to(R"(\u0085ab)")), "InvalidShape"},
      {"U+007F", change_text(on_candidate, "[]", rename_to(R"(a\u007f)")), "InvalidShape"},
      {"U+009F", change_text(on_candidate, "[]", rename_to(R"(a\u009f)")), "InvalidShape"},
      {"U+001C", change_text(on_candidate, "[]", rename_to(R"(a\u001c)")), "InvalidShape"},
      {"U+00A0 inside", change_text(on_candidate, "[]", rename_to(R"(a\u00a0b)")), "ok"},
      {"spaces only", change_text(on_candidate, "[]", rename_to("   ")), "InvalidShape"},
      {"U+3000 only", change_text(on_candidate, "[]", rename_to(R"(\u3000)")), "InvalidShape"},
      {"empty name", change_text(on_candidate, "[]", rename_to("")), "InvalidShape"},
      // The edit matrix.
      {"rename a candidate with models and key edits", change_text(on_candidate, R"(["m"])", two_key_edits +
                                                                                          rename_to("New")),
       "ok"},
      {"rename a saved source", change_text(on_saved_source, "[]", rename_to("New")), "ok"},
      {"rename a saved source with a model", change_text(on_saved_source, R"(["m"])", rename_to("New")),
       "InvalidShape"},
      {"rename a saved source with a key edit",
       change_text(on_saved_source, "[]", std::string(one_key_edit) + rename_to("New")), "InvalidShape"},
      {"append to a candidate", change_text(on_candidate, R"(["m"])", append_edit), "ok"},
      {"append to a saved source", change_text(on_saved_source, R"(["m"])", append_edit), "InvalidShape"},
      {"append no model", change_text(on_candidate, "[]", append_edit), "InvalidShape"},
      {"append with a key edit",
       change_text(on_candidate, R"(["m"])", std::string(one_key_edit) + std::string(append_edit)), "InvalidShape"},
      {"remove from a saved source", change_text(on_saved_source, R"(["m"])", remove_edit), "ok"},
      {"remove from a candidate", change_text(on_candidate, R"(["m"])", remove_edit), "InvalidShape"},
      {"remove no model", change_text(on_saved_source, "[]", remove_edit), "InvalidShape"},
      {"remove with a key edit",
       change_text(on_saved_source, R"(["m"])", std::string(one_key_edit) + std::string(remove_edit)),
       "InvalidShape"},
      {"delete a saved source", change_text(on_saved_source, "[]", delete_edit), "ok"},
      {"delete with a model", change_text(on_saved_source, R"(["m"])", delete_edit), "InvalidShape"},
      {"delete with a key edit",
       change_text(on_saved_source, "[]", std::string(one_key_edit) + std::string(delete_edit)), "InvalidShape"},
      {"delete a candidate", change_text(on_candidate, "[]", delete_edit), "InvalidShape"},
  };
  for (const auto& c : cases) {
    auto change = codec::from_value<ComputeManagementChangeV2>(parsed(c.text));
    // Each text must read successfully, however wrong its shape, or the row would be testing the
    // reader instead. A failure here ends the whole test, because there is no change to validate.
    ASSERT_TRUE(change) << c.name << ": " << change.error().message;
    // A mismatch is recorded under the row's name and the loop goes on, so one run reports every
    // row whose result differs.
    EXPECT_EQ(shape_text(change->validate_shape()), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace norvane_application_api::compute_change
