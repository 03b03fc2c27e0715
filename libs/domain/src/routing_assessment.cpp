/*
 * Resolves a protocol selection into a validated native protocol and settles which competence
 * texts a judgment carries. A judgment is first classed as default or custom; default texts are
 * then refreshed and custom ones left alone. When an earlier, frozen judgment is given and both
 * sides are default, its texts are reused instead.
 */
#include "norvane/domain/routing/assessment.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(AssessmentStandardV1);
NORVANE_JSON_DEFINE(NativeProtocolSelectionV1);

std::expected<NativeProtocolV1, NativeProtocolError> NativeProtocolSelectionV1::resolve() const {
  auto version = judge_protocol_version(schema);
  if (!version) return std::unexpected(NativeProtocolError(NativeProtocolError::Kind::semantic_version_unsupported));
  NativeProtocolV1 protocol{
      .schema = schema, .fixed = NativeFixedContentV1::of(*version), .prior_context_max_turns = prior_context_max_turns};
  auto valid = protocol.validate();
  if (!valid) return std::unexpected(std::move(valid).error());
  return protocol;
}

// Runs the whole resolution and drops the protocol, so a selection is valid exactly when resolve
// succeeds.
std::expected<void, NativeProtocolError> NativeProtocolSelectionV1::validate() const {
  auto resolved = resolve();
  if (!resolved) return std::unexpected(std::move(resolved).error());
  return {};
}

AssessmentStandardV1 assessment_standard(const JudgmentSettingsV1& judgment) {
  const CompetencePolicyV1& competence = judgment.competence;
  // A stated standard wins over the texts: a judgment marked custom stays custom even if its texts
  // equal the defaults.
  if (competence.standard) return *competence.standard;
  const auto& [lowest, middle, highest] = competence.criteria;
  // With no stated standard, the instructions and all three criteria must equal the defaults; one
  // changed criterion makes the judgment custom.
  bool default_texts = competence.instructions == default_competence_instructions &&
                       lowest == default_competence_criteria[0] && middle == default_competence_criteria[1] &&
                       highest == default_competence_criteria[2];
  return default_texts ? AssessmentStandardV1::default_ : AssessmentStandardV1::custom;
}

std::expected<JudgmentSettingsV1, NativeProtocolError> resolve_assessment(
    const JudgmentSettingsV1& judgment, const std::optional<NativeProtocolSelectionV1>& selection) {
  std::optional<NativeProtocolV1> protocol;
  if (selection) {
    auto resolved = selection->resolve();
    if (!resolved) return std::unexpected(std::move(resolved).error());
    protocol = std::move(*resolved);
  }
  JudgmentSettingsV1 result = judgment;
  AssessmentStandardV1 standard = assessment_standard(judgment);
  if (standard == AssessmentStandardV1::default_) {
    if (protocol) {
      protocol->current_assessment(result);
    } else {
      // Only the instructions and criteria are replaced, so the other settings of the judgment
      // survive.
      const JudgmentSettingsV1 defaults = JudgmentSettingsV1::standard();
      result.competence.instructions = defaults.competence.instructions;
      result.competence.criteria = defaults.competence.criteria;
    }
  }
  // A judgment that never stated its standard keeps it unstated until a protocol is chosen for it.
  if (selection || judgment.competence.standard) result.competence.standard = standard;
  return result;
}

std::expected<JudgmentSettingsV1, NativeProtocolError> resolve_assessment_for_frozen(
    const JudgmentSettingsV1& judgment, const std::optional<NativeProtocolSelectionV1>& selection,
    const std::optional<JudgmentSettingsV1>& frozen) {
  if (selection && frozen) {
    // The reuse path below returns without calling resolve_assessment, so the selection has to be
    // checked here.
    auto valid = selection->validate();
    if (!valid) return std::unexpected(std::move(valid).error());
    // The frozen side must state default_ itself; an unstated standard does not count, even if its
    // texts are the defaults.
    if (assessment_standard(judgment) == AssessmentStandardV1::default_ &&
        frozen->competence.standard == AssessmentStandardV1::default_) {
      JudgmentSettingsV1 result = judgment;
      result.competence.instructions = frozen->competence.instructions;
      result.competence.criteria = frozen->competence.criteria;
      result.competence.standard = AssessmentStandardV1::default_;
      return result;
    }
  }
  return resolve_assessment(judgment, selection);
}

}  // namespace norvane_domain::routing
