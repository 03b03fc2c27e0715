/*
 * Defines the JSON codec for the compute management query, and nothing else.
 */
#include "norvane/application_api/compute_read_model/management.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_read_model {
NORVANE_JSON_DEFINE(ComputeManagementQueryV2);
}  // namespace norvane_application_api::compute_read_model
