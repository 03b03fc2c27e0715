// A page script that misbehaves (script dialogs, a theme flipped in a loop, many large messages, very long
// addresses and titles) in the real window under Xvfb: the desktop, whose shell runs in this process, keeps
// its main loop turning and its memory where it was.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <brotli/encode.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's run time: the bytes its allocator has handed out and not had back.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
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

// The memory this process holds, in KiB: its anonymous memory once the allocator has given back what it
// holds unused. Under the address sanitizer, whose quarantine, shadow and allocator's own pages make the
// anonymous memory grow with every allocation, what its allocator has handed out and not had back.
long memory_in_use_kib() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  ::malloc_trim(0);
  return static_cast<long>(status_kib("RssAnon"));
#endif
}

// The most memory_in_use_kib() has been above where it stood when the watch began, read every few
// milliseconds of the main loop for as long as the watch lives. Under the address sanitizer only: elsewhere
// the resident size's own peak tells it, and reading the anonymous memory means trimming the heap first.
class InUsePeak {
 public:
#if defined(__SANITIZE_ADDRESS__)
  InUsePeak() : start_(memory_in_use_kib()) { source_ = g_timeout_add(5, &InUsePeak::tick, this); }
  ~InUsePeak() { g_source_remove(source_); }
#else
  InUsePeak() = default;
#endif
  InUsePeak(const InUsePeak&) = delete;
  InUsePeak& operator=(const InUsePeak&) = delete;

  long kib() const { return peak_ - start_; }

 private:
  static gboolean tick(gpointer data) {
    auto* watch = static_cast<InUsePeak*>(data);
    watch->peak_ = std::max(watch->peak_, memory_in_use_kib());
    return G_SOURCE_CONTINUE;
  }

  long start_ = 0;
  long peak_ = start_;
  guint source_ = 0;
};

// How often `text` followed by `after` occurs in this process's writable private memory: every resident page
// of its heap, its threads' stacks and its other anonymous mappings, freed blocks included. The main loop's
// own stack is left out: the engine's calls leave what they copied in its frames, below the frames of the
// call that reads here, which the next call writes over. The caller holds `text` alone, never with `after`
// behind it, so its own copy is not counted; the pages are read through /proc/self/mem into a mapping of
// their own that the walk leaves out, so that neither the address sanitizer's poison nor the buffer itself
// gets in the way. The sanitizer's shadow, terabytes of address space, is left out by its size.
std::size_t occurrences_in_memory(std::string_view text, char after) {
  constexpr std::size_t buffer_size = std::size_t{4} << 20;
  void* mapped = ::mmap(nullptr, buffer_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (mapped == MAP_FAILED || memory < 0) {
    ADD_FAILURE() << "the process's memory cannot be read";
    if (mapped != MAP_FAILED) ::munmap(mapped, buffer_size);
    if (memory >= 0) ::close(memory);
    return 0;
  }
  auto* buffer = static_cast<char*>(mapped);
  const auto own_start = reinterpret_cast<std::uintptr_t>(buffer);
  const auto own_end = own_start + buffer_size;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  std::ifstream maps("/proc/self/maps");
  std::size_t found = 0;
  std::string line;
  std::vector<unsigned char> resident;
  const auto count_in = [&](std::uintptr_t from, std::uintptr_t to) {
    // A text across two reads is found through the overlap carried over.
    for (std::uintptr_t at = from; at < to;) {
      const std::size_t length = static_cast<std::size_t>(std::min<std::uintptr_t>(to - at, buffer_size));
      const ssize_t read = ::pread(memory, buffer, length, static_cast<off_t>(at));
      if (read <= 0) return;
      const std::string_view view(buffer, static_cast<std::size_t>(read));
      for (auto hit = view.find(text); hit != std::string_view::npos; hit = view.find(text, hit + 1)) {
        if (hit + text.size() < view.size() && view[hit + text.size()] == after) ++found;
      }
      const std::uintptr_t step = static_cast<std::uintptr_t>(read);
      at += step < to - at && step > text.size() ? step - text.size() : step;
    }
  };
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device;
    unsigned long inode = 0;
    std::string name;
    fields >> range >> permissions >> offset >> device >> inode >> name;
    if (permissions.size() < 4 || permissions[0] != 'r' || permissions[1] != 'w' || permissions[3] != 'p' ||
        inode != 0 || name == "[stack]") {
      continue;
    }
    const auto dash = range.find('-');
    const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (end - start > (std::uintptr_t{16} << 30)) continue;
    const std::size_t pages = static_cast<std::size_t>((end - start) / page);
    resident.assign(pages, 0);
    if (::mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) continue;
    const auto readable = [&](std::size_t index) {
      const std::uintptr_t address = start + index * page;
      return (resident[index] & 1) != 0 && (address < own_start || address >= own_end);
    };
    for (std::size_t first = 0; first < pages;) {
      if (!readable(first)) {
        ++first;
        continue;
      }
      std::size_t last = first;
      while (last < pages && readable(last)) ++last;
      count_in(start + first * page, start + last * page);
      first = last;
    }
  }
  ::close(memory);
  ::munmap(mapped, buffer_size);
  return found;
}

