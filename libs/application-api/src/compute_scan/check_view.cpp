/*
 * Defines the JSON codecs for the model connection check view, its issues and the separate
 * statuses for reachability, authentication, directory, protocol and inference.
 */
#include "norvane/application_api/compute_scan/check_view.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_scan {
NORVANE_JSON_DEFINE(ModelConnectionReachabilityV1);
NORVANE_JSON_DEFINE(ModelConnectionAuthenticationStatusV1);
NORVANE_JSON_DEFINE(ModelConnectionDirectoryStatusV1);
NORVANE_JSON_DEFINE(ModelConnectionProtocolStatusV1);
NORVANE_JSON_DEFINE(ModelConnectionInferenceStatusV1);
NORVANE_JSON_DEFINE(ModelConnectionCheckIssueV1);
NORVANE_JSON_DEFINE(ModelConnectionCheckViewV1);
}  // namespace norvane_application_api::compute_scan
