/*
 * Covers the request that tests a classifier decision, the result that comes back, and the record
 * tying a header secret to an input slot. Requests are made in two ways: directly with any schema
 * text, to exercise `validate`, and through `classifier_test_request_for`, which supplies the
 * schema itself and may return an error instead. Results and secret inputs are checked through
 * their written JSON, where absent result members disappear rather than becoming null.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/classifier_diagnostic/decision_test.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "norvane/domain/testing/records.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::classifier_diagnostic {
namespace {

using norvane_domain::routing::ComplexityClassifierModeV1;
using norvane_domain::testing::check_value_rows;
using norvane_domain::testing::read_value_record;

// Fills the record without checking it, so a wrong schema or an unsuitable classifier reaches
// `validate` intact. The classifier text must still be readable as a mode.
ClassifierDecisionTestRequestV1 classifier_test_request(std::string_view schema, std::string_view classifier) {
  return ClassifierDecisionTestRequestV1{std::string(schema), read_value_record<ComplexityClassifierModeV1>(classifier)};
}

TEST(ClassifierDecisionTestRequest, ValidatesSchemaThenServiceThenTheClassifiersOwnCheck) {
  const std::string native(norvane_domain::testing::sample_native_classifier);
  // The native sample with a service revision of 0, which the service's own check refuses.
  std::string refused = native;
  // The 12 is the length of `"revision":1`, and the replacement is equally long. The sample must
  // contain that text: `find` would otherwise return `npos` and `replace` would throw.
  refused.replace(refused.find(R"("revision":1)"), 12, R"("revision":0)");
  // The schema is a view, which is fine for the literals used below, while the classifier is an
  // owned string because some rows pass temporaries.
  struct ValidateCase {
    std::string_view schema;
    std::string classifier;
    bool valid;
  };
  // The schema must match exactly: a trailing space, another version or a capital letter is enough
  // to fail. The last two rows have the right schema, so their refusal comes from the classifier,
  // either because `local_rules` cannot be tested this way or because of the zero revision.
  for (const ValidateCase& validate_case : {
           ValidateCase{"norvane.classifier-decision-test/v1", native, true},
           ValidateCase{"norvane.classifier-decision-test/v1",
                        std::string(norvane_domain::testing::sample_extension_classifier), true},
           ValidateCase{"norvane.classifier-decision-test/v1 ", native, false},
           ValidateCase{"norvane.classifier-decision-test/v2", native, false},
           ValidateCase{"Norvane.classifier-decision-test/v1", native, false},
           ValidateCase{"", native, false},
           ValidateCase{"norvane.classifier-decision-test/v1", R"({"kind":"local_rules"})", false},
           ValidateCase{"norvane.classifier-decision-test/v1", refused, false},
       }) {
    EXPECT_EQ(classifier_test_request(validate_case.schema, validate_case.classifier).validate(), validate_case.valid)
        << validate_case.schema << " " << validate_case.classifier;
  }
}

TEST(ClassifierDecisionTestRequest, TheCommandsRequestIsWrittenSchemaFirst) {
  const std::string native(norvane_domain::testing::sample_native_classifier);
  auto request = classifier_test_request_for(read_value_record<ComplexityClassifierModeV1>(native));
  ASSERT_TRUE(request);
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(*request)),
            R"({"schema":"norvane.classifier-decision-test/v1","classifier":)" + native + "}");
  // `local_rules` reads as a mode without trouble; it is the request builder that refuses it, with
  // a code instead of a request that would fail `validate`.
  auto local = classifier_test_request_for(read_value_record<ComplexityClassifierModeV1>(R"({"kind":"local_rules"})"));
  ASSERT_FALSE(local);
  EXPECT_EQ(local.error(), "CLASSIFIER_TEST_INVALID");
}

TEST(ClassifierDecisionTestResult, LeavesNonesOutAndTakesTwoToFiveElements) {
  // Zero is a value and not an absence, so `"duration_millis":0` is written while a null
  // `branch_id` is dropped. In an array only the first two positions are needed, though the error
  // for one element still names the full count of five. Members come out in declared order, with
  // `branch_id` before `duration_millis` and `failure_code` last, whatever order they came in.
  check_value_rows<ClassifierDecisionTestResultV1>({
      {R"({"schema":"x","outcome":"passed","branch_id":null,"duration_millis":0})",
       R"({"schema":"x","outcome":"passed","duration_millis":0})"},
      {R"({"outcome":"passed","schema":""})", R"({"schema":"","outcome":"passed"})"},
      {R"({"schema":"x","outcome":"failed","failure_code":"TIMEOUT","duration_millis":18446744073709551615,)"
       R"("branch_id":"b"})",
       R"({"schema":"x","outcome":"failed","branch_id":"b","duration_millis":18446744073709551615,)"
       R"("failure_code":"TIMEOUT"})"},
      {R"(["x","failed"])", R"({"schema":"x","outcome":"failed"})"},
      {R"(["x","failed",null,5])", R"({"schema":"x","outcome":"failed","duration_millis":5})"},
      {R"(["x","passed","b",1,null])", R"({"schema":"x","outcome":"passed","branch_id":"b","duration_millis":1})"},
      {R"(["x"])", "error: invalid length 1, expected struct ClassifierDecisionTestResultV1 with 5 elements"},
      {R"(["x","passed",null,null,null,null])", "error: invalid length 6, expected fewer elements in array"},
      {R"({"outcome":"passed"})", "error: missing field `schema`"},
      {"{}", "error: missing field `schema`"},
      {R"({"schema":"x"})", "error: missing field `outcome`"},
      {R"({"schema":"x","outcome":"Passed"})", "error: unknown variant `Passed`, expected `passed` or `failed`"},
      {R"({"schema":"x","outcome":"passed","duration_millis":-1})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"schema":"x","outcome":"passed","branch":"b"})",
       "error: unknown field `branch`, expected one of `schema`, `outcome`, `branch_id`, `duration_millis`, "
       "`failure_code`"},
      {"1", "error: invalid type: integer `1`, expected struct ClassifierDecisionTestResultV1"},
  });
  test_support::expect_fixture_round_trip<ClassifierDecisionTestResultV1>("TestClassifierDecision.json");
}

TEST(ClassifierHeaderSecretInput, NamesTheInputNotTheSecret) {
  const std::string slot = "candidate/native/" + std::string(64, 'a');
  // Just the id and the slot are given, so the `expected_generation` of 0 in the output is the
  // record's default. It is written out, not skipped as a default would be in the status request.
  const ClassifierHeaderSecretInputV1 input{"header-1", slot};
  EXPECT_EQ(norvane_domain::json::to_compact(codec::to_value(input)),
            R"({"secret_id":"header-1","input_slot":")" + slot + R"(","expected_generation":0})");
}

}  // namespace
}  // namespace norvane_application_api::classifier_diagnostic
