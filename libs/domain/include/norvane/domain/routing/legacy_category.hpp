#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/routing/decision_definition.hpp"
#include "norvane/domain/routing/materialized.hpp"

// The categorical question of a branches route: to which branch the latest request belongs and, for a branch
// with a primary group, how demanding it is there. Its texts are the fixed category template joined with the
// branches' own texts; a frozen protocol rebuilt from the same branches must match it byte for byte.
namespace norvane_domain::routing {

struct CategoryTemplate {
  std::string category_prefix;
  std::string category_suffix;
  std::string degree_prefix;
  std::string degree_condition_separator;
  std::string degree_suffix;
  friend bool operator==(const CategoryTemplate&, const CategoryTemplate&) = default;
};
NORVANE_JSON_RECORD(CategoryTemplate, "CategoryTemplate", json::codec::lenient,
                    json::codec::field("category_prefix", &CategoryTemplate::category_prefix),
                    json::codec::field("category_suffix", &CategoryTemplate::category_suffix),
                    json::codec::field("degree_prefix", &CategoryTemplate::degree_prefix),
                    json::codec::field("degree_condition_separator", &CategoryTemplate::degree_condition_separator),
                    json::codec::field("degree_suffix", &CategoryTemplate::degree_suffix));

// The embedded template, as stored: a 633-byte JSON object.
std::string_view category_template_text();

// The categorical definition: instructions prefix + default id + suffix; one option per branch, in branch
// order, whose refinement (only for a branch with a primary group) asks the degree question of the branch's
// judgment, or of the default judgment when it has none, within that category. Texts are joined as they
// stand: nothing is quoted, trimmed or checked, and the default id is not compared with the branch ids.
DecisionDefinitionV1 compose(const CategoryTemplate& category, const std::vector<MaterializedBranchV1>& branches,
                             std::string_view default_branch_id);

}  // namespace norvane_domain::routing
