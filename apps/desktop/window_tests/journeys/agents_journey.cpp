// Agents: change the Codex desktop agent's model mode (applied at once), then restore its earlier model
// settings, which the program asks about in the page before anything is applied.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;

class AgentsJourney : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    setenv("NORVANE_STANDIN_STATE_FILE", NORVANE_STANDIN_DEMO_STATE, 1);
    setenv("NORVANE_STANDIN_REQUEST_LOG", agents_request_log().c_str(), 1);
  }
  void TearDown() override {
    PageFixture::TearDown();
    unsetenv("NORVANE_STANDIN_STATE_FILE");
    unsetenv("NORVANE_STANDIN_REQUEST_LOG");
  }
  std::filesystem::path agents_request_log() const { return base_ / "requests.log"; }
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
  EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-layer').hidden"), "true");
  const std::string changed = agents_requests();
  EXPECT_NE(changed.find(R"("operation_id":"ApplyAgentConnectionChange")"), std::string::npos);
  EXPECT_NE(changed.find(R"("native_model_mode":"preserve_available")"), std::string::npos);

  ASSERT_TRUE(click(shell(), card + " .agent-model-restore"));
  ASSERT_TRUE(shows_confirmation("Norvane · Confirm change"));
  EXPECT_EQ(agents_requests().find("ApplyAgentConnectionRestore"), std::string::npos);
  ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
  EXPECT_TRUE(wait_for(shell(), card + " [data-outcome=\"submitted\"]"));
  const std::string restored = agents_requests();
  EXPECT_NE(restored.find(R"("operation_id":"ApplyAgentConnectionRestore")"), std::string::npos);
  EXPECT_NE(restored.find(R"("restore_point_ref":"rp-21")"), std::string::npos);

  switch_language(shell(), "zh");
  ASSERT_TRUE(wait_for(shell(), card + " .agent-native-mode"));
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "agents-zh.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
