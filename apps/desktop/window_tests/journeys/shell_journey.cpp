// The shell's walk: every area opens from the navigation column, in English and in Chinese, with no English
// text left outside the program's and the daemon's own once the page speaks Chinese, and nothing refused
// by the content policy.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using ShellJourney = PageFixture;

constexpr std::string_view shell_walk_areas[] = {"home",   "trial",    "models",  "routing",
                                                 "agents", "sessions", "settings"};

TEST_F(ShellJourney, EveryAreaOpensInBothLanguages) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (const std::string_view language : {"en", "zh"}) {
    switch_language(shell(), language);
    for (const auto area : shell_walk_areas) {
      go_to(shell(), area);
      EXPECT_EQ(evaluate(shell(), "document.querySelector('#content > .area')?.dataset.area ?? null"),
                "\"" + std::string(area) + "\"");
      if (language == "zh") {
        EXPECT_EQ(misplaced_texts(shell()), "[]") << area;
      }
      window_test::keep_screenshot(shell(), main_window_label,
                                   "area-" + std::string(area) + "-" + std::string(language) + ".png");
    }
  }
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
