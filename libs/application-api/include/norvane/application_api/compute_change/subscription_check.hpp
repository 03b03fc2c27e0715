#pragma once

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/held_record.hpp"

// Deliberately minimal: carried whole until the subscription check's own records arrive. The validation it
// holds is read with ComputeValidationRefV2 (candidate_ref.hpp), which releases a check.
namespace norvane_application_api::compute_change {

// The state of a subscription check.
NORVANE_HELD_RECORD(ComputeSubscriptionCheckResultV2, object_or_array);

}  // namespace norvane_application_api::compute_change
