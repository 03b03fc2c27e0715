#pragma once

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/gateway_profiles.hpp"

// A model's capability facts as a stored plan keeps them. The gateway's capability profile carries the same
// support record unchanged, so the two can never disagree on what a model supports.
namespace norvane_domain::routing::stored_capability {

namespace codec = json::codec;
using gateway_execution::GatewayCriticalFactV1;

struct StoredModelSupportV1 {
  GatewayCriticalFactV1<bool> tools = GatewayCriticalFactV1<bool>::unknown();
  GatewayCriticalFactV1<bool> vision = GatewayCriticalFactV1<bool>::unknown();
  friend bool operator==(const StoredModelSupportV1&, const StoredModelSupportV1&) = default;
};
NORVANE_JSON_RECORD(StoredModelSupportV1, "StoredModelSupportV1", codec::strict,
                    codec::field("tools", &StoredModelSupportV1::tools),
                    codec::field("vision", &StoredModelSupportV1::vision));

}  // namespace norvane_domain::routing::stored_capability
