/*
 * Gives price override changes their JSON codecs, a digest over the previewed change, and the step
 * from a preview to the request that applies it.
 */
#include <utility>

#include "norvane/application_api/prices/price_override.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::prices {

CanonicalDigest PreviewPriceOverrideChangeV2::digest() const {
  return CanonicalDigest::of(codec::to_value(*this));
}

// The values are given by position, so they must stay in the member order of
// ApplyPriceOverrideChangeV2. The digest is carried over from the preview, not computed again.
ApplyPriceOverrideChangeV2 ApplyPriceOverrideChangeV2::from_preview(const PriceOverridePreviewV2& preview,
                                                                    std::string idempotency_key) {
  return ApplyPriceOverrideChangeV2{preview.spec, preview.change_digest, preview.expected_revisions,
                                    std::move(idempotency_key)};
}

NORVANE_JSON_DEFINE(PreviewPriceOverrideChangeV2);
NORVANE_JSON_DEFINE(PriceFieldChangeV1);
NORVANE_JSON_DEFINE(PriceOverridePreviewV2);
NORVANE_JSON_DEFINE(ApplyPriceOverrideChangeV2);

}  // namespace norvane_application_api::prices
