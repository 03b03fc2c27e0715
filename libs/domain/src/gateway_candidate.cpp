/*
 * Decides whether a protocol profile may serve a given routing candidate. The main check compares
 * identities, revisions, protocols and targets, and requires that exactly one reasoning profile
 * renders the candidate's reasoning control and that it is the selected one. Where the profile has
 * a native target, the target's uri is taken apart, its credential destination is derived again
 * and the result compared with the stored reference. The checks keep no state, and the main one
 * reports every refusal as the same error.
 */
#include "norvane/domain/routing/gateway_candidate.hpp"

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "judgment_text.hpp"
#include "norvane/domain/compute/management.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "text_rules.hpp"

namespace norvane_domain::routing::gateway_execution {

NORVANE_JSON_DEFINE(GatewayNativeProfileTargetV2);
NORVANE_JSON_DEFINE(ResponsesDialectV1);
NORVANE_JSON_DEFINE(GatewayCandidateProtocolProfileV1);

namespace {

// Revisions and ports held as text: an optional "+", then one or more decimal digits of a value that fits
// in `maximum`.
std::optional<std::uint64_t> candidate_decimal(std::string_view text, std::uint64_t maximum) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!text_rules::is_ascii_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With a maximum of 65535, "65536" reaches value 6553
    // and digit 6, and (65535 - 6) / 10 is 6552, so it is refused, while "65535" just fits. The
    // maximum must be at least 9, or the subtraction would wrap.
    if (value > (maximum - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool candidate_has_text(std::string_view text) { return !text.empty() && !judgment_text::blank(text); }

using reasoning::ExactNativeReasoningV1;

const std::string* candidate_string_value(const GatewayNativeReasoningFieldAssignmentV1& assignment) {
  return std::get_if<std::string>(&assignment.value);
}

// Tells whether one field assignment expresses the toggle in the given state. The usual form is a
// bool at the path that belongs to the control's parameter; the string forms are handled case by
// case below.
bool candidate_toggle_field(const GatewayNativeReasoningFieldAssignmentV1& assignment, UpstreamProtocol protocol,
                            const ExactNativeReasoningV1::Toggle& control) {
  const bool on_path =
      assignment.path == GatewayNativeReasoningFieldAssignmentV1::parameter_path(control.parameter, protocol);
  const bool wire = on_path && std::holds_alternative<bool>(assignment.value) &&
                    assignment.matches_toggle_wire(protocol, control.enabled);
  if (protocol == UpstreamProtocol::chat_completions) {
    if (control.parameter != "deepseek_thinking") return wire;
    const std::string* value = candidate_string_value(assignment);
    // This parameter is written as a string at thinking.type, so the bool test above does not
    // apply to it.
    return value && assignment.path == std::vector<std::string>{"thinking", "type"} &&
           *value == (control.enabled ? "enabled" : "disabled");
  }
  // Outside chat completions a string value is left wholly to matches_toggle_wire, without the
  // path comparison made above.
  if (candidate_string_value(assignment)) return assignment.matches_toggle_wire(protocol, control.enabled);
  return wire;
}

// The kind of control decides which kind of profile, which form of render and which profile id are
// acceptable. All but the fixed control also need the render to be for the same protocol.
bool candidate_renders(const GatewayReasoningProfileCapabilityV1& profile, UpstreamProtocol protocol,
                       const ExactNativeReasoningV1& control) {
  if (const auto* fixed = std::get_if<ExactNativeReasoningV1::Fixed>(&control)) {
    return profile.control_kind == GatewayReasoningControlKindV1::fixed &&
           std::holds_alternative<NoControlParameter>(profile.render) && profile.profile_id == fixed->profile;
  }
  if (const auto* toggle = std::get_if<ExactNativeReasoningV1::Toggle>(&control)) {
    const auto* render = std::get_if<ExactFields>(&profile.render);
    if (profile.control_kind != GatewayReasoningControlKindV1::toggle || !render || render->protocol != protocol ||
        render->fields.empty() || profile.profile_id != (toggle->enabled ? "enabled" : "disabled")) {
      return false;
    }
    for (const auto& assignment : render->fields) {
      // One matching field is enough; the other fields of the render are not examined.
      if (candidate_toggle_field(assignment, protocol, *toggle)) return true;
    }
    return false;
  }
  if (const auto* chosen = std::get_if<ExactNativeReasoningV1::Profile>(&control)) {
    const auto* render = std::get_if<ExactFields>(&profile.render);
    if (profile.control_kind != GatewayReasoningControlKindV1::discrete || !render ||
        render->protocol != protocol || profile.profile_id != chosen->profile) {
      return false;
    }
    for (const auto& assignment : render->fields) {
      const std::string* value = candidate_string_value(assignment);
      if (value && *value == chosen->profile) return true;
    }
    return false;
  }
  // Budget is the last alternative, and std::get throws for any other, so a new kind of control
  // needs a branch above this line. A budget of 4096 tokens needs the id "budget-4096" and the
  // same selected token count.
  const auto& budget = std::get<ExactNativeReasoningV1::Budget>(control);
  const auto* render = std::get_if<ExactBudget>(&profile.render);
  return profile.control_kind == GatewayReasoningControlKindV1::budget && render && render->protocol == protocol &&
         profile.profile_id == "budget-" + std::to_string(budget.tokens) && render->selected_tokens == budget.tokens;
}

}  // namespace

// Returns null both when no profile renders the control and when more than one does, so an
// ambiguous capability is never settled by list order. The pointer refers into reasoning_profiles
// and lasts only while that vector is unchanged.
const GatewayReasoningProfileCapabilityV1* GatewayCandidateProtocolProfileV1::reasoning_profile_for(
    const ExactNativeReasoningV1& control) const {
  const GatewayReasoningProfileCapabilityV1* found = nullptr;
  for (const auto& profile : capability.reasoning_profiles) {
    if (!candidate_renders(profile, capability.upstream_protocol, control)) continue;
    if (found) return nullptr;
    found = &profile;
  }
  return found;
}

bool GatewayNativeProfileTargetV2::validate_for(const GatewayCandidateProtocolProfileV1& profile) const {
  const std::string_view uri = operational_target.uri();
  const std::size_t scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return false;
  const std::string_view rest = uri.substr(scheme_end + 3);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view authority = rest.substr(0, slash);

  compute::management::ComputeManagementTargetV2 target;
  target.scheme = std::string(uri.substr(0, scheme_end));
  std::optional<std::string_view> port_text;
  // Brackets are handled first because the last ':' of a bare IPv6 host lies within the address.
  // "[::1]:8443" gives authority "::1" and port text "8443", and anything but a ':' after the
  // bracket is refused.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    target.authority = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) return false;
      port_text = after.substr(1);
    }
  } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    target.authority = std::string(authority.substr(0, colon));
    port_text = authority.substr(colon + 1);
  } else {
    target.authority = std::string(authority);
  }
  if (port_text) {
    // A text after the host's last ":" that is no port refuses the target; the operational target's own
    // check refuses such a uri anyway.
    const auto port = candidate_decimal(*port_text, std::numeric_limits<std::uint16_t>::max());
    if (!port) return false;
    target.port = static_cast<std::uint16_t>(*port);
  } else {
    // With no port in the uri, the scheme "https" gets 443 and anything else gets 80.
    target.port = target.scheme == "https" ? 443 : 80;
  }
  // Everything from the first '/' on is kept, so a query in the uri ends up in the path and makes
  // credential_destination fail.
  target.request_path = "/" + std::string(rest.substr(slash + 1));
  target.upstream_protocol = profile.capability.upstream_protocol;

