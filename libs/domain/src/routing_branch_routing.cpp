/*
 * Validates branch routings under two rule sets picked by the draft flag. A draft is held to
 * limits on sizes, ids and texts, while a finished routing also needs two branches, a default id
 * that names one of them and valid candidates. Extension classifiers get the parked judgment check
 * in both sets. The protocol check is part of the finished rules for other classifiers and can be
 * called alone for its typed error.
 */
#include <set>
#include <string_view>
#include <variant>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/branch_routing.hpp"
#include "norvane/domain/routing/kestrion_c_frozen.hpp"
#include "text_rules.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(RouteBranchV1);
NORVANE_JSON_DEFINE(BranchRoutingV1);

namespace {

constexpr std::size_t most_branches = 16;
constexpr std::size_t most_candidates = 128;

// Empty, or nothing but White_Space. Text that is not UTF-8 is not blank (the control rule refuses it).
bool blank_condition(std::string_view text) {
  bool only_space = true;
  bool decoded = text_rules::for_each_scalar(
      text, [&](char32_t scalar) { only_space = only_space && text_rules::is_white_space(scalar); });
  return decoded && only_space;
}

// A condition may span lines and be indented, so TAB, LF and CR are the controls it may hold.
bool condition_text(std::string_view text) {
  if (blank_condition(text)) return false;
  bool clean = true;
  bool decoded = text_rules::for_each_scalar(text, [&](char32_t scalar) {
    if (text_rules::is_control(scalar) && scalar != U'\t' && scalar != U'\n' && scalar != U'\r')
      clean = false;
  });
  return decoded && clean;
}

bool is_local_rules(const ComplexityClassifierModeV1& classifier) {
  return std::holds_alternative<LocalRulesClassifier>(classifier);
}

}  // namespace

bool BranchRoutingV1::validate(bool draft) const {
  const bool extension = classifier.extension_identity().has_value();
  auto judgment_passes = [&](const JudgmentSettingsV1& settings) {
    if (extension) return settings.validate_parked();
    return draft ? settings.validate_draft() : settings.validate();
  };

  if (branches.size() > most_branches) return false;
  // This path does not call validate_native_protocol; a caller that needs that check for an
  // extension runs it separately, as check_strategy does.
  if (extension) {
    if (!draft && branches.size() < 2) return false;
    if (!judgment.validate_parked()) return false;
    if (!draft && !classifier.validate()) return false;
  } else if (draft) {
    if (!judgment.validate_draft()) return false;
  } else {
    if (!validate_native_protocol()) return false;
    if (branches.size() < 2) return false;
    if (!judgment.validate()) return false;
    // A draft may still hold the local rules classifier, but a finished routing may not.
    if (is_local_rules(classifier) || !classifier.validate()) return false;
  }

  // The set drops repeats, so ids a, b, a give a size of 2 against 3 branches and fail. Its views
  // point into branches, which stays unchanged here.
  std::set<std::string_view> branch_ids;
  for (const RouteBranchV1& branch : branches) branch_ids.insert(branch.id);
  if (branch_ids.size() != branches.size()) return false;
  if (!draft && !branch_ids.contains(default_branch_id)) return false;

  for (const RouteBranchV1& branch : branches) {
    if (!valid_task_category_id(branch.id)) return false;
    if (!draft && (!valid_bounded_text(branch.name, 128) || blank_condition(branch.condition))) return false;
    // Counted in bytes and applied to drafts too; 512 is room for 128 scalars of four bytes each.
    if (branch.name.size() > 512) return false;
    // An empty condition gets this far only in a draft. One made of spaces alone is refused even
    // there, because condition_text rejects blank text.
    if (!branch.condition.empty() && !condition_text(branch.condition)) return false;
    if (branch.judgment && !judgment_passes(*branch.judgment)) return false;
    if (draft) {
      if (branch.candidates.size() > most_candidates || branch.primary_candidates.size() > most_candidates)
        return false;
    } else {
      if (strategy::validate_candidates(branch.candidates) != strategy::valid) return false;
      if (!branch.primary_candidates.empty() &&
          strategy::validate_candidates(branch.primary_candidates) != strategy::valid)
        return false;
    }
  }
  return true;
}

std::expected<void, NativeProtocolError> BranchRoutingV1::validate_native_protocol() const {
  const bool extension = classifier.extension_identity().has_value();
  if (native_protocol && (extension || is_local_rules(classifier)))
    return std::unexpected(NativeProtocolError(NativeProtocolError::Kind::frozen_content_differs));
  // Without a protocol the loop still runs for other classifiers, so their judgments are
  // scope-checked against an empty selection.
  if (!native_protocol && extension) return {};
  for (const RouteBranchV1& branch : branches) {
    if (auto scoped = validate_assessment_scope(native_protocol, branch.id, effective_judgment(branch));
        !scoped)
      return scoped;
    // A plain substring search, so the names are refused inside longer words too, as in
    // "my_assessment_from_x".
    if (native_protocol && (branch.condition.find("visible_conversation") != std::string::npos ||
                            branch.condition.find("assessment_from") != std::string::npos))
      return std::unexpected(NativeProtocolError::incompatible_state_reference(branch.id + ".condition"));
  }
  return {};
}

}  // namespace norvane_domain::routing
