#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/domain/routing/branch_routing.hpp"
#include "norvane/domain/routing/strategy.hpp"

// Small valid plan-authoring texts that the tests of several components share, each in its written form.
namespace norvane_domain::testing {

// A fixed-model plan with one candidate: what a plan version's configuration or a plan status's desired
// plan holds at the least.
inline constexpr std::string_view sample_plan_authoring =
    R"({"schema":"norvane.plan-authoring/v2","display_name":"Plan","purpose":"","mode":"fixed_model",)"
    R"("requirements":{"tool":false,"vision":false,"streaming":false,"minimum_context_tokens":0,)"
    R"("minimum_output_tokens":0},"limits":{"maximum_attempts":3,"request_timeout_ms":60000,)"
    R"("attempt_timeout_ms":30000},"strategy":{"mode":"custom","candidates":[{"binding_id":"b"}]},)"
    R"("delegation_enabled":false})";

// A fixed-model editor state with one candidate and every other section empty, its judgment texts left
// empty as a draft may have them: what a plan draft holds at the least.
inline constexpr std::string_view sample_plan_editor =
    R"({"schema":"norvane.plan-editor/v2","display_name":"Plan","purpose":"","mode":"fixed_model",)"
    R"("candidates":[{"binding_id":"b"}],"smart":{"economy":[],"primary":[],"judgment":{"degree":)"
    R"({"simple_threshold_millis":800,"instructions":"","simple":"","complex":""},"competence":)"
    R"({"floor_millis":500,"instructions":"","criteria":["","",""]}},"reselect_on_user_message":false,)"
    R"("classifier":{"kind":"local_rules"},"complex_keywords":[]},"free":{"candidates":[],"primary":[],)"
    R"("primary_fallback":false},"delegation_enabled":false,"requirements":{"tool":false,"vision":false,)"
    R"("streaming":false,"minimum_context_tokens":0,"minimum_output_tokens":0},"limits":)"
    R"({"maximum_attempts":3,"request_timeout_ms":60000,"attempt_timeout_ms":30000}})";

// A first-version decision service reached through kestrion (a native service), and one reached through a
// custom endpoint (an extension).
inline constexpr std::string_view sample_native_classifier =
    R"({"kind":"decision_service","service":{"id":"judge","revision":1,"name":"Judge","connection":)"
    R"({"kind":"kestrion","provider":"p","model":"m","endpoint":"https://judge.example/v1","timeout_ms":5000,)"
    R"("auth_header":{"name":"authorization","value_secret_ref":"secret/judge"}}}})";
inline constexpr std::string_view sample_extension_classifier =
    R"({"kind":"decision_service","service":{"id":"judge","revision":1,"name":"Judge","connection":)"
    R"({"kind":"custom","endpoint":"https://judge.example/v1","timeout_ms":5000,"auth_header":null}}})";

// A candidate without a reasoning choice.
inline routing::strategy::CandidateSelectionV1 candidate_selection(std::string binding_id) {
  routing::strategy::CandidateSelectionV1 candidate;
  candidate.binding_id = std::move(binding_id);
  return candidate;
}

// `count` candidates named `prefix` followed by 0, 1, …
inline std::vector<routing::strategy::CandidateSelectionV1> candidate_list(std::size_t count,
                                                                           std::string_view prefix = "m") {
  std::vector<routing::strategy::CandidateSelectionV1> list;
  for (std::size_t i = 0; i < count; ++i)
    list.push_back(candidate_selection(std::string(prefix) + std::to_string(i)));
  return list;
}

// A branch whose name, condition and one candidate follow from its id.
inline routing::RouteBranchV1 route_branch(const std::string& id) {
  routing::RouteBranchV1 branch;
  branch.id = id;
  branch.name = "Branch " + id;
  branch.condition = "when " + id;
  branch.candidates = {candidate_selection("model-" + id)};
  return branch;
}

}  // namespace norvane_domain::testing
