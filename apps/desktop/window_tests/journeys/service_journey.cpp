// The local service stops or stalls under an open page: one banner says so in words across every area, the
// cards wait quietly under it, and the page comes back by itself (a stall) or through Restart Norvane (a
// daemon that died), reading every area again.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "norvane/product_session/session.hpp"
#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using namespace std::chrono_literals;

// The daemon the desktop started beside itself.
pid_t the_daemon() {
  const auto daemons = window_test::children_named("norvaned");
  return daemons.size() == 1 ? daemons.front() : -1;
}

// Generous: the verdicts wait for what the page shows, never for how fast it shows it.
constexpr auto patience = page_wait;

::testing::AssertionResult shows(Shell& shell, std::string_view script) {
  return wait_until_true(shell, script, script);
}

std::string banner_is(std::string_view reason) {
  return "document.querySelector('#service-banner')?.dataset.reason === " + js_string(reason);
}

// The area is drawn with what it read: no banner, no card waiting for the service, no failure, nothing
// loading.
constexpr std::string_view area_read = R"JS((() => {
  const content = document.getElementById('content');
  return content.querySelector('.area, section') !== null && document.getElementById('service-banner') === null &&
    content.querySelector('[data-kind="service_wait"], .failure') === null &&
    ![...content.querySelectorAll('p')].some((p) => p.textContent === 'Loading…');
})())JS";

// After a stall the page comes back with one click at most. A stall that lands inside a protected step
// outlasts that step's short wait for its acknowledgement, and the connection for protected steps is then
// lost until the banner's Recover reads the late acknowledgement; the cards whose step failed for it are
// read again then.
::testing::AssertionResult comes_back(Shell& shell) {
  const std::string settled =
      "(() => { const reason = document.querySelector('#service-banner')?.dataset.reason; "
      "return reason === undefined || reason === 'banner_recovery_required'; })()";
  if (auto settling = shows(shell, settled); !settling) return settling;
  if (evaluate(shell, banner_is("banner_recovery_required")) == std::optional<std::string>("true")) {
    std::fprintf(stderr, "the stall caught a protected step: recovering through the banner\n");
    if (auto recovered = click(shell, "#recover-connection"); !recovered) return recovered;
  }
  return shows(shell,
               "document.querySelector('#service-banner') === null && "
               "document.querySelector('#content .failure') === null");
}

constexpr const char* every_area[] = {"home", "trial", "models", "routing", "agents", "sessions", "settings"};

class ServiceJourney : public PageFixture {
 protected:
  // The desktop as `open` starts it, with a restart that only records that it was asked for: in the real
  // program the process runs its own executable again.
  void open_restartable(lifecycle::startup::ResidentStart start = bootstrap::resident_session::start_beside_self) {
    open_with({.resident_start = std::move(start), .restart = [this] { restarted_ = true; }});
  }

  bool restarted_ = false;
};

