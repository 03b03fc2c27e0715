// The plan editor on the demo state, at the default size in English and at the smallest in Chinese: Edit
// opens the plan clicked; each mode keeps its models; with changes not saved, a move to another area and the
// window's close button ask first, staying keeps the changes, and leaving goes on. Then the theme: Dark, then
// System, follows the system again.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using PlanEditorThemeJourney = PageFixture;

// The native question the close button asks, while it is shown.
GtkWidget* shown_question() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* each = windows; each != nullptr; each = each->next) {
    if (GTK_IS_MESSAGE_DIALOG(each->data) && gtk_widget_get_visible(GTK_WIDGET(each->data))) {
      found = GTK_WIDGET(each->data);
    }
  }
  g_list_free(windows);
  return found;
}

std::string question_title(GtkWidget* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  std::string title = text == nullptr ? std::string() : std::string(text);
  g_free(text);
  return title;
}

struct Size {
  int width;
  int height;
  std::string_view language;
};

class PlanEditorJourney : public PageFixture, public ::testing::WithParamInterface<Size> {
 protected:
  const DemoStateFile demo_;

  std::string shot(std::string_view name) const {
    const Size size = GetParam();
    return std::string(name) + "-" + std::to_string(size.width) + "-" + std::string(size.language) + ".png";
  }
};

class PlanEditorKeyboardJourney : public PageFixture {
 protected:
  const DemoStateFile demo_;
};

const std::string area_shown = "document.getElementById('content')?.dataset.area ?? null";

// Presses an area's link in the navigation, without waiting for the area to show.
void press_area(Shell& shell, std::string_view area) {
  ASSERT_TRUE(click(shell, "#navigation a[data-area=\"" + std::string(area) + "\"]"));
}
const std::string name_field = "document.getElementById('plan-name')?.value ?? null";

