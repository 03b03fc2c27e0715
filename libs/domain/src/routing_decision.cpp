/*
 * Validates a first-generation decision service: identity fields first, then the transport, and
 * for a Kestrion connection also the provider and model texts.
 */
#include "norvane/domain/routing/decision.hpp"

#include "decision_service_id.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {
NORVANE_JSON_DEFINE(DecisionConnectionV1);
NORVANE_JSON_DEFINE(DecisionServiceV1);

bool DecisionConnectionV1::carries_auth_header() const {
  if (const auto* custom = std::get_if<CustomConnection>(this)) return custom->auth_header.has_value();
  // Every alternative other than CustomConnection is reported as carrying a header.
  return true;
}

bool DecisionServiceV1::validate() const {
  if (!valid_decision_service_id(id) || revision == 0 || !text(name, 128)) return false;
  if (const auto* custom = std::get_if<CustomConnection>(&connection)) {
    return valid_classifier_transport(custom->endpoint, custom->timeout_ms, custom->auth_header);
  }
  // std::get throws if the variant holds something else, so a new connection kind needs its own
  // branch before this line.
  const auto& kestrion = std::get<KestrionConnection>(connection);
  return valid_classifier_transport(kestrion.endpoint, kestrion.timeout_ms, kestrion.auth_header) &&
         text(kestrion.provider, 128) && text(kestrion.model, 256);
}

}  // namespace norvane_domain::routing