// Where command bodies wait until the test lets them go on, shared with the bodies, which may outlive the
// test's frame. `pass` counts the call and waits for its turn: the first `open(n)` calls go on.
class Gate {
 public:
  int pass() {
    std::unique_lock lock(mutex_);
    const int call = ++calls_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return opened_ >= call; });
    return call;
  }
  void open(int calls = std::numeric_limits<int>::max()) {
    std::lock_guard lock(mutex_);
    opened_ = std::max(opened_, calls);
    changed_.notify_all();
  }
  int calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  int opened_ = 0;
};

// Opens the gate as it goes, so that no body is left waiting, whatever the test found.
struct OpenedAtEnd {
  std::shared_ptr<Gate> gate;
  ~OpenedAtEnd() { gate->open(); }
};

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

  const std::string page_ =
      "<!doctype html><html><head><title>t</title><script src=\"/copy.js\"></script></head><body></body></html>";
  const std::vector<unsigned char> page_bytes_ = compressed(page_);
  // Writes the clipboard as the page loads at "?copy", with no action of the user's, and at every click.
  const std::string copy_script_ =
      "const copy = (text, outcome) => window.__NORVANE_PLUGINS__.writeText(text).then("
      " () => { window[outcome] = 'written'; }, () => { window[outcome] = 'refused'; });"
      " if (location.search === '?copy') copy('x'.repeat(65000), '__loaded');"
      " document.addEventListener('click', () => copy('clicked', '__clicked'));";
  const std::vector<unsigned char> copy_script_bytes_ = compressed(copy_script_);
  // An image of one transparent pixel.
  static constexpr unsigned char dot_[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00,
      0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00,
      0x01, 0x7a, 0x5e, 0xab, 0x3f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  const std::vector<unsigned char> dot_bytes_ =
      compressed(std::string_view(reinterpret_cast<const char*>(dot_), sizeof dot_));
  const std::vector<AssetEntry> entries_{{"/index.html", page_bytes_, page_.size()},
                                         {"/copy.js", copy_script_bytes_, copy_script_.size()},
                                         {"/dot.png", dot_bytes_, sizeof dot_}};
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

// Thousands of messages, each within the bound of every command that takes large arguments, to a command
// whose body waits (as a slow daemon makes it): the desktop is sent only as many as the bytes in flight
// allow, a few MiB, while the rest wait in the page, and every one is answered once the bodies go on.
TEST_F(HostilePage, ManyMessagesAreSentOnlyAsTheBytesInFlightAllow) {
  const auto gate = std::make_shared<Gate>();
  application_->dispatcher().bind("preview_rename", [gate](const CommandCall&) {
    gate->pass();
    return Answer{true, boost::json::value("ran")};
  });
  const OpenedAtEnd opened_at_end{gate};
  constexpr int count = 3000;
  long peak_in_use_kib = 0;
  const Cost cost = cost_of("many messages", [&] {
    const InUsePeak in_use;
    const auto read_peak = [&] { peak_in_use_kib = in_use.kib(); };
    run("(() => { const input = 'x'.repeat(65000); let left = " + std::to_string(count) +
        ", wrong = 0; window.__left = null;"
        " for (let i = 0; i < " + std::to_string(count) + "; i += 1) window.__NORVANE__.invoke('preview_rename', {input})"
        ".then((v) => { if (v !== 'ran') wrong += 1; }, () => { wrong += 1; })"
        ".finally(() => { left -= 1; if (left === 0) window.__left = wrong; }); })(); null");
    // The bodies wait a moment, long enough for the page to send all it may; how much of that reached the
    // desktop shows in its peak.
    pump_until([] { return false; }, milliseconds(1500));
    gate->open();
    const bool answered = pump_until([&] { return run("window.__left") != std::optional<std::string>("null"); });
    read_peak();
    return answered;
  });
  EXPECT_EQ(run("window.__left"), "0");
  EXPECT_EQ(gate->calls(), count);
  expect_cheap(cost, "many messages");
  // All of them at once are some 200 MiB of text in the desktop, and several times that at its peak.
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's quarantine and its allocator's own pages make the resident size grow with every message
  // that passed, however few were held at once: what its allocator had handed out tells what was held.
  EXPECT_LT(peak_in_use_kib, 48 * 1024) << cost << ", at most " << peak_in_use_kib / 1024 << " MiB in use";
#else
  // The engine turns each message into a value of its script context here, let go only when its collector
  // runs, which a busy machine runs later: the peak of the messages sent a few MiB at a time rose past 100 MiB
  // so, where all of them at once reach 300.
  EXPECT_LT(cost.peak_kib, 160 * 1024) << cost;
#endif
}

// Addresses far longer than the page ever uses are refused before the desktop keeps them, and a long title
// is not kept: navigations of the page's own document, a new window, a title, history entries. The page
// stays where it was, and a short address still works.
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
      {"history entries",
       "window.__refused = 0; for (const call of ['pushState', 'replaceState']) { try {"
       " history[call](null, '', '/index.html?' + 'a'.repeat(16 * 1048576)); } catch (e) { window.__refused += 1; } }"
       + answered,
       "window.__refused === 2 && window.__answered === 'ran'"},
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

// Every answer the desktop hands to its page is let go once the engine has taken it, and the text written
// for the page is wiped: a few thousand commands, each answered later by its ticket, leave the desktop's
// memory where it was and no answer's text anywhere in it. The engine turns each answer into a value of a
// script context of its own in this process, which it lets go once no message has come for some seconds:
// what is kept is read once it has, or after a limit that only ends a wait for memory that stays. The answer
// ends in a mark of this run in Chinese, which the engine holds in UTF-16 and the desktop writes in UTF-8,
// followed by the closing quote that only the written text has (the body's own value holds the string
// without it).
TEST_F(HostilePage, AnswersHandedToThePageAreLetGoAndTheirTextWiped) {
  std::mt19937_64 random(std::random_device{}());
  const std::string mark = "\xe7\xad\x94\xe5\xa4\x8d" + std::to_string(random());
  application_->dispatcher().bind("cli_entry_status", [mark](const CommandCall&) {
    return Answer{true, boost::json::value(std::string(300, 'a') + mark)};
  });
  // The answer's length in the page's UTF-16 units: the two Chinese characters are one unit each.
  const std::size_t length = 300 + 2 + (mark.size() - 6);
  // Sends `count` commands, at most 64 in flight, and says how many answers were not the body's.
  const auto send = [&](int count) {
    const std::string total = std::to_string(count);
    run("(() => { window.__wrong = null; let left = " + total + ", sent = 0, wrong = 0;"
        " const next = () => { if (sent === " + total + ") return; sent += 1;"
        " window.__NORVANE__.invoke('cli_entry_status').then("
        " (v) => { if (typeof v !== 'string' || v.length !== " + std::to_string(length) + ") wrong += 1; },"
        " () => { wrong += 1; }).finally(() => { left -= 1; if (left === 0) window.__wrong = wrong; else next(); }); };"
        " for (let i = 0; i < 64; i += 1) next(); })(); null");
    EXPECT_TRUE(pump_until([&] { return run("window.__wrong") != std::optional<std::string>("null"); }));
    return run("window.__wrong");
  };
  // The first answers fill the caches of the road to the page.
  EXPECT_EQ(send(500), "0");
  pump_until([] { return false; }, milliseconds(500));
  const long before = memory_in_use_kib();
  EXPECT_EQ(send(4000), "0");
  constexpr long bound_kib = 512;
  pump_until([&] { return memory_in_use_kib() - before < bound_kib; }, std::chrono::seconds(40));
  const long grown = memory_in_use_kib() - before;
  const std::size_t kept = occurrences_in_memory(mark, '"');
  EXPECT_LT(grown, bound_kib) << "KiB kept after 4000 answers";
  EXPECT_EQ(kept, 0u) << "copies of an answer's text in the desktop's memory";
  RecordProperty("kept_kib", std::to_string(grown));
}

// An image or a style's url() of the page's own scheme whose address is longer than the page ever uses is
// refused by the scheme's handler before it reads the request; the same image at a short address loads.
// The address here lies below the content filter's bound, which would hold it back before the handler.
TEST_F(HostilePage, ASubresourceAtAVeryLongAddressIsRefused) {
  ASSERT_TRUE(pump_until([&] { return shell().address_filter_ready_for_testing(); }));
  const std::string long_query = "'a'.repeat(" + std::to_string(4 * 8192) + ")";
  // Loads the image at `query` and says how it ended.
  const auto image = [&](const std::string& query) {
    run("window.__image = null; (() => { const image = new Image(); image.onload = () => { window.__image = 'loaded'; };"
        " image.onerror = () => { window.__image = 'refused'; }; image.src = '/dot.png?' + " + query + "; })(); null");
    pump_until([&] { return run("window.__image") != std::optional<std::string>("null"); });
    return run("window.__image");
  };
  EXPECT_EQ(image("'short'"), js("loaded"));
  auto refused = shell().refused_navigations_for_testing("main");
  EXPECT_EQ(image(long_query), js("refused"));
  EXPECT_EQ(shell().refused_navigations_for_testing("main"), refused + 1);
  refused = shell().refused_navigations_for_testing("main");
  run("document.body.style.backgroundImage = \"url('/dot.png?\" + " + long_query + " + \"')\"; null");
  EXPECT_TRUE(pump_until([&] { return shell().refused_navigations_for_testing("main") > refused; }))
      << "the style's image was not refused";
}

// Requests at addresses far longer than the page ever uses are held back in the web process by the content
// filter: a hundred images at 2 MiB addresses reach neither the desktop's resource tracking nor the scheme's
// handler (which counts what it refuses), and cost the desktop next to nothing. The engine copied each into
// the desktop before (some 600 MB for these).
TEST_F(HostilePage, ImagesAtAddressesFarLongerThanThePageUsesNeverReachTheDesktop) {
  ASSERT_TRUE(pump_until([&] { return shell().address_filter_ready_for_testing(); }));
  const auto refused = shell().refused_navigations_for_testing("main");
  const Cost cost = cost_of("a hundred images at 2 MiB addresses", [&] {
    run("window.__ended = 0; (() => { const tail = 'a'.repeat(2 * 1048576); for (let i = 0; i < 100; i += 1) {"
        " const image = new Image(); image.onload = image.onerror = () => { window.__ended += 1; };"
        " image.src = '/dot.png?' + i + tail; } })(); null");
    return wait_for("window.__ended", "100");
  });
  expect_cheap(cost, "a hundred images at 2 MiB addresses");
  EXPECT_LT(cost.peak_kib, 64 * 1024) << cost;
  EXPECT_EQ(shell().refused_navigations_for_testing("main"), refused);
  // An image at a short address still loads.
  run("window.__image = null; (() => { const image = new Image(); image.onload = () => { window.__image = 'loaded'; };"
      " image.src = '/dot.png?short'; })(); null");
  EXPECT_TRUE(wait_for("window.__image", js("loaded")));
}

// Clicks the main window's page where nothing is, as the user does: a press and a release of the first button.
void click_page() {
  WebKitWebView* view = window_test::main_web_view();
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  ASSERT_NE(window, nullptr);
  for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = FALSE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = 20;
    event->button.y = 20;
    event->button.button = 1;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window))));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// The clipboard's text now.