// SIGKILL under the open page: the banner with the way back, Home's cards waiting and no raw code; Settings
// no longer calls the listener ready; both languages. Restart Norvane ends this program for a new one, which
// reads every area again.
TEST_F(ServiceJourney, AKilledDaemonShowsOneBannerAndRestartReadsEveryAreaAgain) {
  const DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open_restartable());
  go_to(shell(), "home");
  ASSERT_TRUE(wait_for(shell(), "#home-agents li[data-agent=\"agent_codex_desktop\"]"));
  ASSERT_TRUE(wait_for(shell(), "#recent-sessions li[data-session=\"sess-001\"]"));
  const pid_t daemon = the_daemon();
  ASSERT_GT(daemon, 0);

  const auto killed = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(daemon, SIGKILL), 0);
  ASSERT_TRUE(shows(shell(), banner_is("banner_service_stopped")));
  const auto shown_after =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
  std::fprintf(stderr, "the banner showed %lld ms after the daemon was killed\n",
               static_cast<long long>(shown_after.count()));

  EXPECT_EQ(
      text_of(shell(), "#service-banner p"),
      js_string("The local service has stopped, so Norvane cannot read or change your agents, models and "
                "plans. Restart Norvane to start it again."));
  EXPECT_EQ(wait_for_text(shell(), "#service-chip", "Service stopped"), "\"Service stopped\"");
  // Every card that read from the service waits quietly; none keeps what it read before.
  EXPECT_TRUE(shows(shell(),
                    "document.querySelector('#home-agents li[data-agent]') === null && "
                    "document.querySelector('#recent-sessions li[data-session]') === null"));
  EXPECT_TRUE(wait_for(shell(), "#home-agents [data-kind=\"service_wait\"]"));
  EXPECT_TRUE(wait_for(shell(), "#setup-checklist li[data-step=\"service\"][data-state=\"stopped\"]"));
  EXPECT_EQ(evaluate(shell(),
                     "document.querySelector('#setup-checklist li[data-step=\"service\"] button') === null"),
            "true");
  EXPECT_EQ(evaluate(shell(), "document.querySelectorAll('#content .failure').length"), "0");
  EXPECT_EQ(
      evaluate(shell(), "/transport_unavailable|RESIDENT_RESTART_REQUIRED/.test(document.body.innerText)"),
      "false");
  window_test::keep_screenshot(shell(), main_window_label, "service-stopped-en.png");

  go_to(shell(), "settings");
  EXPECT_EQ(wait_for_value(shell(), fact_text("gateway-listener", "listener-ready"), "\"No\""), "\"No\"");
  EXPECT_TRUE(shows(shell(), banner_is("banner_service_stopped")));
  window_test::keep_screenshot(shell(), main_window_label, "service-stopped-settings-en.png");

  switch_language(shell(), "zh");
  go_to(shell(), "home");
  EXPECT_EQ(
      wait_for_text(
          shell(), "#service-banner p",
          "本地服务已停止，Norvane 无法读取或更改你的 Agent、模型和方案。请重新启动 Norvane 以再次启动它。"),
      js_string(
          "本地服务已停止，Norvane 无法读取或更改你的 Agent、模型和方案。请重新启动 Norvane 以再次启动它。"));
  EXPECT_EQ(wait_for_text(shell(), "#service-chip", "服务已停止"), "\"服务已停止\"");
  EXPECT_EQ(misplaced_texts(shell()), "[]");
  window_test::keep_screenshot(shell(), main_window_label, "service-stopped-zh.png");
  // At the smallest window the banner's way back stays in reach.
  resize_window(shell(), 755, 600);
  EXPECT_TRUE(
      shows(shell(),
            "(() => { const box = document.getElementById('restart-desktop')?.getBoundingClientRect(); "
            "return !!box && box.right <= innerWidth && box.bottom <= innerHeight; })()"));
  window_test::keep_screenshot(shell(), main_window_label, "service-stopped-small-zh.png");
  switch_language(shell(), "en");
  go_to(shell(), "home");
  window_test::keep_screenshot(shell(), main_window_label, "service-stopped-small-en.png");
  resize_window(shell(), 1200, 813);

  // The way back: one click. The program ends as a restart does, and the new one reads every area again.
  ASSERT_TRUE(click(shell(), "#restart-desktop"));
  ASSERT_TRUE(pump_until([&] { return application_->state().startup->exit_requested.load(); }, patience));
  application_->run();
  EXPECT_TRUE(restarted_);
  application_.reset();

  ASSERT_NO_FATAL_FAILURE(open());
  for (const char* area : every_area) {
    go_to(shell(), area);
    EXPECT_TRUE(shows(shell(), area_read)) << area;
  }
  go_to(shell(), "home");
  EXPECT_TRUE(wait_for(shell(), "#home-agents li[data-agent=\"agent_codex_desktop\"]"));
  EXPECT_TRUE(wait_for(shell(), "#setup-checklist li[data-step=\"service\"][data-state=\"done\"]"));
}

