// A page script that misbehaves (script dialogs, a theme flipped in a loop, many large messages, very long
// addresses and titles) in the real window under Xvfb: the desktop, whose shell runs in this process, keeps
// its main loop turning and its memory where it was.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <brotli/encode.h>
#include <fcntl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "norvane/desktop/bridge/context.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/run.hpp"
#include "compressed_page.hpp"
#include "window_test_support.hpp"

namespace norvane_desktop::bridge {

const std::chrono::seconds window_test::default_wait{60};

namespace {

using window_test::evaluate;
using window_test::pump_until;
using std::chrono::milliseconds;

using window_test::compressed;

// A line of this process's status, in KiB.
std::size_t status_kib(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stoull(line.substr(field.size() + 1));
    }
  }
  return 0;
}

// The time this thread has waited, runnable, for a processor (nanoseconds): on a loaded machine the loop
// can be kept from turning by other processes, which is no cost of the page's. Zero where the kernel does
// not keep it.
class RunQueueWait {
 public:
  RunQueueWait() : descriptor_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
  ~RunQueueWait() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  RunQueueWait(const RunQueueWait&) = delete;
  RunQueueWait& operator=(const RunQueueWait&) = delete;

  std::chrono::nanoseconds now() const {
    char text[96];
    const ssize_t length = descriptor_ < 0 ? -1 : ::pread(descriptor_, text, sizeof text - 1, 0);
    if (length <= 0) return {};
    text[length] = '\0';
    // "<time run> <time waited> <slices>"
    unsigned long long run = 0, waited = 0;
    if (std::sscanf(text, "%llu %llu", &run, &waited) != 2) return {};
    return std::chrono::nanoseconds(waited);
  }

 private:
  int descriptor_;
};

// Ticks on the main loop every few milliseconds and keeps the longest time between two ticks that the loop
// was held by anything else: the time between them less what the thread spent waiting for a processor. Its
// source ends with it, so no tick comes after.
class StallWatch {
 public:
  StallWatch() : last_(std::chrono::steady_clock::now()), last_wait_(wait_.now()) {
    source_ = g_timeout_add(5, &StallWatch::tick, this);
  }
  ~StallWatch() { g_source_remove(source_); }
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

  milliseconds longest() const { return std::chrono::duration_cast<milliseconds>(longest_); }
  milliseconds longest_wall() const { return std::chrono::duration_cast<milliseconds>(longest_wall_); }

 private:
  static gboolean tick(gpointer data) {
    auto* watch = static_cast<StallWatch*>(data);
    const auto now = std::chrono::steady_clock::now();
    const auto waited = watch->wait_.now();
    const auto gap = now - watch->last_;
    watch->longest_wall_ = std::max(watch->longest_wall_, gap);
    watch->longest_ = std::max(watch->longest_, gap - std::min<std::chrono::steady_clock::duration>(
                                                          gap, waited - watch->last_wait_));
    watch->last_ = now;
    watch->last_wait_ = waited;
    return G_SOURCE_CONTINUE;
  }

  RunQueueWait wait_;
  guint source_ = 0;
  std::chrono::steady_clock::time_point last_;
  std::chrono::nanoseconds last_wait_;
  std::chrono::steady_clock::duration longest_{};
  std::chrono::steady_clock::duration longest_wall_{};
};

// What a misdeed of the page cost the desktop: the longest stall of its main loop, its anonymous memory
// kept once the page is done, and the peak of its resident size above where it started.
struct Cost {
  milliseconds stall{};
  milliseconds stall_wall{};
  long kept_kib = 0;
  long peak_kib = 0;
};

std::ostream& operator<<(std::ostream& out, const Cost& cost) {
  return out << "stall " << cost.stall.count() << " ms (" << cost.stall_wall.count() << " ms on the clock), kept "
             << cost.kept_kib / 1024 << " MiB, peak +"
             << cost.peak_kib / 1024 << " MiB";
}

