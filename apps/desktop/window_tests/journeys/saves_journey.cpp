// Saves a user can trust, on the demo state. A change confirmed while the service is stopped (SIGSTOP) and
// Quit: the page names the change still waiting for its answer and offers to wait for it or to quit anyway.
// Waited for, the change is answered once the service goes on and is there after a new start; quit anyway,
// the page said it may be lost, and it is. A new plan published closes its editor on the list, which says it
// was published, and no second press or repeated request makes a second plan.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>
#include <string_view>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;

class SavesJourney : public PageFixture {
 protected:
  const DemoStateFile demo_;

  // The one stand-in the desktop runs; -1 while there is not exactly one.
  static pid_t the_daemon() {
    const auto daemons = window_test::children_named("norvaned");
    return daemons.size() == 1 ? daemons.front() : -1;
  }

  // The worker limit as Settings shows it once read.
  std::optional<std::string> worker_limit(std::string_view expected) {
    go_to(shell(), "settings");
    return wait_for_value(shell(), "document.getElementById('worker-limit')?.value ?? null", js_string(expected));
  }

  // Sends a new worker limit with the service stopped, and asks Quit: the page's question about it shows.
  void send_limit_to_a_stopped_service(std::string_view limit) {
    ASSERT_TRUE(type(shell(), "#worker-limit", limit));
    ASSERT_TRUE(click(shell(), "#worker-save"));
    ASSERT_TRUE(wait_for(shell(), "#worker-save-confirm"));
    daemon_ = the_daemon();
    ASSERT_GT(daemon_, 0);
    ASSERT_EQ(::kill(daemon_, SIGSTOP), 0);
    stopped_ = true;
    ASSERT_TRUE(click(shell(), "#worker-save-confirm"));
    ASSERT_TRUE(wait_until_true(shell(), "document.documentElement.dataset.sentUnderWay === '1'", "the change to be sent"));
    ASSERT_TRUE(click(shell(), "#quit"));
    ASSERT_TRUE(wait_for(shell(), "#leave-dialog[data-kind=\"sent\"]"));
  }

  // The page asked the program to quit: the application ends as it does then, and starts again.
  void quit_and_start_again() {
    ASSERT_TRUE(pump_until([&] { return application_->state().startup->exit_requested.load(); }, page_wait))
        << page_state(shell());
    application_->run();
    application_.reset();
    stopped_ = false;
    ASSERT_NO_FATAL_FAILURE(open());
  }

  void TearDown() override {
    if (stopped_ && daemon_ > 0) ::kill(daemon_, SIGCONT);
    PageFixture::TearDown();
  }

  pid_t daemon_ = -1;
  bool stopped_ = false;
};

TEST_F(SavesJourney, QuitWaitsForAConfirmedChangeOrSaysItMayBeLost) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "settings");
  ASSERT_TRUE(wait_for(shell(), "#worker-limit"));
  const std::string first = evaluate(shell(), "document.getElementById('worker-limit').value").value_or("");
  ASSERT_FALSE(first.empty());

  // Waited for: the question names the change; once the service goes on, the change is answered, the
  // program quits by itself, and the new start shows the change kept.
  ASSERT_NO_FATAL_FAILURE(send_limit_to_a_stopped_service("5"));
  EXPECT_EQ(text_of(shell(), "#leave-message"),
            "\"The change to Tasks running at once has not been answered by the local service yet.\"");
  EXPECT_TRUE(wait_for(shell(), "#leave-lost"));
  window_test::keep_screenshot(shell(), main_window_label, "saves-quit-sent-en.png");
  resize_window(shell(), 755, 600);
  window_test::keep_screenshot(shell(), main_window_label, "saves-quit-sent-755.png");
  ASSERT_TRUE(click(shell(), "#leave-wait"));
  ASSERT_TRUE(wait_for(shell(), "#leave-dialog[data-waiting=\"waiting\"] #leave-progress"));
  window_test::keep_screenshot(shell(), main_window_label, "saves-quit-waiting-755.png");
  // Nothing quits while the change waits.
  EXPECT_FALSE(application_->state().startup->exit_requested.load());
  ASSERT_EQ(::kill(daemon_, SIGCONT), 0);
  stopped_ = false;
  ASSERT_NO_FATAL_FAILURE(quit_and_start_again());
  EXPECT_EQ(worker_limit("5"), "\"5\"");

  // Quit anyway: the page says the change may be lost, and after a new start it is.
  ASSERT_NO_FATAL_FAILURE(send_limit_to_a_stopped_service("6"));
  EXPECT_EQ(text_of(shell(), "#leave-lost"),
            "\"If you quit now, Norvane stops the local service without waiting for its answer, and the change "
            "may be lost.\"");
  ASSERT_TRUE(click(shell(), "#leave-go"));
  ASSERT_NO_FATAL_FAILURE(quit_and_start_again());
  EXPECT_EQ(worker_limit("5"), "\"5\"");
}

