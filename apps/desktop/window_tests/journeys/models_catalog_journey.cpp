// The models area's subscriptions, directory, feed, scan and decision-service pages in the real window:
// a subscription is checked after the page's own confirm step and a browser login is finished with the
// pasted address (which reaches the daemon only through the protected channel); a catalogue address that
// is not http or https stays text; and every one of these pages speaks Chinese with no English left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;

// The stand-in's environment for one journey, taken back when the journey ends.
class CatalogJourneyEnvironment {
 public:
  CatalogJourneyEnvironment(const std::filesystem::path& request_log, const std::string& state) {
    setenv("NORVANE_STANDIN_REQUEST_LOG", request_log.c_str(), 1);
    setenv("NORVANE_STANDIN_STATE", state.c_str(), 1);
  }
  ~CatalogJourneyEnvironment() {
    unsetenv("NORVANE_STANDIN_REQUEST_LOG");
    unsetenv("NORVANE_STANDIN_STATE");
  }
  CatalogJourneyEnvironment(const CatalogJourneyEnvironment&) = delete;
  CatalogJourneyEnvironment& operator=(const CatalogJourneyEnvironment&) = delete;
};

std::string catalog_journey_log(const std::filesystem::path& path) {
  std::ifstream log(path);
  return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
}

class ModelsCatalogJourney : public PageFixture {
 protected:
  // Opens a tab of the models area, clicking its link again until the page shows.
  void open_tab(std::string_view tab) {
    ASSERT_EQ(page_test::open_models_tab(shell(), tab), "true")
        << tab << " "
        << evaluate(shell(),
                    "location.pathname + ' ' + (document.getElementById('content')?.outerHTML ?? "
                    "'').slice(0, 600)")
               .value_or("");
  }
};

TEST_F(ModelsCatalogJourney, ASubscriptionIsCheckedAfterTheConfirmStepAndALoginFinishesWithThePastedAddress) {
  const auto request_log = base_ / "requests.log";
  // The login's steps in turn: the first listing, the start, the status the callback is checked against
  // (its input under the desktop's own prefix), and the completion.
  const std::string pending =
      R"json({"provider":"codex","login_ref":"login-7","status":"pending",)json"
      R"json("authorization_url":"https://auth.example.test/authorize?state=s7",)json"
      R"json("callback_input_candidate":{"candidate_ref":"candidate/subscription-login/7","candidate_revision":1}})json";
  const std::string login_replies =
      R"json({"replies":{"ManageSubscriptionLogin":[)json"
      R"json({"data":{"schema":"norvane.compute-subscription-login/v1","sessions":[]}},)json"
      R"json({"data":{"schema":"norvane.compute-subscription-login/v1","sessions":[)json" +
      pending + R"json(]}},{"data":{"schema":"norvane.compute-subscription-login/v1","sessions":[)json" +
      pending +
      R"json(]}},{"data":{"schema":"norvane.compute-subscription-login/v1","sessions":[{"provider":"codex",)json"
      R"json("login_ref":"login-7","status":"authorized","account_ref":"acct-7",)json"
      R"json("candidate":{"candidate_ref":"cand-7","candidate_revision":1}}]}}]}})json";
  const CatalogJourneyEnvironment environment(request_log, login_replies);
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "models");
  ASSERT_NO_FATAL_FAILURE(open_tab("subscriptions"));

  // The check asks first; nothing reaches the daemon until the user confirms.
  const std::string candidate = "[data-candidate=\"candidate/cpa/codex\"]";
  ASSERT_TRUE(click(shell(), candidate + " [data-action=\"check-subscription\"]"));
  ASSERT_TRUE(wait_for(shell(), candidate + " [data-confirm=\"check-subscription\"]"));
  EXPECT_EQ(catalog_journey_log(request_log).find("\"PreviewSubscriptionCheck\""), std::string::npos);
  window_test::keep_screenshot(shell(), main_window_label, "models-subscription-confirm-en.png");
  ASSERT_TRUE(click(shell(), candidate + " [data-confirm-accept=\"check-subscription\"]"));
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('subscription-check').dataset.checkStatus",
                           "\"verified\""),
            "\"verified\"");
  EXPECT_EQ(text_of(shell(), "#subscription-check [data-fact=\"check-status\"]"),
            "\"Verified: the subscription can be used.\"");
  const auto checked = catalog_journey_log(request_log);
  EXPECT_NE(checked.find("\"PreviewSubscriptionCheck\""), std::string::npos) << checked;
  EXPECT_NE(checked.find("\"ApplySubscriptionCheck\""), std::string::npos) << checked;

  // The verified check is released.
  ASSERT_TRUE(click(shell(), "[data-action=\"release-check\"]"));
  EXPECT_EQ(wait_for_value(shell(), "document.getElementById('subscription-check').dataset.checkStatus",
                           "\"released\""),
            "\"released\"");

  // A login: its page is a link of the desktop's, and the address the browser reached is pasted back.
  ASSERT_TRUE(click(shell(), "[data-action=\"start-login\"]"));
  const std::string login = "[data-login=\"login-7\"]";
  ASSERT_TRUE(wait_for(shell(), login + " a[href=\"https://auth.example.test/authorize?state=s7\"]"));
  window_test::keep_screenshot(shell(), main_window_label, "models-subscription-login-en.png");
  const std::string callback = "http://localhost:1455/auth/callback?code=journey-secret-code&state=s7";
  ASSERT_TRUE(type(shell(), login + " [data-field=\"login-callback\"]", callback));
  ASSERT_TRUE(click(shell(), login + " [data-action=\"submit-callback\"]"));
  EXPECT_TRUE(wait_for(shell(), login + "[data-login-status=\"authorized\"]"))
      << text_of(shell(), "#subscription-logins .failure").value_or("");
  const auto logged = catalog_journey_log(request_log);
  EXPECT_NE(logged.find("\"action\":\"callback\""), std::string::npos) << logged;
  EXPECT_EQ(logged.find("journey-secret-code"), std::string::npos) << logged;

  // Forgetting the sign-in asks first, with a destructive button named for it; only that button sends it.
  ASSERT_TRUE(click(shell(), login + " [data-action=\"forget-login\"]"));
  const std::string forget = login + " [data-confirm-accept=\"forget-login\"]";
  ASSERT_TRUE(wait_for(shell(), forget));
  EXPECT_EQ(evaluate(shell(), "(() => { const b = document.querySelector(" + js_string(forget) +
                                  "); return [b.textContent, b.className]; })()"),
            R"(["Forget sign-in","danger"])");
  EXPECT_EQ(catalog_journey_log(request_log).find("\"action\":\"forget\""), std::string::npos);
  ASSERT_TRUE(click(shell(), forget));
  EXPECT_TRUE(pump_until([&] { return catalog_journey_log(request_log).find("\"action\":\"forget\"") != std::string::npos; }));

  switch_language(shell(), "zh");
  ASSERT_NO_FATAL_FAILURE(open_tab("subscriptions"));
  ASSERT_TRUE(wait_for(shell(), candidate));
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "models-subscriptions-zh.png");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

