#include "decision_handlers.hpp"

#include "change_handlers.hpp"
#include "norvane/domain/change/canonical_digest.hpp"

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

}  // namespace

const std::vector<std::pair<std::string, Handler>>& decision_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {apply_decision_service, &preview_or_apply<apply_decision_service>},
      {apply_decision_service_v2, &preview_or_apply<apply_decision_service_v2>},
      {apply_decision_service_v3, &preview_or_apply<apply_decision_service_v3>},
      {apply_classifier_header_secret, &preview_or_apply<apply_classifier_header_secret>},
      {"TestClassifierDecision", &test_classifier_decision},
  };
  return rows;
}

}  // namespace norvane_standin
