/*
 * Defines the JSON codecs for the preview, status and result of a compute subscription check, with
 * no logic besides.
 */
#include "norvane/application_api/compute_change/subscription_check.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_change {

NORVANE_JSON_DEFINE(ComputeSubscriptionCheckPreviewV2);
NORVANE_JSON_DEFINE(ComputeSubscriptionCheckStatusV2);
NORVANE_JSON_DEFINE(ComputeSubscriptionCheckResultV2);

}  // namespace norvane_application_api::compute_change