// The bounds every misdeed is held to. The sanitized desktop's own work beside a misdeed holds its loop for
// some hundreds of milliseconds now and then; the misdeeds held it for seconds and took hundreds of MiB.
constexpr milliseconds stall_bound{1500};
constexpr long kept_bound_kib = 128 * 1024;
constexpr long peak_bound_kib = 512 * 1024;

// Runs `act`, which starts the misdeed and pumps the loop until the page shows it is over (false when it
// never did), and measures its cost.
Cost cost_of(std::string_view what, const std::function<bool()>& act) {
  // Let what the page did before settle, and start the peak afresh.
  pump_until([] { return false; }, milliseconds(300));
  std::ofstream("/proc/self/clear_refs") << "5";
  const long anon_before = static_cast<long>(status_kib("RssAnon"));
  const long resident_before = static_cast<long>(status_kib("VmRSS"));
  Cost cost;
  {
    StallWatch watch;
    EXPECT_TRUE(act()) << what << ": the page did not come to its end";
    cost.stall = watch.longest();
    cost.stall_wall = watch.longest_wall();
  }
  // The engine's allocator gives freed memory back a moment later: what is kept is read once it has, or
  // after a limit that only ends a wait for memory that stays.
  pump_until([&] { return static_cast<long>(status_kib("RssAnon")) - anon_before < kept_bound_kib; },
             std::chrono::seconds(10));
  cost.kept_kib = static_cast<long>(status_kib("RssAnon")) - anon_before;
  cost.peak_kib = static_cast<long>(status_kib("VmHWM")) - resident_before;
  return cost;
}

void expect_cheap(const Cost& cost, std::string_view what) {
  EXPECT_LT(cost.stall, stall_bound) << what << ": " << cost;
  EXPECT_LT(cost.kept_kib, kept_bound_kib) << what << ": " << cost;
  EXPECT_LT(cost.peak_kib, peak_bound_kib) << what << ": " << cost;
  std::ostringstream text;
  text << cost;
  ::testing::Test::RecordProperty(std::string(what), text.str());
}

// A small page of the embedded origin, and the application showing it.
class HostilePage : public window_test::PrivateHomeFixture {
 protected:
  HostilePage() : PrivateHomeFixture("/tmp/nh-XXXXXX") {}

  void SetUp() override {
    PrivateHomeFixture::SetUp();
    if (HasFatalFailure()) return;
    application_ = Application::create({.assets = &assets_});
    ASSERT_TRUE(pump_until([&] { return shell().page_loaded("main"); })) << "the page did not load";
  }

  void TearDown() override {
    application_.reset();
    PrivateHomeFixture::TearDown();
  }

  Shell& shell() { return application_->shell(); }
  static WebKitWebView* view() { return window_test::main_web_view(); }
  std::optional<std::string> run(std::string_view script) { return evaluate(shell(), "main", script); }
  // Waits until the script answers `expected`.
  bool wait_for(std::string_view script, std::string_view expected) {
    return pump_until([&] { return run(script) == std::optional<std::string>(expected); });
  }

  // Binds `name` to a body that counts its runs and answers "ran".
  std::shared_ptr<std::atomic<int>> count_runs(std::string_view name) {
    auto runs = std::make_shared<std::atomic<int>>(0);
    application_->dispatcher().bind(name, [runs](const CommandCall&) {
      ++*runs;
      return Answer{true, boost::json::value("ran")};
    });
    return runs;
  }

  const std::string page_ = "<!doctype html><html><head><title>t</title></head><body></body></html>";
  const std::vector<unsigned char> page_bytes_ = compressed(page_);
  const std::vector<AssetEntry> entries_{{"/index.html", page_bytes_, page_.size()}};
  const AssetTable assets_{entries_};
  std::unique_ptr<Application> application_;
};

std::string js(std::string_view text) { return boost::json::serialize(boost::json::value(text)); }

