// The largest revision the daemon can write reaches the page and goes back from it digit for digit: the
// routing area shows a plan's head revision, and the plan's editor names it when it publishes a change.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "journey_plan.hpp"
#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using RevisionJourney = PageFixture;

constexpr std::string_view largest_revision = "18446744073709551615";

// Whether `text` holds `member` with exactly the number `digits`, not a longer one that starts with them.
bool holds_number(std::string_view text, std::string_view member, std::string_view digits) {
  const std::string pattern = "\"" + std::string(member) + "\":" + std::string(digits);
  for (auto at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + 1)) {
    const auto after = at + pattern.size();
    if (after == text.size() || std::isdigit(static_cast<unsigned char>(text[after])) == 0) return true;
  }
  return false;
}

TEST_F(RevisionJourney, TheLargestRevisionIsShownAndSentBackUnchanged) {
  const auto log = base_ / "revision-requests.log";
  PlanCatalogEnvironment environment(journey_plan("Everyday", largest_revision), log);
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "routing");

  const std::string plan = "#plan-list li[data-plan=\"plan-a\"]";
  ASSERT_TRUE(wait_for(shell(), plan));
  const auto shown = text_of(shell(), plan + " .plan-heading small");
  ASSERT_TRUE(shown.has_value());
  EXPECT_NE(shown->find(largest_revision), std::string::npos) << *shown;

  // Published from the editor, the change names the head it was edited from; a rounded revision would be
  // refused by the desktop before it reached the daemon.
  ASSERT_TRUE(click(shell(), plan + " .plan-edit"));
  ASSERT_TRUE(type(shell(), "#plan-name", "Everyday two"));
  ASSERT_TRUE(click(shell(), "#editor-publish:not([disabled])"));
  std::optional<std::string> change;
  EXPECT_TRUE(pump_until([&] {
    std::istringstream requests(journey_log(log));
    for (std::string line; std::getline(requests, line);) {
      if (line.find("\"ApplyAgentPlanChange\"") != std::string::npos) change = line;
    }
    return change.has_value();
  }));
  ASSERT_TRUE(change.has_value()) << text_of(shell(), "#plan-editor .change-result").value_or("no result");
  EXPECT_NE(change->find("\"Everyday two\""), std::string::npos) << *change;
  EXPECT_TRUE(holds_number(*change, "expected_head_revision", largest_revision)) << *change;
}

}  // namespace
}  // namespace norvane_desktop::bridge
