// The page in the real window under Xvfb, against the stand-in daemon that the desktop starts beside
// itself: the fixture that opens it, and the small driver the page tests and journeys act through (go to
// an area, click, type, choose, wait for an element, read a text).
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/desktop/bridge/context.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/run.hpp"
#include "norvane/product_session/web_confirmation.hpp"
#include "window_test_support.hpp"

namespace norvane_desktop::bridge::page_test {

using window_test::pump_until;

// The JSON answer of a script run in the main window's page.
inline std::optional<std::string> evaluate(Shell& shell, std::string_view script) {
  return window_test::evaluate(shell, main_window_label, script);
}

// `text` as a script's string literal.
inline std::string js_string(std::string_view text) {
  return boost::json::serialize(boost::json::value(boost::json::string_view(text.data(), text.size())));
}

// The script's JSON answer once it equals `expected`; the last answer otherwise.
inline std::optional<std::string> wait_for_value(Shell& shell, std::string_view script,
                                                 std::string_view expected,
                                                 std::chrono::milliseconds limit = window_test::default_wait) {
  std::optional<std::string> answer;
  pump_until(
      [&] {
        answer = evaluate(shell, script);
        return answer == expected;
      },
      limit);
  return answer;
}

// A fact of a section, as the page shows it; null while the section has none.
inline std::string fact_text(std::string_view section, std::string_view fact) {
  return "document.querySelector('#" + std::string(section) + " [data-fact=\"" + std::string(fact) +
         "\"]')?.textContent ?? null";
}

// Opens a tab of the models area, clicking its link again until the page shows; "true" once it does.
inline std::optional<std::string> open_models_tab(Shell& shell, std::string_view tab) {
  const std::string page = js_string("[data-page=\"" + std::string(tab) + "\"]");
  const std::string link = js_string("#content a[data-tab=\"" + std::string(tab) + "\"]");
  return wait_for_value(shell,
                        "(() => { if (document.querySelector(" + page + ")) return true; " +
                            "document.querySelector(" + link + ")?.click(); return false; })()",
                        "true");
}

// What the page shows, for a failure message: where it is, the area's heading, the service banner and the
// first failure line.
constexpr std::string_view page_state_script = R"JS((() => {
  const text = (element) => element ? element.textContent.trim().replace(/\s+/g, ' ').slice(0, 200) : null;
  return {path: location.pathname, area: document.getElementById('content')?.dataset.area ?? null,
          heading: text(document.querySelector('#content h1, #content h2')),
          banner: text(document.getElementById('service-banner')),
          banner_reason: document.getElementById('service-banner')?.dataset.reason ?? null,
          failure: text(document.querySelector('#content .failure, #confirmation-layer:not([hidden]) .failure'))};
})())JS";

inline std::string page_state(Shell& shell) {
  return evaluate(shell, page_state_script).value_or("no answer from the page");
}

// How long the page tests wait for something the page does: a loaded two-core machine running the
// sanitized desktop beside other tests can take tens of seconds to draw an area.
constexpr std::chrono::seconds page_wait{90};

// Whether the page says that it is loading something, in either language, where the user sees it.
constexpr std::string_view page_loading = "/Loading…|正在加载…/.test(document.body.innerText)";

