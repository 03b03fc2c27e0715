/*
 * Defines the JSON codecs for decision service test requests, outcomes and results, and wraps a V2
 * test request into the V3 network request.
 */
#include "norvane/application_api/decision_connection/service_test.hpp"

#include <utility>

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::decision_connection {

// Takes the request by value and moves it in whole; the true beside it is what asks for failure
// detail.
DecisionServiceNetworkTestRequestV3 DecisionServiceNetworkTestRequestV3::asking_failure_detail(
    DecisionServiceTestRequestV2 request) {
  return DecisionServiceNetworkTestRequestV3{std::move(request), true};
}

NORVANE_JSON_DEFINE(DecisionServiceTestRequestV2);
NORVANE_JSON_DEFINE(DecisionServiceNetworkTestRequestV3);
NORVANE_JSON_DEFINE(DecisionTestOutcomeV2);
NORVANE_JSON_DEFINE(DecisionFailureCodeV2);
NORVANE_JSON_DEFINE(DecisionServiceTestResultSchemaV2);
NORVANE_JSON_DEFINE(DecisionServiceTestResultSchemaV3);
NORVANE_JSON_DEFINE(DecisionServiceTestResultV2);
NORVANE_JSON_DEFINE(DecisionServiceTestResultV3);

}  // namespace norvane_application_api::decision_connection
