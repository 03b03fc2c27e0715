#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/agent_effective_state/records.hpp"
#include "norvane/domain/json/codec.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::agent_effective_state {
namespace {

using namespace test_support;
using norvane_domain::agent_plan::AgentPlanId;

// The two optional identifiers are left out when absent instead of being written as null.
TEST(AgentEffectiveStateRequest, WritesThePlanAlwaysAndTheIdentifiersOnlyWhenPresent) {
  AgentEffectiveStateRequestV1 request;
  request.plan_id = AgentPlanId::from_unchecked_text("plan-main");
  EXPECT_EQ(codec::to_compact(request), R"({"plan_id":"plan-main"})");
  request.request_id = "r1";
  EXPECT_EQ(codec::to_compact(request), R"({"plan_id":"plan-main","request_id":"r1"})");
  // An empty string is a present value, so it is written. It also lands before request_id although
  // it was set later: the order comes from the record, not from the assignments.
  request.session_id = "";
  EXPECT_EQ(codec::to_compact(request), R"({"plan_id":"plan-main","session_id":"","request_id":"r1"})");
}

// The reason may be empty but not absent or null.
TEST(AgentEffectiveFact, ReadsFourStatesAndRequiresTheReason) {
  // A state reads from its name or from a map with that name and null, and writes as the name.
  // Names match case exactly, so "Known" fails. A whole fact may also be an array of state and
  // reason, in that order; one value is too few and three are too many, each with its own message.
  check_value_rows<AgentEffectiveFactV1>({
      {R"({"reason":"","state":"unknown"})", R"({"state":"unknown","reason":""})"},
      {R"({"state":{"blocked":null},"reason":"r"})", R"({"state":"blocked","reason":"r"})"},
      {R"(["pending","r"])", R"({"state":"pending","reason":"r"})"},
      {R"({"state":"known"})", "error: missing field `reason`"},
      {R"({"state":"known","reason":null})", "error: invalid type: null, expected a string"},
      {R"({"state":"Known","reason":"r"})",
       "error: unknown variant `Known`, expected one of `known`, `pending`, `blocked`, `unknown`"},
      {R"({"state":{"known":1},"reason":"r"})", "error: invalid type: integer `1`, expected unit"},
      {R"({"state":{},"reason":"r"})", "error: invalid value: map, expected map with a single key"},
      {R"({"state":true,"reason":"r"})", "error: invalid type: boolean `true`, expected string or map"},
      {R"(["known"])", "error: invalid length 1, expected struct AgentEffectiveFactV1 with 2 elements"},
      {R"(["known","r",1])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"state":"known","reason":"r","why":"x"})",
       "error: unknown field `why`, expected `state` or `reason`"},
  });
}

// Actions are plain text here, so an empty action or prerequisite reads without complaint.
TEST(AgentNativeNextAction, RequiresSixMembersAndTakesAnyText) {
  // Serves as input and as expected output, which shows that the written form reads back
  // unchanged. The array row must produce the same text.
  const std::string written = R"({"action":"","actor":"user","surface":"s","effects":[],"prerequisite":"",)"
                              R"("guidance":"g"})";
  // An empty effects list is fine, but null or a missing member is not, since the list has no
  // default.
  check_value_rows<AgentNativeNextActionV1>({
      {written, written},
      {R"(["","user","s",[],"","g"])", written},
      {R"(["","user","s",[],""])",
       "error: invalid length 5, expected struct AgentNativeNextActionV1 with 6 elements"},
      {R"({"action":"","actor":"user","surface":"s","effects":null,"prerequisite":"","guidance":"g"})",
       "error: invalid type: null, expected a sequence"},
      {R"({"action":"","actor":"user","surface":"s","effects":[1],"prerequisite":"","guidance":"g"})",
       "error: invalid type: integer `1`, expected a string"},
      {R"({"action":"","actor":"user","surface":"s","prerequisite":"","guidance":"g"})",
       "error: missing field `effects`"},
  });
}

// A count that was not reported is written as null, while a reported zero stays 0. Merging them
// would turn missing data into a measured value.
TEST(AgentEffectiveUsage, KeepsUnreportedCountsApartFromZero) {
  // The ordinal is a u32: 4294967295 reads and 4294967296 fails. The counts are u64 and keep
  // 18446744073709551615 in full. The array 0 to 5 gives each position its own number, so two
  // swapped members would show. An object may leave out the nullable counts, but an array may not:
  // five values fail. A float such as 2.0 is refused although its value is whole.
  check_value_rows<AgentEffectiveUsageV1>({
      {R"({"attempt_ordinal":1})",
       R"({"attempt_ordinal":1,"input_tokens":null,"output_tokens":null,"cache_read_tokens":null,)"
       R"("cache_write_tokens":null,"reasoning_tokens":null})"},
      {R"({"attempt_ordinal":4294967295,"input_tokens":0,"reasoning_tokens":18446744073709551615})",
       R"({"attempt_ordinal":4294967295,"input_tokens":0,"output_tokens":null,"cache_read_tokens":null,)"
       R"("cache_write_tokens":null,"reasoning_tokens":18446744073709551615})"},
      {"[0,1,2,3,4,5]",
       R"({"attempt_ordinal":0,"input_tokens":1,"output_tokens":2,"cache_read_tokens":3,"cache_write_tokens":4,)"
       R"("reasoning_tokens":5})"},
      {"[0,1,2,3,4]", "error: invalid length 5, expected struct AgentEffectiveUsageV1 with 6 elements"},
      {R"({"attempt_ordinal":4294967296})", "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"attempt_ordinal":-1})", "error: invalid value: integer `-1`, expected u32"},
      {R"({"attempt_ordinal":1,"output_tokens":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"attempt_ordinal":1,"cache_read_tokens":2.0})",
       "error: invalid type: floating point `2.0`, expected u64"},
      {R"({"input_tokens":1})", "error: missing field `attempt_ordinal`"},
  });
}

// Already in the form the writer gives, nulls included, so the input and output helpers can share
// it.
constexpr std::string_view routing_text =
    R"({"state":"recorded","plan_id":"p","plan_revision":"4","display_name":null,"name_state":"recorded"})";

// An evidence record whose start time, model, usage and trailing members vary.
std::string evidence_text(std::string_view started = "-5", std::string_view model = "",
                          std::string_view usage = "[]", std::string_view tail = R"(,"scope":"")") {
  // The model argument is a whole member with its trailing comma, or empty to leave the member
  // out. The tail begins with its own comma, so passing an empty tail drops scope and still gives
  // valid JSON.
  return R"({"session_id":"s","request_id":"r","receipt_id":"","started_at_ms":)" + std::string(started) +
         R"(,"routing_context":)" + std::string(routing_text) + R"(,"served_model_id":"m",)" +
         std::string(model) +
         R"("outcome":"postcommit_partial","facts_complete":false,"publication_revision":"12",)"
         R"("publication_digest":"not a digest","grant_id":"g","grant_generation":18446744073709551615,)"
         R"("usage":)" +
         std::string(usage) + std::string(tail) + "}";
}

// The expected output for evidence_text. Here the model is just the value, such as null or a
// quoted name, because actual_model is written even when the input lacked it. Callers must
// therefore pass different model arguments to the two helpers.
std::string evidence_written(std::string_view started = "-5", std::string_view model = "null",
                             std::string_view usage = "[]") {
  return R"({"session_id":"s","request_id":"r","receipt_id":"","started_at_ms":)" + std::string(started) +
         R"(,"routing_context":)" + std::string(routing_text) + R"(,"served_model_id":"m","actual_model":)" +
         std::string(model) +
         R"(,"outcome":"postcommit_partial","facts_complete":false,"publication_revision":"12",)"
         R"("publication_digest":"not a digest","grant_id":"g","grant_generation":18446744073709551615,)"
         R"("usage":)" +
         std::string(usage) + R"(,"scope":""})";
}

TEST(AgentEffectiveRequestEvidence, CarriesFifteenMembersWithTheirWidths) {
  // The named form of the positional usage entry [2,null,9,null,null,null] used in a row below:
  // ordinal 2, nine output tokens and the rest unreported.
  const std::string one_usage =
      R"([{"attempt_ordinal":2,"input_tokens":null,"output_tokens":9,)"
      R"("cache_read_tokens":null,"cache_write_tokens":null,"reasoning_tokens":null}])";
  // The start time is signed, so the default -5 reads; 9223372036854775807 is the largest i64 and
  // the next integer fails. Every accepted row also carries a grant generation at the u64 maximum
  // and the text "not a digest", showing that reading keeps the full width and does not check the
  // digest's form. A bad ordinal inside usage surfaces with the nested record's own message.
  check_value_rows<AgentEffectiveRequestEvidenceV1>({
      {evidence_text(), evidence_written()},
      {evidence_text("-5", R"("actual_model":null,)"), evidence_written()},
      {evidence_text("9223372036854775807", R"("actual_model":"m2",)", R"([[2,null,9,null,null,null]])"),
       evidence_written("9223372036854775807", R"("m2")", one_usage)},
      {evidence_text("9223372036854775808"),
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {evidence_text("1.0"), "error: invalid type: floating point `1.0`, expected i64"},
      {evidence_text("-5", "", "null"), "error: invalid type: null, expected a sequence"},
      {evidence_text("-5", "", R"([{"attempt_ordinal":4294967296}])"),
       "error: invalid value: integer `4294967296`, expected u32"},
      {evidence_text("-5", "", "[]", ""), "error: missing field `scope`"},
      {evidence_text("-5", "", "[]", R"(,"scope":"","tier":1)"),
       "error: unknown field `tier`, expected one of `session_id`, `request_id`, `receipt_id`, "
       "`started_at_ms`, "
       "`routing_context`, `served_model_id`, `actual_model`, `outcome`, `facts_complete`, "
       "`publication_revision`, `publication_digest`, `grant_id`, `grant_generation`, `usage`, `scope`"},
  });
}

// A state with the given observed request and next actions, and a tail before the closing brace.
std::string state_text(std::string_view observed, std::string_view actions, std::string_view extra = "") {
  // Facts are given partly as objects and partly as arrays, so both forms are read within one
  // state. The observed argument is a whole member with a trailing comma, or empty; the extra text
  // brings its own leading comma.
  return R"({"schema":"x","context_id":"c","plan_id":"","preparation":{"state":"known","reason":""},)"
         R"("native_prerequisites":["pending","p"],"native_loading":{"state":"blocked","reason":"b"},)"
         R"("current_selection":{"state":"unknown","reason":"u"},"request_evidence":{"state":"known","reason":"k"},)" +
         std::string(observed) + R"("search_incomplete":true,"next_actions":)" + std::string(actions) +
         std::string(extra) + "}";
}

// The expected output for state_text, with every fact in object form. The observed argument is a
// bare value here, since the member is written as null when there is no request.
std::string state_written(std::string_view observed, std::string_view actions) {
  return R"({"schema":"x","context_id":"c","plan_id":"","preparation":{"state":"known","reason":""},)"
         R"("native_prerequisites":{"state":"pending","reason":"p"},"native_loading":{"state":"blocked","reason":"b"},)"
         R"("current_selection":{"state":"unknown","reason":"u"},"request_evidence":{"state":"known","reason":"k"},)"
         R"("observed_request":)" +
         std::string(observed) + R"(,"search_incomplete":true,"next_actions":)" + std::string(actions) + "}";
}

// An absent observed request and a null one write the same text.
TEST(AgentEffectiveState, WritesAllElevenMembers) {
  const std::string action =
      R"({"action":"a","actor":"user","surface":"s","effects":["e"],"prerequisite":"",)"
      R"("guidance":""})";
  // All eleven members by position; the null in ninth place is the observed request.
  const std::string positional =
      R"(["x","c","",["known",""],["pending","p"],["blocked","b"],["unknown","u"],["known","k"],null,true,[]])";
  // The ten-value array stops before next_actions and fails, as does the object without that
  // member: the list must be given even when empty. Errors from nested records come through
  // without a path, so a missing scope or actor is reported just as it would be for that record
  // alone.
  check_value_rows<AgentEffectiveStateV1>({
      {state_text("", "[]"), state_written("null", "[]")},
      {state_text(R"("observed_request":null,)", R"([["a","user","s",["e"],"",""]])"),
       state_written("null", "[" + action + "]")},
      {state_text(R"("observed_request":)" + evidence_text() + ",", "[]"),
       state_written(evidence_written(), "[]")},
      {positional, state_written("null", "[]")},
      {R"(["x","c","",["known",""],["pending","p"],["blocked","b"],["unknown","u"],["known","k"],null,true])",
       "error: invalid length 10, expected struct AgentEffectiveStateV1 with 11 elements"},
      {R"({"schema":"x","context_id":"c","plan_id":"","preparation":{"state":"known","reason":""},)"
       R"("native_prerequisites":["pending","p"],"native_loading":{"state":"blocked","reason":"b"},)"
       R"("current_selection":{"state":"unknown","reason":"u"},"request_evidence":{"state":"known","reason":"k"},)"
       R"("search_incomplete":true})",
       "error: missing field `next_actions`"},
      {state_text("", "null"), "error: invalid type: null, expected a sequence"},
      {state_text(R"("observed_request":)" + evidence_text("-5", "", "[]", "") + ",", "[]"),
       "error: missing field `scope`"},
      {state_text("", "[]", R"(,"note":1)"),
       "error: unknown field `note`, expected one of `schema`, `context_id`, `plan_id`, `preparation`, "
       "`native_prerequisites`, `native_loading`, `current_selection`, `request_evidence`, "
       "`observed_request`, "
       "`search_incomplete`, `next_actions`"},
      {state_text("", R"([{"action":"a"}])"), "error: missing field `actor`"},
  });
}

// The round trip compares text, so order, nulls and left-out members must all match the reply.
TEST(AgentEffectiveState, StandinStatusCarriesAWellFormedEffectiveState) {
  const auto status = parsed(standin_fixture("GetAgentConnectionStatus.json"));
  const auto effective = standin_member(status, "effective");
  EXPECT_EQ(from_value_written<AgentEffectiveStateV1>(effective), effective);
  // Read a second time to look at the fields themselves, which the text comparison does not do.
  const auto record = codec::from_value<AgentEffectiveStateV1>(parsed(effective));
  // These two stop the test on failure, because the lines after them dereference the record and
  // its observed request.
  ASSERT_TRUE(record);
  ASSERT_TRUE(record->observed_request);
  EXPECT_EQ(record->observed_request->usage.size(), 1u);
  // The reply holds both cases in one entry: cache reads were not reported, while output tokens
  // were reported as zero.
  EXPECT_FALSE(record->observed_request->usage[0].cache_read_tokens);
  EXPECT_EQ(record->observed_request->usage[0].output_tokens, 0u);
}

}  // namespace
}  // namespace norvane_application_api::agent_effective_state
