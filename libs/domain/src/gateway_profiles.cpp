/*
 * Builds the JSON codec tables of the gateway profile types and instantiates the codec of the
 * critical-fact template for its value types. It also ties reasoning parameters to the wire: one
 * function turns a parameter name into a member path, and another tells whether an assignment's
 * path and value express a toggle as on or off.
 */
#include "norvane/domain/routing/gateway_profiles.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing::gateway_execution {

NORVANE_JSON_DEFINE(GatewayHeaderSemanticsV1);
NORVANE_JSON_DEFINE(GatewayErrorSemanticsV1);
NORVANE_JSON_DEFINE(GatewayTokenEstimatorProfileV1);
NORVANE_JSON_DEFINE(GatewayStreamingRefusalSemanticsV1);
NORVANE_JSON_DEFINE(GatewayConnectorProfileV1);
NORVANE_JSON_DEFINE(GatewayReasoningControlKindV1);
NORVANE_JSON_DEFINE(GatewayReasoningAccountingV1);
NORVANE_JSON_DEFINE(GatewayNativeReasoningValueV1);
NORVANE_JSON_DEFINE(GatewayNativeReasoningFieldAssignmentV1);
NORVANE_JSON_DEFINE(GatewayNativeReasoningRenderV1);
NORVANE_JSON_DEFINE(GatewayReasoningProfileCapabilityV1);
NORVANE_JSON_DEFINE(GatewayFidelityV1);
NORVANE_JSON_DEFINE(GatewayNativeProviderStateEmissionV1);
NORVANE_JSON_DEFINE(GatewayRequestFeatureProfileV1);
NORVANE_JSON_DEFINE(GatewayResponseFeatureProfileV1);
NORVANE_JSON_DEFINE(GatewayContextLimitsV1);
NORVANE_JSON_DEFINE(GatewayCandidateCapabilityProfileV1);

// A class template needs its codec function as a template too. The body is in this source, so a
// further value type needs its own instantiation line below, or its users fail to link.
template <class T>
const codec::UnionTable& norvane_json_codec(std::type_identity<GatewayCriticalFactV1<T>>) {
  // Built once, on the first call; the returned reference stays valid because the static lives
  // until the program ends.
  static const codec::detail::Definition<GatewayCriticalFactV1<T>> definition;
  return definition.table;
}

// Every value type a critical fact is held over.
template const codec::UnionTable& norvane_json_codec(std::type_identity<GatewayCriticalFactV1<bool>>);
template const codec::UnionTable& norvane_json_codec(
    std::type_identity<GatewayCriticalFactV1<std::uint64_t>>);
template const codec::UnionTable& norvane_json_codec(
    std::type_identity<GatewayCriticalFactV1<std::optional<std::uint64_t>>>);
template const codec::UnionTable& norvane_json_codec(
    std::type_identity<GatewayCriticalFactV1<std::vector<std::string>>>);
template const codec::UnionTable& norvane_json_codec(
    std::type_identity<GatewayCriticalFactV1<GatewayTokenEstimatorProfileV1>>);
template const codec::UnionTable& norvane_json_codec(
    std::type_identity<GatewayCriticalFactV1<GatewayHeaderSemanticsV1>>);
template const codec::UnionTable& norvane_json_codec(
    std::type_identity<GatewayCriticalFactV1<GatewayErrorSemanticsV1>>);
template const codec::UnionTable& norvane_json_codec(
    std::type_identity<GatewayCriticalFactV1<GatewayAuthenticationSemanticsV1>>);

std::vector<std::string> GatewayNativeReasoningFieldAssignmentV1::parameter_path(std::string_view parameter,
                                                                                 UpstreamProtocol protocol) {
  // The few parameters whose place in a request differs by protocol; every other name is a dotted path.
  if (protocol == UpstreamProtocol::responses) {
    if (parameter == "thinking_budget") return {"reasoning", "max_output_tokens"};
    if (parameter == "reasoning_effort") return {"reasoning", "effort"};
  }
  if (protocol == UpstreamProtocol::messages && parameter == "thinking_budget")
    return {"thinking", "budget_tokens"};
  // "a.b" gives {"a", "b"}; a name without a dot gives one piece, and an empty piece is kept, so
  // "a..b" gives three.
  std::vector<std::string> names;
  for (;;) {
    const auto dot = parameter.find('.');
    names.emplace_back(parameter.substr(0, dot));
    if (dot == std::string_view::npos) return names;
    parameter.remove_prefix(dot + 1);
  }
}

bool GatewayNativeReasoningFieldAssignmentV1::matches_toggle_wire(UpstreamProtocol protocol, bool on) const {
  // A boolean value is compared with the toggle alone; protocol and path play no part.
  if (const auto* flag = std::get_if<bool>(&value)) return *flag == on;
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr || path.size() != 2) return false;
  if (protocol == UpstreamProtocol::responses) {
    if (path[0] != "reasoning" || path[1] != "effort") return false;
    // Two efforts count as on and one as off, so a text such as "medium" matches neither state.
    return on ? (*text == "low" || *text == "high") : *text == "none";
  }
  // Every protocol other than responses is judged by this rule.
  return path[0] == "thinking" && path[1] == "type" && *text == (on ? "enabled" : "disabled");
}

}  // namespace norvane_domain::routing::gateway_execution