  const std::string_view adapter = profile.adapter_revision;
  // Splits at the last '@': "name@3" gives profile id "name" and revision 3. A revision of 0
  // parses, but fails when the target is validated.
  const std::size_t at = adapter.rfind('@');
  if (at == std::string_view::npos) return false;
  const auto revision = candidate_decimal(adapter.substr(at + 1), std::numeric_limits<std::uint64_t>::max());
  if (!revision) return false;
  target.protocol_profile_id = std::string(adapter.substr(0, at));
  target.protocol_profile_revision = *revision;

  const auto path = operational_target.request_path();
  if (!path || *path != profile.connector.request_path) return false;
  // Validates the rebuilt target as well as deriving its identifier, so a bad scheme, host or
  // profile id also ends in false.
  const auto destination = target.credential_destination();
  return destination && *destination == credential_destination_ref;
}

std::expected<void, CompiledPlanError> GatewayCandidateProtocolProfileV1::validate_for_candidate(
    const CandidateProtocolView& candidate) const {
  const auto not_closed = std::unexpected(CompiledPlanError(CompiledPlanError::Kind::candidate_not_closed));
  const bool registered = std::holds_alternative<RegisteredHttps>(candidate.operational_target);
  const bool native = native_target.has_value();
  const bool bridge = candidate.connector_runtime == compute::registry::ConnectorRuntimeKind::cpa_bridge;

  // From here on `rendering` is the single profile that expresses the candidate's reasoning; the
  // last check ties it to the selected id.
  const GatewayReasoningProfileCapabilityV1* rendering = reasoning_profile_for(candidate.exact_reasoning);
  if (!rendering) return not_closed;
  if (schema_version != candidate_protocol_profile_schema ||
      capability.schema_version != candidate_capability_schema ||
      connector.schema_version != connector_profile_schema) {
    return not_closed;
  }
  if (!candidate_has_text(path_id) || !candidate_has_text(adapter_revision) ||
      !candidate_has_text(serializer_revision) || !candidate_has_text(decoder_revision)) {
    return not_closed;
  }
  // A registered or native target may serve a capability recorded under another id.
  const bool ids_equal = capability.capability_id == candidate.capability_id;
  if (!(ids_equal || registered || native) || !candidate_has_text(capability.capability_id)) return not_closed;
  // The candidate's revision is a number; the profile's text must be that number as plainly written.
  const auto revision = candidate_decimal(capability.capability_revision, std::numeric_limits<std::uint64_t>::max());
  if (!revision || *revision == 0) return not_closed;
  // With equal ids the texts must match exactly: for revision 7, "+7" and "07" both parse but are
  // refused. With differing ids the text only has to be a nonzero decimal.
  if (ids_equal && capability.capability_revision != std::to_string(candidate.capability_revision)) {
    return not_closed;
  }
  if (capability.model_configuration_id != candidate.model_configuration_id ||
      capability.native_model != candidate.native_transport_model) {
    return not_closed;
  }
  // Capability and connector must agree on the protocol in every case. Only the candidate's own
  // protocol may differ, and only for a registered, bridged or native target.
  if (capability.upstream_protocol != connector.upstream_protocol) return not_closed;
  if (capability.upstream_protocol != candidate.upstream_protocol && !registered && !bridge && !native) {
    return not_closed;
  }
  if (connector.connector_id != candidate.connector_id ||
      connector.connector_revision != std::to_string(candidate.connector_revision)) {
    return not_closed;
  }
  // A bridge may not carry a native target, and its request path is not compared here. Without a
  // native target, the candidate's own target must accept the connector's path.
  if (bridge) {
    if (native) return not_closed;
  } else if (!native) {
    if (!candidate.operational_target.for_protocol_path(connector.request_path)) return not_closed;
  } else {
    const GatewayOperationalTargetV1& own = native_target->operational_target;
    // The native target must match this profile and also pass its own check as a builtin native
    // runtime, with its own uri as the expected one.
    if (!native_target->validate_for(*this) ||
        !own.validate_for(compute::registry::ConnectorRuntimeKind::builtin_native, own.uri())) {
      return not_closed;
    }
  }
  if (capability.native_provider_state == GatewayNativeProviderStateEmissionV1::unknown ||
      !capability.native_streaming.is_exact() || !connector.authentication.is_exact() ||
      !connector.headers.is_exact() || !connector.errors.is_exact()) {
    return not_closed;
  }
  // Counting catches a selected id that is missing or listed twice. Once exactly one profile bears
  // the id, equal ids mean that the rendering profile is the selected one.
  std::size_t selected = 0;
  for (const auto& profile : capability.reasoning_profiles) {
    if (profile.profile_id == capability.selected_reasoning_profile_id) ++selected;
  }
  if (selected != 1 || rendering->profile_id != capability.selected_reasoning_profile_id) return not_closed;
  return {};
}

}  // namespace norvane_domain::routing::gateway_execution