TEST_F(ModelsCatalogJourney, ACatalogueAddressThatIsNotHttpStaysTextAndEveryPageSpeaksChinese) {
  const auto request_log = base_ / "requests.log";
  const std::string state =
      R"json({"data":{"ListModelMetadata":{"snapshot":{"generation":3,"data_revision":41,)json"
      R"json("data_digest":"sha256:7d1a5412"},"records":[{"kind":"model_metadata","key":)json"
      R"json("atlas-7","origin":"website_cache","qualification":"qualified","value":)json"
      R"json({"display_name":"Atlas 7","locator":"javascript:alert(1)",)json"
      R"json("docs":"https://example.invalid/atlas"}}],"total":1,"next_cursor":null,)json"
      R"json("complete":true}}})json";
  const CatalogJourneyEnvironment environment(request_log, state);
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "models");
  ASSERT_NO_FATAL_FAILURE(open_tab("directory"));
  ASSERT_TRUE(click(shell(), "[data-record=\"atlas-7\"] [data-action=\"open-record\"]"));
  ASSERT_TRUE(wait_for(shell(), "#directory-record"));
  EXPECT_EQ(
      evaluate(shell(),
               "[...document.querySelectorAll('#directory-record [data-record-value] [data-supplied]')].some("
               "(element) => element.tagName === 'SPAN' && "
               "element.textContent === 'javascript:alert(1)')"),
      "true");
  EXPECT_EQ(evaluate(shell(),
                     "[...document.querySelectorAll('#directory-record [data-record-value] a')].map("
                     "(link) => link.getAttribute('href'))"),
            "[\"https://example.invalid/atlas\"]");
  window_test::keep_screenshot(shell(), main_window_label, "models-directory-en.png");

  switch_language(shell(), "zh");
  for (const std::string_view tab : {"subscriptions", "scan", "directory", "feed", "decisions"}) {
    ASSERT_NO_FATAL_FAILURE(open_tab(tab));
    // Each page has answered once its first section is no longer loading.
    wait_for_value(shell(), "document.querySelector('[data-page] [data-status=\"loading\"]') === null",
                   "true");
    EXPECT_EQ(misplaced_texts(shell()), "[]") << tab;
    window_test::keep_screenshot(shell(), main_window_label, "models-" + std::string(tab) + "-zh.png");
  }
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
