/*
 * Checks how compute-management change documents turn from the daemon's form into the page's and
 * back, where the validation revision is a number in one and decimal text in the other. The string
 * builders below nest a plain change inside the v3, v4, v5 and v6 envelopes. The record tests read
 * those strings as typed records, including positional arrays, and compare the written form or the
 * error text. The whole-document tests go through for_web and for_native, which reduce a result to
 * compact JSON or an error code, so one string comparison covers both outcomes.
 */
#include "norvane/product_session/model_connection_web.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_product_session::model_connection_web {
namespace {

namespace json = norvane_domain::json;
using norvane_domain::testing::check_text_rows;
using norvane_domain::testing::check_value_rows;
using norvane_domain::testing::parsed;
using norvane_domain::testing::read_value_record;

// Both forms hold this operation object unchanged. It is spliced as raw JSON into larger literals,
// so it must stay a complete object with no trailing comma.
constexpr std::string_view web_operation =
    R"({"operation_id":"op-1","state":"accepted","sequence":7,"cancellable":false})";
// The members are in the order in which the record is written, so the same string serves as input
// and as expected output. The final brace is the last character, and a test cuts it off to append
// an unknown member.
const std::string web_validation_5 = R"({"approval_operation":)" + std::string(web_operation) +
                                     R"(,"validation_ref":"validation/1","validation_revision":"5"})";
// 64 digits is the length a discovery reference needs after its prefix; the rows with 63 and 65
// are refused.
const std::string web_digits = std::string(64, 'a');

// A plain change whose validation revision is `revision` as written (a number in the daemon's form, a
// string in the page's); its other revisions are numbers in both forms.
std::string web_plain_change(std::string_view revision,
                             std::string_view schema = "norvane.compute-management-change/v2") {
  // The revision goes in without added quotes, so the caller chooses the form: 5 gives the
  // daemon's number and "5" with its quotes gives the page's text. The closing "}}" must stay the
  // only such pair in the text, because the deep read-failure rows replace its first occurrence to
  // put an extra member into the change itself rather than into the validation.
  return R"({"schema":")" + std::string(schema) +
         R"(","subject":{"kind":"saved_source","source_id":"source-1"},"expected_revisions":{"target":3},)"
         R"("selected_model_refs":["m/1"],"intent":"save_ready",)"
         R"("key_edits":[{"action":"remove","key_id":"k","expected_generation":4}],)"
         R"("validation":{"approval_operation":)" +
         std::string(web_operation) + R"(,"validation_ref":"validation/1","validation_revision":)" +
         std::string(revision) + "}}";
}
// These two differ only in the quotes around the 5, so either one is the expected result of
// converting the other.
const std::string daemon_plain = web_plain_change("5");
const std::string web_plain = web_plain_change(R"("5")");

// The text in `more` is pasted just before the closing brace, so it has to start with a comma. The
// tests use it to add an api_link beside default_preferences.
std::string web_v3_doc(std::string_view change, std::string_view more = "") {
  return R"({"schema":"norvane.compute-management-change/v3","change":)" + std::string(change) +
         R"(,"default_preferences":{})" + std::string(more) + "}";
}
// The schema is a parameter because the legacy v4 change has the same members as v5 and differs
// only in its id. The link is raw JSON, so "null" gives a member that is present but null, which
// is not the same as leaving it out.
std::string web_v5_doc(std::string_view change,
                       std::string_view schema = "norvane.compute-management-change/v5",
                       std::string_view link = R"({"intent":"remove"})") {
  return R"({"schema":")" + std::string(schema) + R"(","change":)" + std::string(change) + R"(,"api_link":)" +
         std::string(link) + "}";
}
// Shares the v4 id with web_saved_doc but has an api_link where that one has a network.
std::string web_legacy_doc(std::string_view change, std::string_view link = R"({"intent":"remove"})") {
  return web_v5_doc(change, "norvane.compute-management-change/v4", link);
}
// The change may be any JSON text, even "null" or "1", since the saved-network record does not
// look inside it when it is read.
std::string web_saved_doc(std::string_view change, std::string_view more = "") {
  return R"({"schema":"norvane.compute-management-change/v4","change":)" + std::string(change) +
         R"(,"network":{"schema":"n","before":null,"after":null})" + std::string(more) + "}";
}
// The key budget edit is fixed filler that must come through a conversion untouched; the tests
// vary only the wrapped change and what `more` appends.
std::string web_v6_doc(std::string_view change, std::string_view more = "") {
  return R"({"schema":"norvane.compute-management-change/v6","change":)" + std::string(change) +
         R"(,"key_budget_edits":[{"key":{"kind":"saved","key_id":"k"},"assignment":{"intent":"unlimited"}}])" +
         std::string(more) + "}";
}

