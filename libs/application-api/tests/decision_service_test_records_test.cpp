// The decision-service test: the front end's request, the third-version payload built from it, and the two
// results with their schema pins, outcome and failure codes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/decision_connection/service_test.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::decision_connection {
namespace {

using namespace norvane_application_api::test_support;

// Each row pairs an input with the text it should come back as, or with the error it should give.
// The members go out as id, revision, digest whatever order they arrive in. The digest is taken as
// plain text: "not a digest" reads without complaint, so a caller that needs a real digest must
// check it elsewhere.
TEST(DecisionServiceTestRequest, ReadsThreeRequiredMembersByNameOrPosition) {
  constexpr std::string_view written = R"({"id":"judge","revision":3,"expected_configuration_digest":"not a digest"})";
  // The array form has to match the member count exactly, and the two ways of missing it read
  // differently: two elements report the struct and its 3 elements, four report "fewer elements".
  // The unknown-field row uses the flag that belongs to the version-three payload, which shows
  // that the front end cannot set it through this request. Adding a member to the record changes
  // the element count and the list of names in these errors.
  check_value_rows<DecisionServiceTestRequestV2>({
      {R"({"expected_configuration_digest":"not a digest","revision":3,"id":"judge"})", written},
      {R"(["judge",3,"not a digest"])", written},
      {R"(["judge",3])", "error: invalid length 2, expected struct DecisionServiceTestRequestV2 with 3 elements"},
      {R"(["judge",3,"d",null])", "error: invalid length 4, expected fewer elements in array"},
      {R"({"id":"judge","revision":-1,"expected_configuration_digest":"d"})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"id":"judge","revision":"3","expected_configuration_digest":"d"})",
       R"(error: invalid type: string "3", expected u64)"},
      {R"({"id":"judge","revision":3})", "error: missing field `expected_configuration_digest`"},
      {R"({"revision":3,"expected_configuration_digest":"d"})", "error: missing field `id`"},
      {R"({"id":"judge","revision":3,"expected_configuration_digest":"d","include_decision_failure":true})",
       "error: unknown field `include_decision_failure`, expected one of `id`, `revision`, "
       "`expected_configuration_digest`"},
      {"null", "error: invalid type: null, expected struct DecisionServiceTestRequestV2"},
  });
}

// The third-version payload is the front end's request with the detailed failure asked for; a payload that
// does not ask for it is written with the request's members alone.
TEST(DecisionServiceTestRequest, VersionThreePayloadAddsTheFailureDetailFlag) {
  const auto request = read_value_record<DecisionServiceTestRequestV2>(R"(["judge",3,"sha256:abc"])");
  // The factory keeps the request whole inside the payload and turns the flag on, so the equality
  // check covers the three members at once.
  const auto payload = DecisionServiceNetworkTestRequestV3::asking_failure_detail(request);
  EXPECT_EQ(payload.request, request);
  EXPECT_TRUE(payload.include_decision_failure);
  // The payload is written flat: the request's members stand at the top level with the flag after
  // them, not under a nested "request" object.
  EXPECT_EQ(json::to_compact(codec::to_value(payload)),
            R"({"id":"judge","revision":3,"expected_configuration_digest":"sha256:abc","include_decision_failure":true})");
  EXPECT_EQ(json::to_compact(codec::to_value(DecisionServiceNetworkTestRequestV3{request, false})),
            json::to_compact(codec::to_value(request)));
  // Pins the request's own text. The check before it compares two computed texts, which could
  // change together without failing; this literal would catch that.
  EXPECT_EQ(json::to_compact(codec::to_value(request)),
            R"({"id":"judge","revision":3,"expected_configuration_digest":"sha256:abc"})");
}

// The settled written form: optional members that are absent appear as null, in table order, so
// the text reads and writes back unchanged. Later tests edit it by searching for fragments such as
// "passed" in quotes or "failure_code":null, and the version-3 tests embed it as their check. A
// change of wording here has to keep those fragments findable.
constexpr std::string_view passed_result =
    R"({"schema":"norvane.decision-service-test-result/v2","outcome":"passed","failure_code":null,)"
    R"("duration_millis":null,"tested_configuration_digest":"c","tested_credential_state_revision":null})";

// A version-2 result of `members` after the schema.
std::string result_v2_with(std::string_view members) {
  // The comma after the schema is already supplied, so `members` must be non-empty and must not
  // start with one. The version-3 helper further down works the other way round.
  return R"({"schema":"norvane.decision-service-test-result/v2",)" + std::string(members) + "}";
}

TEST(DecisionServiceTestResultV2, WritesItsOptionalMembersAsNull) {
  // The duration is 2^64 - 1, the largest value a u64 holds. The members are already in written
  // order, which lets the same text serve as input and expected output.
  const std::string full =
      result_v2_with(R"("outcome":"failed","failure_code":"DECISION_TIMEOUT","duration_millis":18446744073709551615,)"
                     R"("tested_configuration_digest":"c","tested_credential_state_revision":"r")");
  // Optional members may be left out of an object but not out of an array: five elements fail
  // although the sixth could be null. An outcome reads as a string or as a one-key map with null,
  // so {"failed":null} is written back as "failed". That row also has no failure code, which shows
  // that the record does not demand one for a failed outcome. A null outcome is a type error,
  // while an absent one is a missing field.
  check_value_rows<DecisionServiceTestResultV2>({
      {result_v2_with(R"("outcome":"passed","tested_configuration_digest":"c")"), passed_result},
      {passed_result, passed_result},
      {full, full},
      {R"(["norvane.decision-service-test-result/v2","passed",null,null,"c",null])", passed_result},
      {R"(["norvane.decision-service-test-result/v2","passed",null,null,"c"])",
       "error: invalid length 5, expected struct DecisionServiceTestResultV2 with 6 elements"},
      {R"(["norvane.decision-service-test-result/v2","passed",null,null,"c",null,null])",
       "error: invalid length 7, expected fewer elements in array"},
      {result_v2_with(R"("outcome":{"failed":null},"tested_configuration_digest":"c")"),
       replaced(passed_result, R"("passed")", R"("failed")")},
      {result_v2_with(R"("outcome":"Passed","tested_configuration_digest":"c")"),
       "error: unknown variant `Passed`, expected `passed` or `failed`"},
      {result_v2_with(R"("outcome":null,"tested_configuration_digest":"c")"),
       "error: invalid type: null, expected string or map"},
      {result_v2_with(R"("outcome":"passed")"), "error: missing field `tested_configuration_digest`"},
      {result_v2_with(R"("tested_configuration_digest":"c")"), "error: missing field `outcome`"},
      {result_v2_with(R"("outcome":"passed","tested_configuration_digest":"c","duration_millis":-1)"),
       "error: invalid value: integer `-1`, expected u64"},
      {result_v2_with(R"("outcome":"passed","tested_configuration_digest":"c","network":null)"),
       "error: unknown field `network`, expected one of `schema`, `outcome`, `failure_code`, `duration_millis`, "
       "`tested_configuration_digest`, `tested_credential_state_revision`"},
      {R"({"outcome":"passed","tested_configuration_digest":"c"})", "error: missing field `schema`"},
      {"[]", "error: invalid length 0, expected struct DecisionServiceTestResultV2 with 6 elements"},
      {"1", "error: invalid type: integer `1`, expected struct DecisionServiceTestResultV2"},
  });
  test_support::expect_fixture_round_trip<DecisionServiceTestResultV2>("TestDecisionServiceV2.json");
}

TEST(DecisionServiceTestResultV2, ReadsEachOfTheFourteenFailureCodesInOrder) {
  // The order is part of the check, because the loop turns each position into an enum value. A new
  // code goes at the same place here as in the enum.
  const std::vector<std::string_view> codes = {
      "DECISION_INVALID_CONFIGURATION", "DECISION_SOURCE_NOT_FOUND",     "DECISION_SOURCE_LINEAGE_MISMATCH",
      "DECISION_SOURCE_DISABLED",       "DECISION_SOURCE_UNAVAILABLE",   "DECISION_NO_USABLE_CREDENTIALS",
      "DECISION_REVISION_CONFLICT",     "DECISION_IN_USE",               "DECISION_TIMEOUT",
      "DECISION_AUTHENTICATION_REJECTED", "DECISION_RATE_LIMITED",       "DECISION_INPUT_REJECTED",
      "DECISION_MALFORMED_OUTPUT",      "DECISION_TRANSPORT_UNAVAILABLE"};
  const auto names = codec::Codec<DecisionFailureCodeV2>::names();
  // An assertion that stops the test, since the loop would cast and look up by positions that no
  // longer match if the tables differed in length or order.
  ASSERT_EQ(std::vector<std::string_view>(names.begin(), names.end()), codes);
  std::string listed;
  for (std::size_t index = 0; index < codes.size(); ++index) {
    // Relies on the enumerators being numbered from 0 without gaps: index 0 must be
    // DECISION_INVALID_CONFIGURATION and index 8 DECISION_TIMEOUT.
    const auto code = static_cast<DecisionFailureCodeV2>(index);
    EXPECT_EQ(codec::Codec<DecisionFailureCodeV2>::text(code), codes[index]);
    const std::string quoted = "\"" + std::string(codes[index]) + "\"";
    // Tries both spellings a variant may have, the bare string and the one-key map with null. Both
    // must be written back as the bare string.
    for (const std::string& given : {quoted, "{" + quoted + ":null}"}) {
      const std::string read = from_value_written<DecisionServiceTestResultV2>(
          result_v2_with(R"("outcome":"failed","tested_configuration_digest":"c","failure_code":)" + given));
      // Builds the expected text from the passed result with two edits, the outcome and the
      // failure code. The other members stay null, as the input does not give them.
      EXPECT_EQ(read, replaced(replaced(passed_result, R"("passed")", R"("failed")"), R"("failure_code":null)",
                               R"("failure_code":)" + quoted))
          << given;
    }
    // Collects the names in backquotes, separated by commas, with no separator before the first.
    // The unknown-variant check after the loop needs the complete list.
    listed += (index == 0 ? "`" : ", `") + std::string(codes[index]) + "`";
  }
  // An unlisted code is refused rather than mapped to a fallback, and the error lists the known
  // codes in table order.
  EXPECT_EQ(from_value_written<DecisionServiceTestResultV2>(
                result_v2_with(R"("outcome":"failed","tested_configuration_digest":"c","failure_code":"DECISION_LOST")")),
            "error: unknown variant `DECISION_LOST`, expected one of " + listed);
}

// The same text is spelled out again inside result_v3_with. The two must stay equal, because the
// schema test searches that helper's output for this one.
constexpr std::string_view v3_schema_text = "norvane.decision-service-test-result/v3";

// A version-3 result around the passed version-2 result, with `more` members after it.
std::string result_v3_with(std::string_view more) {
  // `more` is either empty or starts with its own comma, as nothing separates it from the check
  // before it.
  return R"({"schema":"norvane.decision-service-test-result/v3","check":)" + std::string(passed_result) +
         std::string(more) + "}";
}

TEST(DecisionServiceTestResultV3, LeavesOutOnlyTheDecisionFailureWhenNone) {
  // The written form when nothing optional is present: network and failure stay as null, while
  // decision_failure disappears.
  const std::string bare = result_v3_with(R"(,"network":null,"failure":null)");
  constexpr std::string_view network =
      R"({"policy":{"mode":"direct"},"expected_network_revision":2,"route":{"mode":"direct","route":null,)"
      R"("reason":null,"destination":"judge.example:443","state_revision":"r","failure":null}})";
  // Carries a network failure and a decision failure around a check that says "passed". It reads
  // and writes back unchanged, so the record does not hold these parts to agree with each other.
  const std::string full =
      result_v3_with(R"(,"network":)" + std::string(network) +
                     R"(,"failure":{"phase":"proxy_auth","code":"407","retryable":false},)"
                     R"("decision_failure":{"kind":"rate_limited","http_status":429})");
  // An explicit null decision_failure reads the same as an absent one and is dropped on writing.
  // The array form still needs its slot: five elements read, four fail, even though the last is
  // null. Errors from the nested network, check and decision-failure records come out as they are,
  // without naming the member they were in.
  check_value_rows<DecisionServiceTestResultV3>({
      {result_v3_with(""), bare},
      {bare, bare},
      {result_v3_with(R"(,"decision_failure":null)"), bare},
      {full, full},
      {"[\"" + std::string(v3_schema_text) + "\"," + std::string(passed_result) + ",null,null,null]", bare},
      {"[\"" + std::string(v3_schema_text) + "\"," + std::string(passed_result) + ",null,null]",
       "error: invalid length 4, expected struct DecisionServiceTestResultV3 with 5 elements"},
      {"[\"" + std::string(v3_schema_text) + "\"," + std::string(passed_result) + ",null,null,null,null]",
       "error: invalid length 6, expected fewer elements in array"},
      {result_v3_with(R"(,"network":"direct")"),
       R"(error: invalid type: string "direct", expected struct NativeNetworkCheckEvidenceV1)"},
      {result_v3_with(R"(,"decision_failure":{"kind":"lost","http_status":null})"),
       "error: unknown variant `lost`, expected one of `timeout`, `unavailable`, `source_disabled`, "
       "`no_usable_credentials`, `authentication_rejected`, `proxy_authentication_rejected`, `rate_limited`, "
       "`endpoint_rejected`, `input_rejected`, `context_limit`, `upstream_error`, `invalid_output`"},
      {R"({"schema":"norvane.decision-service-test-result/v3"})", "error: missing field `check`"},
      {R"({"schema":"norvane.decision-service-test-result/v3","check":null})",
       "error: invalid type: null, expected struct DecisionServiceTestResultV2"},
      {"false", "error: invalid type: boolean `false`, expected struct DecisionServiceTestResultV3"},
  });
  test_support::expect_fixture_round_trip<DecisionServiceTestResultV3>("TestDecisionServiceV3.json");
  const std::string fixture = standin_fixture("TestDecisionServiceV3.json");
  // Checks that the sample really holds a decision failure and holds it last; the round trip alone
  // would also accept a sample without one. The final two braces close the failure and then the
  // result.
  EXPECT_TRUE(fixture.ends_with(R"(,"decision_failure":{"kind":"authentication_rejected","http_status":401}})"));
}

// Each result takes only its own version's schema text, exactly; the version-3 result's check is a
// version-2 result with its own pin.
TEST(DecisionServiceTestResultV3, EachSchemaPinTakesOnlyItsOwnText) {
  const std::string v2_text = "norvane.decision-service-test-result/v2";
  const std::string v3_text(v3_schema_text);
  const std::string v2_only = "expected `" + v2_text + "`";
  const std::string v3_only = "expected `" + v3_text + "`";
  // The match is case-sensitive, so an ending of "V2" is refused. The schema is read like a
  // one-variant enum: the map spelling with null is accepted and written back as a string, an
  // empty map is an error of its own, and null is a type error.
  check_value_rows<DecisionServiceTestResultV2>({
      {replaced(passed_result, v2_text, v3_text), "error: unknown variant `" + v3_text + "`, " + v2_only},
      {replaced(passed_result, v2_text, "norvane.decision-service-test-result/V2"),
       "error: unknown variant `norvane.decision-service-test-result/V2`, " + v2_only},
      {replaced(passed_result, "\"" + v2_text + "\"", "{\"" + v2_text + "\":null}"), passed_result},
      {replaced(passed_result, "\"" + v2_text + "\"", "{}"), "error: invalid value: map, expected map with a single key"},
      {replaced(passed_result, "\"" + v2_text + "\"", "null"), "error: invalid type: null, expected string or map"},
  });
  const std::string bare = result_v3_with(R"(,"network":null,"failure":null)");
  // `bare` holds each schema text once, so the first row changes the outer pin and the second the
  // pin of the nested check. The second error expects the v2 text, which shows that the inner
  // record refused it.
  check_value_rows<DecisionServiceTestResultV3>({
      {replaced(bare, v3_text, v2_text), "error: unknown variant `" + v2_text + "`, " + v3_only},
      {replaced(bare, v2_text, v3_text), "error: unknown variant `" + v3_text + "`, " + v2_only},
      {replaced(bare, "\"" + v3_text + "\"", "{\"" + v3_text + "\":null}"), bare},
      {replaced(bare, "\"" + v3_text + "\"", "[]"), "error: invalid type: sequence, expected string or map"},
  });
}

}  // namespace
}  // namespace norvane_application_api::decision_connection
