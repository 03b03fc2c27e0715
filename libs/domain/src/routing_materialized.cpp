#include "norvane/domain/routing/materialized.hpp"

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/publication/projection.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(MaterializedGroupId);
NORVANE_JSON_DEFINE(MaterializedBranchV1);
NORVANE_JSON_DEFINE(PriceTrackingMode);
NORVANE_JSON_DEFINE(AgentPlanFactRefsV1);
NORVANE_JSON_DEFINE(MaterializedFreeOfferRefV1);

bool invalid_digest(std::string_view text) {
  if (text == change::CanonicalDigest::of_bytes(std::string_view()).text()) return true;
  auto parsed = change::CanonicalDigest::parse(text);
  // Parsing lower-cases hex digits; a reference must already be in that form.
  return !parsed || parsed->text() != text;
}

std::expected<void, CompiledPlanError> AgentPlanFactRefsV1::validate_snapshot() const {
  const CompiledPlanError invalid(CompiledPlanError::Kind::fact_reference_invalid);
  for (const std::string* version : {&connector_registry_version, &model_data_bundle_version,
                                     &capability_slice_version, &ratings_slice_version, &free_offers_slice_version}) {
    if (!publication::valid_reference(*version)) return std::unexpected(invalid);
  }
  for (const change::CanonicalDigest* digest : {&connector_registry_digest, &model_data_digest,
                                                &capability_slice_digest, &ratings_slice_digest,
                                                &free_offers_slice_digest, &inventory_digest}) {
    if (invalid_digest(digest->text())) return std::unexpected(invalid);
  }
  return {};
}

}  // namespace norvane_domain::routing
