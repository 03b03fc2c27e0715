/*
 * Translates model capabilities between a compact stored form and the full gateway profile. The
 * compile methods copy the stored facts and derive the rest: two tables, indexed by protocol, give
 * each listed feature a fixed fidelity or one that follows the model's tool or vision fact. The
 * freeze methods go the other way and drop what compile derives, so a change to a table takes
 * effect the next time a stored value is compiled. The protocol is not stored, and the caller of
 * compile supplies it.
 */
#include <array>
#include <cstddef>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/stored_capability.hpp"

namespace norvane_domain::routing::stored_capability {

NORVANE_JSON_DEFINE(StoredModelSupportV1);
NORVANE_JSON_DEFINE(StoredNativeParameterV1);
NORVANE_JSON_DEFINE(StoredReasoningParametersV1);
NORVANE_JSON_DEFINE(StoredNativeReasoningV1);
NORVANE_JSON_DEFINE(StoredModelCapabilitiesV1);

namespace {

namespace gw = gateway_execution;

// Keeps the order of the fields and is the inverse of parameters(), so a render that is frozen and
// compiled again carries the same assignments in the same order.
std::vector<gw::GatewayNativeReasoningFieldAssignmentV1> assignments(
    const std::vector<StoredNativeParameterV1>& fields) {
  std::vector<gw::GatewayNativeReasoningFieldAssignmentV1> out;
  out.reserve(fields.size());
  for (const auto& field : fields) out.push_back({field.path, field.value});
  return out;
}

std::vector<StoredNativeParameterV1> parameters(
    const std::vector<gw::GatewayNativeReasoningFieldAssignmentV1>& fields) {
  std::vector<StoredNativeParameterV1> out;
  out.reserve(fields.size());
  for (const auto& field : fields) out.push_back({field.path, field.value});
  return out;
}

using gw::GatewayFidelityV1;

// What a feature's fidelity follows: a fixed fidelity, or the tool or vision support fact.
enum class Rule : std::uint8_t { exact, unsupported, tools, vision };

// One row of a feature table: the member and its rule under responses, chat_completions and messages (the
// order of the protocols' declaration).
template <class Profile>
struct FeatureRow {
  // A pointer to member lets the one loop in fill() write whichever feature the row names, for
  // request and response profiles alike.
  GatewayFidelityV1 Profile::*member;
  // The numeric value of the protocol is the index, so reordering that enum would shift the
  // columns of both tables without a compile error, and another protocol needs another column
  // here.
  std::array<Rule, 3> rules;
};

constexpr Rule E = Rule::exact, U = Rule::unsupported, T = Rule::tools, V = Rule::vision;
using Request = gw::GatewayRequestFeatureProfileV1;
using Response = gw::GatewayResponseFeatureProfileV1;

// Features not listed here are left untouched by fill(). As an example of a row, strict_tools
// under messages is unsupported even for a model whose tools fact is true, while under the other
// two protocols it follows that fact.
constexpr FeatureRow<Request> request_rows[] = {
    {&Request::text, {E, E, E}},
    {&Request::initial_instructions, {E, E, E}},
    {&Request::mid_conversation_instructions, {E, E, U}},
    {&Request::image_url, {V, V, V}},
    {&Request::image_base64, {V, V, V}},
    {&Request::function_tools, {T, T, T}},
    {&Request::strict_tools, {T, T, U}},
    {&Request::tool_choice_none, {T, T, U}},
    {&Request::tool_choice_auto, {T, T, T}},
    {&Request::tool_choice_required_any, {T, T, T}},
    {&Request::tool_choice_required_named, {T, T, T}},
    {&Request::parallel_tools, {T, T, T}},
    {&Request::tool_roundtrip, {T, T, T}},
    {&Request::tool_result_text, {T, T, T}},
    {&Request::tool_result_json, {T, T, T}},
    {&Request::logical_tool_id_mapping, {T, T, T}},
    {&Request::provider_state, {E, U, E}},
};

// The provider_state row agrees with native_provider_state in compile(): both withhold provider
// state under chat_completions, and a change to one needs the same change to the other. Refusals
// in a stream have no row because their type is not a fidelity; compile() sets them.
constexpr FeatureRow<Response> response_rows[] = {
    {&Response::text, {E, E, E}},
    {&Response::reasoning, {E, E, E}},
    {&Response::refusal, {E, E, E}},
    {&Response::tool_calls, {T, T, T}},
    {&Response::logical_tool_id_mapping, {T, T, T}},
    {&Response::usage, {E, E, E}},
    {&Response::finish_reason, {E, E, E}},
    {&Response::typed_error, {E, E, E}},
    {&Response::provider_state, {E, U, E}},
    {&Response::stream_text_delta, {E, E, E}},
    {&Response::stream_tool_argument_delta, {T, T, T}},
    {&Response::stream_reasoning_delta, {E, E, E}},
    {&Response::stream_usage, {E, E, E}},
};

// Keeps three outcomes apart: a known true is exact, a known false is unsupported, and a fact
// without a value stays unknown instead of passing for a lack of support.
GatewayFidelityV1 fidelity_of(const GatewayCriticalFactV1<bool>& support) {
  if (const bool* value = support.value())
    return *value ? GatewayFidelityV1::exact : GatewayFidelityV1::unsupported;
  return GatewayFidelityV1::unknown;
}

// Profile is deduced from the object and from the table, so pairing the request table with the
// response profile does not compile.
template <class Profile, std::size_t N>
void fill(Profile& profile, const FeatureRow<Profile> (&rows)[N], UpstreamProtocol protocol,
          const StoredModelSupportV1& support) {
  for (const auto& row : rows) {
    // The protocol has to be one of the three declared values, as it indexes the rules directly.
    switch (row.rules[static_cast<std::size_t>(protocol)]) {
      case Rule::exact:
        profile.*row.member = GatewayFidelityV1::exact;
        break;
      case Rule::unsupported:
        profile.*row.member = GatewayFidelityV1::unsupported;
        break;
      case Rule::tools:
        profile.*row.member = fidelity_of(support.tools);
        break;
      case Rule::vision:
        profile.*row.member = fidelity_of(support.vision);
        break;
    }
  }
}

// Follows the same three outcomes as fidelity_of(), so the list of media types cannot contradict
// the image_base64 fidelity derived from the same vision fact.
GatewayCriticalFactV1<std::vector<std::string>> image_media_types(const GatewayCriticalFactV1<bool>& vision) {
  using Fact = GatewayCriticalFactV1<std::vector<std::string>>;
  const bool* value = vision.value();
  if (value == nullptr) return Fact::unknown();
  // A known empty list says that no media type is accepted, which is a different statement from an
  // unknown list.
  if (!*value) return Fact::exact({});
  return Fact::exact({"image/gif", "image/jpeg", "image/png", "image/webp"});
}

}  // namespace

gw::GatewayReasoningProfileCapabilityV1 StoredNativeReasoningV1::compile() const {
  // The accounting mode and the final zero are constants of compilation and have no stored
  // counterpart.
  return {profile_id, control_kind, parameters.compile(), gw::GatewayReasoningAccountingV1::within_output_cap,
          0};
}

StoredNativeReasoningV1 StoredNativeReasoningV1::freeze(
    const gw::GatewayReasoningProfileCapabilityV1& profile) {
  // The accounting values of the profile are left behind here; compile() supplies its own
  // constants in their place.
  return {profile.profile_id, profile.control_kind, StoredReasoningParametersV1::freeze(profile.render)};
}

gw::GatewayCandidateCapabilityProfileV1 StoredModelCapabilitiesV1::compile(UpstreamProtocol protocol) const {
  gw::GatewayCandidateCapabilityProfileV1 profile;
  profile.schema_version = "norvane.candidate-capability/v1";
  profile.capability_id = capability_id;
  profile.capability_revision = capability_revision;
  profile.upstream_protocol = protocol;
  profile.model_configuration_id = model_configuration_id;
  profile.native_model = native_model;
  profile.model_support = model_support;
  // Both fill() calls and the media types read the same support facts that were copied into the
  // profile, which keeps the derived features consistent with model_support.
  fill(profile.request, request_rows, protocol, model_support);
  profile.request.image_base64_media_types = image_media_types(model_support.vision);
  fill(profile.response, response_rows, protocol, model_support);
  // Both arms are wrapped in the variant type because the conditional operator needs a common
  // type, and the two alternatives have none of their own.
  profile.response.stream_refusal = protocol == UpstreamProtocol::messages
                                        ? gw::GatewayStreamingRefusalSemanticsV1(gw::TerminalClassified{})
                                        : gw::GatewayStreamingRefusalSemanticsV1(gw::ExactDelta{});
  for (const auto& reasoning : reasoning_profiles) profile.reasoning_profiles.push_back(reasoning.compile());
  profile.selected_reasoning_profile_id = selected_reasoning_profile_id;
  // The three token limits come from storage, while the estimator is the same fixed one for each
  // compiled profile.
  profile.context = {
      max_input_tokens, max_output_tokens, max_total_tokens,
      GatewayCriticalFactV1<gw::GatewayTokenEstimatorProfileV1>::exact({"byte-upper-bound/v1", 1, 0})};
  profile.native_streaming = native_streaming;
  profile.native_provider_state = protocol == UpstreamProtocol::chat_completions
                                      ? gw::GatewayNativeProviderStateEmissionV1::never
                                      : gw::GatewayNativeProviderStateEmissionV1::native;
  return profile;
}

StoredModelCapabilitiesV1 StoredModelCapabilitiesV1::freeze(
    const gw::GatewayCandidateCapabilityProfileV1& profile) {
  // The values are matched to members by position, so they must follow the declaration order. The
  // empty braces hold the place of reasoning_profiles, which the loop below fills in its original
  // order.
  StoredModelCapabilitiesV1 stored{profile.capability_id,
                                   profile.capability_revision,
                                   profile.model_configuration_id,
                                   profile.native_model,
                                   profile.model_support,
                                   profile.context.max_input_tokens,
                                   profile.context.max_output_tokens,
                                   profile.context.max_total_tokens,
                                   profile.native_streaming,
                                   {},
                                   profile.selected_reasoning_profile_id};
  for (const auto& reasoning : profile.reasoning_profiles)
    stored.reasoning_profiles.push_back(StoredNativeReasoningV1::freeze(reasoning));
  return stored;
}

// The stored type is itself the variant, hence std::get_if on this. Whatever is neither Fields nor
// Budget compiles to NoControlParameter.
gw::GatewayNativeReasoningRenderV1 StoredReasoningParametersV1::compile() const {
  if (const auto* fields = std::get_if<Fields>(this))
    return gw::ExactFields{fields->protocol, assignments(fields->fields)};
  if (const auto* budget = std::get_if<Budget>(this)) {
    // Selected, minimum, maximum and step follow one another by position here and in freeze(), so
    // a swapped pair could go unnoticed by the compiler.
    return gw::ExactBudget{budget->protocol,        assignments(budget->fields), budget->budget_path,
                           budget->selected_tokens, budget->min_tokens,          budget->max_tokens,
                           budget->step_tokens};
  }
  return gw::NoControlParameter{};
}

// The last return takes in each render that is neither of the two tested kinds. An alternative
// added to the gateway variant would therefore be stored as no control parameter until it gets a
// branch here.
StoredReasoningParametersV1 StoredReasoningParametersV1::freeze(
    const gw::GatewayNativeReasoningRenderV1& render) {
  if (const auto* fields = std::get_if<gw::ExactFields>(&render))
    return Fields{fields->protocol, parameters(fields->fields)};
  if (const auto* budget = std::get_if<gw::ExactBudget>(&render)) {
    return Budget{budget->protocol,        parameters(budget->fields), budget->budget_path,
                  budget->selected_tokens, budget->min_tokens,         budget->max_tokens,
                  budget->step_tokens};
  }
  return NoControlParameter{};
}

}  // namespace norvane_domain::routing::stored_capability
