// The models area's forms on a saved source in the real window: its keys turned on and reordered, and
// models added from a fresh check of the source. Each change is previewed with exactly the key edits or
// the candidate and models the page shows, as the stand-in's request log records them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;

std::string models_forms_read(const std::filesystem::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The logged requests of one operation, in order.
std::string models_forms_requests(const std::filesystem::path& log, std::string_view operation) {
  std::istringstream lines(models_forms_read(log));
  std::string found;
  const std::string marker = "\"" + std::string(operation) + "\"";
  for (std::string line; std::getline(lines, line);) {
    if (line.find(marker) != std::string::npos) found += line + "\n";
  }
  return found;
}

class ModelsFormsJourney : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    requests_ = base_ / "models-forms-requests.log";
    setenv("NORVANE_STANDIN_REQUEST_LOG", requests_.c_str(), 1);
  }
  void TearDown() override {
    PageFixture::TearDown();
    unsetenv("NORVANE_STANDIN_REQUEST_LOG");
  }
  std::filesystem::path requests_;
};

TEST_F(ModelsFormsJourney, KeysAreReorderedAndModelsAddedThroughPreviewsOfExactlyThoseChanges) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "models");
  ASSERT_TRUE(wait_for(shell(), "#sources .source"));
  ASSERT_TRUE(click(shell(), "#sources .source[data-source=\"src-alpha\"] a"));

  // The second key is turned on and moved first: one preview carries the switch, then the whole order.
  ASSERT_TRUE(click(shell(), "[data-action=\"edit-key-state\"]"));
  ASSERT_TRUE(click(shell(), "[data-key-enabled=\"key-2\"]"));
  ASSERT_TRUE(click(shell(), "[data-key-up=\"key-2\"]:not([disabled])"));
  ASSERT_TRUE(wait_for(shell(), "#source-key-state li:first-child[data-key-state=\"key-2\"]"));
  ASSERT_TRUE(click(shell(), "[data-action=\"preview-key-state\"]:not([disabled])"));
  ASSERT_TRUE(wait_for(shell(), "#source-key-state [data-action=\"apply-save\"]"))
      << text_of(shell(), "#source-key-state").value_or("");
  window_test::keep_screenshot(shell(), main_window_label, "models-key-state-en.png");
  const std::string keys = models_forms_requests(requests_, "PreviewComputeSave");
  EXPECT_NE(keys.find(R"("subject":{"kind":"saved_source","source_id":"src-alpha"})"), std::string::npos)
      << keys;
  EXPECT_NE(keys.find(R"("key_edits":[{"action":"set_enabled","key_id":"key-2","expected_generation":0,)"
                      R"("enabled":true},{"action":"set_order","key_ids":["key-2","key-1"]}])"),
            std::string::npos)
      << keys;

  // Models are added from the source's own fresh check: its candidate and only the new model.
  ASSERT_TRUE(click(shell(), "[data-action=\"append-models\"]"));
  ASSERT_TRUE(click(shell(), "[data-append-choice=\"model/atlas-7\"]"))
      << text_of(shell(), "#source-append-models").value_or("");
  ASSERT_TRUE(click(shell(), "[data-action=\"preview-append\"]:not([disabled])"));
  ASSERT_TRUE(wait_for(shell(), "#source-append-models [data-action=\"apply-save\"]"))
      << text_of(shell(), "#source-append-models").value_or("");
  EXPECT_NE(
      models_forms_requests(requests_, "CheckSavedModelConnectionV2").find(R"("source_id":"src-alpha")"),
      std::string::npos);
  const std::string added = models_forms_requests(requests_, "PreviewComputeSave");
  EXPECT_NE(added.find(R"("subject":{"kind":"candidate","candidate":{"candidate_ref":"candidate/native/)"),
            std::string::npos)
      << added;
  EXPECT_NE(
      added.find(
          R"("selected_model_refs":["model/atlas-7"],"intent":"save_ready","edit":{"action":"append_models"})"),
      std::string::npos)
      << added;

  switch_language(shell(), "zh");
  ASSERT_TRUE(wait_for(shell(), "#sources .source"));
  ASSERT_TRUE(click(shell(), "#sources .source[data-source=\"src-alpha\"] a"));
  ASSERT_TRUE(wait_for(shell(), "#source-key-state li"));
  ASSERT_TRUE(wait_for(shell(), "#source-network dl"));
  ASSERT_TRUE(wait_for(shell(), "#source-prices .rates"));
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

// A listed service is edited in its own record's form, whichever version's list showed it: the demo's
// third-version list holds a second-version service, whose name and timeout are saved and read back.
TEST_F(ModelsFormsJourney, ADecisionServiceEditedInTheListSavesItsNameAndTimeout) {
  const DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "models");
  ASSERT_EQ(open_models_tab(shell(), "decisions"), "true");
  const std::string entry = "#decision-services li[data-service=\"ext\"]";
  ASSERT_TRUE(click(shell(), entry + " [data-action=\"edit-service\"]"));
  ASSERT_TRUE(type(shell(), entry + " [data-field=\"service-name\"]", "Ext judge"));
  ASSERT_TRUE(type(shell(), entry + " [data-field=\"service-timeout\"]", "6000"));
  ASSERT_TRUE(click(shell(), entry + " [data-action=\"save-service\"]"));
  ASSERT_TRUE(wait_until_true(shell(),
                              "document.querySelector(" + js_string(entry + " [data-editor]") + ") === null",
                              "the editor to close once saved"))
      << text_of(shell(), entry).value_or("");
  EXPECT_EQ(evaluate(shell(), "document.querySelector(" + js_string(entry + " .failure") + ")"), "null");

  const std::string saved = models_forms_requests(requests_, "ApplyDecisionServiceV2");
  EXPECT_NE(saved.find(R"("idempotency_key":"decision-connection-)"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("name":"Ext judge")"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("timeout_ms":6000)"), std::string::npos) << saved;

  // The list read again shows the saved service, in the third version's list and in the second's.
  for (const std::string_view version : {"v3", "v2"}) {
    ASSERT_TRUE(choose(shell(), "#decision-version", version));
    EXPECT_EQ(wait_for_text(shell(), entry + " > strong", "Ext judge"), js_string("Ext judge")) << version;
    ASSERT_TRUE(click(shell(), entry + " [data-action=\"edit-service\"]"));
    EXPECT_EQ(wait_for_value(shell(),
                             "document.querySelector(" + js_string(entry + " [data-field=\"service-timeout\"]") +
                                 ")?.value ?? null",
                             js_string("6000")),
              js_string("6000"))
        << version;
    ASSERT_TRUE(click(shell(), entry + " [data-editor] button[type=\"button\"]"));
  }
}

}  // namespace
}  // namespace norvane_desktop::bridge
