/*
 * Converts routing groups between a compact stored form and the full form used in a plan. Both
 * directions run from group to candidate to protocol choice, and the first failure at any level is
 * passed up unchanged. Freezing leaves out what can be derived, such as digests, path ids, adapter
 * names and forbidden headers, and building computes it again. A change to a derived value in
 * build() therefore also changes what already stored data turns into.
 */
#include <string_view>
#include <utility>
#include <variant>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/stored.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(StoredConnectorFactsV1);
NORVANE_JSON_DEFINE(StoredProtocolChoiceV1);
NORVANE_JSON_DEFINE(StoredCandidateV1);
NORVANE_JSON_DEFINE(StoredGroupV1);

namespace {

namespace gw = gateway_execution;
using compute::registry::UpstreamProtocol;

// The single error for each inconsistency found in this conversion code, in both directions.
CompiledPlanError stored_not_closed() {
  return CompiledPlanError(CompiledPlanError::Kind::candidate_not_closed);
}

// The protocol's name in paths and adapter names: a hyphen where the JSON value has an underscore.
std::string_view stored_path_name(UpstreamProtocol protocol) {
  switch (protocol) {
    case UpstreamProtocol::responses:
      return "responses";
    case UpstreamProtocol::chat_completions:
      return "chat-completions";
    case UpstreamProtocol::messages:
      return "messages";
  }
  // Reached only for a value outside the enumerators; callers then get an empty name.
  return {};
}

// For chat_completions this gives "adapter/native/chat-completions"; the revision is added by the
// caller or kept in a separate field.
std::string stored_native_adapter(UpstreamProtocol protocol) {
  return "adapter/native/" + std::string(stored_path_name(protocol));
}

// Each element converted in order; the first failure ends the list with it.
template <class Result, class Input, class Convert>
std::expected<std::vector<Result>, CompiledPlanError> stored_each(const std::vector<Input>& inputs,
                                                                  Convert convert) {
  std::vector<Result> results;
  results.reserve(inputs.size());
  for (const auto& input : inputs) {
    auto converted = convert(input);
    // Results converted so far are dropped, so a caller never sees a partial list.
    if (!converted) return std::unexpected(std::move(converted).error());
    results.push_back(std::move(*converted));
  }
  return results;
}

}  // namespace

std::expected<gw::GatewayCandidateProtocolProfileV1, CompiledPlanError> StoredProtocolChoiceV1::build()
    const {
  // The two come as a pair: both present or both absent. freeze() keeps to this by setting the
  // identity only when there is a native target.
  if (native_target.has_value() != credential_profile_identity.has_value())
    return std::unexpected(stored_not_closed());
  // The dialect and the standard adapter identity must agree. A dialect needs the responses
  // upstream protocol, and an identity given beside it must be the standard adapter; a missing
  // identity is accepted.
  if (responses_dialect) {
    if (connector.upstream_protocol != UpstreamProtocol::responses)
      return std::unexpected(stored_not_closed());
    if (credential_profile_identity && *credential_profile_identity != standard_responses_adapter) {
      return std::unexpected(stored_not_closed());
    }
  } else if (credential_profile_identity == standard_responses_adapter) {
    // The standard adapter named without the dialect is refused. An empty optional never equals
    // the constant, so a choice with neither passes.
    return std::unexpected(stored_not_closed());
  }

  // The credential headers are the gateway's to set, never the agent's to forward; so is a custom key
  // header the connector names.
  std::vector<std::string> forbidden = {"authorization", "x-api-key"};
  if (const auto* authentication = connector.authentication.value()) {
    // The two names already in the list are skipped to avoid listing them twice. Other
    // authentication kinds, or no known value, leave the list at its two defaults.
    if (const auto* key = std::get_if<gw::ApiKeyHeader>(authentication);
        key && key->header != "x-api-key" && key->header != "authorization") {
      forbidden.push_back(key->header);
    }
  }

  gw::GatewayCandidateProtocolProfileV1 profile;
  profile.follow_request_reasoning = follow_request_reasoning;
  profile.schema_version = gw::candidate_protocol_profile_schema;
  // Ingress comes first: chat_completions in and messages out gives
  // "chat-completions-to-messages".
  profile.path_id = std::string(stored_path_name(ingress_protocol)) + "-to-" +
                    std::string(stored_path_name(connector.upstream_protocol));
  profile.ingress_protocol = ingress_protocol;
  // The dialect wins, then the stored identity, then a default made from the upstream protocol,
  // such as "adapter/native/messages@1".
  if (responses_dialect) {
    profile.adapter_revision = standard_responses_adapter;
  } else if (credential_profile_identity) {
    profile.adapter_revision = *credential_profile_identity;
  } else {
    profile.adapter_revision = stored_native_adapter(connector.upstream_protocol) + "@1";
  }
  profile.serializer_revision = "norvane-target-json/v1";
  profile.decoder_revision = "norvane-native-response/v1";
  // Capabilities are stored without their protocol, so the upstream protocol has to be supplied
  // again here.
  profile.capability = capability.compile(connector.upstream_protocol);
  auto& compiled = profile.connector;
  compiled.schema_version = gw::connector_profile_schema;
  compiled.provider_id = connector.provider_id;
  compiled.endpoint_id = connector.endpoint_id;
  compiled.entitlement_id = connector.entitlement_id;
  compiled.connector_id = connector.connector_id;
  compiled.connector_revision = connector.connector_revision;
  compiled.upstream_protocol = connector.upstream_protocol;
  compiled.request_path = connector.request_path;
  compiled.authentication = connector.authentication;
  compiled.headers = gw::GatewayCriticalFactV1<gw::GatewayHeaderSemanticsV1>::exact(
      {connector.content_type, connector.required_headers, std::move(forbidden)});
  // These error semantics are the same for each profile built here, which is why the stored form
  // has no field for them.
  compiled.errors =
      gw::GatewayCriticalFactV1<gw::GatewayErrorSemanticsV1>::exact({true, true, "retry-after"});
  profile.native_target = native_target;
  return profile;
}

