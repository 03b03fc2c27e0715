// The window at its minimum size (755 x 600): the start-up screen, the service banner and every area with
// its own pages stay usable. The document never scrolls sideways, and every control shown (the
// navigation, the title bar's, each area's buttons, links and fields) can be scrolled into view and then
// lies inside the window, not cut off and not covered by something else.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <boost/json/parse.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using MinSizeJourney = PageFixture;

constexpr int min_size_width = 755;
constexpr int min_size_height = 600;

// What is out of reach in the page as it is shown now: a list of texts, empty when everything is usable.
constexpr std::string_view min_size_out_of_reach = R"JS((() => {
  const root = document.documentElement;
  const content = document.getElementById('content');
  const width = root.clientWidth;
  const height = root.clientHeight;
  const found = [];
  if (root.scrollWidth > width) found.push('the document is ' + root.scrollWidth + ' px wide');
  if (content && content.scrollWidth > content.clientWidth) found.push('the area is ' + content.scrollWidth + ' px wide');
  const name = (control) => control.id || control.getAttribute('data-area') || control.className ||
      (control.textContent || '').trim().slice(0, 30) || control.tagName;
  // A box the user cannot scroll (its overflow hidden or clipped) that had to move to show the control.
  const fixedBoxMoved = (control) => {
    for (let box = control.parentElement; box; box = box.parentElement) {
      const style = getComputedStyle(box);
      const moved = (box.scrollTop !== 0 && /hidden|clip/.test(style.overflowY)) ||
          (box.scrollLeft !== 0 && /hidden|clip/.test(style.overflowX));
      if (moved) {
        box.scrollTo(0, 0);
        return true;
      }
    }
    return false;
  };
  for (const control of document.querySelectorAll('button, a[href], input, select, textarea, summary')) {
    const first = control.getBoundingClientRect();
    if (first.width === 0 || first.height === 0 || control.closest('[hidden]')) continue;
    control.scrollIntoView({ block: 'center', inline: 'center' });
    const box = control.getBoundingClientRect();
    if (fixedBoxMoved(control)) {
      found.push(name(control) + ' is out of sight in a box that does not scroll');
      continue;
    }
    if (box.left < -0.5 || box.top < -0.5 || box.right > width + 0.5 || box.bottom > height + 0.5) {
      found.push(name(control) + ' at ' + [box.left, box.top, box.right, box.bottom].map(Math.round).join(','));
      continue;
    }
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    if (hit === null || !(control.contains(hit) || hit.contains(control) || hit.control === control)) {
      found.push(name(control) + ' covered by ' + (hit ? hit.id || hit.className || hit.tagName : 'nothing'));
    }
  }
  window.scrollTo(0, 0);
  content?.scrollTo(0, 0);
  return found;
})())JS";

// The paths of an area's own pages, from the area's own navigation, beside the page shown.
constexpr std::string_view min_size_area_pages = R"JS((() => {
  const paths = [...document.querySelectorAll('#content > .area > nav a[href]')].map((link) => link.getAttribute('href'));
  return [...new Set(paths)].filter((path) => path !== location.pathname);
})())JS";

// The window's view, made as small as the window may be.
void min_size_shrink(Shell& shell) { resize_window(shell, min_size_width, min_size_height); }

constexpr std::string_view min_size_areas[] = {"home",   "trial",    "models",  "routing",
                                               "agents", "sessions", "settings"};

// Pages an area opens from a button of its own rather than from its tabs: the button, in each area.
struct MinSizeButtonPage {
  std::string_view area;
  std::string_view button;
};
constexpr MinSizeButtonPage min_size_button_pages[] = {
    {"models", "button[data-action=\"add-connection\"]"},
    {"routing", "#plan-new"},
    {"sessions", "#session-list li a.session-link"},
};