// One look at whether the page has settled: "true" once none of its reads and commands is under way (the
// count the page keeps on its root element), no line of it says that it is loading, and both stayed so
// while the page went twice through a frame and the tasks queued behind it. Those two rounds let the work
// the last answers set going run first (an effect that runs after the frame and starts the next read, a
// title passed up from a card): had it started a read, the count would have moved, and the look starts
// over. The page's background refreshes are not counted, so a page that polls still comes to rest.
// The rounds are taken by the page's own frames, or after a tenth of a second where it draws none (as the
// page's framework itself does then), never by a time the test guesses.
constexpr std::string_view page_settled_script = R"JS((() => {
  const root = document.documentElement;
  // A view whose code is still being fetched says so with aria-busy and shows nothing yet.
  const loading = /Loading…|正在加载…/.test(document.body.innerText) || document.querySelector('[aria-busy="true"]') !== null;
  const quiet = root.dataset.inFlight === '0' && !loading;
  let look = window.__norvaneSettling;
  if (look !== undefined && (!quiet || look.moved)) {
    look.end();
    look = window.__norvaneSettling = undefined;
  }
  if (!quiet) return false;
  if (look !== undefined) {
    if (look.rounds < 2) return false;
    look.end();
    window.__norvaneSettling = undefined;
    return true;
  }
  look = { rounds: 0, moved: false, ended: false };
  const observer = new MutationObserver(() => { look.moved = true; });
  observer.observe(root, { attributes: true, attributeFilter: ['data-in-flight'] });
  look.end = () => { look.ended = true; observer.disconnect(); };
  const round = () => {
    let taken = false;
    const next = () => {
      if (taken) return;
      taken = true;
      setTimeout(() => {
        if (look.ended) return;
        look.rounds += 1;
        if (look.rounds < 2) round();
      }, 0);
    };
    requestAnimationFrame(next);
    setTimeout(next, 100);
  };
  round();
  window.__norvaneSettling = look;
  return false;
})())JS";

// Waits until the page has settled (see above), with the long limit; a failure says what was still under
// way and what the page showed. Every look at what a page shows goes through here first, so that no test
// judges a page that is still reading.
inline ::testing::AssertionResult settled(Shell& shell) {
  if (wait_for_value(shell, page_settled_script, "true", page_wait) == std::optional<std::string>("true"))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the page did not settle in " << page_wait.count() << " s: "
         << evaluate(shell, "document.documentElement.dataset.inFlight ?? 'no'").value_or("no answer about") << " "
         << "reads or commands under way, loading words shown: " << evaluate(shell, page_loading).value_or("?")
         << "; the page shows " << page_state(shell);
}

// Follows the navigation column's link to an area, as a click does, and waits until the area's own page
// shows (a deeper page of the same area is another place). Its reads may still be under way: for a test
// that judges how the page waits, say for a service that does not answer.
inline void follow_link_to(Shell& shell, std::string_view area) {
  const std::string link = js_string("#navigation a[data-area=\"" + std::string(area) + "\"]");
  wait_for_value(shell, "(() => { const link = document.querySelector(" + link +
                            "); if (link === null) return false; link.click(); return true; })()",
                 "true", page_wait);
  wait_for_value(shell,
                 "location.pathname === " + js_string("/" + std::string(area)) +
                     " && document.getElementById('content')?.dataset.area === " + js_string(area),
                 "true", page_wait);
}

// The same, then waits until the area has settled.
inline void go_to(Shell& shell, std::string_view area) {
  follow_link_to(shell, area);
  EXPECT_TRUE(settled(shell)) << area;
}

// The script's JSON answer, once it is "true", as an assertion that names `what` it waited for and what the
// page showed instead when it never came.
inline ::testing::AssertionResult wait_until_true(Shell& shell, std::string_view script, std::string_view what) {
  if (wait_for_value(shell, script, "true", page_wait) == std::optional<std::string>("true"))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited " << page_wait.count() << " s for " << what
                                       << "; the page shows " << page_state(shell);
}

// Whether an element matching `selector` shows up in the page in time.
// Once the page holds work it would lose if left: the editor's claim is taken after the page has drawn
// what was typed, so a move made at once can come before it, where a user's move never does.
inline ::testing::AssertionResult holds_unsaved_work(Shell& shell) {
  return wait_until_true(shell, "window.__NORVANE_LEAVE_QUESTION__?.() != null", "the page to hold unsaved work");
}

inline ::testing::AssertionResult wait_for(Shell& shell, std::string_view selector) {
  return wait_until_true(shell, "document.querySelector(" + js_string(selector) + ") !== null",
                         "an element " + std::string(selector));
}

