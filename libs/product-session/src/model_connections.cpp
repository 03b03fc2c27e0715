/*
 * Reduces reply envelopes to a value or a failure, so that callers need not look inside an
 * envelope, and builds operation references from operation views.
 */
#include "norvane/product_session/model_connections.hpp"

namespace norvane_product_session::model_connections {

OperationReferenceV1 operation_reference(const ClientOperationViewV1& view) {
  return OperationReferenceV1{view.operation_id, view.state, view.sequence, view.cancellable};
}

Result<MachineEnvelope> erase_envelope(MachineEnvelopeV2<std::monostate> envelope) {
  // Noted before the move, which gives the envelope away. Data that was present is set to JSON
  // null, so it stays distinct from absent data.
  const bool present = envelope.data.has_value();
  auto generic = norvane_application_api::protocol::to_generic(std::move(envelope));
  if (present) generic.data = norvane_domain::json::Value(nullptr);
  return generic;
}

Result<void> envelope_data(MachineEnvelopeV2<std::monostate> envelope) {
  if (!envelope.error) return {};
  auto erased = erase_envelope(std::move(envelope));
  if (!erased) return std::unexpected(std::move(erased).error());
  return std::unexpected(DesktopFailure::backend(std::move(*erased)));
}

Result<ComputeSubscriptionLoginResultV1> login_data(
    MachineEnvelopeV2<ComputeSubscriptionLoginResultV1> envelope) {
  // The envelope's own error is dropped for one fixed code, and it wins over missing data.
  if (envelope.error) return std::unexpected(DesktopFailure::from(subscription_login_unavailable));
  if (!envelope.data) return std::unexpected(DesktopFailure::from(failure::response_data_missing));
  return std::move(*envelope.data);
}

}  // namespace norvane_product_session::model_connections