TEST_F(MinSizeJourney, EveryAreaIsUsableAtTheMinimumSize) {
  DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open());
  min_size_shrink(shell());
  for (const auto area : min_size_areas) {
    go_to(shell(), area);
    // The area's reads answered, before its controls are measured.
    wait_until_read(shell());
    EXPECT_EQ(evaluate(shell(), min_size_out_of_reach), "[]") << area;
    window_test::keep_screenshot(shell(), main_window_label, "min-size-" + std::string(area) + ".png");
    const auto pages = evaluate(shell(), min_size_area_pages).value_or("[]");
    const auto list = boost::json::parse(pages);
    for (const auto& page : list.as_array()) {
      const std::string path(page.as_string());
      evaluate(shell(), "(() => { document.querySelector('#content > .area > nav a[href=\"" + path +
                            "\"]').click(); return true; })()");
      wait_for_value(shell(), "location.pathname", js_string(path));
      wait_until_read(shell());
      EXPECT_EQ(evaluate(shell(), min_size_out_of_reach), "[]") << path;
    }
    for (const auto& page : min_size_button_pages) {
      if (page.area != area) continue;
      go_to(shell(), area);
      wait_until_read(shell());
      ASSERT_TRUE(click(shell(), page.button));
      wait_for_value(shell(), "location.pathname === '/" + std::string(area) + "'", "false");
      wait_until_read(shell());
      EXPECT_EQ(evaluate(shell(), min_size_out_of_reach), "[]") << page.button;
      window_test::keep_screenshot(shell(), main_window_label, "min-size-" + std::string(area) + "-page.png");
    }
  }
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

TEST_F(MinSizeJourney, TheStartUpScreenIsUsableAtTheMinimumSize) {
  // A failed start: the start-up screen takes the place of the areas.
  ASSERT_NO_FATAL_FAILURE(
      open([](lifecycle::startup::StartArguments&) -> lifecycle::startup::StartResult {
        return std::unexpected(bootstrap::StartFailure(bootstrap::StartFailureKind::daemon_storage_locked));
      }));
  min_size_shrink(shell());
  for (const std::string_view language : {"en", "zh"}) {
    switch_language(shell(), language);
    go_to(shell(), "home");
    ASSERT_EQ(
        wait_for_value(shell(), "document.getElementById('startup')?.dataset.state ?? null", "\"failed\""),
        "\"failed\"");
    EXPECT_EQ(evaluate(shell(), min_size_out_of_reach), "[]") << language;
    window_test::keep_screenshot(shell(), main_window_label,
                                 "min-size-startup-" + std::string(language) + ".png");
  }
}

TEST_F(MinSizeJourney, TheServiceBannerLeavesTheAreasUsableAtTheMinimumSize) {
  // A daemon that another desktop started and left running: this one adopts it, and the banner says that
  // Norvane must be restarted.
  std::filesystem::create_directories(root());
  std::filesystem::permissions(root(), std::filesystem::perms::owner_all);
  const auto daemon = bootstrap::daemon_executable_beside_self();
  ASSERT_TRUE(daemon);
  auto earlier = bootstrap::open_resident(root(), *daemon, std::make_shared<std::atomic<bool>>(false),
                                          native_diagnostics::NativeDiagnostics{}, std::nullopt);
  ASSERT_TRUE(earlier) << earlier.error();
  earlier->host_lock.reset();
  ASSERT_NO_FATAL_FAILURE(open());
  min_size_shrink(shell());
  for (const std::string_view language : {"en", "zh"}) {
    switch_language(shell(), language);
    for (const auto area : {"home", "settings"}) {
      go_to(shell(), area);
      ASSERT_TRUE(wait_for(shell(), "#service-banner[data-reason=\"banner_not_owned\"]")) << area;
      EXPECT_EQ(evaluate(shell(), min_size_out_of_reach), "[]") << area << " " << language;
    }
    window_test::keep_screenshot(shell(), main_window_label,
                                 "min-size-banner-" + std::string(language) + ".png");
  }
}

}  // namespace
}  // namespace norvane_desktop::bridge
