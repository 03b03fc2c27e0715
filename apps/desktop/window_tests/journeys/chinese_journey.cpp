// Every page of every area in Chinese, on the demo state: once a page has settled, no English word is left
// outside the user's and the daemon's own values, no code or id outside the Details fold (the check of
// page_fixture.hpp), and no JSON, null or epoch number either.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "page_fixture.hpp"

namespace norvane_desktop::bridge {
namespace {

using namespace page_test;
using ChineseJourney = PageFixture;

// The pages of the areas, by path; the pages of one record use an id of the demo state.
constexpr std::string_view chinese_journey_pages[] = {
    "/home",
    "/trial",
    "/models/sources",
    "/models/subscriptions",
    "/models/scan",
    "/models/directory",
    "/models/feed",
    "/models/decisions",
    "/routing",
    "/routing/new",
    "/routing/edit/plan-main",
    "/routing/plan/plan-main",
    "/agents",
    "/agents/tasks",
    "/agents/workers",
    "/sessions",
    "/sessions/sess-001",
    "/sessions/analysis",
    "/settings",
};

constexpr std::string_view analysis_views[] = {"conversations", "routing", "switches", "cost_ranking",
                                               "savings_summary"};

// Opens a page as the page's own links do, then waits until it has settled.
void open_page(Shell& shell, std::string_view path) {
  evaluate(shell, "(() => { history.pushState(null, '', " + js_string(path) +
                      "); dispatchEvent(new Event('norvane-route')); return true; })()");
  wait_for_value(shell, "location.pathname", js_string(path));
  EXPECT_TRUE(settled(shell)) << path;
}

// Raw records a view should never show: JSON, null, epoch milliseconds.
constexpr std::string_view raw_records_outside_fold = R"JS((() => {
  const found = [];
  const walker = document.createTreeWalker(document.getElementById('content'), NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    const owner = walker.currentNode.parentElement;
    if (!owner || owner.closest('details.details-fold, [hidden], input, textarea')) continue;
    const text = walker.currentNode.textContent;
    if (/\bnull\b|[{[]"|\b1[0-9]{12}\b/.test(text)) found.push(text.trim());
  }
  return found;
})())JS";

// Lines the page composes of a label and a value ("程序：…", "Orion：没有可用的密钥"): an ASCII colon, comma or
// question mark next to a Chinese character, or ASCII parentheses around Chinese words, read as a typo, however
// the line was put together. Parentheses around a Latin name or id ("Atlas 7 (atlas-7) 来自…") are its own.
constexpr std::string_view ascii_marks_beside_chinese = R"JS((() => {
  const cjk = '\\p{Script=Han}\\u3000-\\u303f\\uff00-\\uffef';
  const beside = new RegExp(`[${cjk}]\\s*[?:,]|[?:,]\\s*[${cjk}]|\\(\\s*[${cjk}]|[${cjk}]\\s*\\)`, 'u');
  const found = [];
  for (const line of document.getElementById('content').querySelectorAll('li, p, dd, dt, td, th, label, h2, h3, h4, legend')) {
    if (line.closest('details.details-fold, [hidden]')) continue;
    const text = line.textContent.trim();
    if (beside.test(text)) found.push(text);
  }
  return found;
})())JS";

std::string failures_on(Shell& shell, std::string_view page) {
  std::string failures;
  const auto english = misplaced_texts(shell);
  if (english != "[]") failures += std::string(page) + " English: " + english + "\n";
  const auto raw = evaluate(shell, raw_records_outside_fold);
  if (raw != "[]") failures += std::string(page) + " raw: " + raw.value_or("(no answer)") + "\n";
  const auto marks = evaluate(shell, ascii_marks_beside_chinese);
  if (marks != "[]") failures += std::string(page) + " ASCII marks: " + marks.value_or("(no answer)") + "\n";
  return failures;
}

// The characters past Latin (CJK and its punctuation) in the title bar, the navigation, the language list and
// the first heading of the area shown, each once, as code points.
constexpr std::string_view chinese_characters_shown = R"JS((() => {
  const texts = ['#title-bar', '#navigation', '#content h1', '#content h2']
    .map((selector) => document.querySelector(selector)?.textContent ?? '');
  const characters = new Set([...texts.join('')].filter((character) => character.codePointAt(0) >= 0x2e80));
  return [...characters].map((character) => character.codePointAt(0));
})())JS";

// The installed font families with a glyph for each of `characters`. WebKit draws a character no installed
// font has as a box, so an empty answer means the text shows as boxes.
std::vector<std::string> families_covering(const std::vector<FcChar32>& characters) {
  FcCharSet* wanted = FcCharSetCreate();
  for (const FcChar32 character : characters) FcCharSetAddChar(wanted, character);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcObjectSet* members = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, members);
  std::vector<std::string> families;
  for (int index = 0; fonts != nullptr && index < fonts->nfont; ++index) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(fonts->fonts[index], FC_FAMILY, 0, &family) == FcResultMatch) {
      families.emplace_back(reinterpret_cast<const char*>(family));
    }
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(members);
  FcPatternDestroy(pattern);
  FcCharSetDestroy(wanted);
  return families;
}

TEST_F(ChineseJourney, ChineseTextHasGlyphsToShowIt) {
  ASSERT_TRUE(FcInit());
  ASSERT_NO_FATAL_FAILURE(open());
  switch_language(shell(), "zh");
  go_to(shell(), "home");
  wait_until_read(shell());
  const auto shown = evaluate(shell(), chinese_characters_shown);
  ASSERT_TRUE(shown.has_value());
  std::vector<FcChar32> characters;
  const boost::json::value parsed = boost::json::parse(*shown);
  for (const auto& each : parsed.as_array()) {
    characters.push_back(static_cast<FcChar32>(each.to_number<std::uint32_t>()));
  }
  // The headings and the navigation are Chinese: were they not, the check below would prove nothing.
  ASSERT_GT(characters.size(), 10u) << *shown;
  EXPECT_FALSE(families_covering(characters).empty())
      << "no installed font has glyphs for the Chinese page; it shows boxes (" << *shown << ")";
}

TEST_F(ChineseJourney, EveryPageSpeaksChineseOnTheDemoState) {
  const DemoStateFile demo;
  ASSERT_NO_FATAL_FAILURE(open());
  switch_language(shell(), "zh");
  std::string failures;
  for (const auto page : chinese_journey_pages) {
    open_page(shell(), page);
    failures += failures_on(shell(), page);
    std::string file(page.substr(1));
    for (char& each : file) each = each == '/' ? '-' : each;
    window_test::keep_screenshot(shell(), main_window_label, "zh-" + file + ".png");
  }
  open_page(shell(), "/sessions/analysis");
  for (const auto view : analysis_views) {
    choose(shell(), "#analysis-view", view);
    EXPECT_TRUE(settled(shell())) << view;
    failures += failures_on(shell(), "/sessions/analysis " + std::string(view));
  }
  EXPECT_EQ(failures, "");
  EXPECT_EQ(evaluate(shell(), "document.documentElement.dataset.policyViolations"), "\"0\"");
}

}  // namespace
}  // namespace norvane_desktop::bridge
