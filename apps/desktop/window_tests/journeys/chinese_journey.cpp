// Every page of every area in Chinese, on the demo state: once a page has settled, no English word is left
// outside the user's and the daemon's own values (the check of page_fixture.hpp), and no JSON, null or epoch
// number is shown outside the Details fold.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using ChineseJourney = PageFixture;

// The pages of the areas, by path; the pages of one record use an id of the demo state.
constexpr std::string_view chinese_journey_pages[] = {
    "/home",
    "/trial",
    "/models/sources",
    "/models/subscriptions",
    "/models/scan",
    "/models/directory",
    "/models/feed",
    "/models/decisions",
    "/routing",
    "/routing/new",
    "/routing/edit/plan-main",
    "/routing/plan/plan-main",
    "/agents",
    "/agents/tasks",
    "/agents/workers",
    "/sessions",
    "/sessions/sess-001",
    "/sessions/analysis",
    "/settings",
};

constexpr std::string_view analysis_views[] = {"conversations", "routing", "switches", "cost_ranking",
                                               "savings_summary"};

// Waits until nothing on the page shows that it is loading any more.
void settle(Shell& shell) {
  wait_for_value(shell, "!document.getElementById('content').innerText.includes(" + js_string("正在加载") + ")",
                 "true");
}

// Opens a page as the page's own links do, then waits until nothing on it is loading any more.
void open_page(Shell& shell, std::string_view path) {
  evaluate(shell, "(() => { history.pushState(null, '', " + js_string(path) +
                      "); dispatchEvent(new Event('norvane-route')); return true; })()");
  wait_for_value(shell, "location.pathname", js_string(path));
  settle(shell);
}

// Raw records a view should never show: JSON, null, epoch milliseconds.
constexpr std::string_view raw_records_outside_fold = R"JS((() => {
  const found = [];
  const walker = document.createTreeWalker(document.getElementById('content'), NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    const owner = walker.currentNode.parentElement;
    if (!owner || owner.closest('details.details-fold, .failure-code, [hidden], input, textarea')) continue;
    const text = walker.currentNode.textContent;
    if (/\bnull\b|[{[]"|\b1[0-9]{12}\b/.test(text)) found.push(text.trim());
  }
  return found;
})())JS";

std::string failures_on(Shell& shell, std::string_view page) {
  std::string failures;
  const auto english = evaluate(shell, english_outside_supplied);
  if (english != "[]") failures += std::string(page) + " English: " + english.value_or("(no answer)") + "\n";
  const auto raw = evaluate(shell, raw_records_outside_fold);
  if (raw != "[]") failures += std::string(page) + " raw: " + raw.value_or("(no answer)") + "\n";
  return failures;
}

TEST_F(ChineseJourney, EveryPageSpeaksChineseOnTheDemoState) {
  const DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open());
  switch_language(shell(), "zh");
  std::string failures;
  for (const auto page : chinese_journey_pages) {
    open_page(shell(), page);
    failures += failures_on(shell(), page);
    std::string file(page.substr(1));
    for (char& each : file) each = each == '/' ? '-' : each;
    window_test::keep_screenshot(shell(), main_window_label, "zh-" + file + ".png");
  }
  open_page(shell(), "/sessions/analysis");
  for (const auto view : analysis_views) {
    choose(shell(), "#analysis-view", view);
    settle(shell());
    failures += failures_on(shell(), "/sessions/analysis " + std::string(view));
  }
  EXPECT_EQ(failures, "");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
