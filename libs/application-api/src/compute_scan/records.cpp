/*
 * Defines the JSON codec for the subscription check result query, and nothing else.
 */
#include "norvane/application_api/compute_scan/records.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_scan {
NORVANE_JSON_DEFINE(ComputeSubscriptionCheckResultQueryV2);
}  // namespace norvane_application_api::compute_scan
