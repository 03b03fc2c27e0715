// The page's layout and keyboard at the default window size (1200 x 813) and the smallest (755 x 600):
// every page's element boxes (nothing overlaps, no field taller than it needs, a column page's cards span
// its column, a dashboard's first row starts level), the change tracker that floats over the page without
// moving it, and the program's question that holds the keyboard until Escape declines it.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "journey_plan.hpp"
#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using LayoutJourney = PageFixture;

struct LayoutSize {
  int width;
  int height;
};
constexpr LayoutSize layout_sizes[] = {{1200, 813}, {755, 600}};

// What is wrong with the boxes of the page shown: a list of texts, empty when nothing is.
constexpr std::string_view layout_box_faults = R"JS((() => {
  const area = document.querySelector('#content > .area');
  if (!area) return ['no area is shown'];
  const found = [];
  const box = (element) => element.getBoundingClientRect();
  const shown = (element) => {
    const rect = box(element);
    return rect.width > 0 && rect.height > 0 && !element.closest('[hidden], #operation-tracker, #confirmation-layer');
  };
  const name = (element) => element.id || element.getAttribute('data-action') || element.getAttribute('data-field') ||
      (element.textContent || '').trim().slice(0, 30) || element.className || element.tagName;
  const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1 &&
      Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1;
  const apart = (list, what) => {
    for (let i = 0; i < list.length; i += 1) {
      for (let j = i + 1; j < list.length; j += 1) {
        const [a, b] = [list[i], list[j]];
        if (a.contains(b) || b.contains(a)) continue;
        if (overlap(box(a), box(b))) found.push(what + ' ' + name(a) + ' overlaps ' + name(b));
      }
    }
  };
  const controls = [...area.querySelectorAll('button, input, select, a[href]')].filter(shown);
  for (const control of controls) {
    const height = box(control).height;
    if (control.matches('button, input, select') && height >= 60) found.push(name(control) + ' is ' + Math.round(height) + ' px tall');
  }
  apart(controls, 'control');
  const cards = [...area.querySelectorAll('.card')].filter(shown).filter((card) => !card.parentElement.closest('.card'));
  apart(cards, 'card');
  const width = box(area).width;
  if ((area.dataset.layout ?? 'column') === 'column') {
    for (const card of cards) {
      if (box(card).width < width * 0.9) {
        found.push(name(card) + ' is ' + Math.round(box(card).width) + ' px wide in a column of ' + Math.round(width));
      }
    }
  } else if (cards.length > 0) {
    const top = Math.min(...cards.map((card) => box(card).top));
    for (const card of cards) {
      const offset = box(card).top - top;
      if (offset > 0.5 && offset < 40) found.push(name(card) + ' starts ' + Math.round(offset) + ' px below its row');
    }
  }
  return found;
})())JS";

// Every page of every area: the areas and their own pages.
constexpr std::string_view layout_pages[] = {
    "/home",           "/trial",           "/models/sources", "/models/subscriptions", "/models/scan",
    "/models/directory", "/models/feed",   "/models/decisions", "/routing",           "/agents",
    "/agents/tasks",   "/agents/workers", "/sessions",       "/sessions/analysis",    "/settings",
    "/routing/plan/main", "/routing/new",  "/models/sources/new"};

// Pages a click opens: a source's own page, a session's details, Try a model with an agent chosen, and the
// plan editor asking before it disables the plan.
struct LayoutClickedPage {
  std::string_view path;
  std::string_view click;
  std::string_view shows;
};
constexpr LayoutClickedPage layout_clicked_pages[] = {
    {"/models/sources", ".source-heading a", "#source-overview"},
    {"/sessions", "#session-list li a.session-link", ".session-details"},
    {"/trial", "#trial-agents input:not(:disabled)", "#trial-model"},
    {"/routing/edit/plan-main", "#editor-disable", "#editor-disable-confirm"},
};

