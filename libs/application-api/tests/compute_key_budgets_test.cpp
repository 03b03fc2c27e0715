/*
 * Checks the JSON forms of the key budgets query and its paged reply, and of the save request that
 * carries key budget edits. Row tables pair an input with its written form or its refusal, and
 * fixtures cover whole replies. The save tests go both ways: one builds a request in memory and
 * compares the text it writes, the other reads a preview reply and takes the compute change back
 * out of its desired state.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/compute_change/envelopes.hpp"
#include "norvane/application_api/compute_change/save.hpp"
#include "norvane/application_api/compute_defaults/key_budgets.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::compute_defaults {
namespace {

using namespace norvane_application_api::test_support;

// An absent member and a null one mean the same on input, and both are written as null. An empty
// string is not none: it stays an empty string.
TEST(ComputeKeyBudgetsQuery, BothMembersAreAlwaysWrittenNullWhenNone) {
  // The cursor is carried as plain text; "page/2" comes back unchanged and is not parsed as a page
  // number.
  check_value_rows<ComputeKeyBudgetsQueryV1>({
      {"{}", R"({"source_id":null,"cursor":null})"},
      {R"({"source_id":null})", R"({"source_id":null,"cursor":null})"},
      {R"({"cursor":"page/2","source_id":"s"})", R"({"source_id":"s","cursor":"page/2"})"},
      {R"({"source_id":"","cursor":""})", R"({"source_id":"","cursor":""})"},
      {R"({"source_id":"s","limit":10})", "error: unknown field `limit`, expected `source_id` or `cursor`"},
      {R"({"source_id":7})", "error: invalid type: integer `7`, expected a string"},
      {R"([null,null])", "error: invalid type: sequence, expected struct ComputeKeyBudgetsQueryV1"},
  });
}

// The lookups after the round trip show that a binding leads from a key id to a budget id and that
// the cursor for the next page is kept.
TEST(ComputeKeyBudgetsResult, TheStandInsReplyReadsBackUnchanged) {
  expect_fixture_round_trip<ComputeKeyBudgetsResultV1>("GetComputeKeyBudgets.json");
  const auto result =
      read_value_record<ComputeKeyBudgetsResultV1>(standin_fixture("GetComputeKeyBudgets.json"));
  EXPECT_EQ(result.bindings.at("key-b"), "budget-team");
  EXPECT_EQ(result.next_cursor, "page/2");
}

// One budget in written form, including the null renewal and the null next_renewal_at_ms, so it
// can be embedded in both the input and the expected output of a row.
constexpr std::string_view key_budget_view_text =
    R"({"definition":{"budget_id":"b1","revision":1,"display_name":"One","policy":{"currency":"USD",)"
    R"("amount_micros":1,"renewal":null}},"balance_micros":1,"reserved_micros":0,"available_micros":1,)"
    R"("spent_micros":0,"lifetime_spent_micros":0,"next_renewal_at_ms":null,"key_count":1})";

// The source id and the next cursor may be absent and are then written as null, but bindings and
// budgets must be present even when they are empty.
TEST(ComputeKeyBudgetsResult, BindingsAreRequiredAndWrittenInKeyOrder) {
  const std::string budgets = R"("budgets":[)" + std::string(key_budget_view_text) + "]";
  // Key order is by bytes, so capitals come first: key-b, key-a, Key-c is written as Key-c, key-a,
  // key-b. Two keys may share one budget, as key-a and key-b do with b1. The same row names b2
  // without listing such a budget, so reading does not check bindings against the budgets.
  check_value_rows<ComputeKeyBudgetsResultV1>({
      {R"({"bindings":{},"budgets":[]})",
       R"({"source_id":null,"bindings":{},"budgets":[],"next_cursor":null})"},
      {R"({"source_id":null,"bindings":{},"budgets":[],"next_cursor":null})",
       R"({"source_id":null,"bindings":{},"budgets":[],"next_cursor":null})"},
      {R"({"next_cursor":"n","source_id":"s","bindings":{"key-b":"b1","key-a":"b1","Key-c":"b2"},)" +
           budgets + "}",
       R"({"source_id":"s","bindings":{"Key-c":"b2","key-a":"b1","key-b":"b1"},)" + budgets +
           R"(,"next_cursor":"n"})"},
      {R"({"source_id":"s","budgets":[]})", "error: missing field `bindings`"},
      {R"({"source_id":"s","bindings":{}})", "error: missing field `budgets`"},
      {R"({"bindings":null,"budgets":[]})", "error: invalid type: null, expected a map"},
      {R"({"bindings":{"k":null},"budgets":[]})", "error: invalid type: null, expected a string"},
      {R"({"bindings":{},"budgets":{}})", "error: invalid type: map, expected a sequence"},
      {R"({"bindings":{},"budgets":[{}]})", "error: missing field `definition`"},
      {R"({"bindings":{},"budgets":[],"total":0})",
       "error: unknown field `total`, expected one of `source_id`, `bindings`, `budgets`, `next_cursor`"},
  });
}

// The version 3 change the front end's save becomes, as the session builds it.
constexpr std::string_view budgets_change_v3 =
    R"({"schema":"norvane.compute-management-change/v3","change":{"schema":"norvane.compute-management-change/v2",)"
    R"("subject":{"kind":"saved_source","source_id":"s"},"expected_revisions":{"target":1},)"
    R"("selected_model_refs":[],"intent":"save_ready"},"default_preferences":{}})";

// The two kinds of edit show emptiness differently: the single network edit becomes null, the list
// of key edits becomes []. Neither member is left out.
TEST(ComputeKeyBudgetSaveRequest, WritesTheEditAsNullAndTheEditsAsAListWhenEmpty) {
  // The change is read from text in written form, so the expected output can embed that same text.
  ComputeKeyBudgetSaveRequestV1 request{
      .change = read_value_record<compute_change::ComputeManagementChangeV3>(budgets_change_v3),
      .network_edit = std::nullopt,
      .key_budget_edits = {},
  };
  EXPECT_EQ(json::to_compact(codec::to_value(request)), R"({"change":)" + std::string(budgets_change_v3) +
                                                            R"(,"network_edit":null,"key_budget_edits":[]})");

  // Both edit texts are in written form as well, so they can be compared with the output directly.
  constexpr std::string_view edit = R"({"expected_network_revision":4,"policy":{"mode":"inherit"}})";
  // Covers both ways to name a key, a saved one by key_id and a new input by candidate_ref, with
  // an assignment that has no budget and one that names a budget and its expected revision.
  constexpr std::string_view edits =
      R"([{"key":{"kind":"saved","key_id":"k2"},"assignment":{"intent":"unlimited"}},)"
      R"({"key":{"kind":"input","candidate_ref":"c1"},"assignment":{"intent":"share","budget_id":"b1","expected_revision":2}}])";
  // The same request is filled in further, so the second comparison also shows that the change is
  // written as before once the edits are there.
  request.network_edit = read_value_record<NativeNetworkEditV1>(edit);
  request.key_budget_edits = read_value_record<std::vector<KeyBudgetEditV1>>(edits);
  EXPECT_EQ(json::to_compact(codec::to_value(request)),
            R"({"change":)" + std::string(budgets_change_v3) + R"(,"network_edit":)" + std::string(edit) +
                R"(,"key_budget_edits":)" + std::string(edits) + "}");
}

// Follows a preview from its reply text to the change it describes, which sits in the desired
// state of the preview's spec.
TEST(ComputeKeyBudgetSaveRequest, TheStandInsPreviewReplyUnwrapsToItsVersion2Change) {
  expect_fixture_round_trip<compute_change::ComputeSavePreviewV2>("PreviewComputeKeyBudgets.json");
  const auto preview = read_value_record<compute_change::ComputeSavePreviewV2>(
      standin_fixture("PreviewComputeKeyBudgets.json"));
  auto change = compute_change::saved_compute_change(preview.spec.desired_state);
  // Stops before change is dereferenced, and prints the reason when the desired state could not be
  // read as a change.
  ASSERT_TRUE(change) << change.error().message;
  // What comes out has the version 2 schema and passes its own shape check.
  EXPECT_EQ(change->schema, compute_change::compute_management_change_v2_schema);
  EXPECT_TRUE(change->validate_shape());
}

}  // namespace
}  // namespace norvane_application_api::compute_defaults
