/*
 * Derives an apply request from a preview result, with the caller supplying only the idempotency
 * key.
 */
#include "norvane/application_api/protocol/preview.hpp"

namespace norvane_application_api::protocol {

// The schema version is fixed at 1.0 here, not taken from the preview.
ApplyRequestV1 apply_request_from(const PreviewResultV1& preview, std::string idempotency_key) {
  return ApplyRequestV1{
      .schema_version = SchemaVersion{1, 0},
      .spec = preview.normalized_spec,
      .accept_digest = preview.change_digest,
      .expected_revisions = preview.expected_revisions,
      .idempotency_key = std::move(idempotency_key),
      .apply_capability = std::nullopt,
  };
}

}  // namespace norvane_application_api::protocol
