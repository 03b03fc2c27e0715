/*
 * Declares the value types of two records, a connector profile and a candidate capability profile,
 * and beside them the codec tables that fix their JSON form. The small enums, structs and unions
 * come first and are nested by value in the larger records, so copying a profile copies everything
 * in it. A two-state fact wrapper runs through both records, and its members start out unknown, so
 * a partly filled record makes no claim through them. Plain enum and number members have no such
 * state and must be set by the builder. Apart from equality and a few small helpers the types only
 * hold data; GatewayCandidateProtocolProfileV1 joins the two records and declares the check
 * against a candidate.
 */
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
  // Comparing two variants compares the alternatives they hold, so even this empty state needs an
  // equality operator; without it the defaulted comparison of a fact would not compile.
  friend bool operator==(const UnknownFact&, const UnknownFact&) = default;
};

// A fact about a candidate or its connector that is either exact, holding its value, or unknown. Written as
// {"state":"exact","value":…} or {"state":"unknown"} alone; the digests of the profiles that hold facts
// depend on that form.
template <class T>
struct GatewayCriticalFactV1 : std::variant<T, UnknownFact> {
  using std::variant<T, UnknownFact>::variant;
  using Value = T;

  // Picks the alternative by position instead of letting the variant deduce it from the argument.
  // With an optional value type, exact(std::nullopt) is therefore still an exact fact: is_exact()
  // is true and value() points to an empty optional.
  static GatewayCriticalFactV1 exact(T value) {
    return GatewayCriticalFactV1(std::in_place_index<0>, std::move(value));
  }
  // A default-constructed fact does not land here: a variant starts in its first alternative, so
  // GatewayCriticalFactV1<bool>{} is exact and holds false. That is why the fact members of the
  // records below are initialised with unknown() explicitly.
  static GatewayCriticalFactV1 unknown() { return GatewayCriticalFactV1(std::in_place_index<1>); }
  // Tells the state only. For a fact over an optional value it is also true when the optional is
  // empty, so a caller that needs a number has a second test to make.
  bool is_exact() const { return this->index() == 0; }
  // Null for an unknown fact. Otherwise the pointer leads into this fact and lasts only until the
  // fact is assigned to or destroyed, so it must not be taken from a temporary and kept.
  const T* value() const { return std::get_if<0>(this); }
  // Two unknown facts are equal, and an unknown fact differs from every exact one, so exact(false)
  // and unknown() compare unequal.
  friend bool operator==(const GatewayCriticalFactV1&, const GatewayCriticalFactV1&) = default;
};

// A fact over an optional value (the total token limit) that is "exact" without "value" states no number;
// every other fact in the state "exact" requires its value.
template <class T>
constexpr auto norvane_json_shape(std::type_identity<GatewayCriticalFactV1<T>>) {
  codec::UnionOptions options = codec::adjacently_tagged("state", "value");
  // Settled at compile time for each value type. For max_total_tokens, {"state":"exact"} reads as
  // an exact fact holding an empty optional; for max_input_tokens, whose type is a plain number,
  // the same text lacks its value.
  options.missing_content_as_null = codec::is_optional<T>;
  return codec::union_of<GatewayCriticalFactV1<T>>("GatewayCriticalFactV1", options, codec::payload<T>("exact"),
                                                   codec::unit<UnknownFact>("unknown"));
}
// Defined, and instantiated for every value type in use, in the module's source.
template <class T>
const codec::UnionTable& norvane_json_codec(std::type_identity<GatewayCriticalFactV1<T>>);

// ----- Connector semantics -----

struct GatewayHeaderSemanticsV1 {
  std::string content_type;
  std::vector<std::tuple<std::string, std::string>> required_headers;  // [name, value], in sending order
  // A list, not a set: the same names in another order make an unequal record and different JSON,
  // and so a different digest of the profile.
  std::vector<std::string> forbidden_forward_headers;
  friend bool operator==(const GatewayHeaderSemanticsV1&, const GatewayHeaderSemanticsV1&) = default;
};
// No member has an omission option, so an empty list is written as [] and not left out.
NORVANE_JSON_RECORD(GatewayHeaderSemanticsV1, "GatewayHeaderSemanticsV1", codec::strict,
                    codec::field("content_type", &GatewayHeaderSemanticsV1::content_type),
                    codec::field("required_headers", &GatewayHeaderSemanticsV1::required_headers),
                    codec::field("forbidden_forward_headers",
                                 &GatewayHeaderSemanticsV1::forbidden_forward_headers));

