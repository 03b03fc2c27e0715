/*
 * Places the JSON codec code of the network policy, failure and record types in this source. There
 * is one block for each of the three namespaces, because the macro is given unqualified type
 * names.
 */
#include "norvane/domain/compute/network.hpp"
#include "norvane/domain/compute/network/failure.hpp"
#include "norvane/domain/compute/network/records.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::compute::network {

NORVANE_JSON_DEFINE(NativeNetworkPolicyV1);
NORVANE_JSON_DEFINE(NativeNetworkModeV1);
NORVANE_JSON_DEFINE(NativeNetworkRouteReasonV1);

}  // namespace norvane_domain::compute::network

namespace norvane_domain::compute::network::failure {

NORVANE_JSON_DEFINE(NativeNetworkFailurePhaseV1);
NORVANE_JSON_DEFINE(NativeNetworkFailureV1);

}  // namespace norvane_domain::compute::network::failure

namespace norvane_domain::compute::network::records {

NORVANE_JSON_DEFINE(NativeSourceNetworkRecordV1);
NORVANE_JSON_DEFINE(NativeNetworkMutationV1);

}  // namespace norvane_domain::compute::network::records