// Replaces the first occurrence only, so `from` has to be specific enough to hit the intended
// place. A missing `from` fails the test but still returns the text unchanged. EXPECT is used
// because the fatal ASSERT macros cannot be used in a function that returns a value.
std::string replaced_once(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The converted document written back, or "error: " and the code.
std::string for_web(std::string_view document) {
  // The input is parsed to a JSON value first, so the conversion is tested on values and not on
  // text. JSON text cannot start with "error: ", so a refusal cannot be mistaken for a converted
  // document.
  auto converted = change_for_web(parsed(document));
  if (!converted) return "error: " + std::string(converted.error());
  return json::to_compact(*converted);
}
// The opposite direction, with the same way of reporting, so a row can be run through both and
// compared.
std::string for_native(std::string_view document) {
  auto converted = change_for_native(parsed(document));
  if (!converted) return "error: " + std::string(converted.error());
  return json::to_compact(*converted);
}

// ----- References -----

TEST(WebValidationRefV2, ReadsAnObjectOrExactlyThreeElementsStrictly) {
  // A row pairs an input with either the text the record writes or the error it gives. Array input
  // is written back as an object. Too few elements and too many give different messages: two
  // elements name the expected count of 3, while four report that fewer were expected. A bare
  // number 5 is refused here, which keeps the daemon's form from being read as the page's.
  check_value_rows<WebValidationRefV2>({
      {web_validation_5, web_validation_5},
      {R"([)" + std::string(web_operation) + R"(,"validation/1","5"])", web_validation_5},
      {R"([)" + std::string(web_operation) + R"(,"validation/1"])",
       "error: invalid length 2, expected struct WebValidationRefV2 with 3 elements"},
      {R"([)" + std::string(web_operation) + R"(,"validation/1","5","x"])",
       "error: invalid length 4, expected fewer elements in array"},
      {replaced_once(web_validation_5, R"("5")", "5"), "error: invalid type: integer `5`, expected a string"},
      {web_validation_5.substr(0, web_validation_5.size() - 1) + R"(,"extra":1})",
       "error: unknown field `extra`, expected one of `approval_operation`, `validation_ref`, "
       "`validation_revision`"},
      {R"("validation/1")",
       "error: invalid type: string \"validation/1\", expected struct WebValidationRefV2"},
  });
}

// Takes "42" to the number 42 and back to "42", then tries texts that are not the canonical
// decimal form of an unsigned 64-bit number.
TEST(WebValidationRefV2, RevisionTextConvertsToTheNumberAndBack) {
  auto web = read_value_record<WebValidationRefV2>(replaced_once(web_validation_5, R"("5")", R"("42")"));
  auto native = to_native(web);
  ASSERT_TRUE(native);
  EXPECT_EQ(native->validation_revision, 42U);
  EXPECT_EQ(native->approval_operation.operation_id, "op-1");
  EXPECT_EQ(native->validation_ref, "validation/1");
  EXPECT_EQ(to_web(*native), web);

  // The refused texts are a leading zero, a plus sign, an inner space, nothing at all, a negative
  // number, and 2 to the power 64, which is one more than the largest value that fits. Accepting
  // "042" would break the round trip, as 42 is written back as "42".
  for (std::string_view refused : {"042", "+42", "4 2", "", "-1", "18446744073709551616"}) {
    web.validation_revision = refused;
    auto failed = to_native(web);
    ASSERT_FALSE(failed) << refused;
    EXPECT_EQ(failed.error(), "REQUEST_INVALID") << refused;
  }
  // Neither the operation nor the reference is checked here.
  web.approval_operation.operation_id = " ";
  web.validation_ref = "";
  // The loop left the last refused text in this field, so it has to be replaced before a success
  // can be expected. Zero is accepted for a validation revision, unlike for a discovery revision.
  web.validation_revision = "0";
  EXPECT_TRUE(to_native(web));
}

// Positional input gives the reference first and the revision second. The revision must be text
// here too, so a number is a type error and not something to convert.
TEST(WebComputeDiscoveryRefV1, ReadsAnObjectOrExactlyTwoElementsStrictly) {
  const std::string object =
      R"({"discovery_ref":"discovery/)" + web_digits + R"(","discovery_revision":"7"})";
  check_value_rows<WebComputeDiscoveryRefV1>({
      {object, object},
      {R"(["discovery/)" + web_digits + R"(","7"])", object},
      {R"(["discovery/x"])",
       "error: invalid length 1, expected struct WebComputeDiscoveryRefV1 with 2 elements"},
      {R"(["d","7","x"])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"discovery_ref":"d","discovery_revision":7})",
       "error: invalid type: integer `7`, expected a string"},
      {"7", "error: invalid type: integer `7`, expected struct WebComputeDiscoveryRefV1"},
  });
}

// Reading only settles the types; the conversion also checks the reference and the revision. A
// reference needs the "discovery/" prefix and exactly 64 lower-case hexadecimal digits, and the
// revision must be canonical and above zero.
TEST(WebComputeDiscoveryRefV1, ConvertsOnlyToAValidDaemonReference) {
  struct DiscoveryRow {
    std::string reference;
    std::string_view revision;
    bool converts;
  };
  // The second row uses the largest unsigned 64-bit number, which must still convert. The
  // upper-case "A" row has the right length, so only the letter's case refuses it. The last row is
  // also as long as a valid reference, 5 + 64 + 5 = 74 characters against 10 + 64, so a check of
  // the total length alone would let it through.
  const DiscoveryRow rows[] = {
      {"discovery/" + web_digits, "7", true},
      {"discovery/0123456789abcdef" + std::string(48, 'f'), "18446744073709551615", true},
      {"discovery/" + web_digits, "0", false},  // canonical, but a zero revision is not valid
      {"discovery/" + web_digits, "07", false},
      {"discovery/" + web_digits, "", false},
      {"discovery/" + std::string(63, 'a') + "A", "7", false},
      {"discovery/" + std::string(63, 'a'), "7", false},
      {"discovery/" + std::string(65, 'a'), "7", false},
      {"discoverx/" + web_digits, "7", false},
      {"scan/" + web_digits + "01234", "7", false},
  };
  for (const auto& row : rows) {
    auto native = to_native(WebComputeDiscoveryRefV1{row.reference, std::string(row.revision)});
    // A refused row has no native value to look at, so the loop must move on before the result is
    // dereferenced below.
    if (!row.converts) {
      ASSERT_FALSE(native) << row.reference << " " << row.revision;
      EXPECT_EQ(native.error(), "REQUEST_INVALID");
      continue;
    }
    ASSERT_TRUE(native) << row.reference << " " << row.revision;
    EXPECT_EQ(native->discovery_ref, row.reference);
    // Writing the number back as text must give the row's own text, which shows that no digits
    // were lost, even at 18446744073709551615.
    EXPECT_EQ(std::to_string(native->discovery_revision), row.revision);
  }
}

// ----- Change records -----

TEST(WebComputeManagementChangeV2, ReadsFiveToEightElementsAndLeavesOutWhatIsEmptyOrAbsent) {
  // The five required elements without the surrounding brackets, so that rows can append optional
  // elements before closing the array.
  const std::string head =
      R"("norvane.compute-management-change/v2",{"kind":"saved_source","source_id":"s"},{"target":3},["m"],"save_ready")";
  // The object form of the same five members, left without its closing brace for the same reason.
  const std::string head_object =
      R"({"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source","source_id":"s"},)"
      R"("expected_revisions":{"target":3},"selected_model_refs":["m"],"intent":"save_ready")";
  // After the five required members come key_edits, validation and edit, which may be missing. An
  // empty list or a null is read the same as a missing member and is not written back, so "[]",
  // "null" and nothing at all lead to one output. With four elements the message names the full
  // count of 8, although five are enough.
  check_value_rows<WebComputeManagementChangeV2>({
      {"[" + head + "]", head_object + "}"},
      {"[" + head + ",[]]", head_object + "}"},
      {"[" + head + ",[],null,null]", head_object + "}"},
      {"[" + head + ",[]," + web_validation_5 + R"(,{"action":"delete"}])",
       head_object + R"(,"validation":)" + web_validation_5 + R"(,"edit":{"action":"delete"}})"},
      {head_object + R"(,"key_edits":[],"validation":null,"edit":null})", head_object + "}"},
      {R"(["norvane.compute-management-change/v2",{"kind":"saved_source","source_id":"s"},{"target":3},["m"]])",
       "error: invalid length 4, expected struct WebComputeManagementChangeV2 with 8 elements"},
      {"[" + head + ",[],null,null,null]", "error: invalid length 9, expected fewer elements in array"},
      {head_object + R"(,"extra":1})",
       "error: unknown field `extra`, expected one of `schema`, `subject`, `expected_revisions`, "
       "`selected_model_refs`, `intent`, `key_edits`, `validation`, `edit`"},
      {head_object + R"(,"validation":{"approval_operation":)" + std::string(web_operation) +
           R"(,"validation_ref":"v","validation_revision":1}})",
       "error: invalid type: integer `1`, expected a string"},
      // The schema is carried as given.
      {replaced_once(head_object, "change/v2", "change/v9") + "}",
       replaced_once(head_object, "change/v2", "change/v9") + "}"},
      {R"("change")", "error: invalid type: string \"change\", expected struct WebComputeManagementChangeV2"},
  });
  // A repeated member is an error even when both copies are well formed; here they differ only in
  // source_id, and neither one silently wins.
  check_text_rows<WebComputeManagementChangeV2>({
      {head_object + R"(,"subject":{"kind":"saved_source","source_id":"t"}})",
       "error: duplicate field `subject`"},
  });
}

// Apart from the validation revision, the written change must be identical in both forms, which
// comparing the compact text of the whole record shows.
TEST(WebComputeManagementChangeV2, ConvertsOnlyTheValidationRevision) {
  const auto native =
      read_value_record<ComputeManagementChangeV2>(replaced_once(daemon_plain, ":5}", ":42}"));
  const auto web = to_web(native);
  ASSERT_TRUE(web.validation);
  EXPECT_EQ(web.validation->validation_revision, "42");
  EXPECT_EQ(codec::to_compact(web), replaced_once(web_plain, R"("5")", R"("42")"));

  auto back = to_native(web);
  ASSERT_TRUE(back);
  EXPECT_EQ(codec::to_compact(*back), codec::to_compact(native));

  // A change without a validation has no revision to convert, so it must pass and not be refused
  // for the missing part.
  auto without = web;
  without.validation.reset();
  EXPECT_TRUE(to_native(without));

  // "01" is a valid string for the record, so only the conversion can refuse it, and the change
  // reports the same code as the validation reference does by itself.
  auto refused = web;
  refused.validation->validation_revision = "01";
  auto failed = to_native(refused);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "REQUEST_INVALID");
}

