/*
 * Validates second-generation decision services, their connections and the changes made to them. A
 * native connection either holds its own auth header or refers to a source by id and lineage
 * digest; both kinds pass the common transport check before their own rules apply. The service
 * check builds on the connection check, and the change check hands its parts to a shared rule.
 */
#include "norvane/domain/routing/decision_v2.hpp"

#include "decision_change_rules.hpp"
#include "decision_service_id.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "text_rules.hpp"

namespace norvane_domain::routing {
NORVANE_JSON_DEFINE(DecisionWireProtocolV2);
NORVANE_JSON_DEFINE(DecisionAuthenticationV2);
NORVANE_JSON_DEFINE(DecisionConnectionV2);
NORVANE_JSON_DEFINE(DecisionServiceSchemaV2);
NORVANE_JSON_DEFINE(DecisionServiceV2);
NORVANE_JSON_DEFINE(DecisionExpectedSourceRevisionV1);
NORVANE_JSON_DEFINE(DecisionServiceChangeV2);

namespace {

bool valid_native(const NativeConnectionV2& native) {
  const auto* independent = std::get_if<IndependentAuthenticationV2>(&native.authentication);
  std::optional<ClassifierAuthHeaderV1> header;
  // With shared authentication the header stays empty, so the transport check covers just the
  // endpoint and the timeout.
  if (independent != nullptr) header = independent->auth_header;
  if (!valid_classifier_transport(native.endpoint, native.timeout_ms, header)) return false;
  if (!valid_text(native.provider, 128) || !valid_text(native.model, 256)) return false;
  // A native connection takes one header name, in any letter case: AUTHORIZATION passes, X-Api-Key
  // fails.
  if (independent != nullptr) return text_rules::equal_ignoring_ascii_case(header->name, "authorization");
  const auto& shared = std::get<SharedSourceAuthenticationV2>(native.authentication);
  if (!valid_decision_service_id(shared.source_id)) return false;
  // Only the canonical text identifies a lineage: parsing lower-cases, so an upper-case digit is refused.
  const std::string& digest = shared.source_lineage_digest.text();
  auto parsed = change::CanonicalDigest::parse(digest);
  return parsed && parsed->text() == digest;
}

}  // namespace

bool DecisionConnectionV2::validate() const {
  if (const auto* custom = std::get_if<CustomConnectionV2>(this)) {
    return valid_classifier_transport(custom->endpoint, custom->timeout_ms, custom->auth_header);
  }
  return valid_native(std::get<NativeConnectionV2>(*this));
}

bool DecisionServiceV2::validate() const {
  return valid_decision_service_id(id) && revision != 0 && valid_text(name, 128) && connection.validate();
}

bool DecisionServiceChangeV2::validate() const {
  return valid_service_change(id, expected_revision, service, expected_source_revisions);
}

}  // namespace norvane_domain::routing
