// The demo as a newcomer tries it: on the demo state the stand-in follows what the user does, so a source
// added is listed, a plan renamed shows its new name, an agent's new plan shows on Home, a deleted session
// is gone from the list, and both searches narrow their lists. A plan's editor opens on that plan. Removing a
// stored key and restoring an agent's earlier settings meet the program's own question. What is published,
// turned on, deleted and restored shows as done, and is still there once the service was started again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <string_view>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;

class DemoJourney : public PageFixture {
 protected:
  const DemoStateFile demo_;

  // How many elements match `selector` once that number is `count`; the last number otherwise.
  std::optional<std::string> wait_for_count(std::string_view selector, int count) {
    return wait_for_value(shell(), "document.querySelectorAll(" + js_string(selector) + ").length",
                          std::to_string(count));
  }

  // The one stand-in the desktop runs; -1 while there is not exactly one.
  static pid_t the_daemon() {
    const auto daemons = window_test::children_named("norvaned");
    return daemons.size() == 1 ? daemons.front() : -1;
  }

  // Whether the page comes to hold an element matching `selector`, or, with `present` false, none.
  bool holds(std::string_view selector, bool present = true) {
    const std::string expected = present ? "false" : "true";
    return wait_for_value(shell(), "document.querySelector(" + js_string(selector) + ") === null", expected) ==
           std::optional<std::string>(expected);
  }

  // Shows the list of plans from wherever the page is. Leaving a new plan's editor asks about unsaved changes
  // even once the plan was published; the question is answered by leaving.
  bool show_plan_list() {
    constexpr std::string_view to_list = R"JS((() => {
      if (document.getElementById('plan-list') !== null) return true;
      const leave = document.getElementById('leave-go');
      if (leave !== null) leave.click();
      else document.querySelector('#navigation a[data-area="routing"]')?.click();
      return false;
    })())JS";
    return wait_for_value(shell(), to_list, "true") == std::optional<std::string>("true");
  }

  // The purpose the editor of plan `plan` opens with, once it shows one.
  std::optional<std::string> edited_purpose(std::string_view plan, std::string_view expected) {
    if (!show_plan_list()) return std::nullopt;
    const std::string row = "#plan-list li[data-plan=\"" + std::string(plan) + "\"]";
    if (!click(shell(), row + " .plan-edit")) return std::nullopt;
    return wait_for_value(shell(), "document.getElementById('plan-purpose')?.value ?? null", js_string(expected));
  }

  // Each change of the test below, as the page shows it once the change took effect.
  void expect_the_changes_shown() {
    EXPECT_EQ(edited_purpose("plan-main", "Reviews and small fixes"), "\"Reviews and small fixes\"");
    ASSERT_TRUE(show_plan_list());
    EXPECT_EQ(wait_for_text(shell(), "#plan-list li[data-plan=\"plan-3\"] .plan-name", "Night shift"),
              "\"Night shift\"");
    go_to(shell(), "models");
    EXPECT_TRUE(holds("#sources .source[data-source=\"src-local\"][data-state=\"ready\"]"));
    open_models_tab("decisions");
    EXPECT_TRUE(holds("#decision-services[data-status=\"ready\"] li[data-service=\"judge\"]"));
    EXPECT_TRUE(holds("#decision-services li[data-service=\"judge-3\"]", false));
    go_to(shell(), "home");
    EXPECT_EQ(wait_for_text(shell(), codex_on_home, "Main"), "\"Main\"");
  }

  bool restarted_ = false;

  static constexpr std::string_view codex_on_home =
      "#home-agents li[data-agent=\"agent_codex_desktop\"] [data-current-model] [data-id=\"plan-main\"]";

  // Opens a tab of the models area.
  void open_models_tab(std::string_view tab) { ASSERT_EQ(page_test::open_models_tab(shell(), tab), "true") << tab; }
};

