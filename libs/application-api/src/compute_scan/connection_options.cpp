/*
 * Defines the JSON codecs for requesting compute connection options, returning them and applying
 * one.
 */
#include "norvane/application_api/compute_scan/connection_options.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_scan {
NORVANE_JSON_DEFINE(ComputeConnectionOptionsRequestV1);
NORVANE_JSON_DEFINE(ComputeConnectionOptionV1);
NORVANE_JSON_DEFINE(ComputeConnectionOptionsResultV1);
NORVANE_JSON_DEFINE(ComputeConnectionApplyRequestV1);
}  // namespace norvane_application_api::compute_scan
