// Agents: change the Codex desktop agent's model mode (applied at once), then restore its earlier model
// settings, which the program asks about in the page before anything is applied.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;

class AgentsJourney : public PageFixture {
 protected:
  // The variables are set before a test body calls open(). The log path is built from base_, so
  // the base SetUp runs first. The path's c_str() belongs to a temporary that lasts until the call
  // ends, which is enough because setenv copies the text.
  void SetUp() override {
    PageFixture::SetUp();
    setenv("NORVANE_STANDIN_STATE_FILE", NORVANE_STANDIN_DEMO_STATE, 1);
    setenv("NORVANE_STANDIN_REQUEST_LOG", agents_request_log().c_str(), 1);
  }
  // The base teardown runs while both variables are still set. They are then removed so that a
  // later test in the same process does not inherit them.
  void TearDown() override {
    PageFixture::TearDown();
    unsetenv("NORVANE_STANDIN_STATE_FILE");
    unsetenv("NORVANE_STANDIN_REQUEST_LOG");
  }
  std::filesystem::path agents_request_log() const { return base_ / "requests.log"; }
  // Reads the whole log afresh on each call, so a test can compare its content before and after a
  // click. A log that cannot be opened yields an empty string, not a failure.
  std::string agents_requests() const {
    std::ifstream input(agents_request_log());
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
  }
};

constexpr std::string_view agents_journey_card = "article[data-agent=\"agent_codex_desktop\"]";

TEST_F(AgentsJourney, ModelModeChangesAtOnceAndARestoreIsConfirmed) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "agents");
  const std::string card(agents_journey_card);
  ASSERT_TRUE(wait_for(shell(), card + " .agent-native-mode"));
  window_test::keep_screenshot(shell(), main_window_label, "agents-en.png");

  choose(shell(), card + " .agent-native-mode", "preserve_available");
  ASSERT_TRUE(click(shell(), card + " .agent-model-save"));
  EXPECT_TRUE(wait_for(shell(), card + " [data-outcome=\"submitted\"]"));
  // evaluate() hands back the result as JSON text, so a boolean is compared with a bare true. A
  // hidden layer shows that this change was applied without a question.
  EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-layer').hidden"), "true");
  const std::string changed = agents_requests();
  EXPECT_NE(changed.find(R"("operation_id":"ApplyAgentConnectionChange")"), std::string::npos);
  EXPECT_NE(changed.find(R"("native_model_mode":"preserve_available")"), std::string::npos);

  ASSERT_TRUE(click(shell(), card + " .agent-model-restore"));
  ASSERT_TRUE(shows_confirmation("Norvane · Confirm change"));
  // The click on restore must only raise the question. The operation name may not be in the log
  // until the confirm button below is clicked.
  EXPECT_EQ(agents_requests().find("ApplyAgentConnectionRestore"), std::string::npos);
  ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
  EXPECT_TRUE(wait_for(shell(), card + " [data-outcome=\"submitted\"]"));
  const std::string restored = agents_requests();
  EXPECT_NE(restored.find(R"("operation_id":"ApplyAgentConnectionRestore")"), std::string::npos);
  EXPECT_NE(restored.find(R"("restore_point_ref":"rp-21")"), std::string::npos);

  switch_language(shell(), "zh");
  // The selectors use classes and data attributes, not visible text, so the same card is found in
  // either language.
  ASSERT_TRUE(wait_for(shell(), card + " .agent-native-mode"));
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "agents-zh.png");
  // Dataset values are strings, so the JSON text carries its own quotes, unlike the boolean above.
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

// Each restore the Codex desktop card offers: the page's button and sentence say what the program's
// question then asks about, and after it is confirmed the card shows what the stand-in made of it.
struct AgentRestore {
  // Part of two selectors: "skill" gives the button .agent-skill-restore and the sentence
  // [data-restore-note="skill"].
  std::string_view facet;
  std::string_view button;
  std::string_view note;     // the start of the page's sentence before the question
  std::string_view question;
  // The data-fact value of the element whose text must become `after` once the restore is
  // confirmed.
  std::string_view fact;
  std::string_view after;
};

