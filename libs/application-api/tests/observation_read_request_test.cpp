/*
 * Pins the observation read request from its outer envelope down to the queries inside it. The
 * envelope holds a schema and an intent; the intent's `view` text decides which query record reads
 * `query`. Tables of JSON rows check what is read, which defaults are filled in and which error is
 * given. Further tests fix the digest of the written tree and check that views using the same
 * query record do not turn into one another.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/application_api/observation_read/queries.hpp"
#include "norvane/application_api/observation_read/request.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::observation_read {
namespace {

using namespace test_support;
using norvane_domain::change::CanonicalDigest;

// Listed in the order of the union's alternatives, counted from 0, so `sessions` is 2 and
// `plan_trust_suggestions` is 18. Adding, renaming or moving a view changes this error text.
constexpr std::string_view observation_nineteen_views =
    "`analysis`, `status`, `sessions`, `timeline`, `routing_timeline`, `catalog`, `ancestry`, `content`, "
    "`facts`, `search`, `session_search`, `value`, `home_value`, `value_report`, `api_equivalent_value`, "
    "`plan_quality`, `plan_trust`, `plan_trust_replay`, `plan_trust_suggestions`";

TEST(ObservationReadRequest, ReadsTheEnvelopeAndWritesTheFlagOnlyWhenSet) {
  // The flag is a plain boolean with a default, not a nullable member: absent and false both read
  // as false and are left out when written, true is written, and null is an error. In the array
  // form the flag may be left off the end, so two elements are enough, but one is too short. The
  // schema is compared exactly, so a trailing space or a change of case makes it unknown.
  check_value_rows<ObservationReadRequestV2>({
      {R"({"schema":"norvane.observation.query/v2","intent":{"query":{},"view":"status"}})",
       R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{}}})"},
      {R"({"read_failure_details":false,"intent":{"view":"status","query":{}},)"
       R"("schema":"norvane.observation.query/v2"})",
       R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{}}})"},
      {R"({"read_failure_details":true,"intent":{"view":"status","query":{}},)"
       R"("schema":"norvane.observation.query/v2"})",
       R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{}},)"
       R"("read_failure_details":true})"},
      {R"(["norvane.observation.query/v2",["plan_trust_suggestions",[]]])",
       R"({"schema":"norvane.observation.query/v2","intent":{"view":"plan_trust_suggestions","query":{}}})"},
      {R"(["norvane.observation.query/v2",["status",{}],true])",
       R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{}},)"
       R"("read_failure_details":true})"},
      {R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{}},)"
       R"("read_failure_details":null})",
       "error: invalid type: null, expected a boolean"},
      {R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{"limit":1}}})",
       "error: unknown field `limit`, there are no fields"},
      {R"({"schema":"norvane.observation.query/v3","intent":{"view":"status","query":{}}})",
       "error: unknown variant `norvane.observation.query/v3`, expected `norvane.observation.query/v2`"},
      {R"({"schema":"norvane.observation.query/v2 ","intent":{"view":"status","query":{}}})",
       "error: unknown variant `norvane.observation.query/v2 `, expected `norvane.observation.query/v2`"},
      {R"({"schema":"NORVANE.observation.query/v2","intent":{"view":"status","query":{}}})",
       "error: unknown variant `NORVANE.observation.query/v2`, expected `norvane.observation.query/v2`"},
      {R"({"schema":"norvane.observation.query/v2"})", "error: missing field `intent`"},
      {R"({"intent":{"view":"status","query":{}}})", "error: missing field `schema`"},
      {R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{}},"x":1})",
       "error: unknown field `x`, expected one of `schema`, `intent`, `read_failure_details`"},
      {R"(["norvane.observation.query/v2"])",
       "error: invalid length 1, expected struct ObservationReadRequestV2 with 3 elements"},
      {R"("status")", R"(error: invalid type: string "status", expected struct ObservationReadRequestV2)"},
  });
}

// The canonical text is the written tree with every object's members sorted, so the registration is bound
// to what the writer leaves out as much as to what it writes.
TEST(ObservationReadRequest, DigestOfTheWrittenTree) {
  // The first two rows must share a digest: one gives `query` before `view`, the other an explicit
  // false flag, and both write the same tree. Setting the flag to true adds a member to that tree,
  // so the third digest differs.
  const std::vector<std::pair<std::string_view, std::string_view>> digest_rows{
      {R"({"schema":"norvane.observation.query/v2","intent":{"query":{},"view":"status"}})",
       "sha256:775ed438a36422fb9b375b38f02ba421d4c7a549391ff337ca66ab7fd8a1fd43"},
      {R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{}},)"
       R"("read_failure_details":false})",
       "sha256:775ed438a36422fb9b375b38f02ba421d4c7a549391ff337ca66ab7fd8a1fd43"},
      {R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{}},)"
       R"("read_failure_details":true})",
       "sha256:14ad6e4fa96756524c6353f2b582630ce6fa8f3e7974600c6d3ef65c6d2b3bd8"},
  };
  for (const auto& [text, digest] : digest_rows) {
    auto request = codec::from_value<ObservationReadRequestV2>(parsed(text));
    ASSERT_TRUE(request) << text;
    // The digest is taken over the record written back, not over the parsed input; hashing the
    // input would let the explicit false flag change the result.
    EXPECT_EQ(CanonicalDigest::of(codec::to_value(*request)).text(), digest) << text;
  }
  auto status = codec::from_value<ObservationReadRequestV2>(parsed(digest_rows[0].first));
  ASSERT_TRUE(status);
  // Sorting puts `intent` before `schema` and `query` before `view`, the reverse of the order in
  // which the writer emits them.
  EXPECT_EQ(norvane_domain::json::to_canonical(codec::to_value(*status)),
            R"({"intent":{"query":{},"view":"status"},"schema":"norvane.observation.query/v2"})");
}

// Every view with a query that reads and one that does not; each row is read with "query" after "view" and
// before it (held back, then read once the view is known), and both must give the same result.
TEST(ObservationReadIntent, ReadsAlikeWhicheverMemberComesFirst) {
  struct IntentRow {
    std::string_view view;
    std::string_view query;
    std::string_view expected;  // the query written back, or the error
  };
  // Optional members are written back as null and defaults are spelled out, so a short query
  // grows: `analysis` gets a limit of 50, whereas `timeline` has no default limit and fails
  // without one. `1.0` is refused for a u16 although it is whole. Reading does not judge time
  // ranges: 0 to 0 and a negative start both pass.
  const std::vector<IntentRow> intent_rows{
      {"analysis", R"({"view":"cost_ranking"})",
       R"({"view":"cost_ranking","time":{},"analysis_scope":null,"session_id":null,"request_id":null,)"
       R"("plan_id":null,"agent_id":null,"query":null,"basis":null,"group_by":null,"currency":null,)"
       R"("valuation_kind":null,"reference_binding_id":null,"limit":50,"cursor":null})"},
      {"analysis", "{}", "error: missing field `view`"},
      {"status", "[]", "{}"},
      {"status", R"({"limit":1})", "error: unknown field `limit`, there are no fields"},
      {"sessions", R"({"from_ms":1,"to_ms":2,"limit":3})",
       R"({"from_ms":1,"to_ms":2,"session_id":null,"request_id":null,"limit":3,"cursor":null,"agent_id":null,)"
       R"("plan_id":null,"native_model":null,"outcome":null,"only_model_switch":false})"},
      {"timeline", R"({"from_ms":1,"to_ms":2})", "error: missing field `limit`"},
      {"routing_timeline", R"({"session_id":"s","limit":5})",
       R"({"session_id":"s","after_watermark":null,"limit":5})"},
      {"catalog", R"({"request_id":"r","limit":1.0})",
       "error: invalid type: floating point `1.0`, expected u16"},
      {"ancestry", R"(["r","t"])", R"({"request_id":"r","transcript_root":"t"})"},
      {"content", R"({"request_id":"r","content_id":"c"})",
       R"({"anchor_offset":null,"request_id":"r","content_id":"c","cursor":null})"},
      {"facts", R"({"request_id":"r","limit":2})", R"({"request_id":"r","limit":2,"cursor":null})"},
      {"search", R"({"from_ms":0,"to_ms":0,"keyword":"k","limit":1})",
       R"({"agent_id":null,"plan_id":null,"native_model":null,"outcome":null,"only_model_switch":false,)"
       R"("from_ms":0,"to_ms":0,"session_id":null,"keyword":"k","limit":1,"cursor":null})"},
      {"session_search", R"({"from_ms":0,"to_ms":0,"keyword":7,"limit":1})",
       "error: invalid type: integer `7`, expected a string"},
      {"value", R"({"from_ms":-5,"to_ms":0})",
       R"({"from_ms":-5,"to_ms":0,"session_id":null,"plan_id":null,"currency":null})"},
      {"home_value", "[]", R"({"period":null,"session_id":null,"currency":null})"},
      {"home_value", R"({"period":"yesterday"})",
       "error: unknown variant `yesterday`, expected one of `today`, `seven_days`, `thirty_days`"},
      {"value_report", "{}",
       R"({"agent_plan_id":null,"from_ms":null,"to_ms":null,"period":null,"group_by":"none","currency":null,)"
       R"("session_id":null})"},
      {"value_report", R"({"group_by":null})", "error: invalid type: null, expected string or map"},
      {"api_equivalent_value", R"({"report":{},"reference_binding_id":"b"})",
       R"({"report":{"agent_plan_id":null,"from_ms":null,"to_ms":null,"period":null,"group_by":"none",)"
       R"("currency":null,"session_id":null},"reference_binding_id":"b"})"},
      {"api_equivalent_value", R"({"report":{}})", "error: missing field `reference_binding_id`"},
      {"plan_quality", R"({"limit":10})", R"({"competence":null,"unrated_only":false,"limit":10})"},
      {"plan_trust", R"({"plan_id":"p"})",
       R"({"plan_id":"p","branch_id":null,"revision":"active","from_ms":null,"to_ms":null,"group_by":"model"})"},
      {"plan_trust_replay", R"({"plan_id":"p","thresholds_millis":[500]})",
       R"({"plan_id":"p","branch_id":null,"revision":"active","from_ms":null,"to_ms":null,"group_by":"model",)"
       R"("thresholds_millis":[500]})"},
      {"plan_trust_suggestions", "{}", "{}"},
      {"plan_trust_suggestions", R"({"plan_id":"p"})", "error: unknown field `plan_id`, there are no fields"},
  };
  for (const auto& row : intent_rows) {
    const std::string view(row.view);
    const std::string query(row.query);
    // A row that succeeds lists just the query, and the tag is put around it here: for
    // `plan_trust_suggestions`, `{}` becomes `{"view":"plan_trust_suggestions","query":{}}`.
    // Errors carry no such wrapper.
    const std::string expected =
        row.expected.starts_with("error: ")
            ? std::string(row.expected)
            : R"({"view":")" + view + R"(","query":)" + std::string(row.expected) + "}";
    EXPECT_EQ(
        from_value_written<ObservationReadIntentV2>(R"({"view":")" + view + R"(","query":)" + query + "}"),
        expected)
        << view << " " << query;
    // With the query first, its record type is not yet known when it is met. The result must still
    // be written with `view` first, and an error inside the query must read the same as before.
    EXPECT_EQ(
        from_value_written<ObservationReadIntentV2>(R"({"query":)" + query + R"(,"view":")" + view + "\"}"),
        expected)
        << view << " " << query << " (query first)";
  }
}

TEST(ObservationReadIntent, ViewTextsAndShape) {
  const std::string unknown_view =
      "error: unknown variant `STATUS`, expected one of " + std::string(observation_nineteen_views);
  // In the first row six array elements fill the timeline query up to `cursor`, and the five
  // members after it take their defaults, so that array may stop early. The intent's own array may
  // not: `["status"]` lacks its query. A numeric view fails as a variant identifier, before any
  // view text is compared.
  check_value_rows<ObservationReadIntentV2>({
      {R"(["timeline",[1,2,null,null,3,null]])",
       R"({"view":"timeline","query":{"from_ms":1,"to_ms":2,"session_id":null,"request_id":null,"limit":3,)"
       R"("cursor":null,"agent_id":null,"plan_id":null,"native_model":null,"outcome":null,)"
       R"("only_model_switch":false}})"},
      {R"({"view":"status"})", "error: missing field `query`"},
      {R"({"query":{}})", "error: missing field `view`"},
      {R"({"view":"status","query":{},"x":1})", "error: unknown field `x`, expected `view` or `query`"},
      {R"(["status"])", "error: invalid length 1, expected adjacently tagged enum ObservationReadIntentV2"},
      {R"({"view":7,"query":{}})", "error: invalid type: integer `7`, expected variant identifier"},
      {"null", "error: invalid type: null, expected adjacently tagged enum ObservationReadIntentV2"},
  });
  EXPECT_EQ(from_value_written<ObservationReadIntentV2>(R"({"view":"STATUS","query":{}})"), unknown_view);

  // The view's texts are the union's, in the order of the views.
  const auto names = codec::Codec<ObservationReadIntentV2>::names();
  // The size is asserted first because the enum values are used as indexes just below. Checking
  // one name in the middle and the last one catches an enum and a name list that have drifted
  // apart.
  ASSERT_EQ(names.size(), observation_view_count);
  EXPECT_EQ(names[static_cast<std::size_t>(ObservationReadViewV2::plan_trust_suggestions)],
            "plan_trust_suggestions");
  EXPECT_EQ(names[static_cast<std::size_t>(ObservationReadViewV2::api_equivalent_value)],
            "api_equivalent_value");
}

ObservationRequestQuery shared_request_query() {
  ObservationRequestQuery query;
  query.limit = 1;
  return query;
}

ObservationSearchQueryV2 shared_search_query() {
  ObservationSearchQueryV2 query;
  query.keyword = "k";
  return query;
}

// Views that share a record stay apart: the tag is written from the alternative, never from the record.
TEST(ObservationReadIntent, ViewsSharingARecordKeepTheirTag) {
  // Alternatives are picked by index because the record type cannot tell them apart: 2 and 3 take
  // the same request query, 9 and 10 the same search query. The numbers are positions in the view
  // list, so moving a view means changing them here too.
  const std::vector<std::pair<ObservationReadIntentV2, std::string_view>> sharing_rows{
      {ObservationReadIntentV2(std::in_place_index<2>, shared_request_query()), "sessions"},
      {ObservationReadIntentV2(std::in_place_index<3>, shared_request_query()), "timeline"},
      {ObservationReadIntentV2(std::in_place_index<9>, shared_search_query()), "search"},
      {ObservationReadIntentV2(std::in_place_index<10>, shared_search_query()), "session_search"},
      {ObservationReadIntentV2(std::in_place_index<1>), "status"},
      {ObservationReadIntentV2(std::in_place_index<18>), "plan_trust_suggestions"},
  };
  for (const auto& [intent, view] : sharing_rows) {
    const std::string written = codec::to_compact(intent);
    // The closing quote and comma are part of the match, so a view whose name merely begins with
    // the expected text does not pass.
    EXPECT_TRUE(written.starts_with(R"({"view":")" + std::string(view) + "\",")) << written;
    auto read = codec::from_value<ObservationReadIntentV2>(codec::to_value(intent));
    ASSERT_TRUE(read) << written;
    EXPECT_EQ(*read, intent);
    EXPECT_EQ(codec::Codec<ObservationReadIntentV2>::names()[static_cast<std::size_t>(view_of(*read))], view);
  }
  // The two intents hold equal records and differ just in their alternative, so equality has to
  // take the alternative into account. Without that, the round-trip comparison in the loop would
  // accept `sessions` read back as `timeline`. The next line asks the same of two views whose
  // queries are both written as `{}`.
  EXPECT_NE(sharing_rows[0].first, sharing_rows[1].first);
  EXPECT_NE(sharing_rows[4].first, sharing_rows[5].first);
}

TEST(ObservationReadQueries, HomeValueShortensToTheEmptyArray) {
  // Members left off the end of the array become null, so `["seven_days"]` sets the period and
  // nothing else. Three elements are the limit, and a fourth is refused even when it is null.
  check_value_rows<ObservationHomeValueQueryV2>({
      {"{}", R"({"period":null,"session_id":null,"currency":null})"},
      {R"({"period":null,"currency":"EUR"})", R"({"period":null,"session_id":null,"currency":"EUR"})"},
      {R"(["seven_days"])", R"({"period":"seven_days","session_id":null,"currency":null})"},
      {R"(["today","s","",null])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"session_id":1})", "error: invalid type: integer `1`, expected a string"},
      {R"({"limit":1})", "error: unknown field `limit`, expected one of `period`, `session_id`, `currency`"},
  });
  // An empty object and an empty array both give the empty query, but null does not, and `[null]`
  // already counts as one element too many.
  check_value_rows<ObservationStatusQueryV2>({
      {"{}", "{}"},
      {"[]", "{}"},
      {"[null]", "error: invalid length 1, expected fewer elements in array"},
      {"null", "error: invalid type: null, expected struct ObservationStatusQueryV2"},
  });
}

TEST(ObservationReadQueries, ValueReportDefaultsItsGroupingInTheObjectFormOnly) {
  constexpr std::string_view none_report =
      R"({"agent_plan_id":null,"from_ms":null,"to_ms":null,"period":null,"group_by":"none","currency":null,)"
      R"("session_id":null})";
  // Leaving out `group_by` gives `none`, yet an explicit null is an error. The array has no such
  // freedom: five elements fail although the two missing ones, `currency` and `session_id`, could
  // be omitted from the object. Both ends of the i64 range are accepted, and 9223372036854775808,
  // one above the top, is out of range. Plan id, currency and session id are taken as plain text
  // without a check of their form.
  check_value_rows<ObservationValueReportOptionsV2>({
      {"{}", none_report},
      {R"({"agent_plan_id":null,"from_ms":null,"to_ms":null,"period":null,"currency":null,"session_id":null})",
       none_report},
      {R"(["not a plan id",-9223372036854775808,9223372036854775807,"thirty_days","day","XYZ","s/1"])",
       R"({"agent_plan_id":"not a plan id","from_ms":-9223372036854775808,"to_ms":9223372036854775807,)"
       R"("period":"thirty_days","group_by":"day","currency":"XYZ","session_id":"s/1"})"},
      {R"([null,null,null,null,"none"])",
       "error: invalid length 5, expected struct ObservationValueReportOptionsV2 with 7 elements"},
      {R"({"group_by":null})", "error: invalid type: null, expected string or map"},
      {R"({"group_by":"week"})", "error: unknown variant `week`, expected `none` or `day`"},
      {R"({"from_ms":1.5})", "error: invalid type: floating point `1.5`, expected i64"},
      {R"({"to_ms":9223372036854775808})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"from_ms":"1"})", R"(error: invalid type: string "1", expected i64)"},
  });
  // The report's defaults also apply when it is nested, so `{}` inside the array expands to the
  // full report. Both members are required, and a null binding id does not count as given.
  check_value_rows<ApiEquivalentValueOptionsV1>({
      {R"([{},"b"])", R"({"report":)" + std::string(none_report) + R"(,"reference_binding_id":"b"})"},
      {R"({"reference_binding_id":"b"})", "error: missing field `report`"},
      {R"({"report":"r","reference_binding_id":"b"})",
       R"(error: invalid type: string "r", expected struct ObservationValueReportOptionsV2)"},
      {R"({"report":{},"reference_binding_id":null})", "error: invalid type: null, expected a string"},
      {R"([{}])", "error: invalid length 1, expected struct ApiEquivalentValueOptionsV1 with 2 elements"},
  });
}

}  // namespace
}  // namespace norvane_application_api::observation_read