std::string clipboard_text() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  std::string copy = text == nullptr ? "" : text;
  g_free(text);
  return copy;
}

// The page's script can ask for a clipboard write at any time; only one in answer to the user's own action
// (a click in the window) writes it, and one click lets one write through. A write the page asks for as it
// loads, with no action of the user's, is refused and leaves what the clipboard held.
TEST_F(HostilePage, TheClipboardIsWrittenOnlyInAnswerToTheUsersAction) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "before", -1);
  run("location.href = '/index.html?copy'; null");
  ASSERT_TRUE(pump_until([&] { return run("window.__loaded") == std::optional<std::string>(js("refused")); }))
      << run("window.__loaded").value_or("no answer");
  EXPECT_EQ(clipboard_text(), "before");
  ASSERT_TRUE(shell().show_window("main", true));
  ASSERT_TRUE(pump_until([&] { return shell().is_visible("main") == true; }));
  click_page();
  EXPECT_TRUE(pump_until([&] { return run("window.__clicked") == std::optional<std::string>(js("written")); }))
      << run("window.__clicked").value_or("no answer");
  EXPECT_EQ(clipboard_text(), "clicked");
  // The click is spent: the page's next write, with no click of its own, is refused.
  run("window.__again = null; window.__NORVANE_PLUGINS__.writeText('again').then(() => { window.__again = 'written'; },"
      " () => { window.__again = 'refused'; }); null");
  EXPECT_TRUE(pump_until([&] { return run("window.__again") == std::optional<std::string>(js("refused")); }));
  EXPECT_EQ(clipboard_text(), "clicked");
}

