// Sessions: the list and its search, one session opened, and its deletion confirmed in the program's
// dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;

constexpr char sessions_journey_state[] = R"({"data":{
  "ListSessions":{"items":[{"session_id":"session-1","title":"Fix the parser"},
                           {"session_id":"session-2","title":"<img src=x onerror=alert(1)>"}],"next_cursor":null},
  "GetSession":{"items":[{"request_id":"request-1"}],"next_cursor":null}}})";

// The stand-in's state and request log, set for one journey.
class SessionsJourneyEnvironment {
 public:
  explicit SessionsJourneyEnvironment(const std::filesystem::path& log) {
    ::setenv("NORVANE_STANDIN_STATE", sessions_journey_state, 1);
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

TEST_F(PageFixture, SessionsAreSearchedOpenedAndDeleted) {
  const auto log = base_ / "sessions-requests.log";
  SessionsJourneyEnvironment environment(log);
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "sessions");

  ASSERT_TRUE(wait_for(shell(), "#session-list li[data-session=\"session-2\"]"));
  // A title that looks like markup is shown as its text.
  EXPECT_EQ(text_of(shell(), "#session-list li[data-session=\"session-2\"] strong"),
            "\"<img src=x onerror=alert(1)>\"");
  EXPECT_EQ(evaluate(shell(), "document.querySelector('#session-list img') === null"), "true");

  ASSERT_TRUE(type(shell(), "#session-search", "parser"));
  ASSERT_TRUE(click(shell(), "#session-search-go"));
  EXPECT_EQ(wait_for_value(shell(), "document.querySelector('#session-list') !== null", "true"), "true");
  EXPECT_NE(sessions_journey_log(log).find("\"keyword\":\"parser\""), std::string::npos);

  ASSERT_TRUE(click(shell(), "#session-list li[data-session=\"session-1\"] a"));
  ASSERT_TRUE(wait_for(shell(), ".session-details[data-session=\"session-1\"]"));
  EXPECT_TRUE(wait_for(shell(), "#routing-timeline"));
  window_test::keep_screenshot(shell(), main_window_label, "session-en.png");

  ASSERT_TRUE(click(shell(), "#delete-session-go"));
  ASSERT_TRUE(wait_for(shell(), "#confirmation-confirm"));
  ASSERT_TRUE(click(shell(), "#confirmation-confirm"));
  EXPECT_EQ(wait_for_text(shell(), "#delete-result", "The session was deleted."),
            "\"The session was deleted.\"");
  EXPECT_NE(sessions_journey_log(log).find("\"ApplySessionDeletion\""), std::string::npos);

  switch_language(shell(), "zh");
  EXPECT_EQ(evaluate(shell(), english_outside_supplied), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "session-zh.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
