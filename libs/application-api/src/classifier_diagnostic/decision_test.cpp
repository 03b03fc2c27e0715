#include "norvane/application_api/classifier_diagnostic/decision_test.hpp"

#include <string>
#include <utility>
#include <variant>

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::classifier_diagnostic {
NORVANE_JSON_DEFINE(ClassifierDecisionTestRequestV1);
NORVANE_JSON_DEFINE(ClassifierDecisionTestOutcomeV1);
NORVANE_JSON_DEFINE(ClassifierDecisionTestResultV1);
NORVANE_JSON_DEFINE(ClassifierHeaderSecretInputV1);

bool ClassifierDecisionTestRequestV1::validate() const {
  return schema == classifier_decision_test_schema &&
         !std::holds_alternative<norvane_domain::routing::LocalRulesClassifier>(classifier) &&
         classifier.validate();
}

std::expected<ClassifierDecisionTestRequestV1, std::string_view> classifier_test_request_for(
    norvane_domain::routing::ComplexityClassifierModeV1 classifier) {
  ClassifierDecisionTestRequestV1 request{std::string(classifier_decision_test_schema), std::move(classifier)};
  if (!request.validate()) return std::unexpected(classifier_test_invalid);
  return request;
}

}  // namespace norvane_application_api::classifier_diagnostic
