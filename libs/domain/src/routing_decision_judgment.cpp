/*
 * Holds the text rules for judgments and validates their settings at three levels of strictness. A
 * level is a pair of flags for empty and blank texts; the upper limits and the forbidden-character
 * test are the same at each level. Active settings are checked through the validate of each
 * policy, while drafts and parked settings go through one shared helper. The standard builders
 * fill in the default texts and thresholds.
 */
#include "norvane/domain/routing/decision_judgment.hpp"

#include <array>

#include "judgment_text.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/publication/projection.hpp"
#include "text_rules.hpp"

namespace norvane_domain::judgment_text {

bool blank(std::string_view text) { return norvane_domain::text::is_blank(text); }

bool has_forbidden_character(std::string_view text) {
  bool forbidden = false;
  // Text that cannot be decoded counts as forbidden, so callers need no encoding check of their
  // own. Tab, line feed and carriage return are the control characters let through.
  bool decoded = text_rules::for_each_scalar(text, [&](char32_t c) {
    if (text_rules::is_control(c) && c != U'\t' && c != U'\n' && c != U'\r') forbidden = true;
  });
  return !decoded || forbidden;
}

}  // namespace norvane_domain::judgment_text

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(DegreePolicyV1);
NORVANE_JSON_DEFINE(CompetencePolicyV1);
NORVANE_JSON_DEFINE(JudgmentSettingsV1);

namespace {

// The limit itself is allowed: 1000 passes and 1001 fails.
constexpr std::uint16_t most_millis = 1000;

// How a level of checking treats an empty text and a blank non-empty one; a forbidden character always fails.
struct TextLevel {
  bool empty_passes;
  bool blank_passes;
};
constexpr TextLevel active{false, false};
constexpr TextLevel draft{true, false};
constexpr TextLevel parked{true, true};

bool text_passes(std::string_view text, TextLevel level) {
  if (judgment_text::has_forbidden_character(text)) return false;
  // Emptiness is settled before blankness because a draft treats them differently: an empty text
  // passes, while a single space goes on to the blank test and fails.
  if (text.empty()) return level.empty_passes;
  return level.blank_passes || !judgment_text::blank(text);
}

// The views point into the policy's own strings, so the array must not outlive the policy.
std::array<std::string_view, 3> texts_of(const DegreePolicyV1& degree) {
  return {degree.instructions, degree.simple, degree.complex};
}

std::array<std::string_view, 4> texts_of(const CompetencePolicyV1& competence) {
  return {competence.instructions, std::get<0>(competence.criteria), std::get<1>(competence.criteria),
          std::get<2>(competence.criteria)};
}

template <std::size_t N>
bool all_pass(const std::array<std::string_view, N>& texts, TextLevel level) {
  for (auto text : texts) {
    if (!text_passes(text, level)) return false;
  }
  return true;
}

bool judgment_passes(const JudgmentSettingsV1& judgment, TextLevel level) {
  return judgment.degree.simple_threshold_millis <= most_millis && judgment.competence.floor_millis <= most_millis &&
         all_pass(texts_of(judgment.degree), level) && all_pass(texts_of(judgment.competence), level);
}

}  // namespace

bool valid_task_category_id(std::string_view id) {
  // The id smart_saving is refused although it may be a well-formed reference, so no category
  // option can take it.
  return publication::valid_reference(id) && id.size() <= 128 && id != "smart_saving";
}

DegreePolicyV1 DegreePolicyV1::standard() {
  return DegreePolicyV1{.simple_threshold_millis = 800,
                        .instructions = std::string(default_degree_instructions),
                        .simple = std::string(default_simple_criterion),
                        .complex = std::string(default_complex_criterion)};
}

bool DegreePolicyV1::validate() const {
  return simple_threshold_millis <= most_millis && all_pass(texts_of(*this), active);
}

bool CompetencePolicyV1::validate() const {
  return floor_millis <= most_millis && all_pass(texts_of(*this), active);
}

JudgmentSettingsV1 JudgmentSettingsV1::standard() {
  return JudgmentSettingsV1{
      .degree = DegreePolicyV1::standard(),
      .competence = CompetencePolicyV1{.standard = std::nullopt,
                                       .floor_millis = 500,
                                       .instructions = std::string(default_competence_instructions),
                                       .criteria = {std::string(default_competence_criteria[0]),
                                                    std::string(default_competence_criteria[1]),
                                                    std::string(default_competence_criteria[2])}}};
}

// Gives the same answer as judgment_passes at the active level. A rule added to only one of the
// two paths would make active settings and drafts differ in more than their treatment of empty
// text.
bool JudgmentSettingsV1::validate() const { return degree.validate() && competence.validate(); }
bool JudgmentSettingsV1::validate_draft() const { return judgment_passes(*this, draft); }
bool JudgmentSettingsV1::validate_parked() const { return judgment_passes(*this, parked); }

}  // namespace norvane_domain::routing