struct GatewayErrorSemanticsV1 {
  // False is a statement here, not a gap. When nothing is known of the error behaviour, the whole
  // record is left out by making the connector's errors fact unknown.
  bool http_status_typed = false;
  bool sse_error_typed = false;
  std::optional<std::string> retry_after_header;
  friend bool operator==(const GatewayErrorSemanticsV1&, const GatewayErrorSemanticsV1&) = default;
};
// A missing header name is written as null and the member stays, for example
// {"http_status_typed":true,"sse_error_typed":false,"retry_after_header":null}. Dropping the
// member would change the digested bytes.
NORVANE_JSON_RECORD(
    GatewayErrorSemanticsV1, "GatewayErrorSemanticsV1", codec::strict,
    codec::field("http_status_typed", &GatewayErrorSemanticsV1::http_status_typed),
    codec::field("sse_error_typed", &GatewayErrorSemanticsV1::sse_error_typed),
    codec::field("retry_after_header", &GatewayErrorSemanticsV1::retry_after_header).write_null());

// The zero defaults are no usable estimate. The limits record wraps this type in a fact, and the
// unknown state of that fact is the way to say that there is no estimator to go by.
struct GatewayTokenEstimatorProfileV1 {
  std::string revision;
  std::uint64_t bytes_per_token = 0;
  std::uint64_t fixed_overhead_tokens = 0;
  friend bool operator==(const GatewayTokenEstimatorProfileV1&,
                         const GatewayTokenEstimatorProfileV1&) = default;
};
NORVANE_JSON_RECORD(GatewayTokenEstimatorProfileV1, "GatewayTokenEstimatorProfileV1", codec::strict,
                    codec::field("revision", &GatewayTokenEstimatorProfileV1::revision),
                    codec::field("bytes_per_token", &GatewayTokenEstimatorProfileV1::bytes_per_token),
                    codec::field("fixed_overhead_tokens",
                                 &GatewayTokenEstimatorProfileV1::fixed_overhead_tokens));

// Holds nothing; the type alone tells this case from the others in the union. It is also the
// union's first alternative, so a default-constructed union would claim it.
struct ExactDelta {
  friend bool operator==(const ExactDelta&, const ExactDelta&) = default;
};
struct TerminalClassified {
  friend bool operator==(const TerminalClassified&, const TerminalClassified&) = default;
};
// The limits are written even when they are zero, so a bounded value with both at 0 still differs
// from TerminalClassified:
// {"kind":"terminal_classified","max_buffered_bytes":0,"max_buffered_blocks":0} against
// {"kind":"terminal_classified"}.
struct TerminalClassifiedBounded {
  std::uint64_t max_buffered_bytes = 0;
  std::uint64_t max_buffered_blocks = 0;
  friend bool operator==(const TerminalClassifiedBounded&, const TerminalClassifiedBounded&) = default;
};
struct Unsupported {
  friend bool operator==(const Unsupported&, const Unsupported&) = default;
};
// Not the same as Unsupported, which is a known answer, nor as UnknownFact: this one is a case of
// the refusal union and is written under "kind", while the fact's state is written under "state".
struct Unknown {
  friend bool operator==(const Unknown&, const Unknown&) = default;
};