TEST_P(PlanEditorJourney, EditOpensThePlanClickedAndUnsavedChangesAreNotLeftWithoutAQuestion) {
  const Size size = GetParam();
  ASSERT_NO_FATAL_FAILURE(open());
  resize_window(shell(), size.width, size.height);
  if (size.language == "zh") switch_language(shell(), "zh");

  // The second plan's Edit opens the second plan, with its own model.
  go_to(shell(), "routing");
  const std::string saver = "#plan-list li[data-plan=\"plan-saver\"]";
  ASSERT_TRUE(click(shell(), saver + " .plan-edit"));
  EXPECT_EQ(wait_for_value(shell(), name_field, "\"Saver\""), "\"Saver\"");
  EXPECT_TRUE(wait_for(shell(), ".candidate-list[data-list=\"candidates\"] li[data-binding=\"binding-2\"]"));
  EXPECT_EQ(
      evaluate(shell(), "document.querySelector('.candidate-list li[data-binding=\"binding-1\"]') === null"),
      "true");

  // Each mode keeps its models while the user tries another one.
  ASSERT_TRUE(click(shell(), "#mode-smart_saving"));
  ASSERT_TRUE(
      click(shell(), ".candidate-list[data-list=\"economy\"] .candidate-add[data-binding=\"binding-1\"]"));
  ASSERT_TRUE(click(shell(), "#mode-fixed_model"));
  EXPECT_TRUE(wait_for(shell(), ".candidate-list[data-list=\"candidates\"] li[data-binding=\"binding-2\"]"));
  ASSERT_TRUE(click(shell(), "#mode-smart_saving"));
  EXPECT_TRUE(wait_for(shell(), ".candidate-list[data-list=\"economy\"] li[data-binding=\"binding-1\"]"));
  ASSERT_TRUE(click(shell(), "#mode-fixed_model"));

  // A change not saved: the navigation asks, and staying keeps the change where it was.
  ASSERT_TRUE(type(shell(), "#plan-name", "Saver two"));
  ASSERT_TRUE(holds_unsaved_work(shell()));
  press_area(shell(), "home");
  ASSERT_TRUE(wait_for(shell(), "#leave-dialog[data-leaving=\"move\"]"));
  EXPECT_EQ(evaluate(shell(), area_shown), "\"routing\"");
  // The question takes the focus, on the button that keeps the work, once it is drawn.
  EXPECT_EQ(wait_for_value(shell(), "document.activeElement?.id ?? null", "\"leave-stay\""), "\"leave-stay\"");
  window_test::keep_screenshot(shell(), main_window_label, shot("plan-editor-leave"));
  if (size.language == "zh") {
    EXPECT_EQ(misplaced_texts(shell()), "[]");
  }
  ASSERT_TRUE(click(shell(), "#leave-stay"));
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('leave-dialog') === null", "true"), "true");
  EXPECT_EQ(evaluate(shell(), name_field), "\"Saver two\"");
  // The history's Back asks the same, and staying keeps the editor and its address.
  evaluate(shell(), "history.back()");
  ASSERT_TRUE(wait_for(shell(), "#leave-dialog[data-leaving=\"move\"]"));
  ASSERT_TRUE(click(shell(), "#leave-stay"));
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('leave-dialog') === null", "true"), "true");
  EXPECT_EQ(evaluate(shell(), "location.pathname"), "\"/routing/edit/plan-saver\"");
  EXPECT_EQ(evaluate(shell(), name_field), "\"Saver two\"");

  // The window's close button asks too; a refusal keeps the window, leaving hides it with the work kept.
  // The page answers the close button's question at once, but a busy machine may take a while.
  shell().set_close_question_limit_for_testing(std::chrono::minutes(1));
  shell().request_close_for_testing(main_window_label);
  ASSERT_TRUE(pump_until([] { return shown_question() != nullptr; }));
  EXPECT_EQ(question_title(shown_question()),
            size.language == "zh" ? "关闭有未保存更改的窗口吗？" : "Close the window with unsaved changes?");
  gtk_dialog_response(GTK_DIALOG(shown_question()), GTK_RESPONSE_DELETE_EVENT);
  ASSERT_TRUE(pump_until([] { return shown_question() == nullptr; }));
  EXPECT_EQ(shell().is_visible(main_window_label), true);
  shell().request_close_for_testing(main_window_label);
  ASSERT_TRUE(pump_until([] { return shown_question() != nullptr; }));
  gtk_dialog_response(GTK_DIALOG(shown_question()), 2);
  ASSERT_TRUE(pump_until([&] { return shell().is_visible(main_window_label) == false; }));
  shell().show_window(main_window_label, true);
  EXPECT_EQ(wait_for_value(shell(), name_field, "\"Saver two\""), "\"Saver two\"");
  // A second press while the page is still being asked closes without waiting for it.
  shell().request_close_for_testing(main_window_label);
  shell().request_close_for_testing(main_window_label);
  EXPECT_TRUE(pump_until([&] { return shell().is_visible(main_window_label) == false; }));
  // The page's late answer asks nothing any more. The page runs scripts in order, so once a script sent
  // after the question has answered, the question's own answer has come back as well.
  EXPECT_EQ(evaluate(shell(), "'after the question'"), "\"after the question\"");
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(shown_question(), nullptr);
  shell().show_window(main_window_label, true);

  // Leaving gives the change up; the area changes, and coming back opens the plan as saved.
  press_area(shell(), "home");
  ASSERT_TRUE(click(shell(), "#leave-go"));
  EXPECT_EQ(wait_for_value(shell(), area_shown, "\"home\""), "\"home\"");
  go_to(shell(), "routing");
  ASSERT_TRUE(click(shell(), saver + " .plan-edit"));
  EXPECT_EQ(wait_for_value(shell(), name_field, "\"Saver\""), "\"Saver\"");
  // An untouched editor is left without a word.
  go_to(shell(), "home");
  EXPECT_EQ(evaluate(shell(), "document.getElementById('leave-dialog') === null"), "true");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

// By the keyboard alone: Enter on New plan opens the form with the focus in its first field, so typing goes
// there; Enter on a model's "+" adds it and hands the focus on to the next "+", and once none is left to the
// added model's Remove, never to the page's body.
TEST_F(PlanEditorKeyboardJourney, AFormOpenedByTheKeyboardAndAButtonItRemovesKeepTheFocus) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "routing");
  const std::string focused =
      "(() => { const a = document.activeElement; if (a === null || a === document.body) return 'body';"
      " return a.id || a.className + ':' + (a.dataset.binding ?? a.closest('[data-binding]')?.dataset.binding ?? ''); })()";
  ASSERT_TRUE(act_on(shell(), "#plan-new", "element.focus(); return document.activeElement === element;"));
  press_key(GDK_KEY_Return);
  EXPECT_EQ(wait_for_value(shell(), focused, "\"plan-name\""), "\"plan-name\"");
  press_key(GDK_KEY_N);
  EXPECT_EQ(wait_for_value(shell(), name_field, "\"N\""), "\"N\"");

  const std::string choices = ".candidate-list[data-list=\"candidates\"] ";
  ASSERT_TRUE(act_on(shell(), choices + ".candidate-add[data-binding=\"binding-1\"]",
                     "element.focus(); return document.activeElement === element;"));
  press_key(GDK_KEY_Return);
  ASSERT_TRUE(wait_for(shell(), choices + "li[data-binding=\"binding-1\"]"));
  EXPECT_EQ(wait_for_value(shell(), focused, "\"candidate-add:binding-2\""), "\"candidate-add:binding-2\"");
  press_key(GDK_KEY_Return);
  ASSERT_TRUE(wait_for(shell(), choices + "li[data-binding=\"binding-2\"]"));
  EXPECT_EQ(wait_for_value(shell(), focused, "\"candidate-remove:binding-2\""), "\"candidate-remove:binding-2\"");
  // Remove by the keyboard hands it on too: to the Remove of the model still listed.
  press_key(GDK_KEY_Return);
  EXPECT_EQ(wait_for_value(shell(), focused, "\"candidate-remove:binding-1\""), "\"candidate-remove:binding-1\"");
  window_test::keep_screenshot(shell(), main_window_label, "plan-editor-keyboard.png");
}

