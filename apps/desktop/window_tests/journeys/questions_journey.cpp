// The page's questions on the demo state, driven with the keyboard as a user does: after Escape in the
// program's question focus comes back to the control that asked (busy while it asked), a change that
// replaces, restarts or removes something asks first with a button named for what it does, and an edited
// form asks before the page moves elsewhere.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;

// Focuses the control matching `selector` and presses it, as Enter on it does; false when it never came to
// be enabled.
bool questions_press_control(Shell& shell, std::string_view selector) {
  return act_on(shell, selector, "if (element.disabled) return false; element.focus(); element.click(); return true;");
}

// Whether the focused element matches `selector`, as a script's answer.
std::string questions_focus_on(std::string_view selector) {
  return "document.activeElement?.matches(" + js_string(selector) + ") ?? false";
}

using QuestionsJourney = DemoPageFixture;

// A question the program asks for a change the page sends: where it is asked from, what to press first,
// the control that sends the change, and where focus belongs once Escape declined the question.
struct ProgramQuestion {
  std::string_view name;
  std::string_view path;
  std::string_view before;
  std::string_view opener;
  std::string_view focus_after;
  // An agent card whose plan is changed first, so that there are earlier settings to restore.
  std::string_view agent_changed = "";
  // The control is the last of the page's controls.
  bool last_in_page = false;
};
constexpr ProgramQuestion program_questions[] = {
    {"restoring an agent's settings", "/agents", "",
     "article[data-agent=\"agent_codex_desktop\"] .agent-model-restore",
     "article[data-agent=\"agent_codex_desktop\"] .agent-model-restore",
     "article[data-agent=\"agent_codex_desktop\"]"},
    // The control that asked is busy while the program asks; focus waits for it.
    {"clearing a session", "/sessions/sess-001", "", "#delete-session-go", "#delete-session-go", "", true},
    // A key's removal is asked once, by the program; its "no" leaves the key listed, its button focused.
    {"removing a key", "/models/sources/src-alpha", "", ".key-list li[data-key=\"key-2\"] [data-action=\"remove-key\"]",
     ".key-list li[data-key=\"key-2\"] [data-action=\"remove-key\"]", ""},
};

TEST_F(QuestionsJourney, EscapeInTheProgramsQuestionGivesFocusBackToTheControlThatAsked) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (const auto& question : program_questions) {
    SCOPED_TRACE(std::string(question.name));
    open_path(shell(), question.path);
    if (!question.agent_changed.empty()) {
      const std::string card(question.agent_changed);
      ASSERT_TRUE(choose(shell(), card + " .agent-plan", "plan-saver"));
      ASSERT_TRUE(click(shell(), card + " .agent-model-save"));
      ASSERT_TRUE(wait_for(shell(), card + " [data-outcome=\"submitted\"]"));
    }
    if (!question.before.empty()) {
      ASSERT_TRUE(click(shell(), question.before));
    }
    ASSERT_TRUE(questions_press_control(shell(), question.opener));
    ASSERT_TRUE(wait_for(shell(), "#confirmation-cancel"));
    EXPECT_EQ(wait_for_value(shell(), "document.activeElement?.id ?? null", "\"confirmation-cancel\""),
              "\"confirmation-cancel\"");
    press_key(GDK_KEY_Escape);
    EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-layer').hidden", "true"), "true");
    EXPECT_EQ(wait_for_value(shell(), questions_focus_on(question.focus_after), "true"), "true")
        << evaluate(shell(), "document.activeElement?.outerHTML.slice(0, 160) ?? null").value_or("");
    // Tab goes on from there, not from the top of the window; from the page's last control it goes round to
    // the first, and never leaves the page for a stop that shows nowhere.
    press_key(GDK_KEY_Tab);
    const std::string next = question.last_in_page ? "true" : "false";
    EXPECT_EQ(wait_for_value(shell(), "document.getElementById('title-bar').contains(document.activeElement)", next), next);
    EXPECT_EQ(evaluate(shell(), "document.hasFocus() && document.activeElement !== document.body"), "true");
  }
}

