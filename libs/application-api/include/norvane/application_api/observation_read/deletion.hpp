#pragma once

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/query.hpp"
#include "norvane/domain/observation/retention_v2.hpp"

// The two requests that delete recorded observations: a preview of what a session deletion reaches,
// then, once the user has confirmed that preview, its application. The session builds and writes them; it
// registers each under the canonical digest of its written tree, so neither has a member that may be left
// out and a digest changes only with the content.
namespace norvane_application_api::observation_read {

namespace codec = norvane_domain::json::codec;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::observation::query::SessionDeletionSpecV1;
using norvane_domain::observation::retention_v2::SessionDeletionPreviewV2;

struct ObservationDeletePreviewRequestV2 {
  SessionDeletionSpecV1 spec;
  friend bool operator==(const ObservationDeletePreviewRequestV2&,
                         const ObservationDeletePreviewRequestV2&) = default;
};
NORVANE_JSON_RECORD(ObservationDeletePreviewRequestV2, "ObservationDeletePreviewRequestV2", codec::strict,
                    codec::field("spec", &ObservationDeletePreviewRequestV2::spec));

// The preview goes back whole; the accepted digest is the preview's own change digest, the one the user
// confirmed. Build it with `accepting`, which makes that copy.
struct ObservationDeleteApplyRequestV2 {
  SessionDeletionPreviewV2 preview;
  CanonicalDigest accepted_digest;
  friend bool operator==(const ObservationDeleteApplyRequestV2&,
                         const ObservationDeleteApplyRequestV2&) = default;

  static ObservationDeleteApplyRequestV2 accepting(SessionDeletionPreviewV2 preview) {
    CanonicalDigest digest = preview.change_digest;
    return ObservationDeleteApplyRequestV2{std::move(preview), std::move(digest)};
  }
};
NORVANE_JSON_RECORD(ObservationDeleteApplyRequestV2, "ObservationDeleteApplyRequestV2", codec::strict,
                    codec::field("preview", &ObservationDeleteApplyRequestV2::preview),
                    codec::field("accepted_digest", &ObservationDeleteApplyRequestV2::accepted_digest));

}  // namespace norvane_application_api::observation_read
