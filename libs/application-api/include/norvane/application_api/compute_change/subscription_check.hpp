#pragma once

#include "norvane/application_api/held_record.hpp"

// Deliberately minimal: carried whole until the compute source change, save and check records arrive.
namespace norvane_application_api::compute_change {

// The state of a subscription check.
NORVANE_HELD_RECORD(ComputeSubscriptionCheckResultV2, object_or_array);
// The payload that releases a subscription check.
NORVANE_HELD_RECORD(ComputeValidationRefV2, object_or_array);

}  // namespace norvane_application_api::compute_change
