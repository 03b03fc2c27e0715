// A web process stalled under one of the program's questions, as memory pressure or a busy machine can
// stall it: on the Agents page the user asks to restore Codex's model or collaboration settings, the
// program's question opens, the page's process stops for a while and then goes on. The question is answered in time or left
// to expire, and the desktop is still there, answering its page, a good while later.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "norvane/product_session/web_confirmation.hpp"
#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;

using StalledPageJourney = DemoPageFixture;

TEST_F(StalledPageJourney, AStopUnderAnOpenQuestionLeavesTheDesktopRunning) {
  const std::string card = "article[data-agent=\"agent_codex_default\"] ";
  const struct {
    std::string restore;
    std::chrono::seconds stopped;
    bool answered;
  } cases[] = {{card + ".agent-model-restore", std::chrono::seconds(10), true},
               {card + ".agent-collaboration-save ~ button", std::chrono::seconds(40), false}};
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "agents");
  for (const auto& row : cases) {
    SCOPED_TRACE(row.restore);
    ASSERT_TRUE(click(shell(), row.restore));
    ASSERT_TRUE(shows_confirmation("Norvane · Confirm change"));
    // The question's window began before this moment, so it has surely closed one window from now.
    const auto window_closed = std::chrono::steady_clock::now() + norvane_product_session::web_confirmation::answer_window +
                               std::chrono::seconds(1);
    const std::vector<pid_t> processes = window_test::children_named("WebKitWebProces");
    ASSERT_FALSE(processes.empty());
    for (pid_t process : processes) ::kill(process, SIGSTOP);
    pump_until([] { return false; }, row.stopped);
    for (pid_t process : processes) ::kill(process, SIGCONT);
    if (!row.answered) {
      // Past the question's window, an answer finds it expired; the user reads that and closes it.
      pump_until([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(
                                           window_closed - std::chrono::steady_clock::now()));
      ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
      EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-message').textContent",
                               "\"This confirmation expired. Return to the original action and try again.\""),
                "\"This confirmation expired. Return to the original action and try again.\"");
      ASSERT_TRUE(click(shell(), "#confirmation-cancel"));
    } else {
      ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
    }
    EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-layer').hidden", "true"), "true");
  }
  // A while later, the engine's heaps in this process collected meanwhile, the desktop still answers.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    pump_until([] { return false; }, std::chrono::seconds(5));
    EXPECT_EQ(evaluate(shell(), "typeof window.__NORVANE__.invoke"), "\"function\"");
  }
  evaluate(shell(), "window.__status = null; window.__NORVANE__.invoke('startup_status', {}).then("
                    "() => { window.__status = 'answered'; }, () => { window.__status = 'failed'; }); null");
  EXPECT_EQ(wait_for_value(shell(), "window.__status", "\"answered\""), "\"answered\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