// Every script dialog is answered at once as its dismissal, without a dialog: the page goes on, and a huge
// text costs the desktop nothing. The engine's own dialog would lay the text out on the desktop's main loop
// and wait for the user in a dialog that is not the page's.
TEST_F(HostilePage, ScriptDialogsAreDismissedWithoutShowingAnything) {
  struct Case {
    std::string_view dialog;
    std::string_view answer;
  };
  for (const Case& each : {Case{"alert", "undefined"}, Case{"confirm", "false"}, Case{"prompt", "null"}}) {
    const std::string call = std::string(each.dialog) + "('x'.repeat(16 * 1048576), 'default')";
    const Cost cost = cost_of(each.dialog, [&] {
      run("window.__answer = null; setTimeout(() => { window.__answer = String(" + call + "); }, 10); null");
      return wait_for("window.__answer", js(each.answer));
    });
    expect_cheap(cost, each.dialog);
  }
}

// A page that flips its theme in a loop has every call answered at once, the toolkit's theme written only a
// few times an interval (each write restyles every window), and its last choice shown in the end.
TEST_F(HostilePage, AThemeFlippedInALoopIsWrittenAFewTimesAndEndsOnTheLastChoice) {
  GtkSettings* settings = gtk_settings_get_default();
  run("window.__NORVANE_PLUGINS__.setTheme('light'); null");
  ASSERT_TRUE(pump_until([&] {
    gboolean dark = TRUE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark == FALSE;
  }));
  int writes = 0;
  const gulong handler = g_signal_connect_swapped(
      settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(+[](int* count) { ++*count; }), &writes);
  const auto started = std::chrono::steady_clock::now();
  const Cost cost = cost_of("theme", [&] {
    run("window.__flips = null; Promise.all(Array.from({length: 2000}, (_, i) =>"
        " window.__NORVANE_PLUGINS__.setTheme(i % 2 === 0 ? 'light' : 'dark')))"
        ".then((all) => { window.__flips = all.length; }, (e) => { window.__flips = String(e); }); null");
    return wait_for("window.__flips", "2000") && pump_until([&] {
             gboolean dark = FALSE;
             g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
             return dark != FALSE;
           });
  });
  const auto elapsed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
  g_signal_handler_disconnect(settings, handler);
  expect_cheap(cost, "theme");
  // One write at once, then at most one each interval of 100 ms.
  EXPECT_LE(writes, 2 + elapsed.count() / 100) << writes << " writes in " << elapsed.count() << " ms";
}

