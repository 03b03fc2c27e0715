/*
 * Defines the JSON codecs for a compute scan: its request, connection points, diagnostics and
 * result.
 */
#include "norvane/application_api/compute_scan/scan.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_scan {
NORVANE_JSON_DEFINE(ComputeScanRequestV2);
NORVANE_JSON_DEFINE(ComputeConnectionPointV2);
NORVANE_JSON_DEFINE(ComputeScanDiagnosticV2);
NORVANE_JSON_DEFINE(ComputeScanResultV2);
}  // namespace norvane_application_api::compute_scan
