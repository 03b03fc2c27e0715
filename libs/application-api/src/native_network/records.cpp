/*
 * Defines the JSON codecs for native network routes, source network views and save previews. It
 * also wraps a V3 management change and a network edit into one V4 change.
 */
#include <utility>

#include "norvane/application_api/native_network/route.hpp"
#include "norvane/application_api/native_network/save_preview.hpp"
#include "norvane/application_api/native_network/source_view.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::native_network {

// The V3 change goes in as the JSON value its own codec writes, so a change to that codec also
// shows in the V4 record. The caller's change is only read, while network_edit is taken by value
// and moved in.
ComputeManagementChangeV4 ComputeManagementChangeV4::around(const compute_change::ComputeManagementChangeV3& change,
                                                            NativeNetworkEditV1 network_edit) {
  // The schema text is set here, so callers can't pair the V4 record with another one.
  return ComputeManagementChangeV4{std::string(compute_change::compute_management_change_v4_schema),
                                   codec::to_value(change), std::move(network_edit)};
}

NORVANE_JSON_DEFINE(NativeNetworkPreviewTargetV1);
NORVANE_JSON_DEFINE(NativeNetworkRoutePreviewRequestV1);
NORVANE_JSON_DEFINE(NativeNetworkRouteKindV1);
NORVANE_JSON_DEFINE(NativeNetworkRouteViewV1);

NORVANE_JSON_DEFINE(NativeSourceNetworkQueryV1);
NORVANE_JSON_DEFINE(NativeNetworkApplicationStateV1);
NORVANE_JSON_DEFINE(NativeNetworkAffectedModelV1);
NORVANE_JSON_DEFINE(NativeNetworkAffectedDecisionV1);
NORVANE_JSON_DEFINE(NativeSourceNetworkViewV1);

NORVANE_JSON_DEFINE(NativeNetworkEditV1);
NORVANE_JSON_DEFINE(NativeSourceNetworkPreviewV1);
NORVANE_JSON_DEFINE(NativeNetworkSavePreviewV1);
NORVANE_JSON_DEFINE(ComputeManagementChangeV4);

}  // namespace norvane_application_api::native_network
