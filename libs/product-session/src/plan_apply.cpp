/*
 * Converts a typed plan content request into its native form by encoding the change as JSON and
 * handing over the other fields in the order NativePlanApply expects.
 */
#include "norvane/product_session/plan_apply.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_product_session::session {
NORVANE_JSON_DEFINE(NativePlanApply);

NativePlanApply native_plan_apply(PlanContentApplyRequestV2 request) {
  return {norvane_domain::json::codec::to_value(request.change), std::move(request.accept_digest),
          std::move(request.expected_revisions), std::move(request.idempotency_key),
          request.include_model_budget_conflict};
}
}  // namespace norvane_product_session::session