// A change the page asks about itself: where, what sends it, and the question's button.
struct NamedQuestion {
  std::string_view path;
  std::string_view action;
  std::string_view confirm;
  std::string_view label;
  std::string_view style;
};
constexpr NamedQuestion named_questions[] = {
    // The program asks this one too, once, in the page's words that name the plan.
    {"/routing/edit/plan-main", "#editor-delete", "#confirmation-confirm", "Delete plan", "danger"},
    {"/settings", "#listener-recover", "#listener-recover-confirm", "Reset and restart", "danger"},
    {"/agents", "article[data-agent=\"agent_codex_desktop\"] [data-action=\"regenerate-token\"]",
     "article[data-agent=\"agent_codex_desktop\"] [data-confirm-accept=\"regenerate-token\"]", "Replace token", "danger"},
    // The program asks this one: the page words its question and names its button.
    {"/models/sources/src-alpha", ".key-list li[data-key=\"key-2\"] [data-action=\"remove-key\"]",
     "#confirmation-confirm", "Remove key", "danger"},
    // Questions that change nothing lost name their act, beside the Cancel that declines them.
    {"/agents/tasks/task-7", "#cancel-run", "#cancel-run-confirm", "Stop the run", "primary"},
    {"/models/subscriptions", "[data-action=\"check-subscription\"]", "[data-confirm-accept=\"check-subscription\"]",
     "Check now", "primary"},
};

TEST_F(QuestionsJourney, ChangesThatReplaceRestartOrRemoveAskFirstWithANamedButton) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (const auto& question : named_questions) {
    SCOPED_TRACE(std::string(question.action));
    // Every other question is asked in the smallest window.
    const bool small = (&question - named_questions) % 2 == 1;
    resize_window(shell(), small ? 755 : 1200, small ? 600 : 813);
    open_path(shell(), question.path);
    ASSERT_TRUE(questions_press_control(shell(), question.action));
    ASSERT_TRUE(wait_for(shell(), question.confirm));
    EXPECT_EQ(evaluate(shell(), "(() => { const b = document.querySelector(" + js_string(question.confirm) +
                                    "); return [b.textContent, b.className]; })()"),
              "[" + js_string(question.label) + "," + js_string(question.style) + "]");
    window_test::keep_screenshot(shell(), main_window_label,
                                 "question-" + std::string(question.label.substr(0, question.label.find(' '))) +
                                     (small ? "-755" : "-1200") + ".png");
    // Escape gives it up.
    press_key(GDK_KEY_Escape);
    EXPECT_EQ(wait_for_value(shell(), "document.querySelector(" + js_string(question.confirm) + ") === null", "true"),
              "true");
  }
  // The same questions in Chinese.
  resize_window(shell(), 755, 600);
  switch_language(shell(), "zh");
  open_path(shell(), "/routing/edit/plan-main");
  ASSERT_TRUE(questions_press_control(shell(), "#editor-delete"));
  EXPECT_EQ(wait_for_text(shell(), "#confirmation-confirm", "删除方案"), "\"删除方案\"");
  window_test::keep_screenshot(shell(), main_window_label, "question-delete-zh.png");
  press_key(GDK_KEY_Escape);
  open_path(shell(), "/agents/tasks/task-7");
  ASSERT_TRUE(questions_press_control(shell(), "#cancel-run"));
  EXPECT_EQ(wait_for_text(shell(), "#cancel-run-confirm", "停止运行"), "\"停止运行\"");
  window_test::keep_screenshot(shell(), main_window_label, "question-stop-zh.png");
  press_key(GDK_KEY_Escape);
  switch_language(shell(), "en");
}

TEST_F(QuestionsJourney, AnEditedBudgetAsksBeforeTheAreaChanges) {
  ASSERT_NO_FATAL_FAILURE(open());
  open_path(shell(), "/models/sources/src-alpha");
  ASSERT_TRUE(click(shell(), "[data-action=\"edit-budget\"]"));
  ASSERT_TRUE(type(shell(), "#budget-name", "Team limit"));
  ASSERT_TRUE(holds_unsaved_work(shell()));
  // A move elsewhere asks first, and staying keeps what was typed.
  evaluate(shell(), "document.querySelector('#navigation a[data-area=\"home\"]').click()");
  ASSERT_TRUE(wait_for(shell(), "#leave-dialog"));
  EXPECT_EQ(evaluate(shell(), "document.getElementById('content').dataset.area"), "\"models\"");
  window_test::keep_screenshot(shell(), main_window_label, "question-leave-asked.png");
  // Tab moves between its buttons and shows where it is.
  press_key(GDK_KEY_Tab);
  EXPECT_EQ(wait_for_value(shell(), "document.activeElement?.id ?? null", "\"leave-go\""), "\"leave-go\"");
  EXPECT_NE(evaluate(shell(), "getComputedStyle(document.activeElement).outlineStyle"), "\"none\"");
  window_test::keep_screenshot(shell(), main_window_label, "question-leave.png");
  ASSERT_TRUE(click(shell(), "#leave-stay"));
  EXPECT_EQ(evaluate(shell(), "document.getElementById('budget-name')?.value ?? null"), "\"Team limit\"");
  // Leaving gives the work up and moves on.
  evaluate(shell(), "document.querySelector('#navigation a[data-area=\"home\"]').click()");
  ASSERT_TRUE(click(shell(), "#leave-go"));
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('content').dataset.area", "\"home\""), "\"home\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
