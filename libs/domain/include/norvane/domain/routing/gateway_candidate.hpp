#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/gateway_profiles.hpp"
#include "norvane/domain/routing/gateway_target.hpp"
#include "norvane/domain/routing/materialized.hpp"
#include "norvane/domain/routing/reasoning.hpp"

// One protocol path of an executable candidate: the profiles the gateway needs to carry a request from the
// agent's dialect to the upstream, and the check that closes the path against the candidate it serves. A
// compiled plan digests the written profiles, so what is left out is part of the digest.
namespace norvane_domain::routing::gateway_execution {

struct GatewayCandidateProtocolProfileV1;

// The endpoint a native connector with credentials of its own reaches, and the credential destination
// under which those credentials are held.
struct GatewayNativeProfileTargetV2 {
  GatewayOperationalTargetV1 operational_target;
  std::string credential_destination_ref;
  friend bool operator==(const GatewayNativeProfileTargetV2&, const GatewayNativeProfileTargetV2&) = default;

  // Whether the destination reference is the one computed for this target's endpoint under the profile's
  // adapter and upstream protocol, and the target's path is the connector's.
  bool validate_for(const GatewayCandidateProtocolProfileV1& profile) const;
};
NORVANE_JSON_RECORD(GatewayNativeProfileTargetV2, "GatewayNativeProfileTargetV2", codec::strict,
                    codec::field("operational_target", &GatewayNativeProfileTargetV2::operational_target),
                    codec::field("credential_destination_ref",
                                 &GatewayNativeProfileTargetV2::credential_destination_ref));

enum class ResponsesDialectV1 : std::uint8_t { standard_json };
NORVANE_JSON_ENUM(ResponsesDialectV1, "ResponsesDialectV1", codec::EnumOptions{},
                  {ResponsesDialectV1::standard_json, "standard_json"});

inline constexpr std::string_view candidate_protocol_profile_schema = "norvane.candidate-protocol-profile/v1";
inline constexpr std::string_view candidate_capability_schema = "norvane.candidate-capability/v1";
inline constexpr std::string_view connector_profile_schema = "norvane.connector-profile/v1";

// What the closing check reads of the executable candidate a profile belongs to. The candidate record
// hands out this view; nothing here keeps it.
struct CandidateProtocolView {
  std::string_view model_configuration_id;
  std::string_view native_transport_model;
  std::string_view capability_id;
  std::uint64_t capability_revision = 0;
  std::string_view connector_id;
  std::uint64_t connector_revision = 0;
  std::string_view endpoint;
  compute::registry::ConnectorRuntimeKind connector_runtime{};
  const GatewayOperationalTargetV1& operational_target;
  UpstreamProtocol upstream_protocol{};
  const reasoning::ExactNativeReasoningV1& exact_reasoning;
};

// Only written: "follow_request_reasoning" when true and "native_target" when present, nothing otherwise.
struct GatewayCandidateProtocolProfileV1 {
  bool follow_request_reasoning = false;
  std::string schema_version;
  std::string path_id;
  UpstreamProtocol ingress_protocol{};
  std::string adapter_revision;  // a protocol profile id, "@" and a decimal revision
  std::string serializer_revision;
  std::string decoder_revision;
  GatewayCandidateCapabilityProfileV1 capability;
  GatewayConnectorProfileV1 connector;
  std::optional<GatewayNativeProfileTargetV2> native_target;
  friend bool operator==(const GatewayCandidateProtocolProfileV1&,
                         const GatewayCandidateProtocolProfileV1&) = default;

  // The one reasoning profile of the capability that renders `control` under the capability's upstream
  // protocol, searched in list order; none when no profile or more than one does.
  const GatewayReasoningProfileCapabilityV1* reasoning_profile_for(
      const reasoning::ExactNativeReasoningV1& control) const;
  // Whether the path is closed against its candidate. Every refusal is the same failure, so that it never
  // tells which rule failed.
  std::expected<void, CompiledPlanError> validate_for_candidate(const CandidateProtocolView& candidate) const;
};
NORVANE_JSON_RECORD(
    GatewayCandidateProtocolProfileV1, "GatewayCandidateProtocolProfileV1", codec::strict,
    codec::field("follow_request_reasoning", &GatewayCandidateProtocolProfileV1::follow_request_reasoning)
        .or_default()
        .omit_false(),
    codec::field("schema_version", &GatewayCandidateProtocolProfileV1::schema_version),
    codec::field("path_id", &GatewayCandidateProtocolProfileV1::path_id),
    codec::field("ingress_protocol", &GatewayCandidateProtocolProfileV1::ingress_protocol),
    codec::field("adapter_revision", &GatewayCandidateProtocolProfileV1::adapter_revision),
    codec::field("serializer_revision", &GatewayCandidateProtocolProfileV1::serializer_revision),
    codec::field("decoder_revision", &GatewayCandidateProtocolProfileV1::decoder_revision),
    codec::field("capability", &GatewayCandidateProtocolProfileV1::capability),
    codec::field("connector", &GatewayCandidateProtocolProfileV1::connector),
    codec::field("native_target", &GatewayCandidateProtocolProfileV1::native_target).omit_none());

}  // namespace norvane_domain::routing::gateway_execution