// A command's answer belongs to the run of the bridge's script whose message asked for it. A page loaded
// again while a command is in flight numbers its messages from the start again: the late answer of the
// page before, handed over by its ticket, resolves nothing in the new page, not even its request of the same
// number, which gets its own answer afterwards.
TEST_F(HostilePage, ALateAnswerMeantForThePageBeforeAReloadResolvesNothing) {
  // Each call waits until the test lets it answer, and answers with its number.
  const auto gate = std::make_shared<Gate>();
  application_->dispatcher().bind("cli_entry_status", [gate](const CommandCall&) {
    return Answer{true, boost::json::value("answer " + std::to_string(gate->pass()))};
  });
  const OpenedAtEnd opened_at_end{gate};

  const std::string ask = "window.__NORVANE__.invoke('cli_entry_status').then((v) => { window.__answer = v; },"
                          " (v) => { window.__answer = ['failed', v]; });";
  run("window.__answer = null; window.__before = true; " + ask + " null");
  ASSERT_TRUE(pump_until([&] { return gate->calls() == 1; }));
  run("location.reload(); null");
  ASSERT_TRUE(wait_for("window.__before === undefined && typeof window.__NORVANE__?.invoke === 'function'", "true"));
  run("window.__answer = null; " + ask + " null");
  ASSERT_TRUE(pump_until([&] { return gate->calls() == 2; }));

  const auto handed = shell().answers_handed_over_for_testing("main");
  gate->open(1);
  ASSERT_TRUE(pump_until([&] { return shell().answers_handed_over_for_testing("main") > handed; }));
  // The page runs what it is handed in order: this script runs after the late answer did.
  EXPECT_EQ(run("window.__answer"), "null");
  gate->open(2);
  EXPECT_TRUE(wait_for("window.__answer", js("answer 2")));
}

}  // namespace
}  // namespace norvane_desktop::bridge

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init(&argc, &argv);
  return RUN_ALL_TESTS();
}
