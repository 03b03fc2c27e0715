/*
 * Builds an apply request out of a preview result and defines the JSON codecs for the preview
 * types.
 */
#include "norvane/application_api/protocol/preview.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::protocol {

// The request repeats the preview's normalized spec, digest and revisions, so it names exactly
// what was previewed. It starts without an apply capability.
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

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(PreviewRequestV1);
NORVANE_JSON_DEFINE(EffectPreviewV1);
NORVANE_JSON_DEFINE(BlockerV1);
NORVANE_JSON_DEFINE(PreviewResultV1);
}  // namespace norvane_application_api::protocol
