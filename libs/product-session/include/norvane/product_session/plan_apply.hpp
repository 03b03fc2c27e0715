#pragma once

#include <string>

#include "norvane/application_api/plan_authoring/content_change.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"

// The pending apply of a plan change, the payload of "ApplyAgentPlanChange". Written only.
namespace norvane_product_session::session {

struct NativePlanApply {
  // The change document (a content, draft or lifecycle change) in its JSON form.
  norvane_domain::json::Value change;
  norvane_domain::change::CanonicalDigest accept_digest;
  norvane_domain::change::RevisionSetV1 expected_revisions;
  std::string idempotency_key;
  bool include_model_budget_conflict = false;
};
NORVANE_JSON_RECORD(NativePlanApply, "NativePlanApply", norvane_domain::json::codec::object_only,
                    norvane_domain::json::codec::field("change", &NativePlanApply::change),
                    norvane_domain::json::codec::field("accept_digest", &NativePlanApply::accept_digest),
                    norvane_domain::json::codec::field("expected_revisions", &NativePlanApply::expected_revisions),
                    norvane_domain::json::codec::field("idempotency_key", &NativePlanApply::idempotency_key),
                    norvane_domain::json::codec::field("include_model_budget_conflict",
                                                       &NativePlanApply::include_model_budget_conflict)
                        .or_default()
                        .omit_false());

// A content change ready to apply, as a rename or a name restore prepares it; held in memory only.
struct PlanContentApplyRequestV2 {
  norvane_application_api::plan_authoring::PlanContentChangeV2 change;
  norvane_domain::change::CanonicalDigest accept_digest;
  std::string idempotency_key;
  norvane_domain::change::RevisionSetV1 expected_revisions;
  bool include_model_budget_conflict = false;
};

// The apply the hub sends for it: the change in its JSON form, every other member as it is.
NativePlanApply native_plan_apply(PlanContentApplyRequestV2 request);

}  // namespace norvane_product_session::session