TEST_F(LayoutJourney, EveryPageKeepsItsBoxesApartAndItsControlsTheirSizeAtBothWindowSizes) {
  DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open());
  for (const auto size : layout_sizes) {
    resize_window(shell(), size.width, size.height);
    for (const std::string_view language : {"en", "zh"}) {
      switch_language(shell(), language);
      for (const auto path : layout_pages) {
        open_path(shell(), path);
        // The page's reads answered, before its boxes are measured.
        wait_until_read(shell());
        const std::string where = std::string(path) + " " + std::to_string(size.width) + " " + std::string(language);
        EXPECT_EQ(evaluate(shell(), layout_box_faults), "[]") << where;
        if (language == "en" || size.width == 755) {
          std::string file = "layout-" + std::to_string(size.width) + "-" + std::string(language) + std::string(path) + ".png";
          for (char& each : file) each = each == '/' ? '-' : each;
          window_test::keep_screenshot(shell(), main_window_label, file);
        }
      }
      for (const auto& page : layout_clicked_pages) {
        open_path(shell(), page.path);
        if (!click(shell(), page.click)) {
          window_test::keep_screenshot(shell(), main_window_label, "layout-not-clickable.png");
          FAIL() << page.click << " " << size.width << " " << language << ": "
                 << evaluate(shell(), "location.pathname + ' ' + document.getElementById('content').innerText")
                        .value_or("");
        }
        ASSERT_TRUE(wait_for(shell(), page.shows)) << page.shows;
        EXPECT_TRUE(settled(shell())) << page.shows;
        EXPECT_EQ(evaluate(shell(), layout_box_faults), "[]") << page.shows << " " << size.width << " " << language;
        std::string file = "layout-" + std::to_string(size.width) + "-" + std::string(language) + "-" +
                           std::string(page.shows.substr(1)) + ".png";
        window_test::keep_screenshot(shell(), main_window_label, file);
      }
      // A directory record opened from the list is brought into view.
      open_path(shell(), "/models/directory");
      if (click(shell(), "[data-directory-records] [data-action=\"open-record\"]")) {
        ASSERT_TRUE(wait_for(shell(), "#directory-record"));
        EXPECT_EQ(wait_for_value(shell(),
                                 "(() => { const top = document.getElementById('directory-record').getBoundingClientRect().top;"
                                 " return top >= 0 && top < innerHeight; })()",
                                 "true"),
                  "true")
            << size.width;
      }
    }
  }
  switch_language(shell(), "en");
}

// Where the plan catalogue starts and how wide it is, as a text to compare (its height follows its own
// content, which the rename changes).
constexpr std::string_view layout_catalog_box =
    "(() => { const r = document.getElementById('plan-catalog').getBoundingClientRect();"
    " return [r.left, r.top, r.width].map(Math.round).join(','); })()";

// The change tracker's words, its position and the catalogue's box, while it shows; null before.
const std::string layout_tracker_shown =
    "(() => { const tracker = document.getElementById('operation-tracker'); if (tracker === null) return null;"
    " return [document.getElementById('tracker-change').textContent, getComputedStyle(tracker).position, " +
    std::string(layout_catalog_box) + "]; })()";

TEST_F(LayoutJourney, TheChangeTrackerFloatsOverThePageWithoutMovingIt) {
  const auto log = base_ / "layout-requests.log";
  PlanCatalogEnvironment environment(journey_plan("Main"), log);
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "routing");
  const std::string plan = "#plan-list li[data-plan=\"plan-a\"]";
  for (const auto size : layout_sizes) {
    resize_window(shell(), size.width, size.height);
    ASSERT_TRUE(wait_for(shell(), plan));
    evaluate(shell(), "document.getElementById('content').scrollTo(0, 0)");
    const auto before = evaluate(shell(), layout_catalog_box);
    const std::string name = "Fast lane " + std::to_string(size.width);
    ASSERT_TRUE(click(shell(), plan + " .plan-rename"));
    ASSERT_TRUE(type(shell(), plan + " .rename-input", name));
    ASSERT_TRUE(click(shell(), plan + " .rename-go"));
    // The tracker names the change in words and sits in the window's corner, over the page. A change the
    // daemon ends at once leaves a few seconds later, so all of it is read as soon as the tracker shows.
    std::optional<std::string> shown;
    ASSERT_TRUE(pump_until([&] {
      shown = evaluate(shell(), layout_tracker_shown);
      return shown && *shown != "null";
    }));
    ASSERT_TRUE(before);
    // Under way it says what is being done, once done what was done; the daemon may have ended it already.
    EXPECT_TRUE(*shown == R"(["Renaming plan Main","fixed",)" + *before + "]" ||
                *shown == R"(["Plan Main was renamed","fixed",)" + *before + "]")
        << *shown << " at " << size.width;
    window_test::keep_screenshot(shell(), main_window_label,
                                 "layout-tracker-" + std::to_string(size.width) + ".png");
    // Once done it says so, and leaves by itself; the page has not moved meanwhile.
    EXPECT_EQ(wait_for_value(shell(), "document.getElementById('operation-tracker')?.dataset.outcome ?? 'gone'",
                             "\"gone\""),
              "\"gone\"");
    EXPECT_EQ(evaluate(shell(), layout_catalog_box), before) << size.width;
  }
}

