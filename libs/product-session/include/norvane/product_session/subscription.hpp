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
#include "norvane/product_session/model_connections.hpp"

// The session's side of its one subscription check: the records it reads. Its replies are unwrapped by the
// rule every area shares (model_connections.hpp).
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

}  // namespace norvane_product_session::session::subscription
