#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/gateway_profiles.hpp"

// A model's capability facts as a stored plan keeps them. The gateway's capability profile carries the same
// support record unchanged, so the two can never disagree on what a model supports.
namespace norvane_domain::routing::stored_capability {

namespace codec = json::codec;
using gateway_execution::GatewayCriticalFactV1;
using gateway_execution::UpstreamProtocol;

// One member assignment of a stored reasoning profile; the frozen twin of the render's field assignment.
struct StoredNativeParameterV1 {
  std::vector<std::string> path;
  gateway_execution::GatewayNativeReasoningValueV1 value;
  friend bool operator==(const StoredNativeParameterV1&, const StoredNativeParameterV1&) = default;
};
NORVANE_JSON_RECORD(StoredNativeParameterV1, "StoredNativeParameterV1", codec::strict,
                    codec::field("path", &StoredNativeParameterV1::path),
                    codec::field("value", &StoredNativeParameterV1::value));

struct NoControlParameter {
  friend bool operator==(const NoControlParameter&, const NoControlParameter&) = default;
};
struct Fields {
  UpstreamProtocol protocol{};
  std::vector<StoredNativeParameterV1> fields;
  friend bool operator==(const Fields&, const Fields&) = default;
};
struct Budget {
  UpstreamProtocol protocol{};
  std::vector<StoredNativeParameterV1> fields;
  std::vector<std::string> budget_path;
  std::uint64_t selected_tokens = 0;
  std::uint64_t min_tokens = 0;
  std::uint64_t max_tokens = 0;
  std::uint64_t step_tokens = 0;
  friend bool operator==(const Budget&, const Budget&) = default;
};

// How a stored reasoning profile puts its control into a request. "no_control_parameter" drops whatever
// stands beside its tag; the two others refuse members they do not list.
struct StoredReasoningParametersV1 : std::variant<NoControlParameter, Fields, Budget> {
  using variant::variant;

  // The render form, variant for variant; freeze is its exact inverse, and neither checks anything.
  gateway_execution::GatewayNativeReasoningRenderV1 compile() const;
  static StoredReasoningParametersV1 freeze(const gateway_execution::GatewayNativeReasoningRenderV1& render);
};
NORVANE_JSON_UNION(StoredReasoningParametersV1, "StoredReasoningParametersV1",
                   codec::internally_tagged("kind"), codec::unit<NoControlParameter>("no_control_parameter"),
                   codec::fields<Fields>("fields", codec::field("protocol", &Fields::protocol),
                                         codec::field("fields", &Fields::fields)),
                   codec::fields<Budget>("budget", codec::field("protocol", &Budget::protocol),
                                         codec::field("fields", &Budget::fields),
                                         codec::field("budget_path", &Budget::budget_path),
                                         codec::field("selected_tokens", &Budget::selected_tokens),
                                         codec::field("min_tokens", &Budget::min_tokens),
                                         codec::field("max_tokens", &Budget::max_tokens),
                                         codec::field("step_tokens", &Budget::step_tokens)));

// One stored reasoning profile of a model.
struct StoredNativeReasoningV1 {
  std::string profile_id;
  gateway_execution::GatewayReasoningControlKindV1 control_kind{};
  StoredReasoningParametersV1 parameters;
  friend bool operator==(const StoredNativeReasoningV1&, const StoredNativeReasoningV1&) = default;

  // The gateway's form; the accounting and reservation are fixed by the compile and dropped by the freeze.
  gateway_execution::GatewayReasoningProfileCapabilityV1 compile() const;
  static StoredNativeReasoningV1 freeze(
      const gateway_execution::GatewayReasoningProfileCapabilityV1& profile);
};
NORVANE_JSON_RECORD(StoredNativeReasoningV1, "StoredNativeReasoningV1", codec::strict,
                    codec::field("profile_id", &StoredNativeReasoningV1::profile_id),
                    codec::field("control_kind", &StoredNativeReasoningV1::control_kind),
                    codec::field("parameters", &StoredNativeReasoningV1::parameters));

// What a model candidate can do, holding only what cannot be derived: the upstream protocol is supplied
// again at every compile, and everything the compile derives from it is dropped again by the freeze.
struct StoredModelCapabilitiesV1 {
  std::string capability_id;
  std::string capability_revision;
  std::string model_configuration_id;
  std::string native_model;
  StoredModelSupportV1 model_support;
  GatewayCriticalFactV1<std::uint64_t> max_input_tokens = GatewayCriticalFactV1<std::uint64_t>::unknown();
  GatewayCriticalFactV1<std::uint64_t> max_output_tokens = GatewayCriticalFactV1<std::uint64_t>::unknown();
  GatewayCriticalFactV1<std::optional<std::uint64_t>> max_total_tokens =
      GatewayCriticalFactV1<std::optional<std::uint64_t>>::unknown();
  GatewayCriticalFactV1<bool> native_streaming = GatewayCriticalFactV1<bool>::unknown();
  std::vector<StoredNativeReasoningV1> reasoning_profiles;
  std::string selected_reasoning_profile_id;
  friend bool operator==(const StoredModelCapabilitiesV1&, const StoredModelCapabilitiesV1&) = default;

  gateway_execution::GatewayCandidateCapabilityProfileV1 compile(UpstreamProtocol protocol) const;
  static StoredModelCapabilitiesV1 freeze(
      const gateway_execution::GatewayCandidateCapabilityProfileV1& profile);
};
NORVANE_JSON_RECORD(StoredModelCapabilitiesV1, "StoredModelCapabilitiesV1", codec::strict,
                    codec::field("capability_id", &StoredModelCapabilitiesV1::capability_id),
                    codec::field("capability_revision", &StoredModelCapabilitiesV1::capability_revision),
                    codec::field("model_configuration_id",
                                 &StoredModelCapabilitiesV1::model_configuration_id),
                    codec::field("native_model", &StoredModelCapabilitiesV1::native_model),
                    codec::field("model_support", &StoredModelCapabilitiesV1::model_support),
                    codec::field("max_input_tokens", &StoredModelCapabilitiesV1::max_input_tokens),
                    codec::field("max_output_tokens", &StoredModelCapabilitiesV1::max_output_tokens),
                    codec::field("max_total_tokens", &StoredModelCapabilitiesV1::max_total_tokens),
                    codec::field("native_streaming", &StoredModelCapabilitiesV1::native_streaming),
                    codec::field("reasoning_profiles", &StoredModelCapabilitiesV1::reasoning_profiles),
                    codec::field("selected_reasoning_profile_id",
                                 &StoredModelCapabilitiesV1::selected_reasoning_profile_id));

}  // namespace norvane_domain::routing::stored_capability
