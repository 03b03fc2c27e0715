/*
 * Pins the JSON forms of the plan quality samples query and of the two filters it can carry, the
 * trust row and the execution identity. Fixed texts give a full and a bare form for each, and the
 * full query embeds the full filters, so a change to a filter's text also changes the query's.
 * Tables compare object, array and buffered input with those texts or with exact errors. Most
 * variations are made by editing a full text or turning its leading members into an array, which
 * keeps the rows tied to the declared order.
 */
#include <gtest/gtest.h>

#include <string>

#include "metadata_rows.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/observation/plan_quality.hpp"
#include "norvane/domain/testing/records.hpp"

// The samples query leaves out what is none (but writes `competence` as null and always writes
// `unrated_only` and `limit`); its trust-row and execution filters write every member. These written
// texts are what the registered read digests.
namespace norvane_domain::observation::plan_quality {
namespace {

using testing::check_buffered_rows;
using testing::check_text_rows;
using testing::check_value_rows;
using testing::edited;
using testing::positional;

// The full form sets all seven members and is the base from which most edited and positional rows
// are made.
constexpr const char* quality_row_written =
    R"({"branch_id":"b","group":"regular","model_configuration_id":"m","reasoning_profile_id":"r",)"
    R"("attribution":"mixed","group_by_executor":true,"executor":"e"})";
// Bare still means seven keys: the four optional members appear as null, and the three required
// ones, `branch_id`, `attribution` and `group_by_executor`, carry values.
constexpr const char* quality_row_bare =
    R"({"branch_id":"b","group":null,"model_configuration_id":null,"reasoning_profile_id":null,)"
    R"("attribution":"single","group_by_executor":true,"executor":null})";
// Both numbers sit at the top of their ranges, 65535 for 16 bits and 18446744073709551615 for 64,
// so a narrower or signed type would fail to carry them. The selected and executed branches differ
// (`b1`, `b2`) so that swapping them shows.
constexpr const char* quality_execution_written =
    R"({"group":"primary","candidate_index":65535,"plan_revision":18446744073709551615,)"
    R"("selected_branch_id":"b1","executed_branch_id":"b2","model_configuration_id":"m","profile_digest":"d",)"
    R"("attribution":"unknown"})";
// Just `plan_revision` and `attribution` are required; the remaining six members are null here.
constexpr const char* quality_execution_bare =
    R"({"group":null,"candidate_index":null,"plan_revision":3,"selected_branch_id":null,)"
    R"("executed_branch_id":null,"model_configuration_id":null,"profile_digest":null,"attribution":"mixed"})";
// The smallest written query. `limit` is 20 because the inputs give it, not through a default.
constexpr const char* quality_query_bare = R"({"competence":null,"unrated_only":false,"limit":20})";

// Every member set: the whole written form, pinned.
const std::string quality_query_full =
    std::string(R"({"execution_group":"primary","selection_reason":"low_competence","segment_ids":["s1","s2"],)"
                R"("executor":"codex","trust_row":)") +
    quality_row_written +
    R"(,"include_routing_observations":true,"competence":"below_floor","plan_id":"p","session_id":"s",)"
    R"("segment_id":"g","plan_revision":18446744073709551615,"model_configuration_id":"m","execution":)" +
    quality_execution_written +
    R"(,"unrated_only":true,"from_ms":-1,"to_ms":9223372036854775807,"score_gt":-0.5,"score_lt":1.0,)"
    R"("limit":65535,"cursor":"c"})";

// The nineteen leading positions at their absent values, then `limit` 20.
constexpr const char* quality_query_short_array =
    R"([null,null,[],null,null,false,null,null,null,null,null,null,null,false,null,null,null,null,20])";

// A member that may be missing from an object still needs its place in an array: `["b"]` fails at
// length 1, although `group` is optional by name. So six positions are too few and eight too many.
// Null is accepted for the optional members but not for the required three. A group given as
// `{"primary":null}` is read and then written as the plain string.
TEST(PlanTrustRowFilter, EveryMemberWrittenAndSevenPositions) {
  check_value_rows<PlanTrustRowFilterV1>({
      {R"({"branch_id":"b","attribution":"single","group_by_executor":true})", quality_row_bare},
      {R"({"group_by_executor":true,"attribution":"single","group":null,"branch_id":"b"})", quality_row_bare},
      {R"(["b",null,null,null,"single",true,null])", quality_row_bare},
      {quality_row_written, quality_row_written},
      {positional(quality_row_written, 7), quality_row_written},
      {edited(quality_row_written, {{"group", R"({"primary":null})"}}),
       edited(quality_row_written, {{"group", R"("primary")"}})},
      {positional(quality_row_written, 6),
       "error: invalid length 6, expected struct PlanTrustRowFilterV1 with 7 elements"},
      {R"(["b"])", "error: invalid length 1, expected struct PlanTrustRowFilterV1 with 7 elements"},
      {R"(["b",null,null,null,"single",true,null,null])", "error: invalid length 8, expected fewer elements in array"},
      // Required members are reported one at a time, in declaration order.
      {"{}", "error: missing field `branch_id`"},
      {R"({"group_by_executor":true})", "error: missing field `branch_id`"},
      {R"({"branch_id":"b","group_by_executor":true})", "error: missing field `attribution`"},
      {R"({"branch_id":"b","attribution":"mixed"})", "error: missing field `group_by_executor`"},
      {edited(quality_row_written, {{"branch_id", "null"}}), "error: invalid type: null, expected a string"},
      {edited(quality_row_written, {{"attribution", "null"}}),
       "error: invalid type: null, expected string or map"},
      {edited(quality_row_written, {{"attribution", R"("all")"}}),
       "error: unknown variant `all`, expected one of `single`, `mixed`, `unknown`"},
      {edited(quality_row_written, {{"group", R"("economy")"}}),
       "error: unknown variant `economy`, expected `regular` or `primary`"},
      {edited(quality_row_written, {{"group_by_executor", "null"}}),
       "error: invalid type: null, expected a boolean"},
      {edited(quality_row_written, {{"plan_id", R"("p")"}}),
       "error: unknown field `plan_id`, expected one of `branch_id`, `group`, `model_configuration_id`, "
       "`reasoning_profile_id`, `attribution`, `group_by_executor`, `executor`"},
      {R"("b")", "error: invalid type: string \"b\", expected struct PlanTrustRowFilterV1"},
  });
}

// The array form takes exactly eight positions, with null holding the place of an absent member.
// Zero is a value and not none: `candidate_index` 0 is written as 0. Numbers are read strictly, so
// 65536 does not wrap to 0 in the 16-bit index, and 3.0 is refused for `plan_revision` although it
// is a whole number.
TEST(PlanQualityExecutionIdentity, EveryMemberWrittenAndEightPositions) {
  check_value_rows<PlanQualityExecutionIdentity>({
      {R"({"plan_revision":3,"attribution":"mixed"})", quality_execution_bare},
      {R"([null,null,3,null,null,null,null,"mixed"])", quality_execution_bare},
      {quality_execution_written, quality_execution_written},
      {positional(quality_execution_written, 8), quality_execution_written},
      {edited(quality_execution_written, {{"candidate_index", "0"}, {"plan_revision", "0"}}),
       edited(quality_execution_written, {{"candidate_index", "0"}, {"plan_revision", "0"}})},
      {positional(quality_execution_written, 7),
       "error: invalid length 7, expected struct PlanQualityExecutionIdentity with 8 elements"},
      {R"([null,null,3,null,null,null,null,"mixed",null])", "error: invalid length 9, expected fewer elements in array"},
      {R"({"attribution":"mixed"})", "error: missing field `plan_revision`"},
      {"{}", "error: missing field `plan_revision`"},
      {R"({"plan_revision":3})", "error: missing field `attribution`"},
      {edited(quality_execution_written, {{"candidate_index", "65536"}}),
       "error: invalid value: integer `65536`, expected u16"},
      {edited(quality_execution_written, {{"candidate_index", "-1"}}),
       "error: invalid value: integer `-1`, expected u16"},
      {edited(quality_execution_written, {{"plan_revision", "-1"}}),
       "error: invalid value: integer `-1`, expected u64"},
      {edited(quality_execution_written, {{"plan_revision", "null"}}), "error: invalid type: null, expected u64"},
      {edited(quality_execution_written, {{"plan_revision", "3.0"}}),
       "error: invalid type: floating point `3.0`, expected u64"},
      {edited(quality_execution_written, {{"revision", "3"}}),
       "error: unknown field `revision`, expected one of `group`, `candidate_index`, `plan_revision`, "
       "`selected_branch_id`, `executed_branch_id`, `model_configuration_id`, `profile_digest`, `attribution`"},
      {"true", "error: invalid type: boolean `true`, expected struct PlanQualityExecutionIdentity"},
  });
}

// Giving a default explicitly must yield the same text as leaving the member out: an empty
// `segment_ids`, a false routing flag and null options all reduce to the bare query. The nested
// filters keep their own rule, so an absent `trust_row` disappears, while one that is present is
// written with its nulls inside.
TEST(PlanQualitySamplesQuery, WrittenWithItsOwnOmissions) {
  // The input row names the flag before the segments; the expected text has them in declared
  // order, with `competence` and the rest following.
  const std::string with_both = R"({"segment_ids":["a"],"include_routing_observations":true,)"
                                R"("competence":null,"unrated_only":false,"limit":20})";
  // Scores are floating point, so 1 and 1.0 read as the same number and are both written as `1.0`.
  // Since the written text is digested, the two spellings must not lead to different texts.
  const std::string score_one = R"({"competence":null,"unrated_only":false,"score_gt":1.0,"limit":20})";
  // Empty strings are values and stay in the text, unlike none, which drops the key. A `limit` of
  // 0 is likewise kept.
  const std::string empty_strings = R"({"executor":"","competence":null,"plan_id":"","unrated_only":false,)"
                                    R"("limit":0,"cursor":""})";
  check_value_rows<PlanQualitySamplesQuery>({
      {R"({"limit":20})", quality_query_bare},
      {quality_query_full, quality_query_full},
      {R"({"limit":20,"competence":null,"segment_ids":[],"include_routing_observations":false,)"
       R"("unrated_only":false,"cursor":null,"trust_row":null,"execution":null,"score_lt":null})",
       quality_query_bare},
      {R"({"limit":20,"include_routing_observations":true,"segment_ids":["a"]})", with_both},
      {R"({"limit":20,"score_gt":1})", score_one},
      {R"({"limit":20,"score_gt":1.0})", score_one},
      {R"({"limit":0,"executor":"","plan_id":"","cursor":""})", empty_strings},
      {R"({"limit":20,"competence":{"meets_floor":null}})",
       R"({"competence":"meets_floor","unrated_only":false,"limit":20})"},
      {R"({"limit":20,"trust_row":["b",null,null,null,"single",true,null]})",
       std::string(R"({"trust_row":)") + quality_row_bare + R"(,"competence":null,"unrated_only":false,"limit":20})"},
      {R"({"limit":20,"execution":{"plan_revision":3,"attribution":"mixed"}})",
       std::string(R"({"competence":null,"execution":)") + quality_execution_bare +
           R"(,"unrated_only":false,"limit":20})"},
  });
}

// The eighteen members before `limit` take their absent values when the array ends early, and
// `limit` at index 18 has none to take. That is why `[]`, `["primary"]` and an eighteen-element
// array report the same length. `cursor` comes last and is optional, so nineteen elements suffice.
// Ending early is not the same as giving null: null is refused at the third position, which needs
// a list, and at the sixth, which needs a boolean.
TEST(PlanQualitySamplesQuery, ArrayFormOfNineteenOrTwenty) {
  // Dropping `cursor` from the full text gives what nineteen positions must be written as, because
  // a missing cursor leaves no key behind.
  const std::string full_without_cursor = edited(quality_query_full, {}, {"cursor"});
  check_value_rows<PlanQualitySamplesQuery>({
      {quality_query_short_array, quality_query_bare},
      {positional(quality_query_full, 20), quality_query_full},
      {positional(quality_query_full, 19), full_without_cursor},
      // A short array fails at `limit`'s position, whatever its length.
      {positional(quality_query_full, 18),
       "error: invalid length 18, expected struct PlanQualitySamplesQuery with 20 elements"},
      {"[]", "error: invalid length 18, expected struct PlanQualitySamplesQuery with 20 elements"},
      {R"(["primary"])", "error: invalid length 18, expected struct PlanQualitySamplesQuery with 20 elements"},
      {positional(edited(quality_query_full, {{"extra", "1"}}), 21),
       "error: invalid length 21, expected fewer elements in array"},
      {R"([null,null,null,null,null,false,null,null,null,null,null,null,null,false,null,null,null,null,20])",
       "error: invalid type: null, expected a sequence"},
      {R"([null,null,[],null,null,null,null,null,null,null,null,null,null,false,null,null,null,null,20])",
       "error: invalid type: null, expected a boolean"},
  });
  // Buffered reading must apply the same absent values and report the same position: `[]` gives
  // length 18 here too.
  check_buffered_rows<PlanQualitySamplesQuery>({
      {quality_query_short_array, quality_query_bare},
      {R"({"limit":20})", quality_query_bare},
      {quality_query_full, quality_query_full},
      {"[]", "error: invalid length 18, expected struct PlanQualitySamplesQuery with 20 elements"},
  });
}

// Only `limit` must be given, so the smallest failing object is `{}` and most other rows supply 20
// to reach the member they test. Null does not stand for the default of a list or a flag. Errors
// inside the nested filters come through in the filter's own words: `[null,null,3]` for
// `execution` stops at length 3 and names the identity's eight elements, not the query's twenty.
TEST(PlanQualitySamplesQuery, RefusesWhatItCannotHold) {
  check_value_rows<PlanQualitySamplesQuery>({
      {"{}", "error: missing field `limit`"},
      {edited(quality_query_full, {}, {"limit"}), "error: missing field `limit`"},
      {R"({"limit":65536})", "error: invalid value: integer `65536`, expected u16"},
      {R"({"limit":-1})", "error: invalid value: integer `-1`, expected u16"},
      {R"({"limit":1.5})", "error: invalid type: floating point `1.5`, expected u16"},
      {R"({"limit":null})", "error: invalid type: null, expected u16"},
      {R"({"limit":20,"from_ms":9223372036854775808})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"limit":20,"to_ms":1.0})", "error: invalid type: floating point `1.0`, expected i64"},
      {R"({"limit":20,"plan_revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"limit":20,"score_lt":"1"})", "error: invalid type: string \"1\", expected f64"},
      {R"({"limit":20,"competence":"high"})", "error: unknown variant `high`, expected `below_floor` or `meets_floor`"},
      {R"({"limit":20,"competence":"Below_floor"})",
       "error: unknown variant `Below_floor`, expected `below_floor` or `meets_floor`"},
      {R"({"limit":20,"execution_group":"economy"})", "error: unknown variant `economy`, expected `regular` or `primary`"},
      {R"({"limit":20,"selection_reason":"chance"})",
       "error: unknown variant `chance`, expected one of `simple_task`, `complex_task`, `low_competence`, "
       "`degree_unavailable`, `extension_decision`, `decision_unavailable`, `single_group`, `decision_fallback`, "
       "`availability_relay`, `heuristic`"},
      {R"({"limit":20,"segment_ids":null})", "error: invalid type: null, expected a sequence"},
      {R"({"limit":20,"segment_ids":[null]})", "error: invalid type: null, expected a string"},
      {R"({"limit":20,"unrated_only":null})", "error: invalid type: null, expected a boolean"},
      {R"({"limit":20,"include_routing_observations":1})", "error: invalid type: integer `1`, expected a boolean"},
      {R"({"limit":20,"executor":7})", "error: invalid type: integer `7`, expected a string"},
      {R"({"limit":20,"trust_row":"b"})", "error: invalid type: string \"b\", expected struct PlanTrustRowFilterV1"},
      {R"({"limit":20,"trust_row":{"branch_id":"b","attribution":"single"}})",
       "error: missing field `group_by_executor`"},
      {R"({"limit":20,"execution":[null,null,3]})",
       "error: invalid length 3, expected struct PlanQualityExecutionIdentity with 8 elements"},
      {R"({"limit":20,"request_id":"r"})",
       "error: unknown field `request_id`, expected one of `execution_group`, `selection_reason`, `segment_ids`, "
       "`executor`, `trust_row`, `include_routing_observations`, `competence`, `plan_id`, `session_id`, "
       "`segment_id`, `plan_revision`, `model_configuration_id`, `execution`, `unrated_only`, `from_ms`, `to_ms`, "
       "`score_gt`, `score_lt`, `limit`, `cursor`"},
      {R"("p")", "error: invalid type: string \"p\", expected struct PlanQualitySamplesQuery"},
      {"null", "error: invalid type: null, expected struct PlanQualitySamplesQuery"},
  });
  // A repeated key is an error even when both values agree, as with `limit` given as 20 twice, so
  // neither occurrence silently wins. The second row shows that the same holds for a key repeated
  // inside the nested trust row.
  check_text_rows<PlanQualitySamplesQuery>({
      {R"({"limit":20,"limit":20})", "error: duplicate field `limit`"},
      {R"({"limit":20,"trust_row":{"branch_id":"b","branch_id":"b","attribution":"single","group_by_executor":true}})",
       "error: duplicate field `branch_id`"},
  });
}

}  // namespace
}  // namespace norvane_domain::observation::plan_quality
