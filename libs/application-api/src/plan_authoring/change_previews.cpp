/*
 * Turns untrusted JSON into typed plan previews, or into a refusal code. Each accept function goes
 * through one shared reader that decodes first and compares the schema second. The content preview
 * then has to pass a third test, on its route digest, before it is handed back.
 */
#include "norvane/application_api/plan_authoring/change_previews.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::plan_authoring {
NORVANE_JSON_DEFINE(PlanContentPreviewV2);
NORVANE_JSON_DEFINE(PlanDraftPreviewV1);
NORVANE_JSON_DEFINE(PlanLifecycleChangeV1);
NORVANE_JSON_DEFINE(PlanLifecyclePreviewV1);
NORVANE_JSON_DEFINE(PublicationCheckpointPreviewV1);

namespace {

// Reads a preview and compares its schema exactly; `unreadable` and `other_schema` are the codes of the
// two refusals.
template <class Preview>
PreviewAcceptance<Preview> read_preview_checked(const norvane_domain::json::Value& data, std::string_view schema,
                                                std::string_view unreadable, std::string_view other_schema) {
  // Decoding comes first because the schema is read from the typed preview, so data that is both
  // malformed and of another schema is refused as `unreadable`.
  auto preview = codec::from_value<Preview>(data);
  if (!preview) return std::unexpected(unreadable);
  if (preview->schema != schema) return std::unexpected(other_schema);
  return std::move(*preview);
}

}  // namespace

PreviewAcceptance<PlanContentPreviewV2> accept_content_preview(const norvane_domain::json::Value& data,
                                                               const CanonicalDigest& editable_route_digest,
                                                               MaterializedRouteDigestOf route_digest_of) {
  auto preview = read_preview_checked<PlanContentPreviewV2>(data, plan_content_preview_schema,
                                                             preview_data_invalid, rename_would_change_route);
  // A refusal from the reader skips this test and is returned unchanged. The code given here is
  // also the one passed above for another schema, so a caller can't tell those two cases apart by
  // the code.
  if (preview && route_digest_of(preview->plan_version.compiled).text() != editable_route_digest.text()) {
    return std::unexpected(rename_would_change_route);
  }
  return preview;
}

// Malformed data and a foreign schema both give preview_invalid.
PreviewAcceptance<PlanDraftPreviewV1> accept_draft_preview(const norvane_domain::json::Value& data) {
  return read_preview_checked<PlanDraftPreviewV1>(data, plan_draft_preview_schema, preview_invalid, preview_invalid);
}

PreviewAcceptance<PlanLifecyclePreviewV1> accept_lifecycle_preview(const norvane_domain::json::Value& data) {
  return read_preview_checked<PlanLifecyclePreviewV1>(data, plan_lifecycle_preview_schema, preview_invalid,
                                                      preview_invalid);
}

// Unlike the draft and lifecycle readers, this one keeps the refusals apart: preview_data_invalid
// for data that doesn't decode, preview_invalid for another schema.
PreviewAcceptance<PublicationCheckpointPreviewV1> accept_checkpoint_preview(const norvane_domain::json::Value& data) {
  return read_preview_checked<PublicationCheckpointPreviewV1>(data, publication_checkpoint_preview_schema,
                                                              preview_data_invalid, preview_invalid);
}

}  // namespace norvane_application_api::plan_authoring
