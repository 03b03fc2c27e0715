#pragma once

#include "norvane/application_api/held_record.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/json/codec.hpp"

// Deliberately minimal: the query the client builds, and the records carried whole until the compute scan,
// connection options and connection-check records arrive.
namespace norvane_application_api::compute_scan {

namespace codec = norvane_domain::json::codec;

NORVANE_HELD_RECORD(ComputeSubscriptionCandidatesV2, object_or_array);
NORVANE_HELD_RECORD(ModelConnectionCheckViewV1, object_or_array);
// The payload of applying a subscription check or a compute save.
NORVANE_HELD_RECORD(ComputeConnectionApplyRequestV1, object_or_array);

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