// Button and question have separate columns because their wording can differ, as in the skill row.
// Texts other than the note are compared whole, so even the curly apostrophe matters.
constexpr AgentRestore agent_restores_en[] = {
    {"model", "Restore owned model settings", "Restoring puts back the model configuration",
     "Restore owned model settings · Codex Desktop", "model-state", "Configured · Saver"},
    {"collaboration", "Disable task routing", "Disabling hands the agent back its own settings",
     "Disable task routing · Codex Desktop", "collaboration-state", "Restored · No task routing through Norvane"},
    {"skill", "Restore Norvane’s management skill", "Restoring puts the management skill back",
     "Restore Norvane management Skill · Codex Desktop", "skill-state", "Not configured"},
};

// Facet and fact stay as in the English table because they are selectors; only the visible texts
// change.
constexpr AgentRestore agent_restores_zh[] = {
    {"model", "恢复受管模型设置", "恢复会装回 Norvane", "恢复受管模型设置 · Codex Desktop", "model-state", "已配置 · Saver"},
    {"collaboration", "停用任务路由", "停用后，Agent 恢复自身的设置", "停用任务路由 · Codex Desktop", "collaboration-state",
     "已恢复 · 不通过 Norvane 路由任务"},
    {"skill", "恢复 Norvane 管理技能", "恢复会把管理技能还原", "恢复 Norvane 管理 Skill · Codex Desktop",
     "skill-state", "未配置"},
};

class AgentRestoresJourney : public AgentsJourney {
 protected:
  // A failed ASSERT only returns from walk(), so the tests below call it as their last statement.
  void walk(std::span<const AgentRestore> restores, std::string_view language) {
    ASSERT_NO_FATAL_FAILURE(open());
    if (language != "en") switch_language(shell(), language);
    go_to(shell(), "agents");
    const std::string card(agents_journey_card);
    // The demo's agent can take back its model and collaboration; installing the skill makes its point.
    ASSERT_TRUE(click(shell(), card + " .agent-skill-install"));
    // The skill row can only be walked once its restore is on offer, so wait for its note before
    // the loop starts.
    ASSERT_TRUE(wait_for(shell(), card + " [data-restore-note=\"skill\"]"));
    window_test::keep_screenshot(shell(), main_window_label, "agents-restores-" + std::string(language) + ".png");
    for (const AgentRestore& each : restores) {
      SCOPED_TRACE(std::string(each.facet) + " " + std::string(language));
      const std::string button = card + " .agent-" + std::string(each.facet) + "-restore";
      EXPECT_EQ(wait_for_text(shell(), button, each.button), js_string(each.button));
      // The text arrives as JSON, so the expected start includes the opening quote but no closing
      // one. An absent element gives an empty optional, which is checked before it is read and
      // reported as "none".
      const auto note = text_of(shell(), card + " [data-restore-note=\"" + std::string(each.facet) + "\"]");
      EXPECT_TRUE(note && note->starts_with("\"" + std::string(each.note))) << note.value_or("none");
      ASSERT_TRUE(click(shell(), button));
      // Only the message's first line is compared. If the element does not exist yet, the optional
      // chain ends in null instead of throwing, and the wait can go on.
      EXPECT_EQ(wait_for_value(shell(),
                               "document.getElementById('confirmation-message')?.textContent.split('\\n')[0] ?? null",
                               js_string(each.question)),
                js_string(each.question));
      ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
      const std::string fact = card + " [data-fact=\"" + std::string(each.fact) + "\"]";
      EXPECT_EQ(wait_for_text(shell(), fact, each.after), js_string(each.after));
      // js_string() turns the selector, which has double quotes of its own, into a valid script
      // literal. The button must be gone before the next row starts.
      EXPECT_TRUE(wait_until_true(shell(), "document.querySelector(" + js_string(button) + ") === null",
                                  "the restore to be offered no more"));
    }
    window_test::keep_screenshot(shell(), main_window_label, "agents-restored-" + std::string(language) + ".png");
  }
};

TEST_F(AgentRestoresJourney, EachRestoreIsNamedForWhatTheQuestionAsksAndDoesIt) {
  walk(agent_restores_en, "en");
}

TEST_F(AgentRestoresJourney, EachRestoreIsNamedForWhatTheQuestionAsksAndDoesItInChinese) {
  walk(agent_restores_zh, "zh");
}

}  // namespace
}  // namespace norvane_desktop::bridge
