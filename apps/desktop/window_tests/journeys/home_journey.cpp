// Home with data: the stand-in answers with the demo state, and the home page shows the set-up checklist
// done, the agents with their current models, the recent sessions and the week's usage, in both languages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

// Home as the page drew it is kept, and a start on the same data root draws it at once; the page's script then
// takes it over with this start's answers: Home shows its data, its controls work, and the content policy
// refused nothing (the drawing is built without markup or style attributes).
TEST_F(HomeJourney, ARestartDrawsHomeAsKeptAndThePageTakesItOver) {
  const DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(evaluate(shell(), "document.getElementById('root').dataset.kept ?? null"), "null");
  ASSERT_TRUE(wait_for(shell(), "#recent-sessions li[data-session=\"sess-001\"]"));
  ASSERT_TRUE(wait_until_true(shell(), "localStorage.getItem('norvane.kept-home') !== null", "Home's drawing kept"));
  const auto kept = evaluate(shell(), "localStorage.getItem('norvane.kept-home')");
  ASSERT_TRUE(kept.has_value());
  quit();

  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('root').dataset.kept ?? null", "\"taken-over\""),
            "\"taken-over\"");
  ASSERT_TRUE(settled(shell()));
  EXPECT_EQ(evaluate(shell(), "document.getElementById('root').getAttribute('aria-busy')"), "null");
  EXPECT_EQ(evaluate(shell(), "document.querySelectorAll('#recent-sessions li[data-session]').length"), "5");
  EXPECT_EQ(text_of(shell(), "#home-usage [data-fact=\"estimated_cost\"]"), "\"$12.15\"");
  EXPECT_EQ(evaluate(shell(), "document.querySelectorAll('#setup-checklist li[data-state=\"done\"]').length"), "4");
  // With the same answers the page draws Home as it was kept: the drawing taken over needed no change (the
  // service's card, out of sight when it was kept, stands in it as its stand-in).
  EXPECT_EQ(evaluate(shell(), "((kept) => { const standIn = JSON.stringify(kept).includes("
                              "'\"data-after-first-frame\":\"service\"'); const tree = (node) => [...node.childNodes]"
                              ".flatMap((child) => child.nodeType === 3 ? [child.data] : child.nodeType !== 1 ? [] : "
                              "[child.id === 'service' && standIn ? ['div', {'data-after-first-frame': 'service'}] : "
                              "[child.localName, Object.fromEntries([...child.attributes].map((a) => [a.name, a.value])), "
                              "...tree(child)]]); return JSON.stringify(tree(document.getElementById('root'))) === "
                              "JSON.stringify(kept); })(JSON.parse(" + *kept + ").drawing)"),
            "true");
  window_test::keep_screenshot(shell(), main_window_label, "home-kept-taken-over-en.png");
  ASSERT_TRUE(click(shell(), "#recent-sessions li[data-session=\"sess-001\"] button"));
  EXPECT_EQ(wait_for_value(shell(), "location.pathname", "\"/sessions/sess-001\""), "\"/sessions/sess-001\"");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");

  // In Chinese the drawing kept is Chinese, and the next start draws it and takes it over as well.
  switch_language(shell(), "zh");
  go_to(shell(), "home");
  ASSERT_TRUE(wait_until_true(shell(), "JSON.parse(localStorage.getItem('norvane.kept-home')).lang === 'zh-CN'",
                              "Home's drawing kept in Chinese"));
  quit();
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('root').dataset.kept ?? null", "\"taken-over\""),
            "\"taken-over\"");
  EXPECT_EQ(wait_for_text(shell(), "#content h1", "首页"), "\"首页\"");
  EXPECT_EQ(misplaced_texts(shell()), "[]");
}

// A variable of the stand-in's, set while it lives.
class StandInVariable {
 public:
  StandInVariable(const char* name, const std::filesystem::path& value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~StandInVariable() { unsetenv(name_); }
  StandInVariable(const StandInVariable&) = delete;
  StandInVariable& operator=(const StandInVariable&) = delete;

 private:
  const char* name_;
};

// What the stand-in was asked for, one operation a line, in order.
std::vector<std::string> operations_in(const std::filesystem::path& log) {
  std::vector<std::string> operations;
  std::ifstream file(log);
  for (std::string line; std::getline(file, line);) {
    const auto at = line.find("\"operation_id\":\"");
    if (at == std::string::npos) continue;
    const auto start = at + 16;
    operations.push_back(line.substr(start, line.find('"', start) - start));
  }
  return operations;
}

// A daemon that becomes ready only after the page's first read of the start-up state: the page shows the
// start, hears from the desktop the moment it ends, and draws Home with the answers of the reads it sent
// ahead, which the desktop held until the daemon was there. They reach the daemon once each.
TEST_F(HomeJourney, ADaemonReadyAfterThePagesFirstLookGetsHomesReadsOnce) {
  const DemoStateFile demo;
  const auto hold = base_ / "hold";
  const auto requests = base_ / "requests.log";
  const StandInVariable held("NORVANE_STANDIN_HOLD_BEFORE_BIND", hold);
  const StandInVariable logged("NORVANE_STANDIN_REQUEST_LOG", requests);
  application_ = Application::create({.resident_start = bootstrap::resident_session::start_beside_self});
  ASSERT_TRUE(pump_until([&] { return shell().page_loaded(main_window_label); }, page_wait));
  // The daemon waits before it binds its gateway, short of ready, and the page shows the start.
  ASSERT_TRUE(pump_until([&] { return std::filesystem::exists(hold); }, page_wait));
  ASSERT_TRUE(wait_until_true(shell(), "document.getElementById('content')?.dataset.startup === 'starting'",
                              "the start-up screen"));
  evaluate(shell(), "window.__heard = false; addEventListener('norvane-startup-settled', () => { window.__heard = true; }); true");
  const auto before = operations_in(requests);
  std::ofstream(hold.native() + ".taken").put('\n');

  ASSERT_TRUE(wait_for(shell(), "#recent-sessions li[data-session=\"sess-001\"]"));
  ASSERT_TRUE(wait_for(shell(), "#home-usage [data-fact=\"estimated_cost\"]"));
  ASSERT_TRUE(settled(shell()));
  EXPECT_EQ(evaluate(shell(), "window.__heard"), "true");
  // Each of Home's reads reached the daemon once: its sessions, its week's value, its agents' summary.
  std::map<std::string, int> counts;
  for (const auto& operation : operations_in(requests)) ++counts[operation];
  EXPECT_EQ(counts["ListSessions"], 1);
  EXPECT_EQ(counts["GetValue"], 1);
  EXPECT_EQ(counts["GetAgentSettingsSummary"], 1);
  // None before the daemon was ready.
  EXPECT_EQ(before, std::vector<std::string>());
}

}  // namespace
}  // namespace norvane_desktop::bridge