// Runs `act` on `element`, the element matching `selector`, once it is there, enabled, and `act` finds it
// ready (it returns false while it is not). The same script finds the element and acts on it, so that the
// page cannot draw it anew in between. A failure names what was waited for and what the page showed.
inline ::testing::AssertionResult act_on(Shell& shell, std::string_view selector, std::string_view act,
                                         std::string_view what = "an enabled element to act on:") {
  return wait_until_true(shell,
                         "(() => { const element = document.querySelector(" + js_string(selector) +
                             "); if (element === null || element.disabled === true) return false; " +
                             std::string(act) + " })()",
                         std::string(what) + " " + std::string(selector));
}

// Clicks the element matching `selector` once it is there and enabled.
inline ::testing::AssertionResult click(Shell& shell, std::string_view selector) {
  return act_on(shell, selector, "element.click(); return true;", "an enabled element to click:");
}

// Types `text` into the field matching `selector`, as the user does: the value, then an input event.
inline ::testing::AssertionResult type(Shell& shell, std::string_view selector, std::string_view text) {
  return act_on(shell, selector,
                "element.value = " + js_string(text) +
                    "; element.dispatchEvent(new Event('input', { bubbles: true })); "
                    "element.dispatchEvent(new Event('change', { bubbles: true })); return true;",
                "an enabled field to type into:");
}

// Chooses a value in a select of the page, as the user does, once the select offers it.
inline ::testing::AssertionResult choose(Shell& shell, std::string_view select, std::string_view value) {
  return act_on(shell, select,
                "if (![...element.options].some((option) => option.value === " + js_string(value) +
                    ")) return false; element.value = " + js_string(value) +
                    "; element.dispatchEvent(new Event('change')); return true;",
                "a select offering \"" + std::string(value) + "\":");
}

// The text of the element matching `selector` as a JSON string; null while there is none.
inline std::optional<std::string> text_of(Shell& shell, std::string_view selector) {
  return evaluate(shell, "document.querySelector(" + js_string(selector) + ")?.textContent ?? null");
}

// Waits until the element matching `selector` shows `text`; answers what it shows last.
inline std::optional<std::string> wait_for_text(Shell& shell, std::string_view selector,
                                                std::string_view text) {
  return wait_for_value(shell, "document.querySelector(" + js_string(selector) + ")?.textContent ?? null",
                        js_string(text));
}

// Waits until the area shown has its first content and has settled.
inline void wait_until_read(Shell& shell) {
  EXPECT_TRUE(wait_for(shell, "#content > .area section, #content > .area form"));
  EXPECT_TRUE(settled(shell));
}

// Shows the page at `path` as a reload of it would. The entry shown is replaced rather than a new one added:
// a walk may make over a hundred moves, and the engine keeps a hundred entries; a move made at the moment it
// drops the oldest one can be lost, and the walk would then look at the page it came from.
inline void open_path(Shell& shell, std::string_view path) {
  const std::string move = "(() => { history.replaceState(null, '', " + js_string(path) +
                           "); dispatchEvent(new PopStateEvent('popstate')); return location.pathname; })()";
  const std::string wanted = js_string(path);
  EXPECT_EQ(wait_for_value(shell, move, wanted), wanted) << "the page did not move to " << path;
  EXPECT_TRUE(settled(shell)) << path;
}

// The shown top-level window, and the web view inside a widget.
inline GtkWidget* shown_window() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* each = windows; each != nullptr; each = each->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(each->data))) found = GTK_WIDGET(each->data);
  }
  g_list_free(windows);
  return found;
}

