// Smart routing: a plan whose name looks like markup is shown as text; it is renamed and its name restored
// from the catalogue, and a new saving plan is put together in the editor, previewed and published.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "journey_plan.hpp"
#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using RoutingJourney = PageFixture;

constexpr std::string_view routing_journey_name = "<img src=x onerror=alert(1)>";

TEST_F(RoutingJourney, PlansAreShownAsTextRenamedRestoredAndPublished) {
  const auto log = base_ / "routing-requests.log";
  PlanCatalogEnvironment environment(journey_plan(routing_journey_name), log);
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "routing");

  const std::string plan = "#plan-list li[data-plan=\"plan-a\"]";
  ASSERT_TRUE(wait_for(shell(), plan));
  EXPECT_EQ(text_of(shell(), plan + " .plan-name"), js_string(routing_journey_name));
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#content img') === null"), "true");
  window_test::keep_screenshot(shell(), main_window_label, "routing-en.png");

  // A rename goes in without a dialog of the program's and is followed by the tracker.
  ASSERT_TRUE(click(shell(), plan + " .plan-rename"));
  ASSERT_TRUE(type(shell(), plan + " .rename-input", "Fast lane"));
  ASSERT_TRUE(click(shell(), plan + " .rename-go"));
  EXPECT_TRUE(wait_for(shell(), "#operation-tracker"));
  EXPECT_TRUE(pump_until(
      [&] { return journey_log(log).find(R"("display_name":"Fast lane")") != std::string::npos; }));

  // The stand-in's catalogue keeps the plan's first name, so the earlier name it records is the name the plan
  // still has: taking it back would change nothing, and it is not offered.
  EXPECT_EQ(wait_for_text(shell(), plan + " .plan-name", routing_journey_name), js_string(routing_journey_name));
  EXPECT_EQ(evaluate(shell(), "document.querySelector(" + js_string(plan + " .plan-restore") + ") === null"),
            "true");

  // A new saving plan: a name, the mode, an economy and a primary model, then publish.
  ASSERT_TRUE(click(shell(), "#plan-new"));
  ASSERT_TRUE(type(shell(), "#plan-name", "Saver"));
  ASSERT_TRUE(click(shell(), "#mode-smart_saving"));
  ASSERT_TRUE(
      click(shell(), ".candidate-list[data-list=\"economy\"] .candidate-add[data-binding=\"breeze\"]"));
  ASSERT_TRUE(
      click(shell(), ".candidate-list[data-list=\"primary\"] .candidate-add[data-binding=\"atlas\"]"));
  ASSERT_TRUE(type(shell(), "#judgment-simple", "Short questions"));
  ASSERT_TRUE(click(shell(), "#editor-publish"));
  // A new plan is published as previewed, without a dialog of the program's, and followed.
  EXPECT_TRUE(pump_until([&] {
    const auto requests = journey_log(log);
    const auto apply = requests.rfind("\"ApplyAgentPlanChange\"");
    return apply != std::string::npos && requests.find("\"Saver\"", apply) != std::string::npos;
  }));
  EXPECT_TRUE(wait_for(shell(), "#operation-tracker"));
  window_test::keep_screenshot(shell(), main_window_label, "routing-editor-en.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
