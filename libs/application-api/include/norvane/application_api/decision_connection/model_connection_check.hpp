#pragma once

#include <optional>

#include "norvane/application_api/compute_scan/check_view.hpp"
#include "norvane/application_api/native_network/connection_check.hpp"
#include "norvane/domain/compute/network/failure.hpp"
#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_application_api::decision_connection {

namespace codec = norvane_domain::json::codec;

// The answer of every second-version connection check: the first-version check result, what the network
// did and the network failure, if any. The desktop draws no conclusion from it; a view it cannot read is
// undecodable reply data, never a partial view. All three members are written, a missing failure as null.
struct ModelConnectionCheckViewV2 {
  compute_scan::ModelConnectionCheckViewV1 check;
  native_network::NativeNetworkCheckEvidenceV1 network;
  std::optional<norvane_domain::compute::network::failure::NativeNetworkFailureV1> failure;
};
NORVANE_JSON_RECORD(ModelConnectionCheckViewV2, "ModelConnectionCheckViewV2", codec::strict,
                    codec::field("check", &ModelConnectionCheckViewV2::check),
                    codec::field("network", &ModelConnectionCheckViewV2::network),
                    codec::field("failure", &ModelConnectionCheckViewV2::failure).write_null());

}  // namespace norvane_application_api::decision_connection
