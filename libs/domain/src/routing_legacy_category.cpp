#include "norvane/domain/routing/legacy_category.hpp"

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/decision_judgment.hpp"

namespace norvane_domain::routing {

NORVANE_JSON_DEFINE(CategoryTemplate);

DecisionDefinitionV1 compose(const CategoryTemplate& category, const std::vector<MaterializedBranchV1>& branches,
                             std::string_view default_branch_id) {
  CategoricalDecision decision;
  decision.instructions = category.category_prefix;
  decision.instructions += default_branch_id;
  decision.instructions += category.category_suffix;
  decision.options.reserve(branches.size());
  for (const auto& branch : branches) {
    CategoryOptionV1 option{.id = branch.id, .criterion = branch.condition, .refinement = std::nullopt};
    if (branch.primary_group) {
      // Only a branch that can move up to its primary group has a degree to judge.
      OrdinalDefinitionV1 degree =
          (branch.judgment ? branch.judgment->degree : DegreePolicyV1::standard()).definition();
      degree.instructions = category.degree_prefix + branch.name + category.degree_condition_separator +
                            branch.condition + category.degree_suffix + degree.instructions;
      option.refinement = std::move(degree);
    }
    decision.options.push_back(std::move(option));
  }
  return decision;
}

}  // namespace norvane_domain::routing
