// Smart routing against a catalogue that follows the changes applied: a plan is renamed, the new name shows
// in the list, and taking the earlier name back restores it, after which the replaced name is offered.
#include <gtest/gtest.h>

#include <string>

#include "journey_plan.hpp"
#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using PlanRestoreJourney = PageFixture;

// How many plan changes the stand-in was sent that carry `name`.
std::size_t plan_restore_applies_naming(const std::filesystem::path& log, const std::string& name) {
  std::size_t found = 0;
  const std::string requests = journey_log(log);
  for (auto at = requests.find("\"ApplyAgentPlanChange\""); at != std::string::npos;
       at = requests.find("\"ApplyAgentPlanChange\"", at + 1)) {
    const auto end = requests.find('\n', at);
    if (requests.substr(at, end - at).find(R"("display_name":")" + name + '"') != std::string::npos) ++found;
  }
  return found;
}

TEST_F(PlanRestoreJourney, APlanRenamedHasItsNameRestored) {
  const auto log = base_ / "restore-requests.log";
  PlanCatalogEnvironment environment(journey_plan("Slow lane"), log, true);
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "routing");

  const std::string plan = "#plan-list li[data-plan=\"plan-a\"]";
  ASSERT_TRUE(wait_for(shell(), plan));
  ASSERT_TRUE(click(shell(), plan + " .plan-rename"));
  ASSERT_TRUE(type(shell(), plan + " .rename-input", "Fast lane"));
  ASSERT_TRUE(click(shell(), plan + " .rename-go"));
  // Once the change succeeded, the list read again shows the new name and offers the earlier one.
  EXPECT_EQ(wait_for_text(shell(), plan + " .plan-name", "Fast lane"), "\"Fast lane\"");
  ASSERT_TRUE(wait_for(shell(), plan + " .plan-restore"));
  const auto offered = text_of(shell(), plan + " .plan-restore");
  ASSERT_TRUE(offered.has_value());
  EXPECT_NE(offered->find("Slow lane"), std::string::npos) << *offered;
  EXPECT_EQ(plan_restore_applies_naming(log, "Fast lane"), 1u);

  // The restore is a rename back, applied without a dialog of the program's and followed like any change.
  ASSERT_TRUE(click(shell(), plan + " .plan-restore"));
  EXPECT_EQ(wait_for_text(shell(), plan + " .plan-name", "Slow lane"), "\"Slow lane\"");
  EXPECT_EQ(plan_restore_applies_naming(log, "Slow lane"), 1u);
  EXPECT_EQ(evaluate(shell(), "document.querySelector('" + plan + " .change-result .failure') === null"),
            "true");
  // Now the name the restore replaced is the one offered back.
  EXPECT_TRUE(pump_until([&] {
    const auto again = text_of(shell(), plan + " .plan-restore");
    return again && again->find("Fast lane") != std::string::npos;
  }));
  window_test::keep_screenshot(shell(), main_window_label, "routing-restored-en.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
