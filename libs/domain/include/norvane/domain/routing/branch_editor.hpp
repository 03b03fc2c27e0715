#pragma once

#include <string>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/assessment.hpp"
#include "norvane/domain/routing/branch_routing.hpp"
#include "norvane/domain/routing/complexity_classifier.hpp"
#include "norvane/domain/routing/decision_judgment.hpp"

// Custom branch routing as the plan editor holds it: every setting the user edits, and no judge protocol,
// since the protocol follows from the classifier and is chosen again whenever a routing is derived. The
// record has no rules of its own; the routing it stands for is what the checks look at.
namespace norvane_domain::routing {

// The judge protocol a plan gets today: the newest version with the most turns of prior context. Built
// afresh by each caller.
NativeProtocolSelectionV1 current_native_protocol();

struct BranchRoutingEditorV1 {
  ComplexityClassifierModeV1 classifier;
  std::vector<RouteBranchV1> branches;  // in the user's order
  std::string default_branch_id;
  JudgmentSettingsV1 judgment;
  bool reselect_on_user_message = false;

  // The routing this stands for: the current protocol when the classifier is a native decision service,
  // none otherwise; everything else copied. Validates nothing.
  BranchRoutingV1 configuration() const;
  // The editor form of a routing; its protocol is dropped, whatever it was.
  static BranchRoutingEditorV1 from(const BranchRoutingV1& routing);

  friend bool operator==(const BranchRoutingEditorV1&, const BranchRoutingEditorV1&) = default;
};
NORVANE_JSON_RECORD(BranchRoutingEditorV1, "BranchRoutingEditorV1", json::codec::strict,
                    json::codec::field("classifier", &BranchRoutingEditorV1::classifier),
                    json::codec::field("branches", &BranchRoutingEditorV1::branches),
                    json::codec::field("default_branch_id", &BranchRoutingEditorV1::default_branch_id),
                    json::codec::field("judgment", &BranchRoutingEditorV1::judgment),
                    json::codec::field("reselect_on_user_message",
                                       &BranchRoutingEditorV1::reselect_on_user_message)
                        .or_default());

}  // namespace norvane_domain::routing