// Many messages each at the largest bound the shell takes: the bridge's script in the shell's world refuses
// those over their own command's bound, counted in UTF-8 bytes, with the shell's refusal and without sending
// them, and sends the large ones a command takes only a few at a time. None of it stalls or bloats the
// desktop, and every message is answered.
TEST_F(HostilePage, ManyLargeMessagesAreHeldToTheirCommandsBoundAndSentAFewAtATime) {
  const auto small = count_runs("cli_entry_status");
  const auto large = count_runs("preview_rename");
  const CommandSpec* rename = find_command("preview_rename");
  ASSERT_NE(rename, nullptr);
  ASSERT_GE(body_limit(*rename), 8u * 1048576);
  const std::string request = js(bridge_request_event);
  const std::string answer = js(bridge_answer_event);
  // Posts `count` requests as the page's half of the bridge does, each with `body`; the answers' marks,
  // counted by kind, land in window.__marks once all came.
  const auto post_all = [&](int count, std::string_view command, std::string_view body) {
    run("(() => { const body = " + std::string(body) + "; const marks = {}; let left = " + std::to_string(count) +
        "; window.__marks = null;"
        " const listen = (e) => { if (typeof e.detail !== 'string' || !e.detail.startsWith('77')) return;"
        " const mark = e.detail[e.detail.indexOf('\\n') + 1] + e.detail.slice(e.detail.indexOf('\\n') + 2, e.detail.indexOf('\\n') + 40);"
        " marks[mark] = (marks[mark] ?? 0) + 1; left -= 1;"
        " if (left === 0) { window.removeEventListener(" + answer + ", listen); window.__marks = JSON.stringify(marks); } };"
        " window.addEventListener(" + answer + ", listen);"
        " for (let i = 0; i < " + std::to_string(count) + "; i += 1) window.dispatchEvent(new CustomEvent(" + request +
        ", {detail: '77' + i + '\\n' + " + js(command) + " + '\\n' + body, cancelable: true})); })(); null");
  };
  const std::string limit = std::to_string(largest_body_limit());
  const std::string too_large = "0" + js(arguments_too_large_text).substr(0, 38);
  struct Case {
    std::string_view what;
    std::string_view command;
    std::string body;
    std::string marks;
  };
  const Case cases[] = {
      {"over a small command's bound", "cli_entry_status", "'x'.repeat(" + limit + ")",
       boost::json::serialize(boost::json::value(boost::json::object{{too_large, 40}}))},
      {"three-byte text over its bytes", "preview_rename", "'\\u4e2d'.repeat(" + limit + ")",
       boost::json::serialize(boost::json::value(boost::json::object{{too_large, 40}}))},
      {"within a large command's bound", "preview_rename", "JSON.stringify({input: 'x'.repeat(" + limit + " - 64)})",
       boost::json::serialize(boost::json::value(boost::json::object{{"1\"ran\"", 40}}))},
  };
  for (const Case& each : cases) {
    const Cost cost = cost_of(each.what, [&] {
      post_all(40, each.command, each.body);
      return pump_until([&] { return run("window.__marks") != std::optional<std::string>("null"); });
    });
    EXPECT_EQ(run("window.__marks"), js(each.marks)) << each.what;
    expect_cheap(cost, each.what);
  }
  EXPECT_EQ(small->load(), 0);
  EXPECT_EQ(large->load(), 40);
}

// Addresses far longer than the page ever uses are refused before the desktop keeps them, and a long title
// is not kept: navigations of the page's own document, a new window, a title. The page stays where it was,
// and a short address still works.
TEST_F(HostilePage, VeryLongAddressesAndTitlesAreNotKept) {
  const auto runs = count_runs("cli_entry_status");
  const std::string answered =
      "window.__answered = null; window.__NORVANE__.invoke('cli_entry_status').then((v) => { window.__answered = v; });";
  struct Case {
    std::string_view what;
    std::string script;
    // Whose answer "true" shows the page is done.
    std::string done;
  };
  const Case cases[] = {
      {"navigations",
       "window.__stayed = true; for (let i = 0; i < 3; i += 1) location.href = '/index.html?' + i + 'a'.repeat(16 * 1048576);"
       + answered,
       "window.__stayed === true && window.__answered === 'ran'"},
      {"new window", "window.open('/index.html?' + 'a'.repeat(16 * 1048576)); " + answered,
       "window.__answered === 'ran'"},
      {"title", "document.title = 'x'.repeat(64 * 1048576); " + answered, "window.__answered === 'ran'"},
  };
  for (const Case& each : cases) {
    const Cost cost = cost_of(each.what, [&] {
      run("(() => { " + each.script + " })(); null");
      return wait_for(each.done, "true");
    });
    expect_cheap(cost, each.what);
  }
  // The view never went to a long address, nor keeps one in its history.
  EXPECT_LT(std::strlen(webkit_web_view_get_uri(view())), 8192u);
  EXPECT_EQ(webkit_back_forward_list_get_length(webkit_web_view_get_back_forward_list(view())), 1u);
  EXPECT_EQ(run("history.length"), "1");
  // The page's own short address still loads.
  run("location.href = '/index.html?again'; null");
  EXPECT_TRUE(wait_for("location.search", js("?again")));
  EXPECT_GE(runs->load(), 2);
}