inline GtkWidget* web_view_in(GtkWidget* widget) {
  if (widget == nullptr || WEBKIT_IS_WEB_VIEW(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* each = children; each != nullptr && found == nullptr; each = each->next) {
    found = web_view_in(GTK_WIDGET(each->data));
  }
  g_list_free(children);
  return found;
}

// A key pressed and released on the shown window's web view, as the keyboard sends it.
inline void press_key(guint keyval, bool shift = false) {
  GtkWidget* view = web_view_in(shown_window());
  ASSERT_NE(view, nullptr);
  gtk_widget_grab_focus(view);
  GdkWindow* window = gtk_widget_get_window(view);
  GdkDisplay* display = gdk_window_get_display(window);
  guint16 keycode = 0;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
    keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = shift ? GDK_SHIFT_MASK : 0;
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

#ifdef NORVANE_STANDIN_DEMO_STATE
// While it lives, the stand-in the desktop starts answers from the demo state that `scripts/run` shows.
class DemoStateFile {
 public:
  DemoStateFile() { setenv("NORVANE_STANDIN_STATE_FILE", NORVANE_STANDIN_DEMO_STATE, 1); }
  ~DemoStateFile() { unsetenv("NORVANE_STANDIN_STATE_FILE"); }
  DemoStateFile(const DemoStateFile&) = delete;
  DemoStateFile& operator=(const DemoStateFile&) = delete;
};
#endif

// Resizes the shown window, as the user does, and waits until the page has the new size.
inline void resize_window(Shell& shell, int width, int height) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* each = windows; each != nullptr; each = each->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(each->data))) gtk_window_resize(GTK_WINDOW(each->data), width, height);
  }
  g_list_free(windows);
  wait_for_value(shell, "[window.innerWidth, window.innerHeight].join('x')",
                 js_string(std::to_string(width) + "x" + std::to_string(height)));
}

// Switches the page's language in Settings, then goes back to the area shown before.
inline void switch_language(Shell& shell, std::string_view language) {
  const auto area = evaluate(shell, "document.getElementById('content').dataset.area");
  go_to(shell, "settings");
  choose(shell, "#language", language);
  if (area) go_to(shell, area->substr(1, area->size() - 2));
}

// The texts of the page that hold Latin words: after a switch to Chinese, none should be left. Only a leaf
// value that comes from the user or the daemon may keep them: an element marked `data-supplied` that holds
// text and no element, and is no label (a term, a column heading, a fold's summary). The collapsed Details
// fold is for support and is not read. Product names stay as they are.
// In either language, no text outside the fold may show what only a program reads: a code (UPPER_SNAKE) or
// a hex id or digest, wherever it comes from (a key shows only as the daemon's mask of it); a record's member name (lower_snake) in the
// page's own words; and an id alone in its element (`key-2`, `atlas-7`, `standin`) where a name or words
// belong. What the page sets in code type (an alias to type, a model as typed for a service) and the parts of
// a path are meant to be read as written.
constexpr std::string_view english_outside_supplied = R"JS((() => {
  const kept = new Set(['Norvane', 'Agent', 'English', 'Claude', 'Code', 'Codex', 'DeepSeek', 'Harness', 'OpenCode',
                        'Qoder', 'Hermes', 'Pi', 'CLI']);
  const labels = 'dt, th, summary, legend, caption, h1, h2, h3, h4, h5, h6, label';
  const anywhere = [/\b[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+\b/, /[0-9a-f]{16,}/i];
  const memberName = /\b[a-z][a-z0-9]*(?:_[a-z0-9]+)+\b/;
  const lonelyId = /^[a-z][a-z0-9]*(?:-[a-z0-9]+)*$/;
  const found = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    const node = walker.currentNode;
    const owner = node.parentElement;
    if (!owner || owner.closest('details.details-fold, [hidden], script, style')) continue;
    const text = node.textContent.trim();
    const typed = owner.closest('code, kbd, samp, .path-part') !== null;
    const supplied = owner.closest('[data-supplied]') !== null;
    const alone = owner.childElementCount === 0 && owner.textContent.trim() === text;
    if (anywhere.some((pattern) => pattern.test(text)) || (!supplied && !typed && memberName.test(text)) ||
        (alone && !typed && lonelyId.test(text))) {
      found.push(text);
      continue;
    }
    if (owner.matches('[data-supplied]') && owner.childElementCount === 0 && !owner.matches(labels)) continue;
    const words = (node.textContent.match(/[A-Za-z]{2,}/g) ?? []).filter((word) => !kept.has(word));
    if (words.length > 0) found.push(text);
  }
  return found;
})())JS";

