// The models area's journey: an API connection added from a catalogue option with its models prefilled,
// checked and saved with a typed key. The key reaches the daemon only through the protected channel (its
// SHA-256 in the stand-in's journal) and appears in no request the stand-in logged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "norvane/domain/change/canonical_digest.hpp"
#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;

constexpr std::string_view models_journey_key = "sk-journey-7f3a9c2e51d04b68";

std::string models_journey_read(const std::filesystem::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stand-in's journal and request log for one journey, unset again when it ends.
class ModelsJourney : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    journal_ = base_ / "models-journal.log";
    requests_ = base_ / "models-requests.log";
    setenv("NORVANE_STANDIN_JOURNAL", journal_.c_str(), 1);
    setenv("NORVANE_STANDIN_REQUEST_LOG", requests_.c_str(), 1);
  }
  void TearDown() override {
    PageFixture::TearDown();
    unsetenv("NORVANE_STANDIN_JOURNAL");
    unsetenv("NORVANE_STANDIN_REQUEST_LOG");
  }
  std::filesystem::path journal_;
  std::filesystem::path requests_;
};

TEST_F(ModelsJourney, AnApiConnectionIsAddedCheckedAndSavedWithATypedKey) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "models");
  ASSERT_TRUE(wait_for(shell(), "#sources .source"));
  window_test::keep_screenshot(shell(), main_window_label, "models-sources-en.png");

  ASSERT_TRUE(click(shell(), "[data-action=\"add-connection\"]"));
  ASSERT_TRUE(wait_for(shell(), "#connection-option option[value=\"atlas-api\"]"));
  choose(shell(), "#connection-option", "atlas-api");
  // The option's models are prefilled, the first one chosen.
  ASSERT_TRUE(wait_for(shell(), "[data-model=\"atlas-7\"] input[type=\"checkbox\"]:checked"));
  EXPECT_TRUE(wait_for(shell(), "[data-model=\"atlas-7-mini\"]"));
  EXPECT_EQ(evaluate(shell(), "document.getElementById('connection-name').value"), "\"Atlas API\"");

  ASSERT_TRUE(type(shell(), "#connection-key", models_journey_key));
  ASSERT_TRUE(click(shell(), "[data-action=\"check-connection\"]:not([disabled])"));
  ASSERT_TRUE(wait_for(shell(), "[data-stage=\"inference\"]"));
  EXPECT_EQ(evaluate(shell(), "document.getElementById('connection-key').value"), "\"\"");
  window_test::keep_screenshot(shell(), main_window_label, "models-connection-checked-en.png");

  ASSERT_TRUE(click(shell(), "[data-action=\"save-connection\"]"));
  ASSERT_TRUE(click(shell(), "[data-action=\"apply-save\"]"));
  // The save ends on the list of sources, which says so.
  ASSERT_TRUE(wait_for(shell(), "#sources-saved[data-saved]"));
  EXPECT_EQ(evaluate(shell(), "document.querySelector('[data-saved]').dataset.saved"), "\"saved\"");

  // A saved source's own page reads its keys, budgets, defaults, prices and network.
  ASSERT_TRUE(click(shell(), "#sources .source[data-source=\"src-alpha\"] a"));
  for (const std::string_view section :
       {"#source-keys .key-list", "#source-budgets .budget-list li", "#source-defaults .defaults-model",
        "#source-prices .rates", "#source-network dl"}) {
    EXPECT_TRUE(wait_for(shell(), section)) << section;
  }
  // The budgets' second page is read from the first page's cursor; it is the last.
  ASSERT_TRUE(click(shell(), "[data-action=\"more-budgets\"]"));
  EXPECT_EQ(
      wait_for_value(shell(), "document.querySelector('[data-action=\"more-budgets\"]') === null", "true"),
      "true");
  EXPECT_EQ(evaluate(shell(), "document.querySelectorAll('.source-detail .failure').length"), "0");
  window_test::keep_screenshot(shell(), main_window_label, "models-source-en.png");

  switch_language(shell(), "zh");
  go_to(shell(), "models");
  ASSERT_TRUE(wait_for(shell(), "#sources .source"));
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "models-sources-zh.png");
  ASSERT_TRUE(click(shell(), "#sources .source[data-source=\"src-alpha\"] a"));
  ASSERT_TRUE(wait_for(shell(), "#source-network dl"));
  ASSERT_TRUE(wait_for(shell(), "#source-prices .rates"));
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "models-source-zh.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");

  const std::string digest =
      norvane_domain::change::CanonicalDigest::of_bytes(std::string(models_journey_key)).text();
  const std::string journal = models_journey_read(journal_);
  EXPECT_NE(journal.find("protected-input "), std::string::npos) << journal;
  EXPECT_NE(journal.find(" " + digest), std::string::npos) << journal;
  EXPECT_NE(journal.find("request CheckRegisteredModelConnectionV2"), std::string::npos) << journal;
  EXPECT_NE(journal.find("request ApplyComputeSave"), std::string::npos) << journal;
  EXPECT_EQ(journal.find(models_journey_key), std::string::npos);

  std::istringstream requests(models_journey_read(requests_));
  std::size_t lines = 0;
  for (std::string line; std::getline(requests, line); ++lines) {
    EXPECT_EQ(line.find(models_journey_key), std::string::npos) << line;
  }
  EXPECT_GT(lines, 0u);
}

}  // namespace
}  // namespace norvane_desktop::bridge
