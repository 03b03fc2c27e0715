#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/assessment.hpp"
#include "norvane/domain/routing/complexity_classifier.hpp"
#include "norvane/domain/routing/decision_judgment.hpp"
#include "norvane/domain/routing/native_protocol_error.hpp"
#include "norvane/domain/routing/strategy.hpp"

// Custom branch routing as the user authors it: one task category per branch, and the classifier that
// picks a branch for a request. Reading never checks; `validate` decides whether a draft may be kept and
// whether a plan may be published.
namespace norvane_domain::routing {

struct RouteBranchV1 {
  std::string id;  // a task category identifier, also the branch's assessment scope key
  std::string name;
  std::string condition;
  std::vector<strategy::CandidateSelectionV1> candidates;
  std::vector<strategy::CandidateSelectionV1> primary_candidates;
  std::optional<JudgmentSettingsV1> judgment;  // the routing's judgment applies when absent

  friend bool operator==(const RouteBranchV1&, const RouteBranchV1&) = default;
};
NORVANE_JSON_RECORD(RouteBranchV1, "RouteBranchV1", json::codec::strict,
                    json::codec::field("id", &RouteBranchV1::id),
                    json::codec::field("name", &RouteBranchV1::name),
                    json::codec::field("condition", &RouteBranchV1::condition),
                    json::codec::field("candidates", &RouteBranchV1::candidates),
                    json::codec::field("primary_candidates", &RouteBranchV1::primary_candidates),
                    json::codec::field("judgment", &RouteBranchV1::judgment).write_null());

struct BranchRoutingV1 {
  std::optional<NativeProtocolSelectionV1> native_protocol;
  ComplexityClassifierModeV1 classifier;
  std::vector<RouteBranchV1> branches;  // in the user's order
  std::string default_branch_id;
  JudgmentSettingsV1 judgment;
  bool reselect_on_user_message = false;

  // The draft check (a draft may lack branches, a default and a decision service) or the final one.
  bool validate(bool draft) const;
  // How the routing fits the selected judge protocol: a protocol needs a native decision service, and no
  // branch may name the protocol's own state in its judgment or, with a protocol, its condition.
  std::expected<void, NativeProtocolError> validate_native_protocol() const;
  // The branch's own judgment, else the routing's.
  const JudgmentSettingsV1& effective_judgment(const RouteBranchV1& branch) const {
    return branch.judgment ? *branch.judgment : judgment;
  }

  friend bool operator==(const BranchRoutingV1&, const BranchRoutingV1&) = default;
};
NORVANE_JSON_RECORD(
    BranchRoutingV1, "BranchRoutingV1", json::codec::strict,
    json::codec::field("native_protocol", &BranchRoutingV1::native_protocol).omit_none(),
    json::codec::field("classifier", &BranchRoutingV1::classifier),
    json::codec::field("branches", &BranchRoutingV1::branches),
    json::codec::field("default_branch_id", &BranchRoutingV1::default_branch_id),
    json::codec::field("judgment", &BranchRoutingV1::judgment),
    json::codec::field("reselect_on_user_message", &BranchRoutingV1::reselect_on_user_message).or_default());

}  // namespace norvane_domain::routing
