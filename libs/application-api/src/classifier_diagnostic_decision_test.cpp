#include "norvane/application_api/classifier_diagnostic/decision_test.hpp"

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

}  // namespace norvane_application_api::classifier_diagnostic
