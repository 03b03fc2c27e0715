#pragma once

#include <expected>
#include <string_view>
#include <utility>
#include <variant>

#include "norvane/application_api/client_access/operation_view.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/application_api/subscription_login/records.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/product_session/failure.hpp"

// How every session area and command turns a typed reply of the daemon into its data or the one failure of
// all commands. An error wins over data: the reply is then the backend failure, holding the whole envelope
// with its data written back by the daemon record's own writer. The status is never looked at.
namespace norvane_product_session::model_connections {

using failure::DesktopFailure;
using norvane_application_api::client_access::ClientOperationViewV1;
using norvane_application_api::protocol::MachineEnvelope;
using norvane_application_api::protocol::MachineEnvelopeV2;
using norvane_application_api::protocol::OperationReferenceV1;
using norvane_application_api::subscription_login::ComputeSubscriptionLoginResultV1;

template <class T>
using Result = std::expected<T, DesktopFailure>;

// What any login reply with an error is answered with; nothing of the daemon's error reaches the page.
inline constexpr std::string_view subscription_login_unavailable = "SUBSCRIPTION_LOGIN_UNAVAILABLE";

// The reference to the operation the daemon's view shows: identity, state, sequence and cancellable flag.
OperationReferenceV1 operation_reference(const ClientOperationViewV1& view);

// The same envelope with its data written back as JSON. Writing cannot fail here; the result keeps the
// fallible shape every caller already handles.
template <class T>
Result<MachineEnvelope> erase_envelope(MachineEnvelopeV2<T> envelope) {
  return norvane_application_api::protocol::to_generic(std::move(envelope));
}

// An operation answering with no data record (std::monostate): present data stays present, as JSON null.
Result<MachineEnvelope> erase_envelope(MachineEnvelopeV2<std::monostate> envelope);

// The data of a reply without an error, "RESPONSE_DATA_MISSING" when it has none; a reply with an error is
// the backend failure.
template <class T>
Result<T> envelope_data(MachineEnvelopeV2<T> envelope) {
  if (envelope.error) {
    auto erased = erase_envelope(std::move(envelope));
    if (!erased) return std::unexpected(std::move(erased).error());
    return std::unexpected(DesktopFailure::backend(std::move(*erased)));
  }
  if (!envelope.data) return std::unexpected(DesktopFailure::from(failure::response_data_missing));
  return std::move(*envelope.data);
}

// An operation answering with no data record: every reply without an error is a success.
Result<void> envelope_data(MachineEnvelopeV2<std::monostate> envelope);

// A subscription login reply: any error is "SUBSCRIPTION_LOGIN_UNAVAILABLE" and the envelope is dropped;
// otherwise the data, "RESPONSE_DATA_MISSING" when there is none.
Result<ComputeSubscriptionLoginResultV1> login_data(MachineEnvelopeV2<ComputeSubscriptionLoginResultV1> envelope);

}  // namespace norvane_product_session::model_connections
