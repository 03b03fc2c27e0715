/*
 * Converts between a plan's editor state and its authoring record, and checks both. On the way to
 * a record, the state passes the looser draft rules, the strategy is built from the section of the
 * chosen mode, and the finished record is validated by the strict rules. The way back validates
 * the record, fills the section its strategy belongs to and resolves judgments against the current
 * native protocol. An earlier record can be passed in so that its default assessment texts are
 * reused. Failures travel as PlanAuthoringError, either a fixed case or a wrapped protocol error.
 */
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/routing/kestrion_c_frozen.hpp"
#include "norvane/domain/text/unicode.hpp"

namespace norvane_domain::routing {
NORVANE_JSON_DEFINE(WorkerPlanV1);
NORVANE_JSON_DEFINE(PlanEditorMode);
NORVANE_JSON_DEFINE(SmartEditorV2);
NORVANE_JSON_DEFINE(FreeEditorV2);
NORVANE_JSON_DEFINE(PlanEditorStateV2);
NORVANE_JSON_DEFINE(AgentPlanStrategyV2);
NORVANE_JSON_DEFINE(AgentPlanAuthoringV2);

namespace {

using AuthoringCase = PlanAuthoringError::Case;
using AuthoringCheck = std::expected<void, PlanAuthoringError>;

// Inclusive ceiling for the context and the output minimum alike: 10,000,000 passes and 10,000,001
// is refused.
constexpr std::uint64_t most_tokens = 10'000'000;

AuthoringCheck refused_authoring(AuthoringCase failure) {
  return std::unexpected(PlanAuthoringError::of(failure));
}

bool candidates_pass(const std::vector<strategy::CandidateSelectionV1>& candidates) {
  return strategy::validate_candidates(candidates) == strategy::valid;
}

AuthoringCheck check_smart_saving(const SmartSavingStrategy& smart) {
  const bool extension = smart.classifier.extension_identity().has_value();
  // With an extension classifier the judgment is not held to the degree and competence checks, nor
  // to the scope check further down.
  if (!extension && (!smart.judgment.degree.validate() || !smart.judgment.competence.validate()))
    return refused_authoring(AuthoringCase::ContentInvalid);
  // A protocol needs a classifier that uses the native service. The protocol_for helper in
  // effective_strategy keeps to the same rule, so records built there do not fail here.
  if (smart.native_protocol && !smart.classifier.uses_native_service())
    return refused_authoring(AuthoringCase::ContentInvalid);
  if (!extension) {
    // The scope error is wrapped rather than turned into ContentInvalid, so the caller still
    // learns the protocol cause.
    if (auto scoped = validate_assessment_scope(smart.native_protocol, "smart_saving", smart.judgment);
        !scoped)
      return std::unexpected(PlanAuthoringError::protocol(scoped.error()));
  }
  if (!candidates_pass(smart.economy) || !candidates_pass(smart.primary) || !smart.classifier.validate() ||
      strategy::validate_keywords(smart.complex_keywords) != strategy::valid)
    return refused_authoring(AuthoringCase::ContentInvalid);
  return {};
}

// The mode and the strategy type must agree. get_if gives null for another alternative, so
// free_first with a CustomStrategy breaks out of the switch and ends as ContentInvalid.
AuthoringCheck check_strategy(PlanEditorMode mode, const AgentPlanStrategyV2& chosen) {
  switch (mode) {
    case PlanEditorMode::fixed_model:
      if (const auto* custom = std::get_if<CustomStrategy>(&chosen);
          custom && candidates_pass(custom->candidates))
        return {};
      break;
    case PlanEditorMode::free_first:
      // The primary list is tied to the fallback switch: it must pass as a candidate list when the
      // fallback is on and must be empty when it is off.
      if (const auto* free = std::get_if<FreeFirstStrategy>(&chosen);
          free && candidates_pass(free->candidates) &&
          (free->primary_fallback ? candidates_pass(free->primary) : free->primary.empty()))
        return {};
      break;
    case PlanEditorMode::custom_branches:
      if (const auto* branches = std::get_if<BranchesStrategy>(&chosen)) {
        // Runs before validate(false), which returns only a bool and does not make the protocol
        // check for an extension classifier. Calling it here covers that case and keeps the typed
        // error.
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

// ----- The draft check -----

constexpr std::size_t draft_most_name_characters = 128;
// Limits named _characters are compared with scalar counts and those named _bytes with size(). A
// keyword of 64 characters can therefore take up to 256 bytes of UTF-8.
constexpr std::size_t draft_most_purpose_characters = 512;
constexpr std::size_t draft_most_alias_bytes = 64;
constexpr std::size_t draft_most_keywords = 64;
constexpr std::size_t draft_most_keyword_characters = 64;
constexpr std::size_t draft_most_candidates = 128;
constexpr std::size_t draft_most_binding_id_bytes = 256;

// Characters (scalar values) of a text; none when it is not UTF-8 and so cannot be counted.
std::optional<std::size_t> draft_characters(std::string_view text) {
  std::size_t count = 0;
  if (!text::for_each_scalar(text, [&](char32_t) { ++count; })) return std::nullopt;
  return count;
}

// Text that is not UTF-8 has no count and fails, however short it is.
bool draft_at_most_characters(std::string_view text, std::size_t most) {
  auto count = draft_characters(text);
  return count && *count <= most;
}

// A control anywhere; a byte that is not UTF-8 counts as one, since such a text cannot be shown either.
bool draft_holds_control(std::string_view text) {
  bool control = false;
  const bool decoded =
      text::for_each_scalar(text, [&](char32_t c) { control = control || text::is_control(c); });
  return !decoded || control;
}

// Looser than candidates_pass: an empty list is accepted, and only the list size, the id length
// and control characters are looked at.
bool draft_candidates_pass(const std::vector<strategy::CandidateSelectionV1>& candidates) {
  if (candidates.size() > draft_most_candidates) return false;
  for (const auto& candidate : candidates) {
    if (candidate.binding_id.size() > draft_most_binding_id_bytes || draft_holds_control(candidate.binding_id))
      return false;
  }
  return true;
}

// Bytes of the compact text, counted as the one compact writer produces them; nothing is kept.
struct DraftByteCount {
  std::size_t bytes = 0;
  void append(const char*, std::size_t count) { bytes += count; }
  void push_back(char) { ++bytes; }
};

// An unfinished plan has to pass, so an empty name, purpose or candidate list is accepted here.
// The stricter rules wait for AgentPlanAuthoringV2::validate.
bool draft_rules_hold(const PlanEditorStateV2& state) {
  if (state.schema != plan_editor_schema) return false;
  if (!draft_at_most_characters(state.display_name, draft_most_name_characters)) return false;
  if (!draft_at_most_characters(state.purpose, draft_most_purpose_characters)) return false;
  if (state.custom_alias && state.custom_alias->size() > draft_most_alias_bytes) return false;
  const SmartEditorV2& smart = state.smart;
  if (smart.complex_keywords.size() > draft_most_keywords) return false;
  // The classifier picks the rule set: parked for an extension, draft for the rest.
  // BranchRoutingV1::validate makes the same choice for drafts.
  const bool smart_judgment_passes = smart.classifier.extension_identity() ? smart.judgment.validate_parked()
                                                                           : smart.judgment.validate_draft();
  if (!smart_judgment_passes) return false;
  // The section is turned into a routing just for this check. Passing true selects the draft
  // rules, which allow fewer than two branches and a default id that matches none of them.
  if (state.branch_routing && !state.branch_routing->configuration().validate(true)) return false;
  for (const std::string& keyword : smart.complex_keywords) {
    if (!draft_at_most_characters(keyword, draft_most_keyword_characters)) return false;
  }
  // Parsed after trimming, so outer white space alone does not block a draft;
  // effective_with_native later parses the name untrimmed.
  if (!state.display_name.empty() && !agent_plan::AgentPlanDisplayName::parse(text::trimmed(state.display_name)))
    return false;
  if (!state.purpose.empty() && !agent_plan::AgentPlanPurpose::parse(text::trimmed(state.purpose))) return false;
  // The parses above saw trimmed text, while this looks at the full text, so a control character
  // at either end counts too.
  if (draft_holds_control(state.display_name) || draft_holds_control(state.purpose)) return false;
  // These lists are checked whatever the mode is, because a draft also keeps the sections of modes
  // that are not chosen. Candidates inside branches were covered by the routing check above.
  for (const auto* list : {&state.candidates, &smart.economy, &smart.primary, &state.free.candidates,
                           &state.free.primary}) {
    if (!draft_candidates_pass(*list)) return false;
  }
  // The compact writer cannot fail: every value of the state has a text.
  DraftByteCount count;
  json::codec::write_compact(state, count);
  return count.bytes <= max_plan_editor_bytes;
}

// ----- The conversions -----

using EditorResolved = std::expected<JudgmentSettingsV1, NativeProtocolError>;

// The strategy built from the section of the state's mode; the other sections are not looked at.
std::expected<AgentPlanStrategyV2, PlanAuthoringError> effective_strategy(
    const PlanEditorStateV2& state, const std::optional<NativeProtocolSelectionV1>& native,
    const AgentPlanAuthoringV2* earlier) {
  // Hands the protocol only to a classifier that uses the native service and gives nullopt
  // otherwise, even when native is set.
  auto protocol_for = [&](const ComplexityClassifierModeV1& classifier) {
    return native && classifier.uses_native_service() ? native : std::nullopt;
  };
  switch (state.mode) {
    case PlanEditorMode::fixed_model:
      return CustomStrategy{state.candidates};
    case PlanEditorMode::free_first:
      // A primary list left in a disabled fallback is dropped, not refused.
      return FreeFirstStrategy{state.free.candidates, state.free.primary_fallback,
                               state.free.primary_fallback ? state.free.primary
                                                           : std::vector<strategy::CandidateSelectionV1>{}};
    case PlanEditorMode::smart_saving: {
      const SmartEditorV2& smart = state.smart;
      SmartSavingStrategy built{protocol_for(smart.classifier), smart.economy, smart.primary, smart.judgment,
                                smart.reselect_on_user_message, smart.classifier, smart.complex_keywords};
      // An extension classifier keeps its judgment exactly as the editor holds it; the others go
      // through resolution.
      if (!smart.classifier.extension_identity()) {
        // get_if gives null when the earlier record held another strategy, so a plan switched from
        // branches to smart_saving has no frozen judgment to reuse.
        const auto* frozen = earlier ? std::get_if<SmartSavingStrategy>(&earlier->strategy) : nullptr;
        EditorResolved judgment = resolve_assessment_for_frozen(
            smart.judgment, built.native_protocol,
            frozen ? std::optional<JudgmentSettingsV1>(frozen->judgment) : std::nullopt);
        if (!judgment) return std::unexpected(PlanAuthoringError::protocol(judgment.error()));
        built.judgment = std::move(*judgment);
      }
      return built;
    }
    case PlanEditorMode::custom_branches:
      break;
  }
  // Reached by custom_branches after its break. A draft may lack the branch section, so its
  // absence is first refused here.
  if (!state.branch_routing) return std::unexpected(PlanAuthoringError::of(AuthoringCase::ContentInvalid));
  BranchRoutingV1 routing = state.branch_routing->configuration();
  // Replaces the protocol that configuration() filled in, which is the current one, with the
  // caller's choice, or clears it.
  routing.native_protocol = protocol_for(routing.classifier);
  if (!routing.classifier.extension_identity()) {
    const auto* frozen = earlier ? std::get_if<BranchesStrategy>(&earlier->strategy) : nullptr;
    EditorResolved judgment = resolve_assessment_for_frozen(
        routing.judgment, routing.native_protocol,
        frozen ? std::optional<JudgmentSettingsV1>(frozen->routing.judgment) : std::nullopt);
    if (!judgment) return std::unexpected(PlanAuthoringError::protocol(judgment.error()));
    routing.judgment = std::move(*judgment);
    for (RouteBranchV1& branch : routing.branches) {
      if (!branch.judgment) continue;
      // The first earlier branch of the same id, byte for byte, and only its own judgment.
      std::optional<JudgmentSettingsV1> frozen_branch;
      if (frozen) {
        for (const RouteBranchV1& old : frozen->routing.branches) {
          if (old.id != branch.id) continue;
          frozen_branch = old.judgment;
          break;
        }
      }
      // The branch is resolved under the protocol of the whole routing. If frozen_branch is empty,
      // because the branch is new or had no judgment of its own, this is the plain resolution.
      EditorResolved resolved = resolve_assessment_for_frozen(*branch.judgment, routing.native_protocol, frozen_branch);
      if (!resolved) return std::unexpected(PlanAuthoringError::protocol(resolved.error()));
      branch.judgment = std::move(*resolved);
    }
  }
  return BranchesStrategy{std::move(routing)};
}

}  // namespace

// Native protocol failures have no number here, so callers must be ready for nullopt.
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

// The first failing check decides the case: a record with both a wrong schema and a bad name
// reports SchemaUnsupported.
std::expected<void, PlanAuthoringError> AgentPlanAuthoringV2::validate() const {
  if (schema != plan_authoring_schema) return refused_authoring(AuthoringCase::SchemaUnsupported);
  if (!agent_plan::AgentPlanDisplayName::parse(display_name) || !agent_plan::AgentPlanPurpose::parse(purpose))
    return refused_authoring(AuthoringCase::IdentityInvalid);
  // Delegation needs a purpose; without delegation an empty one is left to the parse above.
  if (delegation_enabled && purpose.empty()) return refused_authoring(AuthoringCase::IdentityInvalid);
  if (requirements.minimum_context_tokens > most_tokens || requirements.minimum_output_tokens > most_tokens)
    return refused_authoring(AuthoringCase::ContentInvalid);
  if (limits.validate() != strategy::valid) return refused_authoring(AuthoringCase::ContentInvalid);
  // When work is set, its protocol must not be chat_completions; when it is not set, delegation
  // must be off. Work without delegation passes, but delegation without work is refused.
  if (work ? work->protocol == agents::AgentIngressProtocolV1::chat_completions : delegation_enabled)
    return refused_authoring(AuthoringCase::ContentInvalid);
  return check_strategy(mode, strategy);
}

}  // namespace norvane_domain::routing

namespace norvane_domain::routing {

std::expected<void, PlanAuthoringError> PlanEditorStateV2::validate_draft() const {
  if (!draft_rules_hold(*this)) return refused_authoring(AuthoringCase::DraftInvalid);
  return {};
}

// No earlier record is given, so default texts come from the current protocol or the stock
// judgment, never from a frozen one.
std::expected<AgentPlanAuthoringV2, PlanAuthoringError> PlanEditorStateV2::effective() const {
  return effective_with_native(current_native_protocol(), nullptr);
}

// The steps run in order of draft check, strategy, identity and strict record check, and the first
// failure is returned. The state itself is not changed, since the result is a separate record.
std::expected<AgentPlanAuthoringV2, PlanAuthoringError> PlanEditorStateV2::effective_with_native(
    const std::optional<NativeProtocolSelectionV1>& native, const AgentPlanAuthoringV2* earlier) const {
  if (auto draft = validate_draft(); !draft) return std::unexpected(draft.error());
  auto built_strategy = effective_strategy(*this, native, earlier);
  if (!built_strategy) return std::unexpected(built_strategy.error());
  // The name as typed; a purpose of nothing but white space is no purpose.
  if (!agent_plan::AgentPlanDisplayName::parse(display_name))
    return std::unexpected(PlanAuthoringError::of(AuthoringCase::IdentityInvalid));
  // Either a view into purpose or an empty one; the record makes its own copy below. A purpose of
  // three spaces becomes empty, and with delegation on record.validate() then reports
  // IdentityInvalid.
  const std::string_view parsed_purpose = text::is_blank(purpose) ? std::string_view() : std::string_view(purpose);
  if (!agent_plan::AgentPlanPurpose::parse(parsed_purpose))
    return std::unexpected(PlanAuthoringError::of(AuthoringCase::IdentityInvalid));
  AgentPlanAuthoringV2 record{.schema = std::string(plan_authoring_schema),
                              .display_name = display_name,
                              .purpose = std::string(parsed_purpose),
                              .mode = mode,
                              .follow_request_reasoning = follow_request_reasoning,
                              .requirements = requirements,
                              .limits = limits,
                              .strategy = std::move(*built_strategy),
                              .delegation_enabled = delegation_enabled,
                              .work = work};
  // The strict rules catch what a draft may hold, such as delegation without work.
  if (auto checked = record.validate(); !checked) return std::unexpected(checked.error());
  return record;
}

std::expected<PlanEditorStateV2, PlanAuthoringError> AgentPlanAuthoringV2::editor(
    std::optional<std::string> alias) const {
  // A record that passes has a mode that matches its strategy type, so the one section filled
  // below is also the one that effective_strategy will read for this mode.
  if (auto checked = validate(); !checked) return std::unexpected(checked.error());
  PlanEditorStateV2 state{.schema = std::string(plan_editor_schema),
                          .display_name = display_name,
                          .purpose = purpose,
                          .custom_alias = std::move(alias),
                          .mode = mode,
                          .follow_request_reasoning = follow_request_reasoning,
                          .candidates = {},
                          .smart = {},
                          .free = {},
                          .branch_routing = std::nullopt,
                          .delegation_enabled = delegation_enabled,
                          .work = work,
                          .requirements = requirements,
                          .limits = limits};
  // A new smart section starts from the stock judgment.
  state.smart.judgment = JudgmentSettingsV1::standard();
  // The sections of the other strategies keep their initial values, so switching modes in the
  // editor starts from empty lists.
  std::visit(
      [&state](const auto& chosen) {
        using Chosen = std::decay_t<decltype(chosen)>;
        if constexpr (std::is_same_v<Chosen, SmartSavingStrategy>) {
          // The record's protocol is not carried: the state gets one again when it becomes a record.
          state.smart = SmartEditorV2{chosen.economy,    chosen.primary,    chosen.judgment,
                                      chosen.reselect_on_user_message, chosen.classifier,
                                      chosen.complex_keywords};
        } else if constexpr (std::is_same_v<Chosen, FreeFirstStrategy>) {
          state.free = FreeEditorV2{chosen.candidates, chosen.primary, chosen.primary_fallback};
        } else if constexpr (std::is_same_v<Chosen, CustomStrategy>) {
          state.candidates = chosen.candidates;
        } else {
          // Taken for BranchesStrategy. A further alternative without a routing member would fail
          // to compile here until it gets its own case.
          state.branch_routing = BranchRoutingEditorV1::from(chosen.routing);
        }
      },
      static_cast<const AgentPlanStrategyV2::variant&>(strategy));
  const std::optional<NativeProtocolSelectionV1> current = current_native_protocol();
  // Since a selection is passed each time, the judgment leaves with its standard stated. Default
  // texts are brought up to the current protocol, while custom ones stay as they were.
  auto resolve_in_place = [&current](JudgmentSettingsV1& judgment) -> std::expected<void, PlanAuthoringError> {
    EditorResolved resolved = resolve_assessment(judgment, current);
    if (!resolved) return std::unexpected(PlanAuthoringError::protocol(resolved.error()));
    judgment = std::move(*resolved);
    return {};
  };
  // Also runs when the record holds another strategy; it then works on the section's initial
  // classifier and the stock judgment.
  if (state.smart.classifier.uses_native_service()) {
    if (auto resolved = resolve_in_place(state.smart.judgment); !resolved) return std::unexpected(resolved.error());
  }
  // Branch judgments are resolved one by one as well, because each may state its own standard or
  // carry its own texts.
  if (state.branch_routing && state.branch_routing->classifier.uses_native_service()) {
    if (auto resolved = resolve_in_place(state.branch_routing->judgment); !resolved)
      return std::unexpected(resolved.error());
    for (RouteBranchV1& branch : state.branch_routing->branches) {
      if (!branch.judgment) continue;
      if (auto resolved = resolve_in_place(*branch.judgment); !resolved) return std::unexpected(resolved.error());
    }
  }
  return state;
}

}  // namespace norvane_domain::routing
