/*
 * Checks the questions put to a judge: a degree question with two fixed levels, and a categorical
 * question whose options may each nest a degree question. The categorical check reuses the degree
 * check for those refinements. A degree policy is turned into a definition with the same ids and
 * order that the degree check demands.
 */
#include "norvane/domain/routing/decision_definition.hpp"

#include "judgment_text.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/decision_judgment.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(OrdinalLevelV1);
NORVANE_JSON_DEFINE(OrdinalKind);
NORVANE_JSON_DEFINE(OrdinalDefinitionV1);
NORVANE_JSON_DEFINE(CategoryOptionV1);
NORVANE_JSON_DEFINE(DecisionDefinitionV1);

bool valid_degree_question(const std::string& instructions, const std::vector<OrdinalLevelV1>& levels) {
  // The size is tested before the indexing. Order counts too: complex followed by simple fails.
  return !judgment_text::blank(instructions) && levels.size() == 2 && levels[0].id == "simple" &&
         levels[1].id == "complex" && !judgment_text::blank(levels[0].criterion) &&
         !judgment_text::blank(levels[1].criterion);
}

bool valid_category_option(const CategoryOptionV1& option) {
  return valid_task_category_id(option.id) && !judgment_text::blank(option.criterion) &&
         (!option.refinement || valid_degree_question(option.refinement->instructions, option.refinement->levels));
}

bool valid_categorical_question(const CategoricalDecision& question) {
  if (judgment_text::blank(question.instructions)) return false;
  if (question.options.size() < 2 || question.options.size() > 16) return false;
  for (const auto& option : question.options) {
    if (!valid_category_option(option)) return false;
  }
  return true;
}

OrdinalDefinitionV1 DegreePolicyV1::definition() const {
  // The texts are copied unchecked, so a blank criterion gives a definition that
  // valid_degree_question refuses.
  return OrdinalDefinitionV1{.instructions = instructions,
                             .levels = {OrdinalLevelV1{"simple", simple}, OrdinalLevelV1{"complex", complex}}};
}

}  // namespace norvane_domain::routing
