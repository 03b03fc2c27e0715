#pragma once

#include <string>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/decision_context.hpp"
#include "norvane/domain/routing/decision_v2.hpp"

namespace norvane_application_api::decision_connection {

namespace codec = norvane_domain::json::codec;
using norvane_domain::routing::DecisionContextPolicyV1;
using norvane_domain::routing::DecisionWireProtocolV2;

// The payload of "PreviewDecisionContextV1": the connection values of a native decision service and the
// policy whose decision context the daemon is to resolve for them. Nothing is defaulted and nothing is
// checked beyond reading: an empty endpoint or model goes to the daemon unchanged, which judges it.
struct DecisionContextPreviewRequestV1 {
  std::string endpoint;
  DecisionWireProtocolV2 wire_protocol{};
  std::string model;
  DecisionContextPolicyV1 policy;
  friend bool operator==(const DecisionContextPreviewRequestV1&, const DecisionContextPreviewRequestV1&) = default;
};
NORVANE_JSON_RECORD(DecisionContextPreviewRequestV1, "DecisionContextPreviewRequestV1", codec::strict,
                    codec::field("endpoint", &DecisionContextPreviewRequestV1::endpoint),
                    codec::field("wire_protocol", &DecisionContextPreviewRequestV1::wire_protocol),
                    codec::field("model", &DecisionContextPreviewRequestV1::model),
                    codec::field("policy", &DecisionContextPreviewRequestV1::policy));

}  // namespace norvane_application_api::decision_connection