TEST_F(DemoJourney, WhatTheUserChangesIsWhatThePageShowsNext) {
  ASSERT_NO_FATAL_FAILURE(open());

  // A source added through the connection form is listed beside the three the demo starts with.
  go_to(shell(), "models");
  ASSERT_EQ(wait_for_count("#sources .source", 3), "3");
  ASSERT_TRUE(click(shell(), "[data-action=\"add-connection\"]"));
  ASSERT_TRUE(wait_for(shell(), "#connection-option option[value=\"atlas-api\"]"));
  choose(shell(), "#connection-option", "atlas-api");
  ASSERT_TRUE(wait_for(shell(), "[data-model=\"atlas-7\"] input[type=\"checkbox\"]:checked"));
  ASSERT_TRUE(type(shell(), "#connection-name", "Team Atlas"));
  // The form starts on a direct connection, and its route preview goes straight to the service.
  ASSERT_TRUE(click(shell(), "#add-connection [data-action=\"preview-route\"]"));
  EXPECT_TRUE(wait_for(shell(), "#add-connection .route-preview .route-view[data-route=\"direct\"]"));
  ASSERT_TRUE(type(shell(), "#connection-key", "sk-demo-journey-4e1c"));
  ASSERT_TRUE(click(shell(), "[data-action=\"check-connection\"]:not([disabled])"));
  ASSERT_TRUE(wait_for(shell(), "[data-stage=\"inference\"]"))
      << text_of(shell(), "#add-connection").value_or("");
  ASSERT_TRUE(click(shell(), "[data-action=\"save-connection\"]"));
  ASSERT_TRUE(click(shell(), "[data-action=\"apply-save\"]"));
  // The save ends on the list of sources, which says so and marks the new source.
  ASSERT_TRUE(wait_for(shell(), "#sources-saved[data-saved=\"saved\"]"));
  EXPECT_EQ(wait_for_count("#sources .source", 4), "4");
  EXPECT_EQ(wait_for_value(shell(),
                           "[...document.querySelectorAll('#sources .source')].some("
                           "(source) => source.textContent.includes('Team Atlas'))",
                           "true"),
            "true");
  EXPECT_EQ(wait_for_value(shell(), "document.querySelector('#sources .source[data-just-saved]')?.textContent.includes('Team Atlas') ?? null", "true"), "true");

  // A key removed from a source: the save touches a key already stored, so the program asks, once; once
  // confirmed, the source's page lists one key fewer.
  ASSERT_TRUE(click(shell(), "#sources .source[data-source=\"src-alpha\"] .source-heading a"));
  // Two keys: the first one's earlier generation, still in the masks the service lists, is not a key of its own.
  ASSERT_EQ(wait_for_count(".key-list li", 2), "2");
  ASSERT_TRUE(click(shell(), ".key-list li[data-key=\"key-2\"] [data-action=\"remove-key\"]"));
  ASSERT_TRUE(wait_for(shell(), "#confirmation-confirm"));
  // Asked once: the page has no question of its own beside the program's.
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#source-keys .removal-question, #source-keys [data-action=\"apply-save\"]')"),
            "null");
  EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-message')?.textContent.includes('77e0') ?? null"),
            "true");
  // Asked in the page's words: the key by its mask, the button for what it does, the program's lines (which
  // name the key's id) under Details.
  EXPECT_EQ(evaluate(shell(), "(() => { const b = document.getElementById('confirmation-confirm'); "
                              "return [b.textContent, b.className]; })()"),
            R"(["Remove key","danger"])");
  EXPECT_EQ(evaluate(shell(), "(() => { const c = document.getElementById('confirmation').cloneNode(true); "
                              "c.querySelectorAll('details').forEach((d) => d.remove()); "
                              "return c.textContent.includes('key-2'); })()"),
            "false");
  window_test::keep_screenshot(shell(), main_window_label, "demo-key-removal.png");
  ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
  EXPECT_EQ(wait_for_count(".key-list li", 1), "1");
  go_to(shell(), "home");
  go_to(shell(), "models");

  // The model directory's search narrows it to the family asked for.
  open_models_tab("directory");
  ASSERT_EQ(wait_for_count("[data-directory-records] li", 8), "8");
  ASSERT_TRUE(type(shell(), "[data-field=\"directory-search\"]", "orion"));
  ASSERT_TRUE(click(shell(), "#model-directory form button[type=\"submit\"]"));
  EXPECT_EQ(wait_for_count("[data-directory-records] li", 2), "2");
  EXPECT_TRUE(wait_for(shell(), "[data-directory-records] li[data-record=\"orion-1-flash\"]"));

  // A plan renamed in its own form shows its new name in the list.
  go_to(shell(), "routing");
  const std::string plan = "#plan-list li[data-plan=\"plan-main\"]";
  ASSERT_TRUE(wait_for(shell(), plan));
  ASSERT_TRUE(click(shell(), plan + " .plan-rename"));
  ASSERT_TRUE(type(shell(), plan + " .rename-input", "Daily driver"));
  ASSERT_TRUE(click(shell(), plan + " .rename-go"));
  EXPECT_TRUE(wait_for(shell(), "#operation-tracker"));
  EXPECT_EQ(wait_for_text(shell(), plan + " .plan-name", "Daily driver"), "\"Daily driver\"");
  // Its editor opens on its own form.
  ASSERT_TRUE(click(shell(), plan + " .plan-edit"));
  EXPECT_EQ(
      wait_for_value(shell(), "document.getElementById('plan-name')?.value ?? null", "\"Daily driver\""),
      "\"Daily driver\"");

  // An agent moved to the other plan shows it on Home, by the plan's name.
  go_to(shell(), "agents");
  const std::string card = "article[data-agent=\"agent_codex_desktop\"]";
  ASSERT_TRUE(wait_for(shell(), card + " .agent-plan option[value=\"plan-saver\"]"));
  choose(shell(), card + " .agent-plan", "plan-saver");
  ASSERT_TRUE(click(shell(), card + " .agent-model-save"));
  EXPECT_TRUE(wait_for(shell(), card + " [data-outcome=\"submitted\"]"));
  // Restoring the agent's earlier settings asks the program's question first; declining keeps the change.
  ASSERT_TRUE(click(shell(), card + " .agent-model-restore"));
  ASSERT_TRUE(shows_confirmation("Norvane · Confirm change"));
  ASSERT_TRUE(click(shell(), "#confirmation-cancel"));
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-layer')?.hidden ?? null", "true"), "true");
  go_to(shell(), "home");
  EXPECT_EQ(
      wait_for_text(shell(), "#home-agents li[data-agent=\"agent_codex_desktop\"] [data-current-model] [data-id=\"plan-saver\"]",
                    "Saver"),
      "\"Saver\"");

  // The sessions' search narrows the list to the sessions whose title holds the word.
  go_to(shell(), "sessions");
  ASSERT_EQ(wait_for_count("#session-list li", 40), "40");
  ASSERT_TRUE(type(shell(), "#session-search", "parser"));
  ASSERT_TRUE(click(shell(), "#session-search-go"));
  EXPECT_EQ(wait_for_count("#session-list li", 4), "4");

  // A session deleted after the program's question is gone from the list.
  ASSERT_TRUE(click(shell(), "#session-list li[data-session=\"sess-011\"] a"));
  ASSERT_TRUE(wait_for(shell(), ".session-details[data-session=\"sess-011\"]"));
  // Its details are headed by its title, not its id.
  EXPECT_EQ(wait_for_text(shell(), "#session-title", "Fix the flaky parser test"), "\"Fix the flaky parser test\"");
  ASSERT_TRUE(click(shell(), "#delete-session-go"));
  ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
  ASSERT_TRUE(wait_for(shell(), "#delete-result"));
  go_to(shell(), "home");
  go_to(shell(), "sessions");
  ASSERT_TRUE(wait_for(shell(), "#session-list li[data-session=\"sess-001\"]"));
  EXPECT_EQ(wait_for_count("#session-list li", 39), "39");
  EXPECT_EQ(
      evaluate(shell(), "document.querySelector('#session-list li[data-session=\"sess-011\"]') === null"),
      "true");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