// Covers the three envelopes around a change. All three members are required, in an object as in
// an array, and how strictly the wrapped change is read depends on the envelope.
TEST(WebEnvelopeRecords, TakeExactlyThreeElementsAndReadTheirChangesStrictly) {
  const std::string v3 = web_v3_doc(web_plain);
  check_value_rows<WebComputeManagementChangeV3>({
      {v3, v3},
      {R"(["norvane.compute-management-change/v3",)" + web_plain + ",{}]", v3},
      {R"(["norvane.compute-management-change/v3",)" + web_plain + "]",
       "error: invalid length 2, expected struct WebComputeManagementChangeV3 with 3 elements"},
      {R"(["x",)" + web_plain + ",{},null]", "error: invalid length 4, expected fewer elements in array"},
      {R"({"schema":"x","change":)" + web_plain + "}", "error: missing field `default_preferences`"},
      {web_v3_doc(web_plain, R"(,"api_link":{"intent":"remove"})"),
       "error: unknown field `api_link`, expected one of `schema`, `change`, `default_preferences`"},
      {web_v3_doc(daemon_plain), "error: invalid type: integer `5`, expected a string"},
      {"1", "error: invalid type: integer `1`, expected struct WebComputeManagementChangeV3"},
  });
  // One record reads both the v5 id and the legacy v4 id, since the schema is carried as given.
  // Its change is read as an envelope v3, which in turn reads a plain change, so the extra member
  // two levels down is reported with the plain change's field names.
  check_value_rows<WebComputeManagementChangeV5>({
      {web_v5_doc(v3), web_v5_doc(v3)},
      {web_legacy_doc(v3), web_legacy_doc(v3)},
      {R"(["norvane.compute-management-change/v5",)" + v3 + "]",
       "error: invalid length 2, expected struct WebComputeManagementChangeV5 with 3 elements"},
      {web_v5_doc(v3, "x", "null"),
       "error: invalid type: null, expected internally tagged enum ComputeSubscriptionApiLinkIntentV1"},
      {web_v5_doc(web_v3_doc(
           replaced_once(web_plain, R"("intent":"save_ready")", R"("intent":"save_ready","extra":1)"))),
       "error: unknown field `extra`, expected one of `schema`, `subject`, `expected_revisions`, "
       "`selected_model_refs`, `intent`, `key_edits`, `validation`, `edit`"},
      {"null", "error: invalid type: null, expected struct WebComputeManagementChangeV5"},
  });
  // The wrapped change is kept as a plain JSON value, so null, an object with unknown members and
  // the number 1 all read and write back unchanged. Problems inside it therefore show up only when
  // the document is converted.
  check_value_rows<WebSavedNetworkChangeV4>({
      {web_saved_doc("null"), web_saved_doc("null")},
      {web_saved_doc(R"({"any":[1,2]})"), web_saved_doc(R"({"any":[1,2]})")},
      {R"(["norvane.compute-management-change/v4",1,{"schema":"n","before":null,"after":null}])",
       web_saved_doc("1")},
      {R"(["norvane.compute-management-change/v4",1])",
       "error: invalid length 2, expected struct WebSavedNetworkChangeV4 with 3 elements"},
      {web_saved_doc("1", R"(,"api_link":null)"),
       "error: unknown field `api_link`, expected one of `schema`, `change`, `network`"},
      {"[]", "error: invalid length 0, expected struct WebSavedNetworkChangeV4 with 3 elements"},
  });
}

