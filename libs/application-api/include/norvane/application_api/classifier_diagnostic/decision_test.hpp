#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/complexity_classifier.hpp"

// Trying a plan's complexity classifier against its decision service, and naming the protected input that
// holds a classifier header's secret. The request is digested and registered before it is sent, so its
// written form is digest input; the secret itself never travels in a control request.
namespace norvane_application_api::classifier_diagnostic {

namespace codec = norvane_domain::json::codec;

inline constexpr std::string_view classifier_decision_test_schema = "norvane.classifier-decision-test/v1";

// The request to test a classifier decision; only ever written.
struct ClassifierDecisionTestRequestV1 {
  std::string schema{classifier_decision_test_schema};
  norvane_domain::routing::ComplexityClassifierModeV1 classifier;

  // Whether the request may be sent: the schema byte for byte, a classifier that uses a decision service
  // (local rules have nothing to test), and the classifier's own check. Never fails; false is answered.
  bool validate() const;
};
NORVANE_JSON_RECORD(ClassifierDecisionTestRequestV1, "ClassifierDecisionTestRequestV1", codec::strict,
                    codec::field("schema", &ClassifierDecisionTestRequestV1::schema),
                    codec::field("classifier", &ClassifierDecisionTestRequestV1::classifier));

inline constexpr std::string_view classifier_test_invalid = "CLASSIFIER_TEST_INVALID";

// The request the test command sends for `classifier`, or CLASSIFIER_TEST_INVALID when it may not be sent;
// the command then registers nothing and calls nothing.
std::expected<ClassifierDecisionTestRequestV1, std::string_view> classifier_test_request_for(
    norvane_domain::routing::ComplexityClassifierModeV1 classifier);

enum class ClassifierDecisionTestOutcomeV1 : std::uint8_t { passed, failed };
NORVANE_JSON_ENUM(ClassifierDecisionTestOutcomeV1, "ClassifierDecisionTestOutcomeV1", codec::EnumOptions{},
                  {ClassifierDecisionTestOutcomeV1::passed, "passed"},
                  {ClassifierDecisionTestOutcomeV1::failed, "failed"});

// The daemon's answer, passed on to the page as it reads; its schema is not checked. The optional members
// are left out when none, and may be missing from the end of the array form.
struct ClassifierDecisionTestResultV1 {
  std::string schema;
  ClassifierDecisionTestOutcomeV1 outcome = ClassifierDecisionTestOutcomeV1::failed;
  std::optional<std::string> branch_id;  // the branch the classifier decided for
  std::optional<std::uint64_t> duration_millis;
  std::optional<std::string> failure_code;
};
NORVANE_JSON_RECORD(ClassifierDecisionTestResultV1, "ClassifierDecisionTestResultV1", codec::strict,
                    codec::field("schema", &ClassifierDecisionTestResultV1::schema),
                    codec::field("outcome", &ClassifierDecisionTestResultV1::outcome),
                    codec::field("branch_id", &ClassifierDecisionTestResultV1::branch_id).omit_none().omissible_at_end(),
                    codec::field("duration_millis", &ClassifierDecisionTestResultV1::duration_millis)
                        .omit_none()
                        .omissible_at_end(),
                    codec::field("failure_code", &ClassifierDecisionTestResultV1::failure_code)
                        .omit_none()
                        .omissible_at_end());

// Names the protected input that holds a header secret for one save: never the secret's value. Only ever
// written; the save always expects generation 0.
struct ClassifierHeaderSecretInputV1 {
  std::string secret_id;
  std::string input_slot;  // "candidate/native/" and 64 lower-case hex digits, fresh for each save
  std::uint64_t expected_generation = 0;
};
NORVANE_JSON_RECORD(ClassifierHeaderSecretInputV1, "ClassifierHeaderSecretInputV1", codec::strict,
                    codec::field("secret_id", &ClassifierHeaderSecretInputV1::secret_id),
                    codec::field("input_slot", &ClassifierHeaderSecretInputV1::input_slot),
                    codec::field("expected_generation", &ClassifierHeaderSecretInputV1::expected_generation));

}  // namespace norvane_application_api::classifier_diagnostic