// A decision service's edit, in Chinese: saved while the service is stopped, the card says that it saves, and
// the save that could not reach the service leaves its form unsaved; Quit's question then names the service.
// Saved again once the service goes on, the card says it was saved and shows the new timeout.
TEST_F(SavesJourney, TheDecisionServiceFormSaysItSavesAndQuitNamesItInChinese) {
  ASSERT_NO_FATAL_FAILURE(open());
  switch_language(shell(), "zh");
  open_path(shell(), "/models/decisions");
  const std::string judge = "#decision-services li[data-service=\"judge\"]";
  ASSERT_TRUE(click(shell(), judge + " [data-action=\"edit-service\"]"));
  ASSERT_TRUE(type(shell(), judge + " [data-field=\"service-timeout\"]", "7000"));
  daemon_ = the_daemon();
  ASSERT_GT(daemon_, 0);
  ASSERT_EQ(::kill(daemon_, SIGSTOP), 0);
  stopped_ = true;
  ASSERT_TRUE(click(shell(), judge + " [data-action=\"save-service\"]"));
  EXPECT_TRUE(wait_for(shell(), judge + " [data-saving]"));
  EXPECT_EQ(text_of(shell(), judge + " [data-saving]"), "\"正在保存…\"");
  window_test::keep_screenshot(shell(), main_window_label, "saves-decision-saving-zh.png");
  ASSERT_TRUE(wait_for(shell(), judge + " .failure"));
  ASSERT_EQ(::kill(daemon_, SIGCONT), 0);
  stopped_ = false;
  ASSERT_TRUE(click(shell(), "#quit"));
  ASSERT_TRUE(wait_for(shell(), "#leave-dialog[data-kind=\"unsaved\"]"));
  EXPECT_EQ(text_of(shell(), "#leave-message"), "\"决策服务 Judge 的更改尚未保存。\"");
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "saves-quit-unsaved-zh.png");
  ASSERT_TRUE(click(shell(), "#leave-stay"));
  // Once the service answers again, the same Save goes through.
  ASSERT_TRUE(wait_until_true(shell(), "document.getElementById('service-chip')?.dataset.state === 'ready'",
                              "the service to answer again"));
  if (evaluate(shell(), "document.getElementById('recover-connection') !== null") == "true") {
    ASSERT_TRUE(click(shell(), "#recover-connection"));
  }
  ASSERT_TRUE(click(shell(), judge + " [data-action=\"save-service\"]"));
  ASSERT_TRUE(wait_for(shell(), judge + " [data-saved=\"succeeded\"]")) << text_of(shell(), judge).value_or("");
  EXPECT_EQ(wait_for_value(shell(),
                           "document.querySelector(" + js_string(judge) + ")?.textContent.includes('7000 毫秒') ?? null",
                           "true"),
            "true");
  window_test::keep_screenshot(shell(), main_window_label, "saves-decision-saved-zh.png");
  switch_language(shell(), "en");
}

