#include "price_handlers.hpp"

#include "norvane/domain/change/canonical_digest.hpp"

namespace norvane_standin {

namespace {

// The preview of the change sent: its reply data file with the target's currency and valuation, the quote after
// the change carrying the rates that were set, the change itself as the desired price setting, sealed by its
// canonical digest, and the override revision it expects.
protocol::MachineEnvelope preview_price_override_change(ProductState&,
                                                        const protocol::LocalControlWireRequestV2& request) {
  const json::Value* currency = member(request.payload, "currency");
  const json::Value* valuation = member(request.payload, "valuation_kind");
  const json::Value* action = member(request.payload, "action");
  const json::Value* revision = member(request.payload, "expected_override_revision");
  if (!currency || !valuation || !action || !revision) return invalid_arguments(request);
  auto preview = reply_data_file("PreviewPriceOverrideChange");
  if (!preview || !preview->is_object()) {
    return error_envelope(request.request_id, protocol::ErrorCode::internal, protocol::ErrorCategory::internal);
  }
  json::Object& fields = preview->get_object();
  for (const char* side : {"before", "after"}) {
    json::Value* quote = fields.if_contains(side);
    if (quote && quote->is_object()) {
      quote->get_object()["currency"] = *currency;
      quote->get_object()["valuation_kind"] = *valuation;
    }
  }
  if (json::Value* target = fields.if_contains("normalized_target"); target && target->is_object()) {
    target->get_object()["currency"] = *currency;
    target->get_object()["valuation_kind"] = *valuation;
  }
  if (const json::Value* rates = member(*action, "rates")) {
    if (json::Value* after = fields.if_contains("after"); after && after->is_object()) after->get_object()["rates"] = *rates;
  }
  if (json::Value* spec = fields.if_contains("spec"); spec && spec->is_object()) {
    spec->get_object()["desired_state"] = request.payload;
  }
  fields["change_digest"] = norvane_domain::change::CanonicalDigest::of(request.payload).text();
  if (json::Value* revisions = fields.if_contains("expected_revisions"); revisions && revisions->is_object()) {
    revisions->get_object()["target"] = *revision;
  }
  return succeeded(request, std::move(*preview));
}

}  // namespace

const std::vector<std::pair<std::string, Handler>>& price_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {"PreviewPriceOverrideChange", &preview_price_override_change},
  };
  return rows;
}

}  // namespace norvane_standin