// The shown message dialogs of this process: the desktop's own question before the window closes.
int shown_message_dialogs() {
  int count = 0;
  GList* windows = gtk_window_list_toplevels();
  for (GList* each = windows; each != nullptr; each = each->next) {
    if (GTK_IS_MESSAGE_DIALOG(each->data) && gtk_widget_get_visible(GTK_WIDGET(each->data))) ++count;
  }
  g_list_free(windows);
  return count;
}

// Presses the main window's close button, as the window manager sends it.
void press_close() {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(window_test::main_web_view()));
  ASSERT_TRUE(GTK_IS_WINDOW(window));
  gtk_window_close(GTK_WINDOW(window));
}

// The close button asks the page through the hook the shell's script defines: the page cannot write over
// it, hands its question over once, and a question whose texts pass their bounds is no question at all: the
// window closes at once, without laying the texts out (a 4 MiB title held the window for seconds before).
// A question within its bounds is asked, in the page's words.
TEST_F(HostilePage, TheCloseQuestionIsTheShellsHookAndItsTextsAreBounded) {
  const auto closes_without_asking = [&](std::string_view what) {
    ASSERT_TRUE(shell().show_window("main", false));
    ASSERT_TRUE(pump_until([&] { return shell().is_visible("main") == true; })) << what;
    const Cost cost = cost_of(what, [&] {
      press_close();
      return pump_until([&] { return shell().is_visible("main") == false || shown_message_dialogs() > 0; });
    });
    EXPECT_EQ(shown_message_dialogs(), 0) << what;
    EXPECT_EQ(shell().is_visible("main"), false) << what;
    expect_cheap(cost, what);
  };
  // The page writes over the hook: the write is refused, and the shell's hook finds no question.
  EXPECT_EQ(run("(() => { const evil = () => ({title: 'T', message: 'M', stay: 'S', leave: 'L'});"
                " try { window.__NORVANE_LEAVE_QUESTION__ = evil; } catch (e) {}"
                " try { Object.defineProperty(window, '__NORVANE_LEAVE_QUESTION__', {value: evil}); } catch (e) {}"
                " return window.__NORVANE_LEAVE_QUESTION__() === null; })()"),
            "true");
  closes_without_asking("a hook written over");
  // Texts far beyond their bounds, each member in turn, and a second hand-over that is refused.
  EXPECT_EQ(run("window.__NORVANE__.provideLeaveQuestion(() => {"
                " const question = {title: 'T', message: 'M', stay: 'S', leave: 'L'};"
                " question[window.__long] = 'x'.repeat(window.__length); return question; })"),
            "true");
  EXPECT_EQ(run("window.__NORVANE__.provideLeaveQuestion(() => ({title: 'T', message: 'M', stay: 'S', leave: 'L'}))"),
            "false");
  for (const std::string_view member : {"title", "message", "stay", "leave"}) {
    run("window.__long = " + js(member) + "; window.__length = 4 * 1048576; null");
    closes_without_asking(std::string("a 4 MiB ") + std::string(member));
  }
  // One unit past a bound is past it too: a button's text holds at most 60 units.
  run("window.__long = 'stay'; window.__length = 61; null");
  closes_without_asking("a button one unit too long");
  // The page loaded again hands over a question within the bounds: it is asked, in the page's words.
  run("location.reload(); null");
  ASSERT_TRUE(wait_for("document.readyState === 'complete' && window.__long === undefined", "true"));
  EXPECT_EQ(run("window.__NORVANE__.provideLeaveQuestion(() => ({title: 'Close?', message: 'Unsaved.',"
                " stay: 'Stay', leave: 'Close'}))"),
            "true");
  ASSERT_TRUE(shell().show_window("main", false));
  ASSERT_TRUE(pump_until([&] { return shell().is_visible("main") == true; }));
  press_close();
  ASSERT_TRUE(pump_until([&] { return shown_message_dialogs() == 1; }));
  EXPECT_EQ(shell().is_visible("main"), true);
}

}  // namespace
}  // namespace norvane_desktop::bridge

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init(&argc, &argv);
  return RUN_ALL_TESTS();
}
