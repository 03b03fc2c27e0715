// Sessions: the list and its search, one session opened, and its deletion confirmed in the program's
// dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using SessionsJourney = PageFixture;

// 200 recorded sessions: the first two named, the rest numbered.
std::string sessions_journey_state() {
  std::string items = R"({"session_id":"session-1","title":"Fix the parser"},)"
                      R"({"session_id":"session-2","title":"<img src=x onerror=alert(1)>"})";
  for (int index = 3; index <= 200; ++index) {
    items += R"(,{"session_id":"session-)" + std::to_string(index) + R"(","title":"Session )" +
             std::to_string(index) + R"("})";
  }
  return R"({"data":{"ListSessions":{"items":[)" + items +
         R"(],"next_cursor":null},"GetSession":{"items":[{"request_id":"request-1"}],"next_cursor":null}}})";
}

// The stand-in's state and request log, set for one journey.
class SessionsJourneyEnvironment {
 public:
  explicit SessionsJourneyEnvironment(const std::filesystem::path& log) {
    ::setenv("NORVANE_STANDIN_STATE", sessions_journey_state().c_str(), 1);
    ::setenv("NORVANE_STANDIN_REQUEST_LOG", log.c_str(), 1);
  }
  ~SessionsJourneyEnvironment() {
    ::unsetenv("NORVANE_STANDIN_STATE");
    ::unsetenv("NORVANE_STANDIN_REQUEST_LOG");
  }
};

std::string sessions_journey_log(const std::filesystem::path& log) {
  std::ifstream input(log);
  return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

TEST_F(SessionsJourney, SessionsAreSearchedOpenedAndDeleted) {
  const auto log = base_ / "sessions-requests.log";
  SessionsJourneyEnvironment environment(log);
  ASSERT_NO_FATAL_FAILURE(open());
  // The time from the click that opens the area to its 200 rows drawn, the list's read included, as the
  // page saw it.
  evaluate(shell(), R"JS((() => {
    document.addEventListener('click', (event) => {
      if (event.target.closest('#navigation a[data-area="sessions"]')) window.__sessionsOpened = performance.now();
    }, { capture: true });
    const observer = new MutationObserver(() => {
      if (document.querySelectorAll('#session-list li').length < 200) return;
      window.__sessionsDrawn = performance.now() - window.__sessionsOpened;
      observer.disconnect();
    });
    observer.observe(document.body, { childList: true, subtree: true });
    return true;
  })())JS");
  go_to(shell(), "sessions");

  ASSERT_TRUE(wait_for(shell(), "#session-list li[data-session=\"session-200\"]"))
      << evaluate(shell(), "document.getElementById('sessions')?.textContent ?? null").value_or("");
  const auto drawn = wait_for_value(shell(), "typeof window.__sessionsDrawn", "\"number\"");
  std::cout << "200 session rows drawn "
            << evaluate(shell(), "Math.round(window.__sessionsDrawn)").value_or("?")
            << " ms after the area opened\n";
  EXPECT_EQ(drawn, "\"number\"");
  // A title that looks like markup is shown as its text.
  EXPECT_EQ(text_of(shell(), "#session-list li[data-session=\"session-2\"] strong"),
            "\"<img src=x onerror=alert(1)>\"");
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#session-list img') === null"), "true");

  ASSERT_TRUE(type(shell(), "#session-search", "parser"));
  ASSERT_TRUE(click(shell(), "#session-search-go"));
  EXPECT_TRUE(pump_until(
      [&] { return sessions_journey_log(log).find("\"keyword\":\"parser\"") != std::string::npos; }));

  ASSERT_TRUE(click(shell(), "#session-list li[data-session=\"session-1\"] a"));
  ASSERT_TRUE(wait_for(shell(), ".session-details[data-session=\"session-1\"]"));
  EXPECT_TRUE(wait_for(shell(), "#routing-timeline"));
  // The session's own reads name no title: the heading keeps the one the list showed, and the id is only
  // under Details.
  ASSERT_TRUE(settled(shell()));
  EXPECT_EQ(text_of(shell(), "#session-title"), "\"Fix the parser\"");
  window_test::keep_screenshot(shell(), main_window_label, "session-en.png");

  ASSERT_TRUE(click(shell(), "#delete-session-go"));
  ASSERT_TRUE(wait_for(shell(), "#confirmation-confirm"));
  // The page and the program's question name the removal alike, and its button is styled as one.
  EXPECT_EQ(text_of(shell(), "#delete-session h2"), "\"Clear this session\"");
  EXPECT_EQ(text_of(shell(), "#confirmation-title"), "\"Norvane · Clear this session\"");
  EXPECT_EQ(evaluate(shell(), "document.getElementById('confirmation-confirm').className"), "\"danger\"");
  ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
  EXPECT_EQ(wait_for_text(shell(), "#delete-result", "The session was deleted."),
            "\"The session was deleted.\"");
  EXPECT_TRUE(pump_until(
      [&] { return sessions_journey_log(log).find("\"ApplySessionDeletion\"") != std::string::npos; }));

  switch_language(shell(), "zh");
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "session-zh.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
