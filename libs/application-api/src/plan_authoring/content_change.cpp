/*
 * Defines the JSON codecs for plan content changes and computes the digest that confirms one.
 */
#include "norvane/application_api/plan_authoring/content_change.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/json/value.hpp"

namespace norvane_application_api::plan_authoring {
NORVANE_JSON_DEFINE(PlanDraftRefV1);
NORVANE_JSON_DEFINE(PlanContentTargetV2);
NORVANE_JSON_DEFINE(PlanContentChangeV2);
NORVANE_JSON_DEFINE(PlanContentPreviewRequestV2);

// The digest covers a three-element array: schema, change, revisions. Position carries the
// meaning, so reordering the elements changes the digest of the same change, as does a difference
// in the revisions alone.
norvane_domain::change::CanonicalDigest plan_content_confirmation_digest(
    const PlanContentChangeV2& change, const norvane_domain::change::RevisionSetV1& revisions) {
  norvane_domain::json::Array input;
  input.emplace_back(plan_content_change_schema);
  input.emplace_back(codec::to_value(change));
  input.emplace_back(codec::to_value(revisions));
  return norvane_domain::change::CanonicalDigest::of(norvane_domain::json::Value(std::move(input)));
}

}  // namespace norvane_application_api::plan_authoring