TEST_F(LayoutJourney, TheProgramsQuestionHoldsTheKeyboardAndEscapeDeclinesIt) {
  ASSERT_NO_FATAL_FAILURE(open());
  go_to(shell(), "settings");
  for (const auto size : layout_sizes) {
    resize_window(shell(), size.width, size.height);
    // Focus starts on a control of the page behind.
    ASSERT_EQ(evaluate(shell(), "(() => { document.querySelector('#content select').focus();"
                                " return document.activeElement.tagName; })()"),
              "\"SELECT\"");
    const auto answer = raise({"Replace the stored key?", "The key is replaced.", "Replace", "Keep"});
    ASSERT_TRUE(shows_confirmation("Replace the stored key?"));
    EXPECT_EQ(wait_for_value(shell(), "document.activeElement?.id ?? null", "\"confirmation-cancel\""),
              "\"confirmation-cancel\"");
    window_test::keep_screenshot(shell(), main_window_label,
                                 "layout-question-" + std::to_string(size.width) + ".png");
    const std::string inside = "document.getElementById('confirmation').contains(document.activeElement)";
    for (int tab = 0; tab < 5; ++tab) {
      press_key(tab % 2 == 0 ? GDK_KEY_Tab : GDK_KEY_ISO_Left_Tab, tab % 2 == 1);
      press_key(GDK_KEY_Tab);
      EXPECT_EQ(wait_for_value(shell(), inside, "true"), "true") << tab;
    }
    press_key(GDK_KEY_Escape);
    ASSERT_TRUE(pump_until([&] { return answer->has_value(); }));
    EXPECT_FALSE(**answer);
    EXPECT_EQ(wait_for_value(shell(), "document.getElementById('confirmation-layer').hidden", "true"), "true");
    // Focus is back where it was.
    EXPECT_EQ(wait_for_value(shell(), "document.activeElement?.tagName ?? null", "\"SELECT\""), "\"SELECT\"");
  }
}

TEST_F(LayoutJourney, DeletingASourceAsksInItsOwnWordsAndEscapeCancelsIt) {
  DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open());
  for (const auto size : layout_sizes) {
    resize_window(shell(), size.width, size.height);
    open_path(shell(), "/models/sources");
    const std::string source = ".source-list > li:first-child";
    ASSERT_TRUE(click(shell(), source + " [data-action=\"delete\"]"));
    const std::string apply = source + " .save-flow[data-removal] [data-action=\"apply-save\"]";
    ASSERT_TRUE(wait_for(shell(), apply));
    EXPECT_EQ(evaluate(shell(), "(() => { const b = document.querySelector(" + js_string(apply) +
                                    "); return [b.textContent, b.className]; })()"),
              R"(["Delete source","danger"])");
    EXPECT_EQ(evaluate(shell(), "document.querySelector(" + js_string(source + " .removal-question") +
                                    ")?.textContent.startsWith('Delete source ') ?? false"),
              "true");
    EXPECT_EQ(evaluate(shell(), "document.querySelector(" + js_string(source + " .save-changes") + ") === null"),
              "true");
    EXPECT_EQ(evaluate(shell(), layout_box_faults), "[]") << size.width;
    // Focus waits on Cancel; Escape cancels and nothing is removed.
    EXPECT_EQ(wait_for_value(shell(), "document.activeElement?.dataset.action ?? null", "\"cancel-save\""),
              "\"cancel-save\"");
    window_test::keep_screenshot(shell(), main_window_label,
                                 "layout-delete-source-" + std::to_string(size.width) + ".png");
    press_key(GDK_KEY_Escape);
    EXPECT_EQ(wait_for_value(shell(), "document.querySelector(" + js_string(source + " .save-flow") + ") === null",
                             "true"),
              "true");
    EXPECT_EQ(evaluate(shell(), "document.querySelectorAll('#operation-tracker').length"), "0");
  }
}

TEST_F(LayoutJourney, EnterSendsTheFormItIsTypedIn) {
  DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open());
  open_path(shell(), "/models/sources");
  const std::string source = ".source-list > li:first-child";
  ASSERT_TRUE(click(shell(), source + " [data-action=\"rename\"]"));
  ASSERT_TRUE(type(shell(), source + " .rename-field", "Alpha renamed"));
  evaluate(shell(), "document.querySelector(" + js_string(source + " .rename-field") + ").focus()");
  press_key(GDK_KEY_Return);
  // The rename's preview opens, as a click on its button does.
  EXPECT_TRUE(wait_for(shell(), source + " .save-flow"));
  EXPECT_EQ(evaluate(shell(), "document.querySelector(" + js_string(source + " .rename-field") + ") === null"), "true");
  // A field outside a form: Enter asks the question of its group's Save, as a click on Save does.
  open_path(shell(), "/settings");
  ASSERT_TRUE(type(shell(), "#worker-limit", "7"));
  evaluate(shell(), "document.getElementById('worker-limit').focus()");
  press_key(GDK_KEY_Return);
  EXPECT_TRUE(wait_for(shell(), "#worker-save-confirm"));
}

}  // namespace
}  // namespace norvane_desktop::bridge
