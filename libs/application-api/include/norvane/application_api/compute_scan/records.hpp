#pragma once

#include "norvane/application_api/compute_scan/check_view.hpp"
#include "norvane/application_api/compute_scan/check_requests.hpp"
#include "norvane/application_api/compute_scan/connection_options.hpp"
#include "norvane/application_api/compute_scan/provenance.hpp"
#include "norvane/application_api/compute_scan/scan.hpp"
#include "norvane/application_api/compute_scan/subscription_candidates.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/json/codec.hpp"

// The compute scan, connection options, connection check and subscription records, with the query the client
// builds.
namespace norvane_application_api::compute_scan {

namespace codec = norvane_domain::json::codec;

// Asks for the outcome of the subscription check the operation carries out.
struct ComputeSubscriptionCheckResultQueryV2 {
  protocol::OperationReferenceV1 operation;
  friend bool operator==(const ComputeSubscriptionCheckResultQueryV2&,
                         const ComputeSubscriptionCheckResultQueryV2&) = default;
};
NORVANE_JSON_RECORD(ComputeSubscriptionCheckResultQueryV2, "ComputeSubscriptionCheckResultQueryV2",
                    codec::strict,
                    codec::field("operation", &ComputeSubscriptionCheckResultQueryV2::operation));

}  // namespace norvane_application_api::compute_scan