// How many plans of the list bear `name`.
std::string plans_named(std::string_view name) {
  return "[...document.querySelectorAll('#plan-list li[data-kind=\"plan\"] .plan-name')].filter((each) => "
         "each.textContent === " +
         js_string(name) + ").length";
}

TEST_F(SavesJourney, ANewPlanPublishedClosesItsEditorAndIsMadeOnce) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "routing");
  ASSERT_TRUE(click(shell(), "#plan-new"));
  ASSERT_TRUE(type(shell(), "#plan-name", "Walk plan"));
  ASSERT_TRUE(click(shell(), ".candidate-list[data-list=\"candidates\"] .candidate-add[data-binding=\"binding-1\"]"));
  // Two presses at once, as a double click gives them: one plan.
  ASSERT_TRUE(act_on(shell(), "#editor-publish", "element.click(); element.click(); return true;"));
  ASSERT_TRUE(wait_for(shell(), "#plan-published[data-published=\"done\"]"));
  EXPECT_EQ(text_of(shell(), "#plan-published"), "\"Walk plan was published.\"");
  EXPECT_EQ(evaluate(shell(), "document.getElementById('plan-editor') === null"), "true");
  EXPECT_EQ(wait_for_value(shell(), plans_named("Walk plan"), "1"), "1");
  window_test::keep_screenshot(shell(), main_window_label, "saves-plan-published-en.png");
  // The same create asked twice under one creation key (the editor's draft id) makes one plan.
  constexpr std::string_view publish_twice = R"JS((() => {
    window.__twice = null;
    const editor = {schema: 'norvane.plan-editor/v2', display_name: 'Walk twice', purpose: '', mode: 'fixed_model',
      candidates: [{binding_id: 'binding-1'}],
      smart: {economy: [], primary: [], reselect_on_user_message: false, classifier: {kind: 'local_rules'},
        complex_keywords: [],
        judgment: {degree: {simple_threshold_millis: 800, instructions: '', simple: '', complex: ''},
                   competence: {floor_millis: 500, instructions: '', criteria: ['', '', '']}}},
      free: {candidates: [], primary: [], primary_fallback: false}, delegation_enabled: false,
      requirements: {tool: false, vision: false, streaming: false, minimum_context_tokens: 0, minimum_output_tokens: 0},
      limits: {maximum_attempts: 3, request_timeout_ms: 60000, attempt_timeout_ms: 30000}};
    const input = {action: 'publish', plan_id: null, draft_id: 'draft-walk-twice', expected_head_revision: null,
                   expected_draft_revision: null, editor, language: 'en'};
    const send = () => window.__NORVANE__.invoke('preview_plan_editor', {input});
    send().then(() => send()).then((answer) => { window.__twice = answer?.state ?? null; },
                                   (failure) => { window.__twice = JSON.stringify(failure); });
    return true;
  })())JS";
  ASSERT_EQ(evaluate(shell(), publish_twice), "true");
  EXPECT_EQ(wait_for_value(shell(), "window.__twice", "\"submitted\""), "\"submitted\"");
  open_path(shell(), "/routing");
  EXPECT_EQ(wait_for_value(shell(), plans_named("Walk twice"), "1"), "1");
  // In Chinese, at the smallest size.
  resize_window(shell(), 755, 600);
  switch_language(shell(), "zh");
  go_to(shell(), "routing");
  ASSERT_TRUE(click(shell(), "#plan-new"));
  ASSERT_TRUE(type(shell(), "#plan-name", "夜班"));
  ASSERT_TRUE(click(shell(), ".candidate-list[data-list=\"candidates\"] .candidate-add[data-binding=\"binding-1\"]"));
  ASSERT_TRUE(click(shell(), "#editor-publish"));
  ASSERT_TRUE(wait_for(shell(), "#plan-published[data-published=\"done\"]"));
  EXPECT_EQ(text_of(shell(), "#plan-published"), "\"夜班 已发布。\"");
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "saves-plan-published-zh-755.png");
  switch_language(shell(), "en");
}

}  // namespace
}  // namespace norvane_desktop::bridge
