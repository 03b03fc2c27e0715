#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/routing/kestrion_c_frozen.hpp"

namespace norvane_domain::routing {
NORVANE_JSON_DEFINE(WorkerPlanV1);
NORVANE_JSON_DEFINE(PlanEditorMode);
NORVANE_JSON_DEFINE(AgentPlanStrategyV2);
NORVANE_JSON_DEFINE(AgentPlanAuthoringV2);

namespace {

using AuthoringCase = PlanAuthoringError::Case;
using AuthoringCheck = std::expected<void, PlanAuthoringError>;

constexpr std::uint64_t most_tokens = 10'000'000;

AuthoringCheck refused_authoring(AuthoringCase failure) {
  return std::unexpected(PlanAuthoringError::of(failure));
}

bool candidates_pass(const std::vector<strategy::CandidateSelectionV1>& candidates) {
  return strategy::validate_candidates(candidates) == strategy::valid;
}

// A native decision service: a first-version service reached through kestrion, or a later one through a
// native connection. Anything but local rules without an extension identity is one.
bool uses_native_service(const ComplexityClassifierModeV1& classifier) {
  return !std::holds_alternative<LocalRulesClassifier>(classifier) && !classifier.extension_identity();
}

AuthoringCheck check_smart_saving(const SmartSavingStrategy& smart) {
  const bool extension = smart.classifier.extension_identity().has_value();
  if (!extension && (!smart.judgment.degree.validate() || !smart.judgment.competence.validate()))
    return refused_authoring(AuthoringCase::ContentInvalid);
  if (smart.native_protocol && !uses_native_service(smart.classifier))
    return refused_authoring(AuthoringCase::ContentInvalid);
  if (!extension) {
    if (auto scoped = validate_assessment_scope(smart.native_protocol, "smart_saving", smart.judgment);
        !scoped)
      return std::unexpected(PlanAuthoringError::protocol(scoped.error()));
  }
  if (!candidates_pass(smart.economy) || !candidates_pass(smart.primary) || !smart.classifier.validate() ||
      strategy::validate_keywords(smart.complex_keywords) != strategy::valid)
    return refused_authoring(AuthoringCase::ContentInvalid);
  return {};
}

AuthoringCheck check_strategy(PlanEditorMode mode, const AgentPlanStrategyV2& chosen) {
  switch (mode) {
    case PlanEditorMode::fixed_model:
      if (const auto* custom = std::get_if<CustomStrategy>(&chosen);
          custom && candidates_pass(custom->candidates))
        return {};
      break;
    case PlanEditorMode::free_first:
      if (const auto* free = std::get_if<FreeFirstStrategy>(&chosen);
          free && candidates_pass(free->candidates) &&
          (free->primary_fallback ? candidates_pass(free->primary) : free->primary.empty()))
        return {};
      break;
    case PlanEditorMode::custom_branches:
      if (const auto* branches = std::get_if<BranchesStrategy>(&chosen)) {
        if (auto fits = branches->routing.validate_native_protocol(); !fits)
          return std::unexpected(PlanAuthoringError::protocol(fits.error()));
        if (branches->routing.validate(false)) return {};
      }
      break;
    case PlanEditorMode::smart_saving:
      if (const auto* smart = std::get_if<SmartSavingStrategy>(&chosen)) return check_smart_saving(*smart);
      break;
  }
  return refused_authoring(AuthoringCase::ContentInvalid);
}

}  // namespace

std::optional<std::uint8_t> PlanAuthoringError::kind() const {
  switch (failure) {
    case Case::SchemaUnsupported:
      return 7;
    case Case::DraftInvalid:
      return 8;
    case Case::IdentityInvalid:
      return 9;
    case Case::ContentInvalid:
      return 10;
    case Case::NativeProtocol:
      break;
  }
  return std::nullopt;
}

std::expected<void, PlanAuthoringError> AgentPlanAuthoringV2::validate() const {
  if (schema != plan_authoring_schema) return refused_authoring(AuthoringCase::SchemaUnsupported);
  if (!agent_plan::AgentPlanDisplayName::parse(display_name) || !agent_plan::AgentPlanPurpose::parse(purpose))
    return refused_authoring(AuthoringCase::IdentityInvalid);
  if (delegation_enabled && purpose.empty()) return refused_authoring(AuthoringCase::IdentityInvalid);
  if (requirements.minimum_context_tokens > most_tokens || requirements.minimum_output_tokens > most_tokens)
    return refused_authoring(AuthoringCase::ContentInvalid);
  if (limits.validate() != strategy::valid) return refused_authoring(AuthoringCase::ContentInvalid);
  if (work ? work->protocol == agents::AgentIngressProtocolV1::chat_completions : delegation_enabled)
    return refused_authoring(AuthoringCase::ContentInvalid);
  return check_strategy(mode, strategy);
}

}  // namespace norvane_domain::routing
