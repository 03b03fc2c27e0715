/*
 * Pins how the analysis query and its time input are read from JSON and written back. The tests
 * hand rows to shared checkers, pairing an input with the exact text it must be written as, or
 * with an `error: ` message. One nearly empty and one fully populated text serve as expected
 * output, and two small helpers build inputs and outputs for the `switches` view. Rows compare
 * whole strings, so key order and the choice between a null and a missing key count as much as the
 * values.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/observation/analysis.hpp"
#include "norvane/domain/testing/records.hpp"

// The written analysis query is digested with the read request that carries it, so the tables pin which
// keys are written as null, which are left out, and the exact text of a fully populated query.
namespace norvane_domain::observation::analysis {
namespace {

using testing::check_buffered_rows;
using testing::check_value_rows;

// A query given only its view is written like this: `time` stays as an empty object, `limit` falls
// back to 50 and the unset members become null. `bare_switches` edits this text by character
// offset, so `view` has to remain the first key.
constexpr const char* bare_routing =
    R"({"view":"routing","time":{},"analysis_scope":null,"session_id":null,"request_id":null,"plan_id":null,)"
    R"("agent_id":null,"query":null,"basis":null,"group_by":null,"currency":null,"valuation_kind":null,)"
    R"("reference_binding_id":null,"limit":50,"cursor":null})";

// Every member is set, with `limit` at the top of its 16-bit range. `to_ms` (-10) lies before
// `from_ms` (-5), which shows that reading accepts negative times and does not compare the two.
// `basis` spells its value with a hyphen while `valuation_kind` uses an underscore.
constexpr const char* full =
    R"({"view":"cost_ranking","include_decision_failure":true,)"
    R"("time":{"period":"30d","day":"2026-12-01","from_ms":-5,"to_ms":-10},"analysis_scope":"scope",)"
    R"("session_id":"s","request_id":"r","plan_id":"p","agent_id":"a","query":"q","basis":"api-equivalent",)"
    R"("group_by":"request","currency":"EUR","valuation_kind":"api_equivalent","reference_binding_id":"b",)"
    R"("limit":65535,"cursor":"c"})";

// Puts the comma after the view itself, so `members` must hold at least one member; an empty
// string would leave a trailing comma and invalid JSON.
std::string with_view(const std::string& members) { return R"({"view":"switches",)" + members + "}"; }

// Offset 9 is just past `{"view":"`, and 7 is the length of `routing`. The new name is one
// character longer, which shifts what follows, so `limit` is then found by searching. The 10
// replaced characters are `"limit":50` without the comma. If the bare text lost that piece, `find`
// would give `npos` and `replace` would throw.
std::string bare_switches(const std::string& limit = "50") {
  std::string text = std::string(bare_routing).replace(9, 7, "switches");
  return text.replace(text.find(R"("limit":50)"), 10, R"("limit":)" + limit);
}

// The array form has sixteen positions, since the flag keeps its place between `view` and `time`
// even though a false flag is not written. Trailing positions may be missing: `["switches"]` takes
// defaults for the other fifteen, but `[]` fails because `view` has none. A default covers absence
// only, so null for the flag or for `time` is refused.
TEST(AnalysisQuery, FifteenKeysWrittenFlagOnlyWhenTrue) {
  check_value_rows<ObservationAnalysisQueryV1>({
      {R"({"view":"routing"})", bare_routing},
      {R"({"view":"routing","include_decision_failure":false,"time":[],"limit":50,"cursor":null})", bare_routing},
      {full, full},
      {R"(["switches"])", bare_switches()},
      {R"(["switches",true,{"period":"7d"}])",
       R"({"view":"switches","include_decision_failure":true,"time":{"period":"7d"},"analysis_scope":null,)"
       R"("session_id":null,"request_id":null,"plan_id":null,"agent_id":null,"query":null,"basis":null,)"
       R"("group_by":null,"currency":null,"valuation_kind":null,"reference_binding_id":null,"limit":50,)"
       R"("cursor":null})"},
      {R"(["cost_ranking",true,["30d","2026-12-01",-5,-10],"scope","s","r","p","a","q","api-equivalent",)"
       R"("request","EUR","api_equivalent","b",65535,"c"])",
       full},
      {"[]", "error: invalid length 0, expected struct ObservationAnalysisQueryV1 with 16 elements"},
      {R"(["switches",false,{},null,null,null,null,null,null,null,null,null,null,null,50,null,null])",
       "error: invalid length 17, expected fewer elements in array"},
      {R"(["switches",null])", "error: invalid type: null, expected a boolean"},
      {R"(["switches",false,null])", "error: invalid type: null, expected struct AnalysisTimeInputV1"},
      {"{}", "error: missing field `view`"},
      {R"("routing")", "error: invalid type: string \"routing\", expected struct ObservationAnalysisQueryV1"},
  });
}

TEST(AnalysisQuery, MembersReadExactly) {
  for (const char* limit : {"0", "65535"}) {
    // Both ends of the unsigned 16-bit range must survive unchanged; in particular 0 is kept and
    // not replaced by the default of 50.
    EXPECT_EQ(testing::from_value_written<ObservationAnalysisQueryV1>(with_view(std::string(R"("limit":)") + limit)),
              bare_switches(limit));
  }
  // Values are not converted to fit: 50.0 and "50" are refused for `limit`, and so is
  // 9223372036854775808 for `from_ms`, one more than a signed 64-bit integer holds. Swapping the
  // hyphen and underscore spellings of `basis` and `valuation_kind` fails too. Unknown keys are
  // errors at both levels, so `period` is accepted inside `time` but not beside it.
  check_value_rows<ObservationAnalysisQueryV1>({
      {with_view(R"("limit":65536)"), "error: invalid value: integer `65536`, expected u16"},
      {with_view(R"("limit":-1)"), "error: invalid value: integer `-1`, expected u16"},
      {with_view(R"("limit":50.0)"), "error: invalid type: floating point `50.0`, expected u16"},
      {with_view(R"("limit":"50")"), "error: invalid type: string \"50\", expected u16"},
      {with_view(R"("limit":null)"), "error: invalid type: null, expected u16"},
      {with_view(R"("basis":"api_equivalent")"),
       "error: unknown variant `api_equivalent`, expected `recorded` or `api-equivalent`"},
      {with_view(R"("valuation_kind":"api-equivalent")"),
       "error: unknown variant `api-equivalent`, expected `usage_estimate` or `api_equivalent`"},
      {with_view(R"("group_by":1)"), "error: invalid type: integer `1`, expected string or map"},
      {R"({"view":"analysis"})",
       "error: unknown variant `analysis`, expected one of `conversations`, `conversation`, `routing`, "
       "`switches`, `cost_ranking`, `savings_summary`"},
      {R"({"view":"Routing"})",
       "error: unknown variant `Routing`, expected one of `conversations`, `conversation`, `routing`, "
       "`switches`, `cost_ranking`, `savings_summary`"},
      {R"({"view":null})", "error: invalid type: null, expected string or map"},
      {with_view(R"("time":null)"), "error: invalid type: null, expected struct AnalysisTimeInputV1"},
      {with_view(R"("time":{"week":1})"),
       "error: unknown field `week`, expected one of `period`, `day`, `from_ms`, `to_ms`"},
      {with_view(R"("time":{"period":"7D"})"),
       "error: unknown variant `7D`, expected one of `today`, `yesterday`, `7d`, `30d`"},
      {with_view(R"("time":{"from_ms":9223372036854775808})"),
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {with_view(R"("time":{"to_ms":1.5})"), "error: invalid type: floating point `1.5`, expected i64"},
      {with_view(R"("time":[null,null,null,null,null])"), "error: invalid length 5, expected fewer elements in array"},
      {with_view(R"("period":"today")"), "error: unknown field `period`, expected one of `view`, "
                                         "`include_decision_failure`, `time`, `analysis_scope`, `session_id`, "
                                         "`request_id`, `plan_id`, `agent_id`, `query`, `basis`, `group_by`, "
                                         "`currency`, `valuation_kind`, `reference_binding_id`, `limit`, `cursor`"},
      {with_view(R"("session_id":7)"), "error: invalid type: integer `7`, expected a string"},
  });
}

// Unlike the query around it, the time input writes no nulls: null and absent both end up as a
// missing key. Written order is fixed whatever the input order, so `to_ms` before `period` comes
// out reversed, and in `[null,"d"]` the second position is `day`.
TEST(AnalysisTimeInput, OnlySetMembersWritten) {
  check_value_rows<AnalysisTimeInputV1>({
      {"{}", "{}"},
      {"[]", "{}"},
      {R"({"to_ms":1,"period":"today"})", R"({"period":"today","to_ms":1})"},
      {R"([null,"d"])", R"({"day":"d"})"},
      {R"({"period":null,"day":null})", "{}"},
  });
}

// An empty `session_id` must stay distinct from none, and `a//b` must not be tidied, or the round
// trip through a JSON value would no longer compare equal.
TEST(AnalysisQuery, StringsTakenAsGivenAndBufferedReadAlike) {
  ObservationAnalysisQueryV1 query;
  query.view = AnalysisViewV1::conversation;
  query.session_id = "";
  query.request_id = "a//b";
  auto back = json::codec::from_value<ObservationAnalysisQueryV1>(json::codec::to_value(query));
  // Stops the test when reading failed, since the next line dereferences the result.
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, query);
  // Repeats rows from the earlier table through buffered content, with the same texts and the same
  // error expected.
  check_buffered_rows<ObservationAnalysisQueryV1>({
      {full, full},
      {R"(["switches",true,{"period":"7d"}])",
       R"({"view":"switches","include_decision_failure":true,"time":{"period":"7d"},"analysis_scope":null,)"
       R"("session_id":null,"request_id":null,"plan_id":null,"agent_id":null,"query":null,"basis":null,)"
       R"("group_by":null,"currency":null,"valuation_kind":null,"reference_binding_id":null,"limit":50,)"
       R"("cursor":null})"},
      {"[]", "error: invalid length 0, expected struct ObservationAnalysisQueryV1 with 16 elements"},
  });
}

}  // namespace
}  // namespace norvane_domain::observation::analysis
