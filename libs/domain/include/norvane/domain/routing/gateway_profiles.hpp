#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/gateway_execution.hpp"

// The gateway's execution profiles of a candidate: its critical facts, the connector that reaches the
// upstream and how reasoning is rendered into a request. The desktop builds them only to write them: their
// JSON values are digested into the names of candidates and plans, so member order, the members left out
// and the number forms must match the daemon's byte for byte.
namespace norvane_domain::routing::gateway_execution {

using compute::registry::UpstreamProtocol;

// ----- Critical facts -----

// The state of a fact the gateway does not know. An unknown fact carries nothing, so that it can never be
// mistaken for a known fact that states no value (an exact total limit without a number, say).
struct UnknownFact {
  friend bool operator==(const UnknownFact&, const UnknownFact&) = default;
};

// A fact about a candidate or its connector that is either exact, holding its value, or unknown. Written as
// {"state":"exact","value":…} or {"state":"unknown"} alone; the digests of the profiles that hold facts
// depend on that form.
template <class T>
struct GatewayCriticalFactV1 : std::variant<T, UnknownFact> {
  using std::variant<T, UnknownFact>::variant;
  using Value = T;

  static GatewayCriticalFactV1 exact(T value) { return GatewayCriticalFactV1(std::in_place_index<0>, std::move(value)); }
  static GatewayCriticalFactV1 unknown() { return GatewayCriticalFactV1(std::in_place_index<1>); }
  bool is_exact() const { return this->index() == 0; }
  const T* value() const { return std::get_if<0>(this); }
  friend bool operator==(const GatewayCriticalFactV1&, const GatewayCriticalFactV1&) = default;
};

template <class T>
constexpr auto norvane_json_shape(std::type_identity<GatewayCriticalFactV1<T>>) {
  return codec::union_of<GatewayCriticalFactV1<T>>("GatewayCriticalFactV1", codec::adjacently_tagged("state", "value"),
                                                   codec::payload<T>("exact"), codec::unit<UnknownFact>("unknown"));
}
// Defined, and instantiated for every value type in use, in the module's source.
template <class T>
const codec::UnionTable& norvane_json_codec(std::type_identity<GatewayCriticalFactV1<T>>);

// ----- Connector semantics -----

struct GatewayHeaderSemanticsV1 {
  std::string content_type;
  std::vector<std::tuple<std::string, std::string>> required_headers;  // [name, value], in sending order
  std::vector<std::string> forbidden_forward_headers;
  friend bool operator==(const GatewayHeaderSemanticsV1&, const GatewayHeaderSemanticsV1&) = default;
};
NORVANE_JSON_RECORD(GatewayHeaderSemanticsV1, "GatewayHeaderSemanticsV1", codec::strict,
                    codec::field("content_type", &GatewayHeaderSemanticsV1::content_type),
                    codec::field("required_headers", &GatewayHeaderSemanticsV1::required_headers),
                    codec::field("forbidden_forward_headers", &GatewayHeaderSemanticsV1::forbidden_forward_headers));

struct GatewayErrorSemanticsV1 {
  bool http_status_typed = false;
  bool sse_error_typed = false;
  std::optional<std::string> retry_after_header;
  friend bool operator==(const GatewayErrorSemanticsV1&, const GatewayErrorSemanticsV1&) = default;
};
NORVANE_JSON_RECORD(GatewayErrorSemanticsV1, "GatewayErrorSemanticsV1", codec::strict,
                    codec::field("http_status_typed", &GatewayErrorSemanticsV1::http_status_typed),
                    codec::field("sse_error_typed", &GatewayErrorSemanticsV1::sse_error_typed),
                    codec::field("retry_after_header", &GatewayErrorSemanticsV1::retry_after_header).write_null());

struct GatewayTokenEstimatorProfileV1 {
  std::string revision;
  std::uint64_t bytes_per_token = 0;
  std::uint64_t fixed_overhead_tokens = 0;
  friend bool operator==(const GatewayTokenEstimatorProfileV1&, const GatewayTokenEstimatorProfileV1&) = default;
};
NORVANE_JSON_RECORD(GatewayTokenEstimatorProfileV1, "GatewayTokenEstimatorProfileV1", codec::strict,
                    codec::field("revision", &GatewayTokenEstimatorProfileV1::revision),
                    codec::field("bytes_per_token", &GatewayTokenEstimatorProfileV1::bytes_per_token),
                    codec::field("fixed_overhead_tokens", &GatewayTokenEstimatorProfileV1::fixed_overhead_tokens));

struct ExactDelta {
  friend bool operator==(const ExactDelta&, const ExactDelta&) = default;
};
struct TerminalClassified {
  friend bool operator==(const TerminalClassified&, const TerminalClassified&) = default;
};
struct TerminalClassifiedBounded {
  std::uint64_t max_buffered_bytes = 0;
  std::uint64_t max_buffered_blocks = 0;
  friend bool operator==(const TerminalClassifiedBounded&, const TerminalClassifiedBounded&) = default;
};
struct Unsupported {
  friend bool operator==(const Unsupported&, const Unsupported&) = default;
};
struct Unknown {
  friend bool operator==(const Unknown&, const Unknown&) = default;
};

// How a refusal of the model shows in a stream. Only written: the two terminal variants share their tag and
// differ by the presence of the limits alone, so a reader could not tell them apart reliably.
struct GatewayStreamingRefusalSemanticsV1
    : std::variant<ExactDelta, TerminalClassified, TerminalClassifiedBounded, Unsupported, Unknown> {
  using variant::variant;
};
NORVANE_JSON_UNION(GatewayStreamingRefusalSemanticsV1, "GatewayStreamingRefusalSemanticsV1",
                   codec::internally_tagged("kind"), codec::unit<ExactDelta>("exact_delta"),
                   codec::unit<TerminalClassified>("terminal_classified"),
                   codec::fields<TerminalClassifiedBounded>(
                       "terminal_classified",
                       codec::field("max_buffered_bytes", &TerminalClassifiedBounded::max_buffered_bytes),
                       codec::field("max_buffered_blocks", &TerminalClassifiedBounded::max_buffered_blocks)),
                   codec::unit<Unsupported>("unsupported"), codec::unit<Unknown>("unknown"));

struct GatewayConnectorProfileV1 {
  std::string schema_version;
  std::string provider_id;
  std::string endpoint_id;
  std::string entitlement_id;
  std::string connector_id;
  std::string connector_revision;
  UpstreamProtocol upstream_protocol{};
  std::string request_path;
  GatewayCriticalFactV1<GatewayAuthenticationSemanticsV1> authentication = GatewayCriticalFactV1<GatewayAuthenticationSemanticsV1>::unknown();
  GatewayCriticalFactV1<GatewayHeaderSemanticsV1> headers = GatewayCriticalFactV1<GatewayHeaderSemanticsV1>::unknown();
  GatewayCriticalFactV1<GatewayErrorSemanticsV1> errors = GatewayCriticalFactV1<GatewayErrorSemanticsV1>::unknown();
};
NORVANE_JSON_RECORD(GatewayConnectorProfileV1, "GatewayConnectorProfileV1", codec::strict,
                    codec::field("schema_version", &GatewayConnectorProfileV1::schema_version),
                    codec::field("provider_id", &GatewayConnectorProfileV1::provider_id),
                    codec::field("endpoint_id", &GatewayConnectorProfileV1::endpoint_id),
                    codec::field("entitlement_id", &GatewayConnectorProfileV1::entitlement_id),
                    codec::field("connector_id", &GatewayConnectorProfileV1::connector_id),
                    codec::field("connector_revision", &GatewayConnectorProfileV1::connector_revision),
                    codec::field("upstream_protocol", &GatewayConnectorProfileV1::upstream_protocol),
                    codec::field("request_path", &GatewayConnectorProfileV1::request_path),
                    codec::field("authentication", &GatewayConnectorProfileV1::authentication),
                    codec::field("headers", &GatewayConnectorProfileV1::headers),
                    codec::field("errors", &GatewayConnectorProfileV1::errors));

// ----- Native reasoning render -----

enum class GatewayReasoningControlKindV1 : std::uint8_t { fixed, toggle, discrete, budget };
NORVANE_JSON_ENUM(GatewayReasoningControlKindV1, "GatewayReasoningControlKindV1", codec::EnumOptions{},
                  {GatewayReasoningControlKindV1::fixed, "fixed"}, {GatewayReasoningControlKindV1::toggle, "toggle"},
                  {GatewayReasoningControlKindV1::discrete, "discrete"},
                  {GatewayReasoningControlKindV1::budget, "budget"});

enum class GatewayReasoningAccountingV1 : std::uint8_t { within_output_cap, additive };
NORVANE_JSON_ENUM(GatewayReasoningAccountingV1, "GatewayReasoningAccountingV1", codec::EnumOptions{},
                  {GatewayReasoningAccountingV1::within_output_cap, "within_output_cap"},
                  {GatewayReasoningAccountingV1::additive, "additive"});

// The typed value a render writes. Stored parameters may name the kind by its position (0, 1, 2) too.
struct GatewayNativeReasoningValueV1 : std::variant<bool, std::string, std::uint64_t> {
  using variant::variant;
};
NORVANE_JSON_UNION(GatewayNativeReasoningValueV1, "GatewayNativeReasoningValueV1",
                   (codec::UnionOptions{codec::Tagging::adjacent, "kind", "value", true, true}),
                   codec::payload<bool>("bool"), codec::payload<std::string>("string"),
                   codec::payload<std::uint64_t>("u64"));

struct GatewayNativeReasoningFieldAssignmentV1 {
  std::vector<std::string> path;  // member names, outermost first
  GatewayNativeReasoningValueV1 value;
  friend bool operator==(const GatewayNativeReasoningFieldAssignmentV1&,
                         const GatewayNativeReasoningFieldAssignmentV1&) = default;

