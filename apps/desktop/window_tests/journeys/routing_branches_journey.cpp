// Smart routing, custom branches: a new plan gets two branches, a condition and a model for one of them,
// the branches change places, and the draft is saved with the branches in the order shown.
#include <gtest/gtest.h>

#include <string>

#include "journey_plan.hpp"
#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using RoutingBranchesJourney = PageFixture;

// The branches as the draft preview sent them on: the moved branch first, its model and condition kept,
// and the first branch added still the default.
constexpr std::string_view branches_journey_payload =
    R"("branches":[{"id":"code","name":"","condition":"Changes to the code","candidates":[{"binding_id":"atlas"}],)"
    R"("primary_candidates":[],"judgment":null},{"id":"branch-1","name":"","condition":"","candidates":[],)"
    R"("primary_candidates":[],"judgment":null}],"default_branch_id":"branch-1")";

TEST_F(RoutingBranchesJourney, CustomBranchesAreAddedReorderedAndSavedAsShown) {
  const auto log = base_ / "routing-branches-requests.log";
  PlanCatalogEnvironment environment(journey_plan("Everyday"), log);
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "routing");

  ASSERT_TRUE(click(shell(), "#plan-new"));
  ASSERT_TRUE(type(shell(), "#plan-name", "Split work"));
  ASSERT_TRUE(click(shell(), "#mode-custom_branches"));
  ASSERT_TRUE(click(shell(), "#branch-add"));
  ASSERT_TRUE(click(shell(), "#branch-add"));
  ASSERT_TRUE(type(shell(), "#branch-1-id", "code"));
  ASSERT_TRUE(type(shell(), "#branch-1-condition", "Changes to the code"));
  // The models come with the editor's options, asked for once the edits pause.
  ASSERT_TRUE(click(shell(), R"(.branch[data-branch="1"] .candidate-list[data-list="branch-candidates"] )"
                             R"(.candidate-add[data-binding="atlas"])"));
  ASSERT_TRUE(click(shell(), R"(.branch[data-branch="1"] .branch-up)"));
  EXPECT_EQ(wait_for_value(shell(), "document.querySelector('#branch-0-id').value", "\"code\""), "\"code\"");
  window_test::keep_screenshot(shell(), main_window_label, "routing-branches-en.png");

  ASSERT_TRUE(click(shell(), "#editor-save-draft"));
  EXPECT_TRUE(pump_until([&] {
    const auto requests = journey_log(log);
    const auto preview = requests.rfind("\"PreviewAgentPlanChange\"");
    return preview != std::string::npos &&
           requests.find(branches_journey_payload, preview) != std::string::npos;
  })) << journey_log(log);
  EXPECT_TRUE(wait_for(shell(), "#operation-tracker"));
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
