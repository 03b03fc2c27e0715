/*
 * Pins down how the versioned envelopes around a compute management change are read, written and
 * taken off again. The first tests push JSON text through one envelope type at a time and compare
 * the compact text written back, or the error message, with the expected text. The later ones give
 * saved documents to `saved_compute_change`, which follows `change` inwards, choosing each step by
 * the `schema` text, until a version 2 change is left. The builders at the top nest by plain
 * concatenation, so the result of one can be the `change` of another. The last test measures that
 * nesting against the depth a reply frame allows.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "compute_change_test_support.hpp"
#include "norvane/application_api/compute_change/envelopes.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::compute_change {
namespace {

using namespace norvane_application_api::test_support;
using compute_change::test_support::shape_text;

// The members stand in the order the writer uses, without spaces and without the optional ones, so
// the same text serves as input and as exact expected output. Reordering it would break the
// comparisons even though it would still read.
constexpr std::string_view core_change =
    R"({"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source","source_id":"source-1"},)"
    R"("expected_revisions":{"target":3},"selected_model_refs":["m/1"],"intent":"save_ready"})";
constexpr std::string_view budget_edit = R"({"key":{"kind":"saved","key_id":"k"},"assignment":{"intent":"unlimited"}})";

// `more` is pasted in as raw JSON and must bring its own leading comma. Passing "" therefore drops
// `default_preferences`, which is how the missing-field rows are made.
std::string v3_around(std::string_view change, std::string_view more = R"(,"default_preferences":{})") {
  return R"({"schema":"norvane.compute-management-change/v3","change":)" + std::string(change) + std::string(more) +
         "}";
}
// `edits` goes in unquoted, so a row can pass an array or a wrong type such as "null". The result
// is itself an object and can be wrapped again, as in `v6_around(v6_around(v3))`.
std::string v6_around(std::string_view change, std::string_view edits = "[]") {
  return R"({"schema":"norvane.compute-management-change/v6","change":)" + std::string(change) +
         R"(,"key_budget_edits":)" + std::string(edits) + "}";
}

TEST(ComputeManagementChangeV3, WritesPreferencesInKeyThenFieldOrderAndTheLinkOnlyWhenPresent) {
  // Model keys come out in byte order, so "B" (0x42) precedes "a" (0x61) and "b", and a key with
  // an empty map is kept. Within a key the fields follow the order of the variant list: `vision`
  // then `tool` on input becomes `tool` then `vision`. A null `api_link` counts as absent, but a
  // null `default_preferences` is an error, and an unknown member is refused even when it is null.
  check_value_rows<ComputeManagementChangeV3>({
      {v3_around(core_change), v3_around(core_change)},
      {v3_around(core_change, R"(,"default_preferences":{},"api_link":null)"), v3_around(core_change)},
      {v3_around(core_change, R"(,"api_link":{"api_source_id":"api-1","intent":"associate"},"default_preferences":{})"),
       v3_around(core_change, R"(,"default_preferences":{},"api_link":{"intent":"associate","api_source_id":"api-1"})")},
      {v3_around(core_change, R"(,"default_preferences":{"b":{"vision":{"intent":"follow_metadata"},)"
                              R"("tool":{"intent":"custom","value":true}},"B":{},"a":{"max_output_tokens":)"
                              R"({"intent":"preserve_saved"}}})"),
       v3_around(core_change, R"(,"default_preferences":{"B":{},"a":{"max_output_tokens":{"intent":"preserve_saved"}},)"
                              R"("b":{"tool":{"intent":"custom","value":true},"vision":{"intent":"follow_metadata"}}})")},
      {v3_around(core_change, ""), "error: missing field `default_preferences`"},
      {v3_around(core_change, R"(,"default_preferences":null)"), "error: invalid type: null, expected a map"},
      {v3_around(core_change, R"(,"default_preferences":{"a":{"colour":{"intent":"preserve_saved"}}})"),
       "error: unknown variant `colour`, expected one of `tool`, `vision`, `streaming`, `context_tokens`, "
       "`max_output_tokens`, `native_reasoning`"},
      {v3_around(core_change, R"(,"default_preferences":{},"network_edit":null)"),
       "error: unknown field `network_edit`, expected one of `schema`, `change`, `default_preferences`, `api_link`"},
      {v3_around(replaced(core_change, R"("intent":"save_ready")", R"("intent":"save_ready","extra":1)")),
       "error: unknown field `extra`, expected one of `schema`, `subject`, `expected_revisions`, "
       "`selected_model_refs`, `intent`, `key_edits`, `validation`, `edit`"},
      {"[]", "error: invalid type: sequence, expected struct ComputeManagementChangeV3"},
  });
}

TEST(ComputeManagementChangeV5, RequiresTheLinkAndReadsTheVersion3DocumentStrictly) {
  // The link is required here, so null is an error, whereas version 3 takes a null link as no
  // link.
  const std::string v5 = R"({"schema":"norvane.compute-management-change/v5","change":)" + v3_around(core_change) +
                         R"(,"api_link":{"intent":"remove"}})";
  // The rows with schema "x" still fail on another member, so reading does not depend on the
  // schema text. A bare version 2 change in the `change` position fails at `subject`: its `schema`
  // is a name version 3 knows too, and `subject` is the first one it does not.
  check_value_rows<ComputeManagementChangeV5>({
      {v5, v5},
      {R"({"schema":"x","change":)" + v3_around(core_change) + "}", "error: missing field `api_link`"},
      {R"({"schema":"x","change":)" + std::string(core_change) + R"(,"api_link":{"intent":"remove"}})",
       "error: unknown field `subject`, expected one of `schema`, `change`, `default_preferences`, `api_link`"},
      {R"({"schema":"x","change":)" + v3_around(core_change) + R"(,"api_link":null})",
       "error: invalid type: null, expected internally tagged enum ComputeSubscriptionApiLinkIntentV1"},
  });
}

TEST(ComputeManagementChangeV6, KeepsAnyWrappedValueAndWritesTheEditsAlways) {
  // The wrapped value is held as plain JSON and not interpreted, so null passes and the member
  // order `z`, `a` survives. A null `change` differs from a missing one, which is an error. An
  // empty edit list is still written as `[]`.
  check_value_rows<ComputeManagementChangeV6>({
      {v6_around(core_change), v6_around(core_change)},
      {v6_around("null"), v6_around("null")},
      {v6_around(R"({"z":1,"a":[2,{"y":null}]})", std::string("[") + std::string(budget_edit) + "]"),
       v6_around(R"({"z":1,"a":[2,{"y":null}]})", std::string("[") + std::string(budget_edit) + "]")},
      {R"({"schema":"x","change":1})", "error: missing field `key_budget_edits`"},
      {R"({"schema":"x","key_budget_edits":[]})", "error: missing field `change`"},
      {v6_around("1", R"([{"key":{"kind":"saved","key_id":"k"}}])"), "error: missing field `assignment`"},
      {"[\"x\",1,[]]", "error: invalid type: sequence, expected struct ComputeManagementChangeV6"},
  });
}

TEST(ComputeSavePreviewRequestV3, WrapsTheVersion3Change) {
  const ComputeSavePreviewRequestV3 request{read_value_record<ComputeManagementChangeV3>(v3_around(core_change))};
  EXPECT_EQ(json::to_compact(codec::to_value(request)), R"({"change":)" + v3_around(core_change) + "}");
}

// A saved document as its inner change written back, or "error: " and the message.
std::string unwrapped(std::string_view document) {
  // The error is returned before `*change` is touched, since the result holds no change on
  // failure. The prefix matches the one in the row tables above.
  auto change = saved_compute_change(parsed(document));
  if (!change) return "error: " + change.error().message;
  return codec::to_compact(*change);
}

TEST(SavedComputeChange, TakesOffEachEnvelopeDownToTheVersion2Change) {
  const std::string v3 = v3_around(core_change, R"(,"default_preferences":{},"api_link":{"intent":"remove"})");
  // `schema` comes second here, so the envelope must be recognised wherever that member stands.
  const std::string v5 = R"({"api_link":{"intent":"remove"},"schema":"norvane.compute-management-change/v5","change":)" +
                         v3 + "}";
  const std::string v4 = R"({"schema":"norvane.compute-management-change/v4","network":{},"change":)" + v3 + "}";
  struct UnwrapRow {
    std::string input;
    std::string_view expected;
  };
  // The nested rows show that one removal leads to another test of the schema:
  // `v6_around(v6_around(v3))` loses three envelopes, and a version 4 envelope may even hold a
  // version 6 one. The schema comparison is exact, so upper case or a trailing space turns an
  // envelope into a supposed version 2 change, which then fails on the unknown member `change`.
  const UnwrapRow rows[] = {
      {std::string(core_change), core_change},
      {v3, core_change},
      {v5, core_change},
      {v4, core_change},
      {v6_around(v6_around(v3)), core_change},
      {v6_around(v4, std::string("[") + std::string(budget_edit) + "]"), core_change},
      // v5 and v4 envelopes are not read: their other members are neither checked nor needed.
      {R"({"schema":"norvane.compute-management-change/v5","extra":true,"change":)" + std::string(core_change) + "}",
       core_change},
      {R"({"schema":"norvane.compute-management-change/v4","change":)" + v6_around(core_change) + "}", core_change},
      // Without `change` the version 2 reader meets null.
      {R"({"schema":"norvane.compute-management-change/v4","network_edit":{}})",
       "error: invalid type: null, expected struct ComputeManagementChangeV2"},
      {R"({"schema":"norvane.compute-management-change/v5"})",
       "error: invalid type: null, expected struct ComputeManagementChangeV2"},
      {v6_around("null"), "error: invalid type: null, expected struct ComputeManagementChangeV2"},
      // A v6 envelope is read whole first, although its edits are dropped.
      {v6_around(core_change, R"([{"key":{"kind":"lost","key_id":"k"},"assignment":{"intent":"unlimited"}}])"),
       "error: unknown variant `lost`, expected `saved` or `input`"},
      {v6_around(core_change, "null"), "error: invalid type: null, expected a sequence"},
      {replaced(v6_around(core_change), R"("key_budget_edits")", R"("note":0,"key_budget_edits")"),
       "error: unknown field `note`, expected one of `schema`, `change`, `key_budget_edits`"},
      {R"({"schema":"norvane.compute-management-change/v6","key_budget_edits":[]})", "error: missing field `change`"},
      {v3_around(core_change, ""), "error: missing field `default_preferences`"},
      // Any other schema, or none, is read as a version 2 change.
      {R"({"schema":"NORVANE.COMPUTE-MANAGEMENT-CHANGE/V6","change":)" + std::string(core_change) +
           R"(,"key_budget_edits":[]})",
       "error: unknown field `change`, expected one of `schema`, `subject`, `expected_revisions`, "
       "`selected_model_refs`, `intent`, `key_edits`, `validation`, `edit`"},
      {R"({"schema":"norvane.compute-management-change/v6 ","change":1,"key_budget_edits":[]})",
       "error: unknown field `change`, expected one of `schema`, `subject`, `expected_revisions`, "
       "`selected_model_refs`, `intent`, `key_edits`, `validation`, `edit`"},
      {replaced(core_change, R"("schema":"norvane.compute-management-change/v2",)", ""), "error: missing field `schema`"},
      {replaced(core_change, R"("norvane.compute-management-change/v2")", "6"),
       "error: invalid type: integer `6`, expected a string"},
      {"[]", "error: invalid length 0, expected struct ComputeManagementChangeV2 with 8 elements"},
  };
  // The input is printed with a mismatch because the rows have no names.
  for (const auto& row : rows) EXPECT_EQ(unwrapped(row.input), row.expected) << row.input;
}

TEST(SavedComputeChange, AnUnknownSchemaReadsAsVersion2AndFailsItsShapeCheck) {
  // Only the version digit differs, so the members still read as a version 2 change and the schema
  // is the one thing left for `validate_shape` to refuse.
  const std::string v7 = replaced(core_change, "/v2", "/v7");
  auto change = saved_compute_change(parsed(v6_around(v7)));
  ASSERT_TRUE(change) << change.error().message;
  EXPECT_EQ(change->schema, "norvane.compute-management-change/v7");
  EXPECT_EQ(shape_text(change->validate_shape()), "WrongSchema");

  auto core = saved_compute_change(parsed(v6_around(v6_around(v3_around(core_change)))));
  ASSERT_TRUE(core);
  EXPECT_EQ(shape_text(core->validate_shape()), "ok");
}

// A reply frame whose data is `envelopes` version 6 envelopes around the version 2 change.
std::string reply_with_nested_v6(std::size_t envelopes) {
  // The piece ends right after `"change":`, so n copies open n objects that are still waiting for
  // their value. The builder puts the core change there and then closes them with n braces.
  const std::string open = R"({"schema":"norvane.compute-management-change/v6","key_budget_edits":[],"change":)";
  return R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":)" + repeated(open, envelopes) +
         std::string(core_change) + std::string(envelopes, '}') + "}";
}

TEST(SavedComputeChange, UnwrapsTheDeepestNestingAReplyMayHoldAndNoDeeper) {
  // The frame's own object is the first level and the change with its subject the last two, which leaves
  // room for 124 envelopes.
  constexpr std::size_t deepest = json::control_frame_depth - 3;
  auto reply = protocol::read_envelope(reply_with_nested_v6(deepest));
  ASSERT_TRUE(reply) << reply.error().message;
  ASSERT_TRUE(reply->data);
  // The data is moved out of the reply, so `reply->data` must not be read after this line.
  auto change = saved_compute_change(std::move(*reply->data));
  ASSERT_TRUE(change) << change.error().message;
  EXPECT_EQ(codec::to_compact(*change), core_change);

  // One level over the limit tests the exact boundary, and 1000 tests a depth far past it. The
  // explicit `std::size_t` is needed because the elements of a braced list in a range `for` must
  // share one type.
  for (std::size_t envelopes : {deepest + 1, std::size_t{1000}}) {
    // The refusal comes from reading the frame, so `saved_compute_change` is not reached with such
    // a document.
    auto too_deep = protocol::read_envelope(reply_with_nested_v6(envelopes));
    ASSERT_FALSE(too_deep) << envelopes;
    EXPECT_EQ(too_deep.error().message, "nesting too deep");
  }
}

}  // namespace
}  // namespace norvane_application_api::compute_change
