#include <array>
#include <set>
#include <utility>

#include "judgment_text.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/kestrion_c_frozen.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(FrozenAssessmentScopeV1);
NORVANE_JSON_DEFINE(FrozenNativeProtocolV1);

namespace {

// Tags the digest input of a protocol frozen with a budget, so it never meets the four-element form.
constexpr std::string_view execution_context_tag = "norvane.native-execution-context/v1";
constexpr std::size_t max_frozen_scopes = 16;

std::unexpected<NativeProtocolError> frozen_failure(NativeProtocolError::Kind kind) {
  return std::unexpected(NativeProtocolError(kind));
}

std::unexpected<NativeProtocolError> frozen_differs() {
  return frozen_failure(NativeProtocolError::Kind::frozen_content_differs);
}

bool string_not_blank(const json::Value* value) {
  return value != nullptr && value->is_string() && !judgment_text::blank(value->get_string());
}

// {"type":"score","instructions":wrapper + " " + …,"criteria":[three texts]}, nothing else, no text blank.
bool valid_frozen_assessment(const json::Value& assessment, std::string_view wrapper) {
  if (!assessment.is_object()) return false;
  const json::Object& members = assessment.as_object();
  if (members.size() != 3) return false;
  const json::Value* type = members.if_contains("type");
  if (type == nullptr || !type->is_string() || type->get_string() != "score") return false;
  const json::Value* instructions = members.if_contains("instructions");
  if (!string_not_blank(instructions)) return false;
  std::string_view text = instructions->get_string();
  if (text.size() <= wrapper.size() || !text.starts_with(wrapper) || text[wrapper.size()] != ' ')
    return false;
  const json::Value* criteria = members.if_contains("criteria");
  if (criteria == nullptr || !criteria->is_array() || criteria->as_array().size() != 3) return false;
  for (const auto& criterion : criteria->as_array()) {
    if (!string_not_blank(&criterion)) return false;
  }
  return true;
}

bool valid_frozen_scope(const FrozenAssessmentScopeV1& scope, std::string_view wrapper) {
  return valid_frozen_assessment(scope.assessment.value, wrapper) && scope.simple_threshold_millis <= 1000 &&
         scope.competence_floor_millis <= 1000 && (scope.standard == "default" || scope.standard == "custom");
}

bool categorical_matches_scopes(const CategoricalDecision& decision,
                                const std::map<std::string, FrozenAssessmentScopeV1>& scopes) {
  if (!valid_categorical_question(decision) || decision.options.size() != scopes.size()) return false;
  std::set<std::string_view> ids;
  for (const auto& option : decision.options) ids.insert(option.id);
  if (ids.size() != scopes.size()) return false;
  for (const auto& [name, scope] : scopes) {
    if (!ids.contains(name)) return false;
  }
  return true;
}

bool decision_matches_scopes(const DecisionDefinitionV1& decision,
                             const std::map<std::string, FrozenAssessmentScopeV1>& scopes) {
  if (const auto* categorical = std::get_if<CategoricalDecision>(&decision)) {
    return categorical_matches_scopes(*categorical, scopes);
  }
  const auto& ordinal = std::get<OrdinalDecision>(decision);
  return valid_degree_question(ordinal.instructions, ordinal.levels) && scopes.size() == 1 &&
         scopes.contains(std::string(smart_saving_scope));
}

// What a route with this decision and these scopes freezes, sealed with the record's own budget, compared
// field by field with the record.
std::expected<void, NativeProtocolError> matches_expected(
    const FrozenNativeProtocolV1& record, DecisionDefinitionV1 decision,
    std::map<std::string, FrozenAssessmentScopeV1> scopes) {
  FrozenNativeProtocolV1 expected{.protocol = record.protocol,
                                  .context_layout = std::string(partitioned_history_layout),
                                  .decision = std::move(decision),
                                  .scopes = std::move(scopes),
                                  .context_budget = std::nullopt,
                                  .digest = {}};
  auto sealed = FrozenNativeProtocolV1::with_context(std::move(expected), record.context_budget);
  if (!sealed) return std::unexpected(std::move(sealed).error());
  if (!(*sealed == record)) return frozen_differs();
  return {};
}

}  // namespace

FrozenAssessmentScopeV1 FrozenAssessmentScopeV1::of(const NativeProtocolV1& protocol,
                                                    const JudgmentSettingsV1& judgment) {
  const bool stated_default = judgment.competence.standard == AssessmentStandardV1::default_;
  return FrozenAssessmentScopeV1{
      .assessment = SortedJsonValue{change::canonicalize_json(composed_assessment(protocol, judgment))},
      .simple_threshold_millis = judgment.degree.simple_threshold_millis,
      .competence_floor_millis = judgment.competence.floor_millis,
      .standard = stated_default ? "default" : "custom"};
}