// ----- Whole documents -----

// Documents that convert: the daemon's form and the page's, each turning into the other.
TEST(ChangeConversion, EveryAcceptedShapeAndNestingConvertsBothWays) {
  const std::string daemon_v3 = web_v3_doc(daemon_plain);
  const std::string web_v3 = web_v3_doc(web_plain);
  struct ShapeRow {
    std::string_view name;
    std::string daemon;
    std::string web;
  };
  // A plain change with the unknown id v7 still converts, and its id is kept. The v4 id occurs
  // with an api_link and with a network, and both kinds may stand inside a v6. The deepest row is
  // v6, saved-network, v3 and plain, four levels in all.
  const ShapeRow rows[] = {
      {"plain change", daemon_plain, web_plain},
      {"plain change of an unknown id", web_plain_change("5", "norvane.compute-management-change/v7"),
       web_plain_change(R"("5")", "norvane.compute-management-change/v7")},
      {"envelope v3", daemon_v3, web_v3},
      {"envelope v5", web_v5_doc(daemon_v3), web_v5_doc(web_v3)},
      {"legacy subscription API change", web_legacy_doc(daemon_v3), web_legacy_doc(web_v3)},
      {"saved-network change around a plain change", web_saved_doc(daemon_plain), web_saved_doc(web_plain)},
      {"saved-network change around an envelope v3", web_saved_doc(daemon_v3), web_saved_doc(web_v3)},
      {"envelope v6 around a plain change", web_v6_doc(daemon_plain), web_v6_doc(web_plain)},
      {"envelope v6 around an envelope v3", web_v6_doc(daemon_v3), web_v6_doc(web_v3)},
      {"envelope v6 around a legacy subscription API change", web_v6_doc(web_legacy_doc(daemon_v3)),
       web_v6_doc(web_legacy_doc(web_v3))},
      {"envelope v6 around a saved-network change around an envelope v3",
       web_v6_doc(web_saved_doc(daemon_v3)), web_v6_doc(web_saved_doc(web_v3))},
  };
  for (const auto& row : rows) {
    // Comparing the full text in both directions also catches members that are lost, added or
    // reordered on the way.
    EXPECT_EQ(for_web(row.daemon), row.web) << row.name;
    EXPECT_EQ(for_native(row.web), row.daemon) << row.name;
  }
  // Only the innermost revision differs between the two forms of the deepest nesting.
  const auto deepest = web_v6_doc(web_saved_doc(daemon_v3));
  EXPECT_EQ(for_web(deepest),
            replaced_once(deepest, R"("validation_revision":5)", R"("validation_revision":"5")"));
}