// The texts out of place on the page (the check above) once it has settled, as a JSON list: "[]" when there
// are none.
inline std::string misplaced_texts(Shell& shell) {
  EXPECT_TRUE(settled(shell));
  return evaluate(shell, english_outside_supplied).value_or("(no answer from the page)");
}

class PageFixture : public window_test::PrivateHomeFixture {
 protected:
  PageFixture() : PrivateHomeFixture("/tmp/np-XXXXXX") {}

  // The desktop as it starts, with its page loaded and started, and its start-up settled.
  void open(lifecycle::startup::ResidentStart start = bootstrap::resident_session::start_beside_self) {
    open_with({.resident_start = std::move(start)});
  }
  // The same with options of the test's own. The page's first read of the start-up state may come while the
  // daemon still starts, or while the session is busy, which reads as starting too; the areas show only once
  // a later read, a second apart, finds it ready or failed.
  // An application created again on the same data root first waits for the web engine's processes of the
  // one before to end: their network process writes the page's storage out as it closes, and a page opened
  // meanwhile reads what was on disk before (on a busy machine, the language and theme just chosen).
  void open_with(RunOptions options) {
    if (!application_) {
      ASSERT_TRUE(pump_until([] { return window_test::children_named("WebKit").empty(); }, page_wait))
          << "the web engine's processes of the application before did not end in " << page_wait.count() << " s";
    }
    application_ = Application::create(std::move(options));
    ASSERT_TRUE(pump_until([&] { return shell().page_loaded(main_window_label); }, page_wait))
        << "the page did not load in " << page_wait.count() << " s";
    ASSERT_EQ(wait_for_value(shell(), "document.documentElement.dataset.started ?? null", "\"true\"", page_wait),
              "\"true\"");
    std::optional<std::string> startup;
    const bool settled = pump_until(
        [&] {
          startup = evaluate(shell(), "document.getElementById('content')?.dataset.startup ?? null");
          return startup && *startup != "null" && *startup != "\"starting\"";
        },
        page_wait);
    ASSERT_TRUE(settled) << "the start-up reads " << startup.value_or("nothing");
  }

  // Ends the application as quitting does, which stops the spawned daemon before the loop ends.
  void quit() {
    if (!application_) return;
    application_->request_exit(0);
    application_->run();
    application_.reset();
  }

  void TearDown() override {
    quit();
    PrivateHomeFixture::TearDown();
  }

  std::filesystem::path root() const { return base_ / "data" / std::string(identifier); }
  Shell& shell() { return application_->shell(); }

  // Raises a confirmation as a change that needs consent does; the answer lands in what it returns. The
  // answer may come after the test that raised it has ended (the application answers every question left
  // when it closes), so it lands in state the callback shares, not in the test's frame.
  std::shared_ptr<const std::optional<bool>> raise(
      norvane_product_session::web_confirmation::WebConfirmationPrompt prompt) {
    auto answer = std::make_shared<std::optional<bool>>();
    application_->request_web_confirmation_for_testing(std::move(prompt),
                                                       [answer](bool accepted) { *answer = accepted; });
    return answer;
  }

  // Whether the page comes to show the confirmation titled `title`.
  ::testing::AssertionResult shows_confirmation(const std::string& title) {
    const std::string quoted = js_string(title);
    const auto shown =
        wait_for_value(shell(), "document.getElementById('confirmation-title')?.textContent ?? null", quoted);
    if (shown == quoted) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page shows " << shown.value_or("nothing");
  }

  std::unique_ptr<Application> application_;
};

#ifdef NORVANE_STANDIN_DEMO_STATE
// The page against a stand-in that answers from the demo state.
class DemoPageFixture : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    setenv("NORVANE_STANDIN_STATE_FILE", NORVANE_STANDIN_DEMO_STATE, 1);
  }
  void TearDown() override {
    PageFixture::TearDown();
    unsetenv("NORVANE_STANDIN_STATE_FILE");
  }
};
#endif

}  // namespace norvane_desktop::bridge::page_test