std::expected<change::CanonicalDigest, NativeProtocolError> FrozenNativeProtocolV1::content_digest() const {
  json::Array input;
  if (context_budget) input.emplace_back(execution_context_tag);
  input.push_back(json::codec::to_value(protocol));
  input.emplace_back(context_layout);
  input.push_back(json::codec::to_value(decision));
  input.push_back(json::codec::to_value(scopes));
  if (context_budget) input.push_back(json::codec::to_value(*context_budget));
  // Every member is a tree the writers always produce, so the digest input is always formed here.
  return change::CanonicalDigest::of(json::Value(std::move(input)));
}

std::expected<FrozenNativeProtocolV1, NativeProtocolError> FrozenNativeProtocolV1::with_context(
    FrozenNativeProtocolV1 record, const std::optional<ResolvedDecisionContextV1>& context) {
  if (context && !context->validate()) return frozen_differs();
  record.context_budget = context;
  auto digest = record.content_digest();
  if (!digest) return std::unexpected(std::move(digest).error());
  record.digest = std::move(*digest);
  return record;
}

std::expected<void, NativeProtocolError> FrozenNativeProtocolV1::validate() const {
  if (auto valid = protocol.validate(); !valid) return valid;
  if (context_budget && !context_budget->validate()) return frozen_differs();
  auto computed = content_digest();
  if (!computed) return std::unexpected(std::move(computed).error());
  if (computed->text() != digest.text()) return frozen_failure(NativeProtocolError::Kind::digest_mismatch);
  if (context_layout != partitioned_history_layout) return frozen_differs();
  if (scopes.empty() || scopes.size() > max_frozen_scopes) return frozen_differs();
  for (const auto& [name, scope] : scopes) {
    if (!valid_frozen_scope(scope, protocol.fixed.assessment_wrapper)) return frozen_differs();
  }
  if (!decision_matches_scopes(decision, scopes)) return frozen_differs();
  return {};
}

std::expected<void, NativeProtocolError> FrozenNativeProtocolV1::validate_smart(
    const JudgmentSettingsV1& judgment) const {
  if (auto valid = validate(); !valid) return valid;
  if (!judgment.validate()) return frozen_differs();
  std::map<std::string, FrozenAssessmentScopeV1> expected_scopes;
  expected_scopes.emplace(smart_saving_scope, FrozenAssessmentScopeV1::of(protocol, judgment));
  return matches_expected(*this, DecisionDefinitionV1::from(judgment.degree.definition()),
                          std::move(expected_scopes));
}

std::expected<void, NativeProtocolError> FrozenNativeProtocolV1::validate_branches(
    const std::vector<MaterializedBranchV1>& branches, std::string_view default_branch_id) const {
  if (auto valid = validate(); !valid) return valid;
  for (const auto& branch : branches) {
    if (!branch.judgment) return frozen_differs();
  }
  DecisionDefinitionV1 decision = c_v1_branch_decision_definition(branches, default_branch_id);
  std::map<std::string, FrozenAssessmentScopeV1> expected_scopes;
  for (const auto& branch : branches) {
    if (!branch.judgment->validate()) return frozen_differs();
    expected_scopes.insert_or_assign(branch.id, FrozenAssessmentScopeV1::of(protocol, *branch.judgment));
  }
  return matches_expected(*this, std::move(decision), std::move(expected_scopes));
}

std::expected<void, NativeProtocolError> validate_assessment_scope(
    const std::optional<NativeProtocolSelectionV1>& selection, std::string_view scope,
    const JudgmentSettingsV1& judgment) {
  std::array<std::string_view, 2> forbidden{"assessment_stage", "prior_context"};
  if (selection) {
    if (auto valid = selection->validate(); !valid) return valid;
    forbidden = {"visible_conversation", "assessment_from"};
  } else if (!judgment.competence.standard) {
    return {};
  }
  const auto& [lowest, middle, highest] = judgment.competence.criteria;
  const std::array<std::pair<std::string_view, std::string_view>, 7> texts = {{
      {"degree.instructions", judgment.degree.instructions},
      {"degree.simple", judgment.degree.simple},
      {"degree.complex", judgment.degree.complex},
      {"competence.instructions", judgment.competence.instructions},
      {"competence.criteria.0", lowest},
      {"competence.criteria.1", middle},
      {"competence.criteria.2", highest},
  }};
  for (const auto& [label, text] : texts) {
    if (text.find(forbidden[0]) != std::string_view::npos ||
        text.find(forbidden[1]) != std::string_view::npos) {
      std::string named(scope);
      named += '.';
      named += label;
      return std::unexpected(NativeProtocolError::incompatible_state_reference(std::move(named)));
    }
  }
  return {};
}

}  // namespace norvane_domain::routing