// The central changes of the demo, each shown as done once it took effect, and kept through a reset of the
// listener (which starts the service again) and a restart of the whole program.
TEST_F(DemoJourney, WhatTheUserChangedIsShownAndOutlivesARestartOfTheService) {
  ASSERT_NO_FATAL_FAILURE(open_with({.resident_start = bootstrap::resident_session::start_beside_self,
                                     .restart = [this] { restarted_ = true; }}));

  // An edited plan published: its editor opens again on what was published.
  ASSERT_EQ(edited_purpose("plan-main", "Everyday coding"), "\"Everyday coding\"");
  ASSERT_TRUE(type(shell(), "#plan-purpose", "Reviews and small fixes"));
  ASSERT_TRUE(click(shell(), "#editor-publish:not([disabled])"));
  ASSERT_TRUE(holds("#operation-tracker[data-outcome=\"done\"]"))
      << text_of(shell(), "#content").value_or("");
  EXPECT_EQ(edited_purpose("plan-main", "Reviews and small fixes"), "\"Reviews and small fixes\"");

  // A new plan published is listed.
  ASSERT_TRUE(show_plan_list());
  ASSERT_TRUE(click(shell(), "#plan-new"));
  ASSERT_TRUE(type(shell(), "#plan-name", "Night shift"));
  ASSERT_TRUE(click(shell(), ".candidate-list[data-list=\"candidates\"] .candidate-add[data-binding=\"binding-1\"]"));
  ASSERT_TRUE(click(shell(), "#editor-publish:not([disabled])"));
  ASSERT_TRUE(holds("#operation-tracker[data-outcome=\"done\"]"))
      << text_of(shell(), "#content").value_or("");
  ASSERT_TRUE(show_plan_list());
  EXPECT_EQ(wait_for_text(shell(), "#plan-list li[data-plan=\"plan-3\"] .plan-name", "Night shift"),
            "\"Night shift\"");
  window_test::keep_screenshot(shell(), main_window_label, "demo-plan-published.png");

  // A turned-off source turned on reads as on.
  go_to(shell(), "models");
  const std::string office = "#sources .source[data-source=\"src-local\"]";
  ASSERT_TRUE(click(shell(), office + "[data-state=\"disabled\"] [data-action=\"enable\"]"));
  ASSERT_TRUE(click(shell(), office + " [data-action=\"apply-save\"]"));
  EXPECT_TRUE(holds(office + "[data-state=\"ready\"] [data-action=\"disable\"]"));
  window_test::keep_screenshot(shell(), main_window_label, "demo-source-on.png");

  // A decision service deleted is gone, and the list says which one was deleted.
  open_models_tab("decisions");
  ASSERT_TRUE(click(shell(), "li[data-service=\"judge-3\"] [data-action=\"delete-service\"]"));
  ASSERT_TRUE(click(shell(), "li[data-service=\"judge-3\"] [data-confirm-accept=\"delete-service\"]"));
  ASSERT_TRUE(holds("#decision-services-deleted[data-deleted=\"succeeded\"]"));
  EXPECT_EQ(text_of(shell(), "#decision-services-deleted strong"), "\"Judge three\"");
  EXPECT_TRUE(holds("#decision-services li[data-service=\"judge-3\"]", false));
  window_test::keep_screenshot(shell(), main_window_label, "demo-decision-deleted.png");

  // An agent moved to another plan and restored: its earlier plan is shown again.
  go_to(shell(), "agents");
  const std::string card = "article[data-agent=\"agent_codex_desktop\"]";
  ASSERT_TRUE(choose(shell(), card + " .agent-plan", "plan-saver"));
  ASSERT_TRUE(click(shell(), card + " .agent-model-save"));
  ASSERT_TRUE(holds(card + " [data-outcome=\"submitted\"]"));
  ASSERT_TRUE(click(shell(), card + " .agent-model-restore"));
  ASSERT_TRUE(shows_confirmation("Norvane · Confirm change"));
  ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
  go_to(shell(), "home");
  EXPECT_EQ(wait_for_text(shell(), codex_on_home, "Main"), "\"Main\"");
  expect_the_changes_shown();

  // The listener reset ends the program for a new one, as Restart Norvane does: the service the new one
  // starts is a new process, and shows the same changes.
  const pid_t first = the_daemon();
  ASSERT_GT(first, 0);
  go_to(shell(), "settings");
  ASSERT_TRUE(click(shell(), "#listener-recover"));
  // The reset restarts the service, so the page asks first.
  ASSERT_TRUE(click(shell(), "#listener-recover-confirm"));
  ASSERT_TRUE(pump_until([&] { return application_->state().startup->exit_requested.load(); }, page_wait));
  application_->run();
  EXPECT_TRUE(restarted_);
  application_.reset();
  ASSERT_NO_FATAL_FAILURE(open());
  const pid_t second = the_daemon();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  expect_the_changes_shown();
  window_test::keep_screenshot(shell(), main_window_label, "demo-after-restart.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
