#include "decision_handlers.hpp"

#include <algorithm>

#include "change_handlers.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/routing/decision_context.hpp"
#include "norvane/domain/routing/decision_v2.hpp"

namespace norvane_standin {

namespace {

constexpr char apply_decision_service[] = "ApplyDecisionService";
constexpr char apply_decision_service_v2[] = "ApplyDecisionServiceV2";
constexpr char apply_decision_service_v3[] = "ApplyDecisionServiceV3";
constexpr char apply_classifier_header_secret[] = "ApplyClassifierHeaderSecret";

protocol::MachineEnvelope preview_decision_change(ProductState& state,
                                                  const protocol::LocalControlWireRequestV2& request) {
  const json::Value* spec = member(request.payload, "spec");
  if (spec == nullptr || !spec->is_object()) return invalid_arguments(request);
  json::Value revisions = json::Object{{"target", 1u}};
  json::Value blockers = json::Array();
  {
    std::lock_guard lock(state.mutex);
    const json::Value* configured = state.values.if_contains("decision_preview");
    if (const json::Value* given = configured ? member(*configured, "expected_revisions") : nullptr) {
      revisions = *given;
    }
    if (const json::Value* given = configured ? member(*configured, "blockers") : nullptr) blockers = *given;
  }
  return succeeded(request,
                   json::Object{{"normalized_spec", *spec},
                                {"change_digest", norvane_domain::change::CanonicalDigest::of(*spec).text()},
                                {"expected_revisions", std::move(revisions)},
                                {"effects", json::Array()},
                                {"blockers", std::move(blockers)}});
}

template <const char* Operation>
protocol::MachineEnvelope preview_or_apply(ProductState& state,
                                           const protocol::LocalControlWireRequestV2& request) {
  if (member(request.payload, "idempotency_key") != nullptr)
    return apply_scripted_change(state, request, Operation);
  return preview_decision_change(state, request);
}

protocol::MachineEnvelope test_classifier_decision(ProductState&,
                                                   const protocol::LocalControlWireRequestV2& request) {
  if (!request.protected_grant) {
    return error_envelope(request.request_id, protocol::ErrorCode::capability_denied,
                          protocol::ErrorCategory::authorization);
  }
  auto data = reply_data_file("TestClassifierDecision");
  if (!data)
    return error_envelope(request.request_id, protocol::ErrorCode::internal,
                          protocol::ErrorCategory::internal);
  return succeeded(request, std::move(*data));
}

// The context the service resolves for an endpoint, a model and the user's policy, sealed as the service
// seals it: the windows the policy sets are the user's, the others the fallbacks of the reply data file
// (the per-question one never above the request's), and the long-context header is sent exactly when the
// policy leaves it automatic and the endpoint is the official one. A policy that sets nothing, for another
// endpoint, answers the reply data file as it stands; a reply the state's "data" gives is answered instead.
protocol::MachineEnvelope preview_decision_context(ProductState& state,
                                                   const protocol::LocalControlWireRequestV2& request) {
  namespace routing = norvane_domain::routing;
  namespace codec = norvane_domain::json::codec;
  {
    // A reply the state gives for the operation stands as given.
    std::lock_guard lock(state.mutex);
    const json::Value* data = state.values.if_contains("data");
    if (const json::Value* given = data ? member(*data, request.operation_id) : nullptr) return succeeded(request, *given);
  }
  const json::Value* policy_value = member(request.payload, "policy");
  const json::Value* wire_value = member(request.payload, "wire_protocol");
  const json::Value* endpoint = member(request.payload, "endpoint");
  if (policy_value == nullptr || wire_value == nullptr || endpoint == nullptr || !endpoint->is_string())
    return invalid_arguments(request);
  auto policy = codec::from_value<routing::DecisionContextPolicyV1>(*policy_value);
  auto wire = codec::from_value<routing::DecisionWireProtocolV2>(*wire_value);
  if (!policy || !wire) return invalid_arguments(request);
  auto data = reply_data_file("PreviewDecisionContextV1");
  if (!data) return error_envelope(request.request_id, protocol::ErrorCode::internal, protocol::ErrorCategory::internal);
  auto resolved = codec::from_value<routing::ResolvedDecisionContextV1>(*data);
  if (!resolved)
    return error_envelope(request.request_id, protocol::ErrorCode::internal, protocol::ErrorCategory::internal);
  if (policy->window_tokens) {
    resolved->request_window_tokens = *policy->window_tokens;
    resolved->request_source = routing::DecisionContextSourceV1::user;
  }
  if (policy->per_question_tokens) {
    resolved->per_question_window_tokens = *policy->per_question_tokens;
    resolved->per_question_source = routing::DecisionContextSourceV1::user;
  } else {
    resolved->per_question_window_tokens =
        std::min(resolved->per_question_window_tokens, resolved->request_window_tokens);
  }
  resolved->corvatel_long_context_header =
      policy->corvatel_long_context == routing::CorvatelLongContextV1::automatic &&
      routing::official_corvatel_long_context_destination(endpoint->get_string(), *wire);
  auto digest = resolved->calculate_digest();
  if (!digest)
    return error_envelope(request.request_id, protocol::ErrorCode::internal, protocol::ErrorCategory::internal);
  resolved->context_digest = *digest;
  return succeeded(request, codec::to_value(*resolved));
}

}  // namespace

const std::vector<std::pair<std::string, Handler>>& decision_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {apply_decision_service, &preview_or_apply<apply_decision_service>},
      {apply_decision_service_v2, &preview_or_apply<apply_decision_service_v2>},
      {apply_decision_service_v3, &preview_or_apply<apply_decision_service_v3>},
      {apply_classifier_header_secret, &preview_or_apply<apply_classifier_header_secret>},
      {"TestClassifierDecision", &test_classifier_decision},
      {"PreviewDecisionContextV1", &preview_decision_context},
  };
  return rows;
}

}  // namespace norvane_standin