// The daemon stopped (SIGSTOP) as soon as it started, so the page's first load meets it stalled: the cards
// wait under the "not answering" banner
// and the checklist says so; after SIGCONT every card comes back by itself, without Refresh. Calls get a few
// seconds here instead of thirty, so that a stopped daemon fails them sooner; the page reads again whatever
// failed, so a slow answer after the stall cannot decide the verdict.
TEST_F(ServiceJourney, CardsThatFailedInAStallComeBackByThemselves) {
  const DemoStateFile demo;
  // The start runs on a task of the desktop's, and again on a restart: it shares what it found.
  const auto stopped = std::make_shared<std::atomic<pid_t>>(-1);
  ASSERT_NO_FATAL_FAILURE(
      open_restartable([stopped](lifecycle::startup::StartArguments& arguments) -> lifecycle::startup::StartResult {
        auto session = bootstrap::resident_session::start_beside_self(arguments);
        if (!session) return session;
        auto* product = (*session)->product_session();
        if (product != nullptr) {
          product->client = norvane_client_core::Client(product->client).with_timeout_for_testing(5s);
        }
        const pid_t daemon = the_daemon();
        if (daemon > 0) ::kill(daemon, SIGSTOP);
        stopped->store(daemon);
        return session;
      }));
  const pid_t daemon = stopped->load();
  ASSERT_GT(daemon, 0);
  follow_link_to(shell(), "home");

  EXPECT_TRUE(shows(shell(), banner_is("banner_service_not_answering")));
  EXPECT_TRUE(wait_for(shell(), "#home-agents [data-kind=\"service_wait\"]"));
  EXPECT_TRUE(wait_for(shell(), "#recent-sessions [data-kind=\"service_wait\"]"));
  EXPECT_TRUE(wait_for(shell(), "#home-usage [data-kind=\"service_wait\"]"));
  EXPECT_TRUE(wait_for(shell(), "#setup-checklist li[data-step=\"service\"][data-state=\"not_answering\"]"));
  EXPECT_EQ(evaluate(shell(),
                     "document.querySelector('#setup-checklist li[data-step=\"service\"] button') === null"),
            "true");
  EXPECT_EQ(wait_for_text(shell(), "#service-chip", "Service not answering"), "\"Service not answering\"");
  window_test::keep_screenshot(shell(), main_window_label, "service-not-answering-en.png");

  ASSERT_EQ(::kill(daemon, SIGCONT), 0);
  EXPECT_TRUE(shows(shell(), "document.querySelector('#service-banner') === null"));
  EXPECT_TRUE(pump_until(
      [&] {
        return evaluate(shell(),
                        "document.querySelector('#home-agents li[data-agent=\"agent_codex_desktop\"]') !== "
                        "null") == "true";
      },
      patience));
  EXPECT_TRUE(wait_for(shell(), "#recent-sessions li[data-session=\"sess-001\"]"));
  EXPECT_EQ(wait_for_text(shell(), "#home-usage [data-fact=\"estimated_cost\"]", "$12.15"), "\"$12.15\"");
  EXPECT_TRUE(wait_for(shell(), "#setup-checklist li[data-step=\"service\"][data-state=\"done\"]"));
  EXPECT_TRUE(shows(shell(), area_read));
}

// A daemon stopped (SIGSTOP) under the open page: a few seconds into the shell's waiting read, long before
// that read's own deadline, the banner, the chip and Home's checklist say the service is slow to answer, in
// both languages; once it answers again the banner goes (by itself, or through Recover when the stall
// caught a protected step).
TEST_F(ServiceJourney, AStalledDaemonIsSaidToBeSlowLongBeforeItsReadsRunOut) {
  const DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "home");
  ASSERT_TRUE(wait_for(shell(), "#setup-checklist li[data-step=\"service\"][data-state=\"done\"]"));
  const pid_t daemon = the_daemon();
  ASSERT_GT(daemon, 0);
  for (const std::string_view language : {"en", "zh"}) {
    switch_language(shell(), language);
    ASSERT_TRUE(shows(shell(), "document.querySelector('#service-banner') === null"));
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    // The reads wait thirty seconds for their answer; the page says why nothing comes before that.
    EXPECT_TRUE(shows(shell(), banner_is("banner_service_slow") + " && document.getElementById('service-chip')"
                                                                    ".dataset.state === 'slow'"));
    EXPECT_TRUE(wait_for(shell(), "#setup-checklist li[data-step=\"service\"][data-state=\"slow\"]"));
    window_test::keep_screenshot(shell(), main_window_label, "service-slow-" + std::string(language) + ".png");
    // Judged while the reads still wait for the stopped service: how the page says so is what is looked at.
    if (language == "zh") {
      EXPECT_EQ(evaluate(shell(), english_outside_supplied), "[]");
    }
    ASSERT_EQ(::kill(daemon, SIGCONT), 0);
    ASSERT_TRUE(comes_back(shell()));
  }
  switch_language(shell(), "en");
}

}  // namespace
}  // namespace norvane_desktop::bridge