  // The member path at which a native reasoning parameter is written in a request of `protocol`.
  static std::vector<std::string> parameter_path(std::string_view parameter, UpstreamProtocol protocol);
  // Whether this assignment writes the toggle state `on` on the wire of `protocol`.
  bool matches_toggle_wire(UpstreamProtocol protocol, bool on) const;
};
NORVANE_JSON_RECORD(GatewayNativeReasoningFieldAssignmentV1, "GatewayNativeReasoningFieldAssignmentV1", codec::strict,
                    codec::field("path", &GatewayNativeReasoningFieldAssignmentV1::path),
                    codec::field("value", &GatewayNativeReasoningFieldAssignmentV1::value));

struct NoControlParameter {
  friend bool operator==(const NoControlParameter&, const NoControlParameter&) = default;
};
struct ExactFields {
  UpstreamProtocol protocol{};
  std::vector<GatewayNativeReasoningFieldAssignmentV1> fields;
  friend bool operator==(const ExactFields&, const ExactFields&) = default;
};
struct ExactBudget {
  UpstreamProtocol protocol{};
  std::vector<GatewayNativeReasoningFieldAssignmentV1> fields;
  std::vector<std::string> budget_path;
  std::uint64_t selected_tokens = 0;
  std::uint64_t min_tokens = 0;
  std::uint64_t max_tokens = 0;
  std::uint64_t step_tokens = 0;
  friend bool operator==(const ExactBudget&, const ExactBudget&) = default;
};

struct GatewayNativeReasoningRenderV1 : std::variant<NoControlParameter, ExactFields, ExactBudget> {
  using variant::variant;
};
NORVANE_JSON_UNION(GatewayNativeReasoningRenderV1, "GatewayNativeReasoningRenderV1", codec::internally_tagged("kind"),
                   codec::unit<NoControlParameter>("no_control_parameter"),
                   codec::fields<ExactFields>("exact_fields", codec::field("protocol", &ExactFields::protocol),
                                              codec::field("fields", &ExactFields::fields)),
                   codec::fields<ExactBudget>("exact_budget", codec::field("protocol", &ExactBudget::protocol),
                                              codec::field("fields", &ExactBudget::fields),
                                              codec::field("budget_path", &ExactBudget::budget_path),
                                              codec::field("selected_tokens", &ExactBudget::selected_tokens),
                                              codec::field("min_tokens", &ExactBudget::min_tokens),
                                              codec::field("max_tokens", &ExactBudget::max_tokens),
                                              codec::field("step_tokens", &ExactBudget::step_tokens)));

struct GatewayReasoningProfileCapabilityV1 {
  std::string profile_id;
  GatewayReasoningControlKindV1 control_kind{};
  GatewayNativeReasoningRenderV1 render;
  GatewayReasoningAccountingV1 accounting{};
  std::uint64_t additional_reservation_tokens = 0;
  friend bool operator==(const GatewayReasoningProfileCapabilityV1&,
                         const GatewayReasoningProfileCapabilityV1&) = default;
};
NORVANE_JSON_RECORD(GatewayReasoningProfileCapabilityV1, "GatewayReasoningProfileCapabilityV1", codec::strict,
                    codec::field("profile_id", &GatewayReasoningProfileCapabilityV1::profile_id),
                    codec::field("control_kind", &GatewayReasoningProfileCapabilityV1::control_kind),
                    codec::field("render", &GatewayReasoningProfileCapabilityV1::render),
                    codec::field("accounting", &GatewayReasoningProfileCapabilityV1::accounting),
                    codec::field("additional_reservation_tokens",
                                 &GatewayReasoningProfileCapabilityV1::additional_reservation_tokens));

}  // namespace norvane_domain::routing::gateway_execution