// How a refusal of the model shows in a stream. Only written: the two terminal variants share their tag and
// differ by the presence of the limits alone, so a reader could not tell them apart reliably.
struct GatewayStreamingRefusalSemanticsV1
    : std::variant<ExactDelta, TerminalClassified, TerminalClassifiedBounded, Unsupported, Unknown> {
  using variant::variant;
};
// The alternative held decides which entry writes the value, not the tag, which is why one tag can
// stand twice. The limits are written beside "kind" in the same object.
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
  // Text here, while CandidateProtocolView holds the connector's revision as a number, so
  // comparing the two takes a conversion.
  std::string connector_revision;
  // Has no unknown state, unlike the facts below. The capability profile and the exact renders
  // each hold a protocol of their own, so a change of protocol has to reach all of these places.
  UpstreamProtocol upstream_protocol{};
  std::string request_path;
  // Without the initialiser the member would be exact and hold Bearer, the first alternative of
  // its union. Unknown also differs from a known absence of credentials: {"state":"unknown"}
  // against {"state":"exact","value":{"kind":"none"}}.
  GatewayCriticalFactV1<GatewayAuthenticationSemanticsV1> authentication =
      GatewayCriticalFactV1<GatewayAuthenticationSemanticsV1>::unknown();
  // The initialiser matters here too: a default-constructed fact would state exactly that the
  // content type is empty and that no header is required or forbidden.
  GatewayCriticalFactV1<GatewayHeaderSemanticsV1> headers =
      GatewayCriticalFactV1<GatewayHeaderSemanticsV1>::unknown();
  // Left to its default, this would be an exact claim that neither kind of error is typed and that
  // there is no retry header.
  GatewayCriticalFactV1<GatewayErrorSemanticsV1> errors =
      GatewayCriticalFactV1<GatewayErrorSemanticsV1>::unknown();
  friend bool operator==(const GatewayConnectorProfileV1&, const GatewayConnectorProfileV1&) = default;
};
// An unknown fact is not left out of the object: a profile that knows nothing of its headers
// writes "headers":{"state":"unknown"}.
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
// The quoted words are what is written, so renaming one changes digests while renaming an
// enumerator does not. The first enumerator, fixed, is what a value-initialised control_kind
// holds.
NORVANE_JSON_ENUM(GatewayReasoningControlKindV1, "GatewayReasoningControlKindV1", codec::EnumOptions{},
                  {GatewayReasoningControlKindV1::fixed, "fixed"},
                  {GatewayReasoningControlKindV1::toggle, "toggle"},
                  {GatewayReasoningControlKindV1::discrete, "discrete"},
                  {GatewayReasoningControlKindV1::budget, "budget"});

// The first enumerator is what accounting{} yields, so putting a new one ahead of it would
// silently change the default of every profile built without an explicit choice.
enum class GatewayReasoningAccountingV1 : std::uint8_t { within_output_cap, additive };
NORVANE_JSON_ENUM(GatewayReasoningAccountingV1, "GatewayReasoningAccountingV1", codec::EnumOptions{},
                  {GatewayReasoningAccountingV1::within_output_cap, "within_output_cap"},
                  {GatewayReasoningAccountingV1::additive, "additive"});

// The typed value a render writes. Stored parameters may name the kind by its position (0, 1, 2) too.
struct GatewayNativeReasoningValueV1 : std::variant<bool, std::string, std::uint64_t> {
  using variant::variant;
};
// The parentheses around the options keep the preprocessor from splitting the braced list at its
// commas into separate macro arguments. A number is written as {"kind":"u64","value":4096}, so its
// type survives beside the value.
NORVANE_JSON_UNION(GatewayNativeReasoningValueV1, "GatewayNativeReasoningValueV1",
                   (codec::UnionOptions{codec::Tagging::adjacent, "kind", "value", true, true}),
                   codec::payload<bool>("bool"), codec::payload<std::string>("string"),
                   codec::payload<std::uint64_t>("u64"));

// One member to set in a request body: the path leads to it and the value is what it receives. The
// path {"reasoning","effort"} with the string "high" stands for {"reasoning":{"effort":"high"}}.
struct GatewayNativeReasoningFieldAssignmentV1 {
  std::vector<std::string> path;  // member names, outermost first
  // Has to be built from a bool, a string or exactly std::uint64_t. The variant's converting
  // constructor refuses narrowing, so a plain int such as 4096 does not compile, and a literal
  // such as "high" becomes the string, not a bool. Left alone, it holds false.
  GatewayNativeReasoningValueV1 value;
  friend bool operator==(const GatewayNativeReasoningFieldAssignmentV1&,
                         const GatewayNativeReasoningFieldAssignmentV1&) = default;

