#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/application_api/client_access/operation_view.hpp"
#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/compute_change/subscription_check.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/product_session/failure.hpp"

// The session's side of its one subscription check: the records it reads, and the unwrapping of the daemon's
// replies about a check.
namespace norvane_product_session::session::subscription {

namespace codec = norvane_domain::json::codec;
using failure::DesktopFailure;
using norvane_application_api::client_access::ClientOperationViewV1;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::compute_change::ComputeSubscriptionCheckPreviewV2;
using norvane_application_api::compute_change::ComputeSubscriptionCheckResultV2;
using norvane_application_api::compute_change::ComputeSubscriptionCheckStatusV2;
using norvane_application_api::compute_change::ComputeValidationRefV2;
using norvane_application_api::protocol::MachineEnvelope;
using norvane_application_api::protocol::MachineEnvelopeV2;
using norvane_application_api::protocol::OperationReferenceV1;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::ChangeSpecV1;
using norvane_domain::change::RevisionSetV1;

template <class T>
using Result = std::expected<T, DesktopFailure>;

// The submission a check is recorded as; a hint of any other kind is some other operation.
inline constexpr std::string_view apply_operation = "ApplySubscriptionCheck";
inline constexpr std::string_view default_plan_id = "compute-subscription";
inline constexpr std::string_view check_closed = "SUBSCRIPTION_CHECK_CLOSED";
inline constexpr std::string_view check_active = "SUBSCRIPTION_CHECK_ACTIVE";

// ----- replies -----

// Copies the view's identity, state, sequence and cancellable flag.
OperationReferenceV1 operation_reference(const ClientOperationViewV1& view);

// The same envelope with its data written back as JSON.
template <class T>
Result<MachineEnvelope> erase_envelope(MachineEnvelopeV2<T> envelope) {
  return norvane_application_api::protocol::to_generic(std::move(envelope));
}

// The data of a reply without an error ("RESPONSE_DATA_MISSING" when it has none); a reply with an error is
// the backend failure holding all of it. The status is not looked at.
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

}  // namespace norvane_product_session::session::subscription