// Reverses build(), keeping only the inputs it needs. It fails when the standard adapter is paired
// with another upstream protocol or when the headers have no value.
std::expected<StoredProtocolChoiceV1, CompiledPlanError> StoredProtocolChoiceV1::freeze(
    const gw::GatewayCandidateProtocolProfileV1& profile) {
  const bool standard = profile.adapter_revision == standard_responses_adapter;
  if (standard && profile.connector.upstream_protocol != UpstreamProtocol::responses) {
    return std::unexpected(stored_not_closed());
  }
  // The content type and required headers are read through this pointer below, so a null one must
  // stop the conversion first.
  const auto* headers = profile.connector.headers.value();
  if (!headers) return std::unexpected(stored_not_closed());

  StoredProtocolChoiceV1 choice;
  choice.follow_request_reasoning = profile.follow_request_reasoning;
  choice.ingress_protocol = profile.ingress_protocol;
  choice.capability = stored_capability::StoredModelCapabilitiesV1::freeze(profile.capability);
  const auto& connector = profile.connector;
  // Filled by position, so the order must match the field order of StoredConnectorFactsV1. The
  // forbidden headers are not carried over, since build() derives them from the authentication.
  choice.connector = {connector.provider_id,    connector.endpoint_id,        connector.entitlement_id,
                      connector.connector_id,   connector.connector_revision, connector.upstream_protocol,
                      connector.request_path,   connector.authentication,     headers->content_type,
                      headers->required_headers};
  choice.native_target = profile.native_target;
  // Without a native target the adapter revision is not stored as an identity; build() then
  // derives it from the dialect or the upstream protocol.
  if (profile.native_target) choice.credential_profile_identity = profile.adapter_revision;
  if (standard) choice.responses_dialect = gw::ResponsesDialectV1::standard_json;
  return choice;
}

std::expected<AttemptOwnedCandidateV1, CompiledPlanError> StoredCandidateV1::build_for_plan() const {
  auto profiles = stored_each<gw::GatewayCandidateProtocolProfileV1>(
      protocols, [](const StoredProtocolChoiceV1& choice) { return choice.build(); });
  if (!profiles) return std::unexpected(std::move(profiles).error());

  AttemptOwnedCandidateV1 candidate;
  // Assigns only the shared CandidateFacts part; the fields that belong to the plan form are
  // filled in below.
  static_cast<CandidateFacts&>(candidate) = *this;
  // Writing a value tree cannot fail, so neither digest can.
  candidate.operational_target_digest =
      change::CanonicalDigest::of(json::codec::to_value(operational_target));
  candidate.protocol_profiles = std::move(*profiles);
  // Must follow the move above, because it digests the profiles now held by the candidate; earlier
  // it would cover an empty list.
  candidate.protocol_profile_digest =
      change::CanonicalDigest::of(json::codec::to_value(candidate.protocol_profiles));
  // The reference and its revision are held apart here, while build() joins them with "@1" in a
  // profile's default adapter revision. A change to one should be weighed against the other.
  candidate.adapter_ref = stored_native_adapter(upstream_protocol);
  candidate.adapter_revision = 1;
  return candidate;
}

// Copies the shared facts and freezes each protocol profile. The digests and adapter reference are
// left behind, as build_for_plan() computes them from the stored facts.
std::expected<StoredCandidateV1, CompiledPlanError> StoredCandidateV1::freeze_validated(
    const AttemptOwnedCandidateV1& candidate) {
  auto choices =
      stored_each<StoredProtocolChoiceV1>(candidate.protocol_profiles, &StoredProtocolChoiceV1::freeze);
  if (!choices) return std::unexpected(std::move(choices).error());
  StoredCandidateV1 stored;
  static_cast<CandidateFacts&>(stored) = candidate;
  stored.protocols = std::move(*choices);
  return stored;
}

// Candidates keep their stored order, which matters because the ordering evidence is about that
// sequence. Evidence and ratings are copied as they are, without being checked here.
std::expected<MaterializedModelGroupV1, CompiledPlanError> StoredGroupV1::build() const {
  auto built = stored_each<AttemptOwnedCandidateV1>(
      candidates, [](const StoredCandidateV1& candidate) { return candidate.build_for_plan(); });
  if (!built) return std::unexpected(std::move(built).error());
  return MaterializedModelGroupV1{group_id, ordering_evidence, pinned_ratings, std::move(*built)};
}

std::expected<StoredGroupV1, CompiledPlanError> StoredGroupV1::freeze(const MaterializedModelGroupV1& group) {
  auto frozen = stored_each<StoredCandidateV1>(group.candidates, &StoredCandidateV1::freeze_validated);
  if (!frozen) return std::unexpected(std::move(frozen).error());
  // The group itself is only read; its id, evidence and ratings are copied, and only the newly
  // frozen candidates are moved.
  return StoredGroupV1{group.group_id, group.ordering_evidence, group.pinned_ratings, std::move(*frozen)};
}

}  // namespace norvane_domain::routing
