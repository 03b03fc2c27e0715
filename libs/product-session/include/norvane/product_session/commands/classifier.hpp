#pragma once

#include <expected>

#include "norvane/application_api/classifier_diagnostic/decision_test.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/product_session/decision_services.hpp"
#include "norvane/product_session/failure.hpp"
#include "norvane/product_session/session.hpp"

// The session's side of the decision-service saves, the classifier header secret and the classifier test.
// Each runs on a session whose slot the caller holds locked until the answer is built, so the
// protected-channel exchanges and the daemon calls of one command never interleave with another command's.
//
// A save binds its secret to a protected input (the daemon's request only names it), previews the change and
// applies what the daemon previewed at once, under the same operation name, then releases the input on every
// path. A release that fails after a successful apply does not hide the apply: the change is in the daemon,
// so its result is answered, and the input stays with the session's authority, which releases it at the
// session's end; the failed exchange is on the protected channel's record. A release that fails after a
// failed step is the answer.
namespace norvane_product_session::commands::classifier {

namespace decision_services = session::decision_services;
using failure::DesktopFailure;
using norvane_application_api::classifier_diagnostic::ClassifierDecisionTestResultV1;
using norvane_application_api::protocol::ApplyResultV1;
using session::ProductSession;

template <class T>
using Result = std::expected<T, DesktopFailure>;

// "ApplyDecisionService": the change itself is the desired state, "decision.services.apply".
Result<ApplyResultV1> save_decision_service(ProductSession& session,
                                            decision_services::DecisionServiceSaveInput input);
// "ApplyDecisionServiceV2" / "ApplyDecisionServiceV3": the operation input record is the desired state,
// "decision.connections.apply". A transport failure of the apply is neither looked up nor sent again.
Result<ApplyResultV1> save_decision_service(ProductSession& session,
                                            decision_services::DecisionServiceSaveInputV2 input);
Result<ApplyResultV1> save_decision_service(ProductSession& session,
                                            decision_services::DecisionServiceSaveInputV3 input);

// "ApplyClassifierHeaderSecret" for the default workspace. The apply goes straight on the client and the
// input is released between its transport and the reading of its reply. The answer, first match: the apply's
// transport failure; with a failed release, the apply's result when the reply holds one, else the release's
// failure; the daemon's error; no data; data that is no apply result; the result.
Result<ApplyResultV1> save_classifier_header_secret(ProductSession& session,
                                                    decision_services::ClassifierHeaderSecretSaveInput input);

// "TestClassifierDecision": a request that may not be sent is "CLASSIFIER_TEST_INVALID" before any daemon
// call; then the service status (its revisions), the grant registered for exactly this request, and the
// protected call carrying it. The grant is wiped on every path.
Result<ClassifierDecisionTestResultV1> test_classifier_decision(
    ProductSession& session, const decision_services::ClassifierDecisionTestInput& input);

}  // namespace norvane_product_session::commands::classifier