// An array goes in and an object comes out, even though only the revision needed to change. The
// empty key_edits element disappears in the output, and the eighth element, edit, is left off the
// input.
TEST(ChangeConversion, PositionalPlainChangeIsWrittenAsAnObject) {
  // REV is a marker that is replaced by 0 or "0", so one template serves both directions. Zero
  // also shows that a validation revision of 0 is not taken for a missing one.
  const std::string positional =
      R"(["norvane.compute-management-change/v2",{"kind":"saved_source","source_id":"s"},{"target":3},["m"],)"
      R"("save_ready",[],{"approval_operation":)" +
      std::string(web_operation) + R"(,"validation_ref":"v","validation_revision":REV}])";
  const std::string object =
      R"({"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source","source_id":"s"},)"
      R"("expected_revisions":{"target":3},"selected_model_refs":["m"],"intent":"save_ready","validation":)"
      R"({"approval_operation":)" +
      std::string(web_operation) + R"(,"validation_ref":"v","validation_revision":REV}})";
  EXPECT_EQ(for_web(replaced_once(positional, "REV", "0")), replaced_once(object, "REV", R"("0")"));
  EXPECT_EQ(for_native(replaced_once(positional, "REV", R"("0")")), replaced_once(object, "REV", "0"));
}

// Every branch and failure of the conversion, in both directions. A write never fails here: the record
// writers cannot, so that column has no row.
TEST(ChangeConversion, EachBranchFailsWithItsOwnCode) {
  const std::string daemon_v3 = web_v3_doc(daemon_plain);
  const std::string web_v3 = web_v3_doc(web_plain);
  // An envelope v3 with an api_link of its own is refused towards the page wherever it stands:
  // alone, or inside a v5, a saved-network change or a v6.
  const std::string daemon_v3_linked = web_v3_doc(daemon_plain, R"(,"api_link":{"intent":"remove"})");
  // The quoted "01" gets past the reader and fails in the conversion, which separates the
  // "conversion fails" rows from the "read fails" rows.
  const std::string web_refused = web_plain_change(R"("01")");
  const std::string extra = R"(,"extra":1)";
  struct FailureRow {
    std::string_view branch;
    std::string document;
    std::string_view code;
  };
  // Failures in this direction give RESPONSE_DATA_INVALID, with one exception: a saved-network
  // change that wraps a v4, v5 or v6 gives REQUEST_INVALID. The envelope v6 hands a nested code up
  // as it is. So a v5 directly inside a v6 gives RESPONSE_DATA_INVALID, while the same v5 inside a
  // saved-network change inside a v6 gives REQUEST_INVALID.
  const FailureRow towards_web[] = {
      {"v6: read fails", web_v6_doc(daemon_plain, extra), "RESPONSE_DATA_INVALID"},
      {"v6: read fails deep inside",
       web_v6_doc(web_saved_doc(web_v3_doc(replaced_once(daemon_plain, "}}", "}" + extra + "}")))),
       "RESPONSE_DATA_INVALID"},
      {"v6: nested v5 refused", web_v6_doc(web_v5_doc(daemon_v3)), "RESPONSE_DATA_INVALID"},
      {"v6: nested v6 refused", web_v6_doc(web_v6_doc(daemon_plain)), "RESPONSE_DATA_INVALID"},
      {"v6: nested document without schema refused", web_v6_doc("null"), "RESPONSE_DATA_INVALID"},
      {"v6: nested code passed up", web_v6_doc(web_saved_doc(web_v5_doc(daemon_v3))), "REQUEST_INVALID"},
      {"v6: nested v3 with a link", web_v6_doc(daemon_v3_linked), "RESPONSE_DATA_INVALID"},
      {"v5: read fails", web_v5_doc(daemon_v3, "norvane.compute-management-change/v5", "null"),
       "RESPONSE_DATA_INVALID"},
      {"v5: legacy change with a null link", web_legacy_doc(daemon_v3, "null"), "RESPONSE_DATA_INVALID"},
      {"v5: wrapped link present", web_v5_doc(daemon_v3_linked), "RESPONSE_DATA_INVALID"},
      {"saved-network: read fails", web_saved_doc(daemon_v3, R"(,"api_link":{"intent":"remove"})"),
       "RESPONSE_DATA_INVALID"},
      {"saved-network: nested v4 refused", web_saved_doc(web_saved_doc(daemon_plain)), "REQUEST_INVALID"},
      {"saved-network: nested v5 refused", web_saved_doc(web_v5_doc(daemon_v3)), "REQUEST_INVALID"},
      {"saved-network: nested v6 refused", web_saved_doc(web_v6_doc(daemon_plain)), "REQUEST_INVALID"},
      {"saved-network: nested code passed up", web_saved_doc(daemon_v3_linked), "RESPONSE_DATA_INVALID"},
      {"v3: read fails", R"({"schema":"norvane.compute-management-change/v3","change":)" + daemon_plain + "}",
       "RESPONSE_DATA_INVALID"},
      {"v3: link present", daemon_v3_linked, "RESPONSE_DATA_INVALID"},
      {"plain: read fails", web_plain, "RESPONSE_DATA_INVALID"},
      {"plain: no schema", R"({"subject":{"kind":"saved_source","source_id":"s"}})", "RESPONSE_DATA_INVALID"},
      {"plain: a string", R"("norvane.compute-management-change/v2")", "RESPONSE_DATA_INVALID"},
  };
  // All rows in this direction expect REQUEST_INVALID, so the code does not tell the branches
  // apart and the branch name in the failure message matters. The nested v4 here is the legacy
  // kind, while the table above nests a saved-network one, so both kinds are shown to be refused.
  const FailureRow towards_native[] = {
      {"v6: read fails", web_v6_doc(web_plain, extra), "REQUEST_INVALID"},
      {"v6: read fails deep inside",
       web_v6_doc(web_saved_doc(web_v3_doc(replaced_once(web_plain, "}}", "}" + extra + "}")))),
       "REQUEST_INVALID"},
      {"v6: nested v5 refused", web_v6_doc(web_v5_doc(web_v3)), "REQUEST_INVALID"},
      {"v6: nested document without schema refused", web_v6_doc("[]"), "REQUEST_INVALID"},
      {"v6: nested code passed up", web_v6_doc(web_saved_doc(web_v3_doc(web_refused))), "REQUEST_INVALID"},
      {"v5: read fails", web_legacy_doc(web_v3, "null"), "REQUEST_INVALID"},
      {"v5: the page's form has no wrapped link",
       web_v5_doc(web_v3_doc(web_plain, R"(,"api_link":{"intent":"remove"})")), "REQUEST_INVALID"},
      {"v5: conversion fails", web_v5_doc(web_v3_doc(web_refused)), "REQUEST_INVALID"},
      {"saved-network: read fails", web_saved_doc(web_v3, extra), "REQUEST_INVALID"},
      {"saved-network: nested v4 refused", web_saved_doc(web_legacy_doc(web_v3)), "REQUEST_INVALID"},
      {"saved-network: nested v6 refused", web_saved_doc(web_v6_doc(web_plain)), "REQUEST_INVALID"},
      {"saved-network: nested code passed up", web_saved_doc(web_refused), "REQUEST_INVALID"},
      {"v3: read fails", web_v3_doc(daemon_plain), "REQUEST_INVALID"},
      {"v3: conversion fails", web_v3_doc(web_refused), "REQUEST_INVALID"},
      {"plain: read fails", daemon_plain, "REQUEST_INVALID"},
      {"plain: a string", R"("x")", "REQUEST_INVALID"},
      {"plain: conversion fails", web_refused, "REQUEST_INVALID"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the branch name says which row it
  // was.
  for (const auto& row : towards_web)
    EXPECT_EQ(for_web(row.document), "error: " + std::string(row.code)) << row.branch;
  for (const auto& row : towards_native) {
    EXPECT_EQ(for_native(row.document), "error: " + std::string(row.code)) << row.branch;
  }
}

// The v4 id alone does not settle which record reads the document; the presence of a network
// member does. The test is on whether a member is there, not on whether its value is usable.
TEST(ChangeConversion, VersionFourIsALegacyLinkChangeWithoutNetworkAndASavedNetworkChangeWithIt) {
  const std::string daemon_v3 = web_v3_doc(daemon_plain);
  const std::string web_v3 = web_v3_doc(web_plain);
  // A null link still makes it a legacy change, whose reader then refuses the null.
  const std::string null_link = web_legacy_doc(daemon_v3, "null");
  EXPECT_EQ(for_web(null_link), "error: RESPONSE_DATA_INVALID");
  // The same choice is made for the page's form, and only the code differs, as it follows the
  // direction of the conversion.
  EXPECT_EQ(for_native(web_legacy_doc(web_v3, "null")), "error: REQUEST_INVALID");
  // With both members it is a saved-network change, whose reader refuses the link.
  const std::string both = web_saved_doc(daemon_v3, R"(,"api_link":{"intent":"remove"})");
  EXPECT_EQ(for_web(both), "error: RESPONSE_DATA_INVALID");
  EXPECT_EQ(for_native(web_saved_doc(web_v3, R"(,"api_link":{"intent":"remove"})")),
            "error: REQUEST_INVALID");
}

// No partly converted document may come out when the innermost revision is bad. The envelopes
// around it are valid, so "01" is the only reason for a refusal, and the code must arrive
// unchanged through up to three wrapping levels.
TEST(ChangeConversion, ARefusedRevisionAtAnyDepthRefusesTheWholeDocument) {
  const std::string refused = web_plain_change(R"("01")");
  for (const auto& document :
       {refused, web_v3_doc(refused), web_v5_doc(web_v3_doc(refused)), web_legacy_doc(web_v3_doc(refused)),
        web_saved_doc(refused), web_v6_doc(web_saved_doc(web_v3_doc(refused))),
        web_v6_doc(web_legacy_doc(web_v3_doc(refused)))}) {
    EXPECT_EQ(for_native(document), "error: REQUEST_INVALID") << document;
  }
}

}  // namespace
}  // namespace norvane_product_session::model_connection_web
