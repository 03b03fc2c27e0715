#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/assessment.hpp"
#include "norvane/domain/routing/decision_context.hpp"
#include "norvane/domain/routing/decision_definition.hpp"
#include "norvane/domain/routing/decision_judgment.hpp"
#include "norvane/domain/routing/kestrion_c.hpp"
#include "norvane/domain/routing/materialized.hpp"

// The judge protocol as a compiled plan carries it: the protocol version, the question put to the judge,
// one assessment scope per judged stage and the context budget in force, sealed by a digest of all of them.
// A plan is checked by rebuilding the frozen protocol from its effective authoring and requiring equality,
// so everything that feeds the digest is written in one fixed form.
namespace norvane_domain::routing {

// The only context layout a judge is given.
inline constexpr std::string_view partitioned_history_layout = "norvane.partitioned-history/v1";
// The scope name of a smart-saving route's single judged stage.
inline constexpr std::string_view smart_saving_scope = "smart_saving";

// The assessment of one judged stage with the thresholds it is judged against. "standard" is "default" or
// "custom"; any text reads, `FrozenNativeProtocolV1::validate` refuses others.
struct FrozenAssessmentScopeV1 {
  SortedJsonValue assessment;
  std::uint16_t simple_threshold_millis = 0;
  std::uint16_t competence_floor_millis = 0;
  std::string standard;

  // The scope a judgment gives under a protocol: its composed assessment, its two thresholds and whether
  // its competence standard is stated as the default one.
  static FrozenAssessmentScopeV1 of(const NativeProtocolV1& protocol, const JudgmentSettingsV1& judgment);

  friend bool operator==(const FrozenAssessmentScopeV1&, const FrozenAssessmentScopeV1&) = default;
};
NORVANE_JSON_RECORD(FrozenAssessmentScopeV1, "FrozenAssessmentScopeV1", json::codec::strict,
                    json::codec::field("assessment", &FrozenAssessmentScopeV1::assessment),
                    json::codec::field("simple_threshold_millis",
                                       &FrozenAssessmentScopeV1::simple_threshold_millis),
                    json::codec::field("competence_floor_millis",
                                       &FrozenAssessmentScopeV1::competence_floor_millis),
                    json::codec::field("standard", &FrozenAssessmentScopeV1::standard));

struct FrozenNativeProtocolV1 {
  NativeProtocolV1 protocol;
  std::string context_layout;
  DecisionDefinitionV1 decision;
  std::map<std::string, FrozenAssessmentScopeV1> scopes;  // by name, in byte order
  std::optional<ResolvedDecisionContextV1> context_budget;
  change::CanonicalDigest digest;  // held as read; only `validate` looks at it

  // The canonical digest of [protocol, layout, decision, scopes], or, with a budget, of
  // ["norvane.native-execution-context/v1", protocol, layout, decision, scopes, budget].
  std::expected<change::CanonicalDigest, NativeProtocolError> content_digest() const;
  // Sets (or clears) the budget and seals the record again. A budget that does not validate is refused.
  static std::expected<FrozenNativeProtocolV1, NativeProtocolError> with_context(
      FrozenNativeProtocolV1 record, const std::optional<ResolvedDecisionContextV1>& context);
  // The record's own consistency: protocol, budget, seal, layout, scopes and decision, the first failure
  // deciding.
  std::expected<void, NativeProtocolError> validate() const;
  // Whether the record is what a smart-saving route with this judgment freezes.
  std::expected<void, NativeProtocolError> validate_smart(const JudgmentSettingsV1& judgment) const;
  // Whether the record is what a branches route with these branches and default branch freezes. Every
  // branch must carry a judgment.
  std::expected<void, NativeProtocolError> validate_branches(
      const std::vector<MaterializedBranchV1>& branches, std::string_view default_branch_id) const;

  friend bool operator==(const FrozenNativeProtocolV1&, const FrozenNativeProtocolV1&) = default;
};
NORVANE_JSON_RECORD(FrozenNativeProtocolV1, "FrozenNativeProtocolV1", json::codec::strict,
                    json::codec::field("protocol", &FrozenNativeProtocolV1::protocol),
                    json::codec::field("context_layout", &FrozenNativeProtocolV1::context_layout),
                    json::codec::field("decision", &FrozenNativeProtocolV1::decision),
                    json::codec::field("scopes", &FrozenNativeProtocolV1::scopes),
                    json::codec::field("context_budget", &FrozenNativeProtocolV1::context_budget).omit_none(),
                    json::codec::field("digest", &FrozenNativeProtocolV1::digest));

// Whether a judgment's texts stay clear of the protocol's state names before anything is frozen: with a
// selection (which must validate) "visible_conversation" and "assessment_from"; without one, and only when
// the competence standard is stated, "assessment_stage" and "prior_context". The first of the seven texts
// holding one, as a plain case-sensitive substring, is named after the scope.
std::expected<void, NativeProtocolError> validate_assessment_scope(
    const std::optional<NativeProtocolSelectionV1>& selection, std::string_view scope,
    const JudgmentSettingsV1& judgment);

}  // namespace norvane_domain::routing
