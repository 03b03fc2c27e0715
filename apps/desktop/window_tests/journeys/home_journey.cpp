// Home with data: the stand-in answers with the demo state, and the home page shows the set-up checklist
// done, the agents with their current models, the recent sessions and the week's usage, in both languages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using HomeJourney = PageFixture;

TEST_F(HomeJourney, HomeShowsTheChecklistAgentsSessionsAndUsage) {
  const DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "home");
  for (const char* step : {"service", "source", "agent", "plan"}) {
    EXPECT_TRUE(wait_for(shell(),
                         "#setup-checklist li[data-step=\"" + std::string(step) + "\"][data-state=\"done\"]"))
        << step;
  }
  EXPECT_EQ(
      wait_for_text(shell(), "#home-agents li[data-agent=\"agent_codex_desktop\"] [data-current-model] span",
                    "Main"),
      "\"Main\"");
  EXPECT_TRUE(
      wait_for(shell(), "#home-agents li[data-agent=\"agent_claude_default\"] li[data-facet=\"model\"]"));
  EXPECT_TRUE(wait_for(shell(), "#recent-sessions li[data-session=\"sess-001\"]"));
  EXPECT_EQ(evaluate(shell(), "document.querySelectorAll('#recent-sessions li[data-session]').length"), "5");
  EXPECT_EQ(wait_for_text(shell(), "#home-usage [data-fact=\"estimated_cost\"]", "$12.15"), "\"$12.15\"");
  EXPECT_EQ(text_of(shell(), "#recent-sessions li[data-session=\"sess-001\"] small span span"), "\"Claude Code\"");
  window_test::keep_screenshot(shell(), main_window_label, "home-data-en.png");

  switch_language(shell(), "zh");
  EXPECT_EQ(wait_for_text(shell(), "#setup-checklist h2", "开始使用"), "\"开始使用\"");
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "home-data-zh.png");

  // A session opens in the sessions area.
  ASSERT_TRUE(click(shell(), "#recent-sessions li[data-session=\"sess-001\"] button"));
  EXPECT_EQ(wait_for_value(shell(), "location.pathname", "\"/sessions/sess-001\""), "\"/sessions/sess-001\"");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