INSTANTIATE_TEST_SUITE_P(BothSizes, PlanEditorJourney,
                         ::testing::Values(Size{1200, 813, "en"}, Size{755, 600, "zh"}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The body's colour, which each theme sets.
const std::string page_background = "getComputedStyle(document.body).backgroundColor";
constexpr std::string_view light_background = "\"rgb(245, 246, 248)\"";
constexpr std::string_view dark_background = "\"rgb(22, 25, 31)\"";

// Under Xvfb the system asks for no dark theme, so System is light. The system's preference is the
// toolkit's dark setting as the first window found it; Dark sets that setting, and System must give it
// back rather than read the forced one.
TEST_F(PlanEditorThemeJourney, DarkThenSystemFollowsTheSystemAgain) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "settings");
  ASSERT_TRUE(wait_for(shell(), "#theme"));
  EXPECT_EQ(wait_for_value(shell(), page_background, light_background), light_background);
  choose(shell(), "#theme", "dark");
  EXPECT_EQ(wait_for_value(shell(), page_background, dark_background), dark_background);
  window_test::keep_screenshot(shell(), main_window_label, "theme-dark.png");
  choose(shell(), "#theme", "system");
  EXPECT_EQ(wait_for_value(shell(), page_background, light_background), light_background);
  EXPECT_EQ(evaluate(shell(), "matchMedia('(prefers-color-scheme: dark)').matches"), "false");
  window_test::keep_screenshot(shell(), main_window_label, "theme-system.png");
}

}  // namespace
}  // namespace norvane_desktop::bridge
