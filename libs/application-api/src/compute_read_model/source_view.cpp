/*
 * Defines the JSON codecs for the managed source view and its connection access, identity and
 * management action types.
 */
#include "norvane/application_api/compute_read_model/source_view.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_read_model {

NORVANE_JSON_DEFINE(ComputeConnectionAccessKindV1);
NORVANE_JSON_DEFINE(ComputeManagementActionV2);
NORVANE_JSON_DEFINE(ComputeConnectionIdentityV1);
NORVANE_JSON_DEFINE(ComputeManagedSourceViewV2);

}  // namespace norvane_application_api::compute_read_model