  // The member path at which a native reasoning parameter is written in a request of `protocol`.
  static std::vector<std::string> parameter_path(std::string_view parameter, UpstreamProtocol protocol);
  // Whether this assignment writes the toggle state `on` on the wire of `protocol`.
  bool matches_toggle_wire(UpstreamProtocol protocol, bool on) const;
};
// The profile stores the typed form, not the request fragment:
// {"path":["reasoning","effort"],"value":{"kind":"string","value":"high"}}.
NORVANE_JSON_RECORD(GatewayNativeReasoningFieldAssignmentV1, "GatewayNativeReasoningFieldAssignmentV1",
                    codec::strict, codec::field("path", &GatewayNativeReasoningFieldAssignmentV1::path),
                    codec::field("value", &GatewayNativeReasoningFieldAssignmentV1::value));

// As the first alternative of the render union, this is what a profile holds when its render is
// never set.
struct NoControlParameter {
  friend bool operator==(const NoControlParameter&, const NoControlParameter&) = default;
};
// The protocol is kept beside the fields because a parameter's path depends on it, as the
// signature of parameter_path shows; the same fields under another protocol are a different
// render.
struct ExactFields {
  UpstreamProtocol protocol{};
  std::vector<GatewayNativeReasoningFieldAssignmentV1> fields;
  friend bool operator==(const ExactFields&, const ExactFields&) = default;
};
// The selected amount travels with the range and step it was taken from, and all of them count in
// comparison: 2048 chosen from 1024 to 8192 is not equal to 2048 chosen from 1024 to 4096.
struct ExactBudget {
  UpstreamProtocol protocol{};
  std::vector<GatewayNativeReasoningFieldAssignmentV1> fields;
  // A bare path with no typed value beside it, unlike the assignments in fields; the chosen number
  // is in selected_tokens.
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
// The members of the held struct stand in the same object as the tag, as in
// {"kind":"exact_fields","protocol":…,"fields":[…]}, so none of these structs can have a member
// written as "kind".
NORVANE_JSON_UNION(GatewayNativeReasoningRenderV1, "GatewayNativeReasoningRenderV1",
                   codec::internally_tagged("kind"), codec::unit<NoControlParameter>("no_control_parameter"),
                   codec::fields<ExactFields>("exact_fields",
                                              codec::field("protocol", &ExactFields::protocol),
                                              codec::field("fields", &ExactFields::fields)),
                   codec::fields<ExactBudget>("exact_budget",
                                              codec::field("protocol", &ExactBudget::protocol),
                                              codec::field("fields", &ExactBudget::fields),
                                              codec::field("budget_path", &ExactBudget::budget_path),
                                              codec::field("selected_tokens", &ExactBudget::selected_tokens),
                                              codec::field("min_tokens", &ExactBudget::min_tokens),
                                              codec::field("max_tokens", &ExactBudget::max_tokens),
                                              codec::field("step_tokens", &ExactBudget::step_tokens)));

// GatewayCandidateProtocolProfileV1::reasoning_profile_for looks through a list of these for the
// one that renders a given control. If two entries render the same control it finds none, so
// adding a near duplicate can disable a profile that matched before.
struct GatewayReasoningProfileCapabilityV1 {
  std::string profile_id;
  // Set apart from the render: choosing one does not choose the other, so a builder has to fill in
  // both.
  GatewayReasoningControlKindV1 control_kind{};
  GatewayNativeReasoningRenderV1 render;
  GatewayReasoningAccountingV1 accounting{};
  // Written even when zero, since the table below gives it no omission option.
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

// ----- Candidate capability profile -----

enum class GatewayFidelityV1 : std::uint8_t { exact, normalized, gateway_materialized, unsupported, unknown };
// The first enumerator is exact, so a feature member left at {} claims full fidelity. A builder
// has to set every feature and use unknown where it has no knowledge; this is the opposite of the
// fact members, which start unknown.
NORVANE_JSON_ENUM(GatewayFidelityV1, "GatewayFidelityV1", codec::EnumOptions{},
                  {GatewayFidelityV1::exact, "exact"}, {GatewayFidelityV1::normalized, "normalized"},
                  {GatewayFidelityV1::gateway_materialized, "gateway_materialized"},
                  {GatewayFidelityV1::unsupported, "unsupported"}, {GatewayFidelityV1::unknown, "unknown"});

// Here the first enumerator is never, a definite answer. The capability profile therefore names
// unknown as its default instead of using {}.
enum class GatewayNativeProviderStateEmissionV1 : std::uint8_t { never, native, unknown };
NORVANE_JSON_ENUM(GatewayNativeProviderStateEmissionV1, "GatewayNativeProviderStateEmissionV1",
                  codec::EnumOptions{}, {GatewayNativeProviderStateEmissionV1::never, "never"},
                  {GatewayNativeProviderStateEmissionV1::native, "native"},
                  {GatewayNativeProviderStateEmissionV1::unknown, "unknown"});

struct GatewayRequestFeatureProfileV1 {
  using F = GatewayFidelityV1;
  // Each {} gives GatewayFidelityV1::exact, not an unset state.
  F text{}, initial_instructions{}, mid_conversation_instructions{}, image_url{}, image_base64{};
  // An exact empty list and an unknown fact are different statements: the first says that no media
  // type is listed, the second that the list is not known. The initialiser keeps a fresh profile
  // from making the first.
  GatewayCriticalFactV1<std::vector<std::string>> image_base64_media_types =
      GatewayCriticalFactV1<std::vector<std::string>>::unknown();
  F function_tools{}, strict_tools{}, tool_choice_none{}, tool_choice_auto{}, tool_choice_required_any{},
      tool_choice_required_named{}, parallel_tools{}, tool_roundtrip{}, tool_result_text{},
      tool_result_json{}, logical_tool_id_mapping{}, provider_state{};
  friend bool operator==(const GatewayRequestFeatureProfileV1&,
                         const GatewayRequestFeatureProfileV1&) = default;
};
// The codec sees only the members named here. A feature added to the struct alone would count in
// comparison but never be written, so two unequal profiles could give the same JSON and the same
// digest.
NORVANE_JSON_RECORD(
    GatewayRequestFeatureProfileV1, "GatewayRequestFeatureProfileV1", codec::strict,
    codec::field("text", &GatewayRequestFeatureProfileV1::text),
    codec::field("initial_instructions", &GatewayRequestFeatureProfileV1::initial_instructions),
    codec::field("mid_conversation_instructions",
                 &GatewayRequestFeatureProfileV1::mid_conversation_instructions),
    codec::field("image_url", &GatewayRequestFeatureProfileV1::image_url),
    codec::field("image_base64", &GatewayRequestFeatureProfileV1::image_base64),
    codec::field("image_base64_media_types", &GatewayRequestFeatureProfileV1::image_base64_media_types),
    codec::field("function_tools", &GatewayRequestFeatureProfileV1::function_tools),
    codec::field("strict_tools", &GatewayRequestFeatureProfileV1::strict_tools),
    codec::field("tool_choice_none", &GatewayRequestFeatureProfileV1::tool_choice_none),
    codec::field("tool_choice_auto", &GatewayRequestFeatureProfileV1::tool_choice_auto),
    codec::field("tool_choice_required_any", &GatewayRequestFeatureProfileV1::tool_choice_required_any),
    codec::field("tool_choice_required_named", &GatewayRequestFeatureProfileV1::tool_choice_required_named),
    codec::field("parallel_tools", &GatewayRequestFeatureProfileV1::parallel_tools),
    codec::field("tool_roundtrip", &GatewayRequestFeatureProfileV1::tool_roundtrip),
    codec::field("tool_result_text", &GatewayRequestFeatureProfileV1::tool_result_text),
    codec::field("tool_result_json", &GatewayRequestFeatureProfileV1::tool_result_json),
    codec::field("logical_tool_id_mapping", &GatewayRequestFeatureProfileV1::logical_tool_id_mapping),
    codec::field("provider_state", &GatewayRequestFeatureProfileV1::provider_state));

struct GatewayResponseFeatureProfileV1 {
  using F = GatewayFidelityV1;
  // logical_tool_id_mapping and provider_state also occur in the request profile. They are
  // separate members for the two directions, and setting one leaves the other as it was.
  F text{}, reasoning{}, refusal{}, tool_calls{}, logical_tool_id_mapping{}, usage{}, finish_reason{},
      typed_error{}, provider_state{};
  // The explicit Unknown{} is needed because a default-constructed union holds ExactDelta, the
  // strongest claim it can make.
  GatewayStreamingRefusalSemanticsV1 stream_refusal = Unknown{};
  F stream_text_delta{}, stream_tool_argument_delta{}, stream_reasoning_delta{}, stream_usage{};
  friend bool operator==(const GatewayResponseFeatureProfileV1&,
                         const GatewayResponseFeatureProfileV1&) = default;
};
// stream_refusal is written as an object with a tag, while the features around it are plain words:
// "stream_refusal":{"kind":"unknown"} beside "text":"unknown".
NORVANE_JSON_RECORD(
    GatewayResponseFeatureProfileV1, "GatewayResponseFeatureProfileV1", codec::strict,
    codec::field("text", &GatewayResponseFeatureProfileV1::text),
    codec::field("reasoning", &GatewayResponseFeatureProfileV1::reasoning),
    codec::field("refusal", &GatewayResponseFeatureProfileV1::refusal),
    codec::field("tool_calls", &GatewayResponseFeatureProfileV1::tool_calls),
    codec::field("logical_tool_id_mapping", &GatewayResponseFeatureProfileV1::logical_tool_id_mapping),
    codec::field("usage", &GatewayResponseFeatureProfileV1::usage),
    codec::field("finish_reason", &GatewayResponseFeatureProfileV1::finish_reason),
    codec::field("typed_error", &GatewayResponseFeatureProfileV1::typed_error),
    codec::field("provider_state", &GatewayResponseFeatureProfileV1::provider_state),
    codec::field("stream_refusal", &GatewayResponseFeatureProfileV1::stream_refusal),
    codec::field("stream_text_delta", &GatewayResponseFeatureProfileV1::stream_text_delta),
    codec::field("stream_tool_argument_delta", &GatewayResponseFeatureProfileV1::stream_tool_argument_delta),
    codec::field("stream_reasoning_delta", &GatewayResponseFeatureProfileV1::stream_reasoning_delta),
    codec::field("stream_usage", &GatewayResponseFeatureProfileV1::stream_usage));

// The total limit has three answers and takes two tests to read. For unknown() value() is null;
// for exact(std::nullopt) it points to an empty optional; for exact(200000) it points to an
// optional holding 200000. The input and output limits have only the first and the last kind of
// answer.
struct GatewayContextLimitsV1 {
  // Without the initialiser this would be an exact limit of 0 tokens, and the same goes for the
  // output limit.
  GatewayCriticalFactV1<std::uint64_t> max_input_tokens = GatewayCriticalFactV1<std::uint64_t>::unknown();
  GatewayCriticalFactV1<std::uint64_t> max_output_tokens = GatewayCriticalFactV1<std::uint64_t>::unknown();
  // An exact fact without a number states that there is no total limit.
  GatewayCriticalFactV1<std::optional<std::uint64_t>> max_total_tokens =
      GatewayCriticalFactV1<std::optional<std::uint64_t>>::unknown();
  // Unknown until set, so a zeroed estimator is never taken for a stated one.
  GatewayCriticalFactV1<GatewayTokenEstimatorProfileV1> estimator =
      GatewayCriticalFactV1<GatewayTokenEstimatorProfileV1>::unknown();
  friend bool operator==(const GatewayContextLimitsV1&, const GatewayContextLimitsV1&) = default;
};
NORVANE_JSON_RECORD(GatewayContextLimitsV1, "GatewayContextLimitsV1", codec::strict,
                    codec::field("max_input_tokens", &GatewayContextLimitsV1::max_input_tokens),
                    codec::field("max_output_tokens", &GatewayContextLimitsV1::max_output_tokens),
                    codec::field("max_total_tokens", &GatewayContextLimitsV1::max_total_tokens),
                    codec::field("estimator", &GatewayContextLimitsV1::estimator));

}  // namespace norvane_domain::routing::gateway_execution

// The support facts belong to the stored capability facts; the capability profile carries them unchanged,
// so they are declared here, ahead of it.
namespace norvane_domain::routing::stored_capability {

namespace codec = json::codec;
using gateway_execution::GatewayCriticalFactV1;

// Each fact has three answers: yes, no and not known. Testing the pointer from value() as if it
// were the answer is wrong, since exact(false) gives a non-null pointer; the pointed-to bool has
// to be read as well.
struct StoredModelSupportV1 {
  GatewayCriticalFactV1<bool> tools = GatewayCriticalFactV1<bool>::unknown();
  GatewayCriticalFactV1<bool> vision = GatewayCriticalFactV1<bool>::unknown();
  friend bool operator==(const StoredModelSupportV1&, const StoredModelSupportV1&) = default;
};
// A model known to take tools and with vision not known is written as
// {"tools":{"state":"exact","value":true},"vision":{"state":"unknown"}}.
NORVANE_JSON_RECORD(StoredModelSupportV1, "StoredModelSupportV1", codec::strict,
                    codec::field("tools", &StoredModelSupportV1::tools),
                    codec::field("vision", &StoredModelSupportV1::vision));

}  // namespace norvane_domain::routing::stored_capability

namespace norvane_domain::routing::gateway_execution {

struct GatewayCandidateCapabilityProfileV1 {
  using Self = GatewayCandidateCapabilityProfileV1;
  std::string schema_version;
  std::string capability_id;
  // Text, while CandidateProtocolView carries the capability's revision as a number, as with the
  // connector's revision.
  std::string capability_revision;
  // The protocol under which reasoning_profile_for looks for a render, so changing it without
  // rebuilding the renders can leave no profile that matches.
  UpstreamProtocol upstream_protocol{};
  std::string model_configuration_id;
  std::string native_model;
  stored_capability::StoredModelSupportV1 model_support;
  GatewayRequestFeatureProfileV1 request;
  GatewayResponseFeatureProfileV1 response;
  // Order counts in comparison and in the JSON. A pointer obtained from reasoning_profile_for
  // leads to an entry of this list, so growing or replacing the list makes it invalid.
  std::vector<GatewayReasoningProfileCapabilityV1> reasoning_profiles;
  // An id, not a position, so it stays the same when the list is copied or reordered.
  std::string selected_reasoning_profile_id;
  GatewayContextLimitsV1 context;
  // Exact false says that the candidate does not stream natively; unknown leaves the question
  // open. Code that treats both as no loses that difference.
  GatewayCriticalFactV1<bool> native_streaming = GatewayCriticalFactV1<bool>::unknown();
  GatewayNativeProviderStateEmissionV1 native_provider_state = GatewayNativeProviderStateEmissionV1::unknown;
  // Compares everything down to the single facts and list entries, so profiles that differ only in
  // the order of their reasoning profiles are unequal.
  friend bool operator==(const Self&, const Self&) = default;
};
// The nested records are written through their own tables, so an edit to any table above that is
// used here changes this JSON too, and with it the digests taken over it. No member is left out,
// whatever its value.
NORVANE_JSON_RECORD(
    GatewayCandidateCapabilityProfileV1, "GatewayCandidateCapabilityProfileV1", codec::strict,
    codec::field("schema_version", &GatewayCandidateCapabilityProfileV1::schema_version),
    codec::field("capability_id", &GatewayCandidateCapabilityProfileV1::capability_id),
    codec::field("capability_revision", &GatewayCandidateCapabilityProfileV1::capability_revision),
    codec::field("upstream_protocol", &GatewayCandidateCapabilityProfileV1::upstream_protocol),
    codec::field("model_configuration_id", &GatewayCandidateCapabilityProfileV1::model_configuration_id),
    codec::field("native_model", &GatewayCandidateCapabilityProfileV1::native_model),
    codec::field("model_support", &GatewayCandidateCapabilityProfileV1::model_support),
    codec::field("request", &GatewayCandidateCapabilityProfileV1::request),
    codec::field("response", &GatewayCandidateCapabilityProfileV1::response),
    codec::field("reasoning_profiles", &GatewayCandidateCapabilityProfileV1::reasoning_profiles),
    codec::field("selected_reasoning_profile_id",
                 &GatewayCandidateCapabilityProfileV1::selected_reasoning_profile_id),
    codec::field("context", &GatewayCandidateCapabilityProfileV1::context),
    codec::field("native_streaming", &GatewayCandidateCapabilityProfileV1::native_streaming),
    codec::field("native_provider_state", &GatewayCandidateCapabilityProfileV1::native_provider_state));

}  // namespace norvane_domain::routing::gateway_execution
