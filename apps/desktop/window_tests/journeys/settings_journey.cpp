// Settings: the diagnostic level changed in the page, an update check answered with its phase, and the
// command-line link's state in the test's own home.
#include <gtest/gtest.h>

#include <string>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using SettingsJourney = PageFixture;

TEST_F(SettingsJourney, SettingsChangeTheLevelCheckForUpdatesAndShowTheCommandLineLink) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "settings");

  // The link lives in the private home the fixture made: nothing is there yet.
  ASSERT_TRUE(wait_for(shell(), "#cli-entry[data-state=\"missing\"]"));
  const auto link = text_of(shell(), "#cli-entry [data-fact=\"cli-link\"]");
  ASSERT_TRUE(link.has_value());
  EXPECT_NE(link->find(".local/bin/norvane"), std::string::npos) << *link;
  EXPECT_EQ(text_of(shell(), "#cli-state"), "\"The norvane command is not installed.\"");

  // The level goes to the program and comes back as the view shows it.
  ASSERT_TRUE(wait_for(shell(), "#diagnostic-level"));
  choose(shell(), "#diagnostic-level", "debug");
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('diagnostic-level').value", "\"debug\""),
            "\"debug\"");

  // A check ends in a phase outside the busy ones, whatever the release host said.
  ASSERT_TRUE(click(shell(), "#update-check"));
  EXPECT_EQ(wait_for_value(shell(),
                           "['current', 'available', 'failed', 'ready'].includes("
                           "document.getElementById('updates').dataset.phase)",
                           "true"),
            "true");
  EXPECT_TRUE(wait_for(shell(), "#update-check"));

  // Worker concurrency asks in the page before anything is sent.
  ASSERT_TRUE(type(shell(), "#worker-limit", "6"));
  ASSERT_TRUE(click(shell(), "#worker-save"));
  ASSERT_TRUE(click(shell(), "#worker-save-confirm"));
  EXPECT_TRUE(wait_for(shell(), "#worker-saved"));

  window_test::keep_screenshot(shell(), main_window_label, "settings-en.png");
  switch_language(shell(), "zh");
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "settings-zh.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
