// Real windows under Xvfb: the shell, its page, the command bridge and the process's own start rules.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <brotli/encode.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sys/stat.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <span>
#include <sstream>
#include <thread>

#include <boost/json/serialize.hpp>

#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/lifecycle/process_guard.hpp"
#include "norvane/desktop/lifecycle/launch_presentation.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/lifecycle/restart.hpp"
#include "norvane/desktop/run.hpp"
#include "norvane/desktop/lifecycle/start_trace.hpp"
#include "norvane/desktop/gateway_address.hpp"
#include "norvane/host_effects/login_item.hpp"
#include "norvane/host_runtime/gateway_listener.hpp"
#include "norvane/product_session/session.hpp"
#include "compressed_page.hpp"
#include "window_test_support.hpp"

// Last: its macros (None, Success, True, False) would otherwise reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace norvane_desktop::bridge {

// What the tests wait for does happen: a loaded two-core machine running the sanitized desktop and its web
// engine beside other tests can take tens of seconds for it.
const std::chrono::seconds window_test::default_wait{60};

namespace {

using window_test::evaluate;
using window_test::pump_until;

// Waits for a script's JSON answer to stop being null.
std::optional<std::string> wait_for(Shell& shell, std::string_view label, std::string_view script) {
  std::optional<std::string> answer;
  pump_until([&] {
    answer = evaluate(shell, label, script);
    return answer && *answer != "null";
  });
  return answer;
}

// A home of its own, so that no standalone installation or Codex app of the machine is found, and a record
// the spawned stand-in writes beside it.
class ApplicationFixture : public window_test::PrivateHomeFixture {
 protected:
  ApplicationFixture() : PrivateHomeFixture("/tmp/nw-XXXXXX") {}

  void SetUp() override {
    PrivateHomeFixture::SetUp();
    if (HasFatalFailure()) return;
    setenv("NORVANE_STANDIN_RECORD", (base_ / "standin-record").c_str(), 1);
    setenv("NORVANE_STANDIN_JOURNAL", (base_ / "standin-journal").c_str(), 1);
  }

  std::filesystem::path data_root() const { return base_ / "data" / "ai.norvane.desktop"; }
  // The daemon's sockets lie in the per-user runtime directory the fixture gives.
  std::filesystem::path control_socket() const {
    return base_ / "run" / "ai.norvane.desktop" / "run" / "norvane" / "control.sock";
  }
  // The process id the spawned stand-in wrote down when it started; none before that.
  std::optional<pid_t> daemon_process() const {
    std::ifstream in(base_ / "standin-record");
    std::string line;
    while (std::getline(in, line)) {
      if (line.starts_with("pid ")) return static_cast<pid_t>(std::stoi(line.substr(4)));
    }
    return std::nullopt;
  }
  // Whether the page has read the daemon's plan catalogue: it has loaded and runs.
  bool page_read_the_catalog() const {
    std::ifstream in(base_ / "standin-journal");
    std::string line;
    while (std::getline(in, line)) {
      if (line.starts_with("request ListAgentPlanCatalog ")) return true;
    }
    return false;
  }
  // Whether the stand-in wrote down that it stopped because its descriptor 3 closed.
  bool daemon_stopped_through_descriptor() const {
    std::ifstream in(base_ / "standin-record");
    std::string line;
    while (std::getline(in, line)) {
      if (line == "stopped shutdown-fd") return true;
    }
    return false;
  }
  // The value that follows `option` in the arguments the stand-in was started with.
  std::optional<std::string> daemon_argument(std::string_view option) const {
    std::ifstream in(base_ / "standin-record");
    std::string line;
    bool next = false;
    while (std::getline(in, line)) {
      if (!line.starts_with("arg ")) continue;
      if (next) return line.substr(4);
      next = line.substr(4) == option;
    }
    return std::nullopt;
  }
};

bool process_gone(pid_t process) { return kill(process, 0) != 0 && errno == ESRCH; }

// Whether a process of the same user without any capability may read the memory of `process` (its
// environment, as a debugger would): only when that process is dumpable.
bool same_user_reaches(pid_t process) {
  const pid_t child = fork();
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2]{};
    if (syscall(SYS_capset, &header, none) != 0) _exit(2);
    const int opened = open(("/proc/" + std::to_string(process) + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
    _exit(opened >= 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a script that starts a command through the page's bridge and waits for its settled answer.
std::optional<std::string> invoke(Shell& shell, std::string_view label, std::string_view command) {
  const std::string start = "window.__probe = null; window.__NORVANE__.invoke('" + std::string(command) +
                            "').then((value) => { window.__probe = ['answered', value]; }, "
                            "(value) => { window.__probe = ['failed', value]; }); null";
  if (!evaluate(shell, label, start)) return std::nullopt;
  return wait_for(shell, label, "window.__probe");
}

// Binds "cli_entry_status", which the page itself never calls, to a body that counts its runs and answers
// "ran". The count is shared with the body, which the application keeps until it is gone.
std::shared_ptr<std::atomic<int>> count_runs_of_a_command_the_page_never_calls(Application& application) {
  auto runs = std::make_shared<std::atomic<int>>(0);
  application.dispatcher().bind("cli_entry_status", [runs](const CommandCall&) {
    ++*runs;
    return Answer{true, boost::json::value("ran")};
  });
  return runs;
}

// The windows a test body was called from; the main window's own page calls commands too.
class Callers {
 public:
  void add(std::string_view label) {
    std::lock_guard lock(mutex_);
    labels_.emplace_back(label);
  }
  bool contains(std::string_view label) const {
    std::lock_guard lock(mutex_);
    return std::ranges::find(labels_, label) != labels_.end();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> labels_;
};

TEST_F(ApplicationFixture, ThePageLoadsAndItsCommandReachesTheDispatcher) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  EXPECT_EQ(shell.is_visible("main"), true);
  // Every window shows the application's icon, at a size the X11 window manager's icon property takes (at
  // most 512 by 512; a larger one is dropped and the window shows none).
  GList* icons = gtk_window_get_default_icon_list();
  ASSERT_EQ(g_list_length(icons), 1u);
  EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(icons->data)), 256);
  EXPECT_EQ(gdk_pixbuf_get_height(GDK_PIXBUF(icons->data)), 256);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(GDK_PIXBUF(icons->data)));
  g_list_free(icons);
  Dispatcher& dispatcher = application->dispatcher();

  // A name without a body takes the dispatcher's not-handled road.
  dispatcher.bind("startup_status", nullptr);
  EXPECT_EQ(invoke(shell, "main", "startup_status"),
            R"(["failed","command startup_status not found"])");

  // A bound body runs as a task and its answer comes back to the page. The page goes on asking for the
  // start-up state every second until the application is gone, so the body shares what it records.
  const auto callers = std::make_shared<Callers>();
  dispatcher.bind("startup_status", [callers](const CommandCall& call) {
    callers->add(call.window_label);
    return Answer{true, boost::json::value("answered by the body")};
  });
  EXPECT_EQ(invoke(shell, "main", "startup_status"), R"(["answered","answered by the body"])");
  EXPECT_TRUE(callers->contains("main"));
  // The start runs as a task of its own and fails once it ran.
  EXPECT_TRUE(pump_until([&] { return application->state().startup->failure.get().has_value(); }));
  EXPECT_EQ(application->state().startup->failure.get(), bootstrap::StartFailureKind::resident_unavailable);
}

// A busy machine runs the page's first commands, and answers them, before the engine reports the load
// finished (it waits for every style sheet and image): from the moment its document committed, the page
// takes its answers and the desktop's events, or its start-up read would never end.
TEST_F(ApplicationFixture, APageWhoseDocumentCommittedTakesAnswersAndEventsBeforeItsLoadFinished) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  const auto runs = count_runs_of_a_command_the_page_never_calls(*application);
  evaluate(shell, "main",
           "window.__events = []; window.addEventListener('norvane-probe', (e) => window.__events.push(e.detail)); null");
  // The engine's report of a document that committed and is still loading.
  g_signal_emit_by_name(window_test::main_web_view(), "load-changed", WEBKIT_LOAD_COMMITTED);
  ASSERT_FALSE(shell.page_loaded("main"));

  EXPECT_EQ(invoke(shell, "main", "cli_entry_status"), R"(["answered","ran"])");
  EXPECT_EQ(runs->load(), 1);
  EXPECT_TRUE(shell.emit("main", "norvane-probe", boost::json::value{{"taken", true}}));
  EXPECT_EQ(wait_for(shell, "main", "window.__events.length > 0 ? window.__events : null"), R"([{"taken":true}])");
}

// The view never leaves the embedded origin, whatever the page tries, and a command comes only as the
// page's bridge sends it: a message to the shell's handler, never a request to the old ipc: scheme.
TEST_F(ApplicationFixture, AWindowStaysOnItsOriginAndTakesCommandsOnlyAsMessages) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  const auto runs = count_runs_of_a_command_the_page_never_calls(*application);

  evaluate(shell, "main",
           "window.__probe = null; fetch('ipc://localhost/cli_entry_status').then("
           "(r) => r.text().then((t) => { window.__probe = [r.status, t]; }), () => { window.__probe = ['rejected']; });"
           " null");
  const auto get = wait_for(shell, "main", "window.__probe");
  ASSERT_TRUE(get);
  EXPECT_EQ(*get, R"(["rejected"])");
  EXPECT_EQ(runs->load(), 0);

  // The engine answers a new window a script asks for without the user's gesture with none, at once. The
  // navigation goes to the shell, whose refusal is the chance it had to leave taken. (A port the engine
  // blocks of its own, such as 9, would never reach the shell.)
  const auto refused = shell.refused_navigations_for_testing("main");
  EXPECT_EQ(evaluate(shell, "main", "window.__marker = 'kept'; window.open('http://127.0.0.1:8/other') === null"),
            "true");
  evaluate(shell, "main", "location.href = 'http://127.0.0.1:8/'; null");
  ASSERT_TRUE(pump_until([&] { return shell.refused_navigations_for_testing("main") > refused; }));
  EXPECT_TRUE(shell.page_loaded("main"));
  EXPECT_EQ(evaluate(shell, "main", "[window.__marker ?? null, location.href.startsWith('norvane://localhost/')]"),
            R"(["kept",true])");
  EXPECT_EQ(invoke(shell, "main", "cli_entry_status"), R"(["answered","ran"])");
  EXPECT_EQ(runs->load(), 1);
}

// The page's policy lets it connect nowhere (its commands go as script messages): an HTTP origin on the
// local host (which the engine resolves to the loopback address) is refused before any request leaves.
TEST_F(ApplicationFixture, ThePolicyRefusesTheHttpIpcOrigin) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  evaluate(shell, "main",
           "window.__probe = null; window.__violation = null;"
           "document.addEventListener('securitypolicyviolation', (e) => { window.__violation = e.violatedDirective; });"
           "fetch('http://ipc.localhost/startup_status?leak=1', {method: 'POST', body: '{}'}).then("
           "() => { window.__probe = 'fetched'; }, () => { window.__probe = 'refused'; }); null");
  EXPECT_EQ(wait_for(shell, "main", "window.__probe"), R"("refused")");
  EXPECT_EQ(wait_for(shell, "main", "window.__violation"), R"("connect-src")");
}

// The view shows the page's own document only: sent to one of its scripts or stylesheets (which would still
// count as our page) it stays where it is; a change within the document passes.
TEST_F(ApplicationFixture, TheViewIsNotSentToAnotherDocumentOfTheOrigin) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  for (const char* target : {"/assets/app.css", "/assets/app.js", "/other", "/"}) {
    const auto refused = shell.refused_navigations_for_testing("main");
    evaluate(shell, "main", "window.__marker = 'kept'; location.href = '" + std::string(target) + "'; null");
    ASSERT_TRUE(pump_until([&] { return shell.refused_navigations_for_testing("main") > refused; })) << target;
    EXPECT_EQ(evaluate(shell, "main", "[window.__marker ?? null, location.pathname]"), R"(["kept","/index.html"])")
        << target;
  }
  // The page hears of the change within its document once the engine has let it pass.
  EXPECT_EQ(evaluate(shell, "main",
                     "window.addEventListener('hashchange', () => { window.__moved = true; }, {once: true}); "
                     "location.hash = '#settings'; window.__marker = 'same'; location.href"),
            R"("norvane://localhost/index.html#settings")");
  EXPECT_EQ(wait_for(shell, "main", "window.__moved ?? null"), "true");
  EXPECT_EQ(evaluate(shell, "main", "[window.__marker, location.hash]"), R"(["same","#settings"])");
  EXPECT_TRUE(shell.page_loaded("main"));
}

// A wait for the page's answer may give up before the answer comes (a page busy with something else, a slow
// machine). The answer that comes afterwards is dropped: it is not written into the frame of the call that
// gave up, which by then belongs to the next call.
TEST_F(ApplicationFixture, AnAnswerThatComesAfterItsWaitGaveUpIsDropped) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  EXPECT_EQ(evaluate(shell, "main",
                     "(() => { const end = Date.now() + 1500; while (Date.now() < end) {} return 'late'; })()",
                     std::chrono::milliseconds(100)),
            std::nullopt);
  // The page runs scripts in order: the next one answers after the late one did.
  EXPECT_EQ(evaluate(shell, "main", "'next'"), R"("next")");
  EXPECT_EQ(evaluate(shell, "main", "'after'"), R"("after")");
}

// Arguments longer than any command takes are refused by the page's bridge itself, with the shell's own
// refusal, and never handed on as a request.
TEST_F(ApplicationFixture, TheBridgeRefusesABodyOverTheLargestLimitBeforeSendingIt) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  const auto runs = count_runs_of_a_command_the_page_never_calls(*application);
  const std::string limit = std::to_string(largest_body_limit());
  const std::string request = boost::json::serialize(boost::json::value(bridge_request_event));
  const auto call = [&](std::string_view text) {
    evaluate(shell, "main",
             "(() => { window.__probe = null; let fetches = 0; const count = () => { fetches += 1; };"
             " window.addEventListener(" + request + ", count);"
             " window.__NORVANE__.invoke('cli_entry_status', {text: " + std::string(text) + "}).then("
             " () => { window.__probe = ['answered', fetches]; }, (v) => { window.__probe = ['failed', v, fetches]; })"
             " .finally(() => { window.removeEventListener(" + request + ", count); }); })(); null");
    return wait_for(shell, "main", "window.__probe");
  };
  const std::string refused = R"(["failed",")" + std::string(arguments_too_large_text) + R"(",0])";
  // Over the limit counted in characters, and over it only once counted in UTF-8 bytes.
  EXPECT_EQ(call("'x'.repeat(" + limit + ")"), refused);
  EXPECT_EQ(call("'\u00e9'.repeat(" + limit + " / 2)"), refused);
  EXPECT_EQ(runs->load(), 0);
  // A short one still goes out and is answered by the command.
  EXPECT_EQ(call("'short'"), R"(["answered",1])");
  EXPECT_EQ(runs->load(), 1);
}

// A page script that sends the command channel a body of any kind, or one just longer than any command takes,
// is refused; the desktop lives on and the command never runs. The page's own scripts cannot post to the
// shell's handler at all: they reach it only through the bridge's script in the shell's world, which takes a
// string that starts with an id and passes it on only when the shell would read it. The shell reads a
// message's length before it copies any of it, so a body one byte past its limit shows the refusal as well as
// a far longer one would.
TEST_F(ApplicationFixture, AnyBodyKindAndAHugeBodyAreRefusedWithTheDesktopAlive) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  const auto runs = count_runs_of_a_command_the_page_never_calls(*application);
  EXPECT_EQ(evaluate(shell, "main", "typeof window.webkit?.messageHandlers?.norvane"), R"("undefined")");
  const auto send = [&](std::string_view body) {
    evaluate(shell, "main",
             "(() => { window.__probe = null; const body = " + std::string(body) + ";"
             " fetch('ipc://localhost/cli_entry_status', {method: 'POST', body}).then("
             " (r) => { window.__probe = r.ok ? 'answered' : 'refused'; }, () => { window.__probe = 'refused'; });"
             " })(); null");
    return wait_for(shell, "main", "window.__probe");
  };
  const std::string request = boost::json::serialize(boost::json::value(bridge_request_event));
  const std::string answer = boost::json::serialize(boost::json::value(bridge_answer_event));
  // A request as the page's half of the bridge makes one, or any other detail: "ignored" when nothing took
  // it, else how the answer that came back under the id it starts with reads.
  const auto post = [&](std::string_view detail) {
    evaluate(shell, "main",
             "(() => { window.__probe = null; const detail = " + std::string(detail) + ";"
             " const id = typeof detail === 'string' ? detail.slice(0, detail.indexOf('\\n')) + '\\n' : null;"
             " const listen = (e) => { if (typeof e.detail !== 'string' || !e.detail.startsWith(id)) return;"
             " window.__probe = e.detail[id.length] === '1' ? 'answered' : 'refused';"
             " window.removeEventListener(" + answer + ", listen); };"
             " window.addEventListener(" + answer + ", listen);"
             " if (window.dispatchEvent(new CustomEvent(" + request + ", {detail, cancelable: true}))) {"
             " window.removeEventListener(" + answer + ", listen); window.__probe = 'ignored'; } })(); null");
    return wait_for(shell, "main", "window.__probe");
  };
  // The shell takes a command's name, a newline and at most this many bytes of arguments (plugins take up
  // to 64 KiB); one byte more is refused, and so is a message with no name that is as long.
  const std::string past_limit = std::to_string(std::max<std::size_t>(largest_body_limit(), 64 * 1024) + 1);
  const std::string bodies[] = {
      "new Blob([])",
      "new Blob(['{}'])",
      "new File(['{}'], 'f.json')",
      "(() => { const f = new FormData(); f.append('a', new Blob(['x'])); return f; })()",
      "'{}'",
      "new Uint8Array(4)",
      "'x'.repeat(" + past_limit + ")",
  };
  for (const auto& body : bodies) EXPECT_EQ(send(body), R"("refused")") << body;
  struct Message {
    std::string detail;
    std::string_view outcome;
  };
  const Message messages[] = {
      {"new Blob(['x'])", R"("ignored")"},
      {"{command: 'cli_entry_status'}", R"("ignored")"},
      {"42", R"("ignored")"},
      {"['901\\ncli_entry_status\\n{}']", R"("ignored")"},
      {"new String('902\\ncli_entry_status\\n{}')", R"("ignored")"},
      {"'cli_entry_status\\n{}'", R"("ignored")"},
      {"'x'.repeat(" + past_limit + " + 300)", R"("ignored")"},
      {"'903\\ncli_entry_status'", R"("refused")"},
      {"'904\\ncli_entry_status\\n' + 'x'.repeat(" + past_limit + ")", R"("refused")"},
      {"'905\\n' + 'x'.repeat(" + past_limit + " + 300)", R"("refused")"},
  };
  for (const auto& message : messages) EXPECT_EQ(post(message.detail), message.outcome) << message.detail;
  EXPECT_EQ(runs->load(), 0);
  // The same road with a command the shell reads runs it.
  EXPECT_EQ(post("'906\\ncli_entry_status\\n{}'"), R"("answered")");
  EXPECT_EQ(runs->load(), 1);
  EXPECT_EQ(invoke(shell, "main", "cli_entry_status"), R"(["answered","ran"])");
  EXPECT_EQ(runs->load(), 2);
}

// The anonymous memory resident in this process (the desktop, whose shell runs here), in KiB: what it has
// allocated and holds, without the mapped files that the machine's other work moves in and out.
std::size_t resident_anonymous_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("RssAnon:")) return std::stoull(line.substr(8));
  }
  return 0;
}

// Whatever the page's own scripts send, by every road they have, a huge string or a structure of many
// objects (whose JSON text is longer than any command takes) stays in the web process: the desktop's memory
// hardly moves and it answers the next command: no such message becomes a value in this process before the
// shell has looked at it.
TEST_F(ApplicationFixture, AHugeStringOrStructureFromThePageStaysOutOfTheDesktop) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  const auto runs = count_runs_of_a_command_the_page_never_calls(*application);
  ASSERT_GT(300000u * 40, largest_body_limit());
  const std::string request = boost::json::serialize(boost::json::value(bridge_request_event));
  // Each road in a script of its own, so that one that throws leaves the others their turn. `value` is what
  // the page made, `text` the string it reads as.
  const std::string roads[] = {
      "window.webkit?.messageHandlers?.norvane?.postMessage(value)?.catch(() => {})",
      "window.dispatchEvent(new CustomEvent(" + request + ", {detail: value, cancelable: true}))",
      "window.dispatchEvent(new CustomEvent(" + request +
          ", {detail: '900000001\\ncli_entry_status\\n' + text, cancelable: true}))",
      "window.postMessage(value, '*')",
      "window.__NORVANE__.invokeText('cli_entry_status', text).catch(() => {})",
      "window.__NORVANE__.invoke('cli_entry_status', {value}).catch(() => {})",
  };
  const auto send = [&](const std::string& value, std::span<const std::string> taken) {
    for (const auto& road : taken) {
      evaluate(shell, "main",
               "(() => { const value = " + value +
                   "; const text = typeof value === 'string' ? value : JSON.stringify(value); " + road + "; })(); null");
    }
  };
  // Every road once with a small value first, so that what the desktop sets up for its first messages is
  // in place before the measure is taken; the last road (which a small value passes, to run the command) is
  // the command's own, taken by the call after them, whose answer shows the desktop has taken what came
  // before it.
  const std::span<const std::string> refused_roads(roads, std::size(roads) - 1);
  send("'x'.repeat(1024)", refused_roads);
  send("Array.from({length: 10}, (_, i) => ({index: i}))", refused_roads);
  ASSERT_EQ(invoke(shell, "main", "cli_entry_status"), R"(["answered","ran"])");
  const std::size_t before = resident_anonymous_kib();
  send("'x'.repeat(64 * 1048576)", roads);
  send("Array.from({length: 300000}, (_, i) => ({index: i, name: 'name ' + i, note: 'x'.repeat(24)}))", roads);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(invoke(shell, "main", "cli_entry_status"), R"(["answered","ran"])");
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  RecordProperty("next_answer_ms", std::to_string(waited.count()));
  const std::size_t after = resident_anonymous_kib();
  const long long growth = static_cast<long long>(after) - static_cast<long long>(before);
  RecordProperty("anonymous_growth_kib", std::to_string(growth));
  // Either value would take tens of megabytes here (its text, and the engine's copy of the message); the
  // page's own polls meanwhile take a few hundred kilobytes at the most.
  EXPECT_LT(growth, 8 * 1024) << "anonymous resident memory grew from " << before << " KiB to " << after << " KiB";
  EXPECT_EQ(runs->load(), 2);
  EXPECT_TRUE(shell.page_loaded("main"));
}

// The page cannot make the engine reach the network past its content policy: neither a preconnect hint nor
// a scripted click on a link opens a connection to the host it names.
TEST_F(ApplicationFixture, HintsAndClicksReachNoHost) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  const std::string origin = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  evaluate(shell, "main",
           "(() => { for (const rel of ['preconnect', 'dns-prefetch', 'prefetch']) {"
           " const hint = document.createElement('link'); hint.rel = rel; hint.href = '" + origin + "/' + rel;"
           " document.head.appendChild(hint); }"
           " const link = document.createElement('a'); link.href = '" + origin + "/clicked';"
           " document.body.appendChild(link); link.click(); })(); null");
  // Nothing ever connects: the wait is only as long as a connection the engine made would take to come.
  bool connected = false;
  pump_until([&] {
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted >= 0) ::close(accepted);
    connected = connected || accepted >= 0;
    return connected;
  }, std::chrono::seconds(3));
  ::close(listener);
  EXPECT_FALSE(connected);
  EXPECT_TRUE(shell.page_loaded("main"));
}

// The web process of a window runs in the engine's sandbox where bubblewrap can make its namespaces: in a
// mount namespace of its own.
TEST_F(ApplicationFixture, TheWebProcessRunsInTheEnginesSandbox) {
  if (::access("/usr/bin/bwrap", X_OK) != 0 || ::access("/usr/bin/xdg-dbus-proxy", X_OK) != 0 ||
      std::system("/usr/bin/bwrap --ro-bind / / --unshare-all --die-with-parent -- /bin/true") != 0) {
    GTEST_SKIP() << "bubblewrap cannot run here: the engine's processes run unsandboxed";
  }
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  const auto namespace_of = [](const std::string& process) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + process + "/ns/mnt", error).string();
  };
  const std::string ours = namespace_of("self");
  const auto web_processes = window_test::children_named("WebKitWebProces");
  ASSERT_FALSE(web_processes.empty());
  for (pid_t process : web_processes) EXPECT_NE(namespace_of(std::to_string(process)), ours) << process;
}

// The button of a dialog that carries `label`; none when there is no such button.
GtkWidget* button_labelled(GtkWidget* widget, std::string_view label) {
  if (GTK_IS_BUTTON(widget)) {
    const char* text = gtk_button_get_label(GTK_BUTTON(widget));
    if (text != nullptr && std::string_view(text) == label) return widget;
  }
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
    found = button_labelled(GTK_WIDGET(child->data), label);
  }
  g_list_free(children);
  return found;
}

// The message dialog among the process's windows; none when there is none.
GtkWidget* message_dialog() {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* window = windows; window != nullptr; window = window->next) {
    if (GTK_IS_MESSAGE_DIALOG(window->data) && gtk_widget_get_visible(GTK_WIDGET(window->data))) {
      found = GTK_WIDGET(window->data);
    }
  }
  g_list_free(windows);
  return found;
}

// A page whose web process ends over and over is loaded again three times within the minute; the fourth
// time a native dialog asks instead, and its Quit asks the application to quit.
TEST_F(ApplicationFixture, AWebProcessThatKeepsEndingLeadsToADialogThatOffersQuit) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  const auto end_the_web_process = [&] {
    evaluate(shell, "main", "window.__before = true");
    const auto processes = window_test::children_named("WebKitWebProces");
    ASSERT_FALSE(processes.empty());
    for (pid_t process : processes) kill(process, SIGKILL);
  };
  for (int round = 1; round <= 3; ++round) {
    ASSERT_NO_FATAL_FAILURE(end_the_web_process());
    ASSERT_TRUE(pump_until([&] {
      return shell.page_loaded("main") && evaluate(shell, "main", "window.__before ?? false") == "false";
    })) << "round " << round;
    EXPECT_EQ(message_dialog(), nullptr) << "round " << round;
  }
  ASSERT_NO_FATAL_FAILURE(end_the_web_process());
  ASSERT_TRUE(pump_until([] { return message_dialog() != nullptr; }));
  EXPECT_FALSE(shell.page_loaded("main"));
  GtkWidget* quit = button_labelled(message_dialog(), "_Quit");
  ASSERT_NE(quit, nullptr);
  gtk_button_clicked(GTK_BUTTON(quit));
  EXPECT_TRUE(pump_until([&] { return application->state().startup->exit_requested.load(); }));
  EXPECT_EQ(message_dialog(), nullptr);
}

// A data root that another user made is refused before anything is made in it: no log, no lock, no web
// storage.
TEST_F(ApplicationFixture, NothingIsMadeInADataRootOfAnotherUser) {
  std::filesystem::create_directories(data_root());
  ASSERT_EQ(::chmod(data_root().c_str(), 0777), 0);
  if (::chown(data_root().c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs to give a directory away";
  auto application = Application::create({.resident_start = bootstrap::resident_session::start_beside_self});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  ASSERT_TRUE(pump_until([&] { return application->state().startup->failure.get().has_value(); }));
  EXPECT_EQ(application->state().startup->failure.get(), bootstrap::StartFailureKind::private_path_invalid);
  EXPECT_TRUE(std::filesystem::is_empty(data_root()));
  EXPECT_EQ(daemon_process(), std::nullopt);
}

// The web engine keeps what it stores inside the private data root and nothing in the machine-wide default
// folders: its folders are owner-only, so no other user reaches anything in them, and what an earlier run
// left there is owner-only too once the desktop starts again.
TEST_F(ApplicationFixture, TheWebEnginesStorageIsPrivate) {
  const auto web = data_root() / "web";
  const auto mode_of = [](const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    EXPECT_EQ(status.st_uid, ::geteuid()) << path;
    return status.st_mode & 0777;
  };
  // The engine's processes may still add and remove files meanwhile.
  const auto entries = [&] {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(web, error), end; !error && entry != end;
         entry.increment(error)) {
      found.push_back(entry->path());
    }
    return found;
  };
  const auto run_page = [&] {
    auto application = Application::create({});
    Shell& shell = application->shell();
    ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
    const auto before = entries().size();
    EXPECT_EQ(evaluate(shell, "main", "localStorage.setItem('kept', 'x'.repeat(4096)); true"), "true");
    // The engine writes the page's storage to disk a moment later, in a process of its own.
    EXPECT_TRUE(pump_until([&] { return entries().size() > before; }));
  };
  ASSERT_NO_FATAL_FAILURE(run_page());
  // What the run left is read once its engine's processes ended, which close (and so remove) files as they go.
  EXPECT_TRUE(pump_until([] { return window_test::children_named("WebKit").empty(); }, std::chrono::seconds(120)));
  for (const auto& folder : {web, web / "data", web / "cache"}) EXPECT_EQ(mode_of(folder), 0700u) << folder;
  const auto left = entries();
  EXPECT_GT(left.size(), 2u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base_ / "data"), {}), 1) << "only the data root";
  EXPECT_FALSE(std::filesystem::exists(base_ / "home" / ".cache"));

  auto again = Application::create({});
  for (const auto& path : left) {
    if (std::filesystem::is_symlink(path)) continue;
    EXPECT_EQ(mode_of(path) & 077, 0u) << path;
  }
}

TEST_F(ApplicationFixture, ACommandFromASecondWindowIsRefusedByThePermissionTable) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  WindowConfig second = main_window_config();
  second.label = "second";
  shell.create_window(second);
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("second"); }));
  // The main window's page goes on asking until the application is gone.
  const auto callers = std::make_shared<Callers>();
  application->dispatcher().bind("startup_status", [callers](const CommandCall& call) {
    callers->add(call.window_label);
    return Answer{true, nullptr};
  });
  EXPECT_EQ(invoke(shell, "second", "startup_status"),
            R"(["failed","Command startup_status not allowed by ACL"])");
  EXPECT_FALSE(callers->contains("second"));
}

// The desktop as it runs: the stand-in daemon beside the executable is spawned, the session reaches
// ready, closing the window lets the session's open interaction go, and quitting stops the daemon before
// the process's loop ends.
TEST_F(ApplicationFixture, TheSessionStartsAgainstTheStandInAndQuittingStopsIt) {
  struct StateCleared {
    ~StateCleared() { unsetenv("NORVANE_STANDIN_STATE"); }
  } cleared;
  // An operation the daemon runs under a key the session will wait on.
  const std::string key(64, 'k');
  const std::string digest = "sha256:" + std::string(64, 'a');
  const std::string standin_state =
      R"({"operations":[{"principal_kind":"interactive_user","operation_kind":"ApplyAgentPlanChange",)"
      R"("idempotency_key":")" + key + R"(","view":{"operation_id":"op-1","state":"running","sequence":2,)"
      R"("cancellable":false,"accepted_digest":")" + digest + R"(","safe_error_code":null}}]})";
  setenv("NORVANE_STANDIN_STATE", standin_state.c_str(), 1);
  auto application = Application::create({.resident_start = bootstrap::resident_session::start_beside_self});
  Shell& shell = application->shell();
  lifecycle::startup::DesktopState& state = application->state();
  ASSERT_TRUE(pump_until([&] { return lifecycle::startup::SlotLock::try_take(*state.session).has_value(); },
                         std::chrono::seconds(180)));
  EXPECT_EQ(state.startup->failure.get(), std::nullopt);
  ASSERT_NE(state.session->session, nullptr);
  const auto daemon = daemon_process();
  ASSERT_TRUE(daemon);
  EXPECT_FALSE(process_gone(*daemon));
  EXPECT_TRUE(std::filesystem::exists(control_socket()));
  // The daemon writes its log beside the desktop's, naming the desktop's log session as its parent.
  EXPECT_EQ(daemon_argument("--diagnostics-root"), (data_root() / "diagnostics").string());
  const auto parent = daemon_argument("--diagnostics-parent-session");
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->size(), 32u);

  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  EXPECT_EQ(shell.is_visible("main"), true);
  // The page reads the same through the bridge. The page's own commands take the session slot as well, and
  // a busy slot reads as "starting", so the report is asked again, as the page does, until it reads ready.
  std::optional<std::string> report;
  pump_until([&] {
    report = invoke(shell, "main", "startup_status");
    return !report || !report->contains(R"("state":"starting")");
  });
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->starts_with(R"(["answered",{)") && report->contains(R"("state":"ready")")) << *report;
  pump_until([] { return false; }, std::chrono::seconds(1));
  window_test::keep_screenshot(shell, "main", "main-window.png");

  // Closing hides the window; its task then lets the session's interaction go under the session lock.
  auto* session = state.session->session->product_session();
  ASSERT_NE(session, nullptr);
  shell.request_close_for_testing("main");
  ASSERT_TRUE(pump_until([&] {
    const auto lock = lifecycle::startup::SlotLock::try_take(*state.session);
    return lock && session->subscription_closed->load();
  }));
  EXPECT_EQ(shell.is_visible("main"), false);

  // Reopened, the page follows the session's pending operation as before the close. A command of the page
  // may still hold the session a moment after the close.
  {
    std::optional<lifecycle::startup::SlotLock> lock;
    ASSERT_TRUE(pump_until([&] {
      if (auto taken = lifecycle::startup::SlotLock::try_take(*state.session)) lock.emplace(std::move(*taken));
      return lock.has_value();
    }));
    norvane_product_session::operation_observation::SubmittedOperation pending;
    pending.plan_id = "plan-a";
    pending.operation_kind = "ApplyAgentPlanChange";
    pending.idempotency_key = key;
    pending.accepted_digest = norvane_domain::change::CanonicalDigest::from_unchecked_text(digest);
    session->pending = pending;
  }
  ASSERT_TRUE(shell.show_window("main", false));
  ASSERT_TRUE(pump_until([&] { return shell.is_visible("main") == true; }));
  const auto observed = invoke(shell, "main", "observe_operation");
  ASSERT_TRUE(observed);
  EXPECT_TRUE(observed->starts_with(R"(["answered",{)") && observed->contains(R"("operation_id":"op-1")") &&
              observed->contains(R"("sequence":2)"))
      << *observed;

  const auto asked = std::chrono::steady_clock::now();
  application->request_exit(0);
  EXPECT_EQ(application->run(), 0);
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_TRUE(process_gone(*daemon));
  // Seconds, not minutes: a quit that waited on something would show, a loaded machine's teardown does not.
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(state.session->session, nullptr);
}

// A command may wait long on the daemon; the others, the page's confirmation poll among them, answer meanwhile,
// and quitting does not wait for the held ones.
TEST_F(ApplicationFixture, CommandsWaitingOnTheDaemonHoldUpNoOtherCommand) {
  struct StateCleared {
    ~StateCleared() { unsetenv("NORVANE_STANDIN_STATE"); }
  } cleared;
  // The daemon holds its catalogue reads until the test lets them go.
  const auto release = base_ / "release-catalog-reads";
  const std::string held_reads = R"({"holds":{"ListAgentPlanCatalog":")" + release.native() + R"("}})";
  setenv("NORVANE_STANDIN_STATE", held_reads.c_str(), 1);
  auto application = Application::create({.resident_start = bootstrap::resident_session::start_beside_self});
  lifecycle::startup::DesktopState& state = application->state();
  ASSERT_TRUE(pump_until([&] { return lifecycle::startup::SlotLock::try_take(*state.session).has_value(); },
                         std::chrono::seconds(180)));
  ASSERT_NE(state.session->session, nullptr);
  const auto catalog_reads = [&] {
    std::ifstream in(base_ / "standin-journal");
    int reads = 0;
    for (std::string line; std::getline(in, line);) reads += line.starts_with("request ListAgentPlanCatalog ");
    return reads;
  };
  struct Pending {
    std::shared_ptr<std::promise<Answer>> promise = std::make_shared<std::promise<Answer>>();
    std::shared_future<Answer> answer = promise->get_future().share();
    bool ready() const { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
  };
  const auto send = [&](const std::string& command) {
    Pending pending;
    Invocation invocation{command, {}, "main", [promise = pending.promise](Answer answer) {
                            promise->set_value(std::move(answer));
                          }};
    EXPECT_TRUE(application->dispatcher().dispatch(invocation)) << command;
    return pending;
  };

  const int reads_before = catalog_reads();
  std::vector<Pending> held;
  for (int command = 0; command < 5; ++command) held.push_back(send("desktop_snapshot"));
  // All five reach the daemon, which holds their catalogue reads.
  ASSERT_TRUE(pump_until([&] { return catalog_reads() >= reads_before + 5; }));
  Pending quick = send("startup_status");
  Pending poll = send("web_confirmation_snapshot");
  ASSERT_TRUE(pump_until([&] { return quick.ready() && poll.ready(); }));
  EXPECT_TRUE(quick.answer.get().succeeded);
  EXPECT_EQ(boost::json::serialize(poll.answer.get().body), "null");
  EXPECT_TRUE(std::ranges::none_of(held, [](const Pending& pending) { return pending.ready(); }));
  std::ofstream{release};

  ASSERT_TRUE(pump_until([&] { return std::ranges::all_of(held, [](const Pending& p) { return p.ready(); }); }));
  for (const Pending& pending : held) {
    EXPECT_TRUE(pending.answer.get().succeeded) << boost::json::serialize(pending.answer.get().body);
  }

  // Quitting with held commands in flight takes no longer than quitting without: these are never let go.
  std::filesystem::remove(release);
  const int reads_held = catalog_reads();
  for (int command = 0; command < 5; ++command) held.push_back(send("desktop_snapshot"));
  ASSERT_TRUE(pump_until([&] { return catalog_reads() >= reads_held + 5; }));
  const auto daemon = daemon_process();
  ASSERT_TRUE(daemon);
  const auto quitting = std::chrono::steady_clock::now();
  application->request_exit(0);
  EXPECT_EQ(application->run(), 0);
  application.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - quitting, std::chrono::seconds(10));
  EXPECT_TRUE(process_gone(*daemon));
  EXPECT_TRUE(std::ranges::all_of(held, [](const Pending& p) { return p.ready(); }));
}

TEST_F(ApplicationFixture, ClosingHidesTheWindowAndExpiresItsConfirmations) {
  // Declared first, so that it outlives the application, whose closing may still call its cancellers.
  std::vector<std::string> cancelled;
  auto application = Application::create({});
  Shell& shell = application->shell();
  application->state().confirmation_cancellers.push_back(
      [&](std::string_view label) { cancelled.emplace_back(label); });
  ASSERT_TRUE(pump_until([&] { return shell.is_visible("main") == true; }));
  shell.request_close_for_testing("main");
  ASSERT_TRUE(pump_until([&] { return shell.is_visible("main") == false; }));
  EXPECT_TRUE(shell.has_window("main"));
  // The page knows itself hidden, and so stops reading the service on its own.
  EXPECT_EQ(wait_for(shell, "main", "document.hidden || null"), "true");
  EXPECT_EQ(application->state().confirmation_generation.load(), 1u);
  EXPECT_EQ(cancelled, std::vector<std::string>{"main"});
}

// The close button asks the page whether it holds unsaved work; a page that never answers (here its process
// is stopped) does not keep the window open past the question's limit.
TEST_F(ApplicationFixture, APageThatNeverAnswersTheCloseButtonDoesNotKeepItsWindowOpen) {
  auto application = Application::create({});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.is_visible("main") == true && shell.page_loaded("main"); }));
  const auto processes = window_test::children_named("WebKitWebProces");
  ASSERT_FALSE(processes.empty());
  for (pid_t process : processes) kill(process, SIGSTOP);
  shell.set_close_question_limit_for_testing(std::chrono::milliseconds(50));
  shell.request_close_for_testing("main");
  const bool hidden = pump_until([&] { return shell.is_visible("main") == false; });
  for (pid_t process : processes) kill(process, SIGCONT);
  EXPECT_TRUE(hidden);
}

TEST_F(ApplicationFixture, ABackgroundStartStaysHidden) {
  auto application = Application::create({.background = true});
  // The application decides whether to show its window once its main loop is first free. A callback queued
  // after it at the same priority runs after it: once it has, the decision has been made.
  const auto later = std::make_shared<bool>(false);
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        **static_cast<std::shared_ptr<bool>*>(data) = true;
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<bool>(later), [](gpointer data) { delete static_cast<std::shared_ptr<bool>*>(data); });
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main") && *later; }));
  EXPECT_EQ(shell.is_visible("main"), false);
}

using window_test::compressed;

TEST_F(ApplicationFixture, AnInlineScriptWithoutAListedHashDoesNotRun) {
  const std::string page =
      "<!doctype html><html><head><title>t</title>"
      "<script>window.inlineRan = true;</script>"
      "<script src=\"/assets/probe.js\"></script></head><body></body></html>";
  const std::string probe = "window.externalRan = true;";
  const auto page_bytes = compressed(page);
  const auto probe_bytes = compressed(probe);
  const std::vector<AssetEntry> entries{{"/index.html", page_bytes, page.size()},
                                        {"/assets/probe.js", probe_bytes, probe.size()}};
  const AssetTable assets(entries);
  auto application = Application::create({.assets = &assets});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  EXPECT_EQ(wait_for(shell, "main", "window.externalRan ?? null"), "true");
  EXPECT_EQ(evaluate(shell, "main", "window.inlineRan ?? false"), "false");
}

// The page names its theme each time it loads. Writing the window's theme setting makes the toolkit reload
// its style sheets and restyle every window, so a theme the window already has writes nothing.
TEST_F(ApplicationFixture, OnlyAChangedThemeIsWrittenToTheToolkitSettings) {
  const std::string page = "<!doctype html><html><head><title>t</title></head><body></body></html>";
  const auto page_bytes = compressed(page);
  const std::vector<AssetEntry> entries{{"/index.html", page_bytes, page.size()}};
  const AssetTable assets(entries);
  auto application = Application::create({.assets = &assets});
  Shell& shell = application->shell();
  ASSERT_TRUE(pump_until([&] { return shell.page_loaded("main"); }));
  GtkSettings* settings = gtk_settings_get_default();
  const auto set_theme = [&](std::string_view theme) {
    evaluate(shell, "main",
             "window.__theme = null; window.__NORVANE_PLUGINS__.setTheme('" + std::string(theme) +
                 "').then(() => { window.__theme = 'set'; }, (e) => { window.__theme = String(e); }); null");
    return wait_for(shell, "main", "window.__theme");
  };
  const auto dark_now = [&] {
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark != FALSE;
  };
  ASSERT_EQ(set_theme("light"), "\"set\"");
  ASSERT_FALSE(dark_now());

  int writes = 0;
  const gulong handler = g_signal_connect_swapped(
      settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(+[](int* count) { ++*count; }), &writes);
  struct Step {
    std::string_view theme;
    bool dark;
    int writes;  // so far
  };
  for (const Step& step : {Step{"light", false, 0}, Step{"dark", true, 1}, Step{"dark", true, 1},
                           Step{"system", false, 2}, Step{"light", false, 2}}) {
    EXPECT_EQ(set_theme(step.theme), "\"set\"") << step.theme;
    // A change that follows another closely is written when the toolkit's interval between writes ends.
    EXPECT_TRUE(pump_until([&] { return dark_now() == step.dark; })) << step.theme;
    EXPECT_EQ(writes, step.writes) << step.theme;
  }
  g_signal_handler_disconnect(settings, handler);
}

struct Finished {
  int status = -1;
  std::string error_output;
};

// The desktop leads a process group of its own, as a shell's foreground job does, so that a test can signal
// the group as a terminal would without reaching itself. `without_capabilities` starts it, and so everything
// it starts, without any capability even when the test runs as root, as an ordinary user's process runs.
pid_t spawn_desktop(const std::vector<std::string>& arguments, const std::filesystem::path& error_file,
                    bool without_capabilities = false) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    const int error = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (error >= 0) dup2(error, STDERR_FILENO);
    if (without_capabilities) (void)prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  if (child > 0) setpgid(child, child);
  return child;
}

// The desktop, started as `spawn_desktop` starts it, restarting itself each time `trigger` is written.
pid_t spawn_restartable_desktop(const std::filesystem::path& trigger, const std::filesystem::path& error_file) {
  return spawn_desktop(
      {NORVANE_DESKTOP_EXECUTABLE, std::string(lifecycle::restart::restart_trigger_switch) + trigger.string()},
      error_file);
}

// Whether the process blocks SIGINT, as the desktop does first thing in main().
bool holds_terminal_signals(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("SigBlk:")) {
      const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
      return (blocked >> (SIGINT - 1) & 1) != 0;
    }
  }
  return false;
}

Finished wait_desktop(pid_t child, const std::filesystem::path& error_file, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return {};
    }
    g_usleep(20000);
  }
  std::ifstream in(error_file);
  std::stringstream text;
  text << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST_F(ApplicationFixture, ASecondInstanceIsRefusedAndExits) {
  const auto logs = scratch("logs");
  // The test holds the lock itself, as a running desktop with a started daemon does.
  const auto root = local_data_directory_from_environment();
  ASSERT_TRUE(root);
  auto held = bootstrap::acquire_host_lock(*root);
  ASSERT_TRUE(held);

  const std::string refusal = std::string(lifecycle::launch_presentation::refusal_line) + "\n";
  const auto second = wait_desktop(spawn_desktop({NORVANE_DESKTOP_EXECUTABLE}, logs / "second.err"),
                                   logs / "second.err", std::chrono::seconds(120));
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.error_output.find(refusal), std::string::npos) << second.error_output;

  const auto background = wait_desktop(
      spawn_desktop({NORVANE_DESKTOP_EXECUTABLE, "--background"}, logs / "third.err"), logs / "third.err",
      std::chrono::seconds(120));
  EXPECT_EQ(background.status, 0);
  EXPECT_NE(background.error_output.find(refusal), std::string::npos) << background.error_output;

}

TEST_F(ApplicationFixture, QuittingTheProgramStopsTheDaemonItSpawned) {
  const auto logs = scratch("logs");
  struct Case {
    const char* name;
    int signal_number;
    bool whole_group;
  };
  // A termination request to the program, and a terminal's Ctrl-C, which reaches its whole process group.
  for (const Case& quit : {Case{"SIGTERM to the program", SIGTERM, false}, Case{"SIGINT to its group", SIGINT, true}}) {
    const pid_t desktop = spawn_desktop({NORVANE_DESKTOP_EXECUTABLE}, logs / "desktop.err");
    ASSERT_GT(desktop, 0);
    // Asked once the window is up and its page runs, as a user at the terminal would.
    const bool started = pump_until([&] { return daemon_process() && page_read_the_catalog(); },
                                    std::chrono::seconds(180));
    if (!started) {
      kill(desktop, SIGKILL);
      waitpid(desktop, nullptr, 0);
      std::ifstream in(logs / "desktop.err");
      std::stringstream written;
      written << in.rdbuf();
      ADD_FAILURE() << quit.name << ": the desktop did not start its daemon and page in three minutes"
                    << (daemon_process() ? " (its daemon started)" : "") << "; it wrote: " << written.str();
      return;
    }
    const pid_t daemon = *daemon_process();
    // The receipt in the lock file says the daemon is this desktop's own.
    pump_until([&] {
      std::ifstream in(data_root() / "desktop.lock");
      return in.peek() != std::ifstream::traits_type::eof();
    });

    const auto asked = std::chrono::steady_clock::now();
    kill(quit.whole_group ? -desktop : desktop, quit.signal_number);
    const auto finished = wait_desktop(desktop, logs / "desktop.err", std::chrono::seconds(120));
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_EQ(finished.status, 0) << quit.name << ": " << finished.error_output;
    EXPECT_TRUE(process_gone(daemon)) << quit.name;
    // Stopped the desktop's way, not ended by the signal.
    EXPECT_TRUE(daemon_stopped_through_descriptor()) << quit.name;
    // Seconds, not minutes: a quit that waited on something would show, a loaded machine's teardown does not.
    EXPECT_LT(took, std::chrono::seconds(10)) << quit.name;
    std::filesystem::remove(base_ / "standin-record");
    std::filesystem::remove(base_ / "standin-journal");
  }
}

// The desktop keeps what the page sent out of core dumps and away from debuggers of the same user: a process
// of that user cannot read its memory, while it can read the daemon's, an ordinary process.
TEST_F(ApplicationFixture, TheDesktopIsNotDumpable) {
  const auto logs = scratch("logs");
  const pid_t desktop = spawn_desktop({NORVANE_DESKTOP_EXECUTABLE}, logs / "desktop.err", true);
  ASSERT_GT(desktop, 0);
  const bool started = pump_until([&] { return daemon_process() && page_read_the_catalog(); },
                                  std::chrono::seconds(180));
  if (!started) kill(desktop, SIGKILL);
  ASSERT_TRUE(started);
  EXPECT_FALSE(same_user_reaches(desktop));
  EXPECT_TRUE(same_user_reaches(*daemon_process()));
  struct stat status {};
  ASSERT_EQ(stat(("/proc/" + std::to_string(desktop) + "/status").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u) << "the files of a non-dumpable process belong to root";
  kill(desktop, SIGTERM);
  EXPECT_EQ(wait_desktop(desktop, logs / "desktop.err", std::chrono::seconds(120)).status, 0);
}

// The threads of a process whose SIGINT or SIGQUIT is not blocked; none when every thread holds both.
std::vector<std::string> threads_taking_terminal_signals(pid_t process) {
  std::vector<std::string> taking;
  const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    std::string name;
    while (std::getline(status, line)) {
      if (line.starts_with("Name:")) name = line.substr(6);
      if (!line.starts_with("SigBlk:")) continue;
      const std::uint64_t blocked = std::stoull(line.substr(7), nullptr, 16);
      const std::uint64_t held = (1ull << (SIGINT - 1)) | (1ull << (SIGQUIT - 1));
      if ((blocked & held) != held) taking.push_back(task.path().filename().string() + " " + name);
    }
  }
  return taking;
}

// Every thread of the desktop holds the terminal's signals, also those the libraries start before main, so
// that a Ctrl-C at any moment of the start arrives on the main loop and takes the exit road.
TEST_F(ApplicationFixture, EveryThreadOfTheDesktopHoldsTheTerminalSignals) {
  const auto logs = scratch("logs");
  const pid_t desktop = spawn_desktop({NORVANE_DESKTOP_EXECUTABLE}, logs / "desktop.err");
  ASSERT_GT(desktop, 0);
  const bool started = pump_until([&] { return daemon_process() && page_read_the_catalog(); },
                                  std::chrono::seconds(180));
  if (!started) kill(desktop, SIGKILL);
  ASSERT_TRUE(started);
  EXPECT_EQ(threads_taking_terminal_signals(desktop), std::vector<std::string>{});
  kill(desktop, SIGTERM);
  EXPECT_EQ(wait_desktop(desktop, logs / "desktop.err", std::chrono::seconds(120)).status, 0);
}

// A terminal's Ctrl-C while the desktop is still starting (its web engine's helpers share its process
// group and may be starting too) ends it as a quit does: status 0, and a daemon it had started by then
// stopped through its descriptor.
TEST_F(ApplicationFixture, ACtrlCDuringTheStartEndsTheDesktopCleanly) {
  const auto logs = scratch("logs");
  for (const auto after : {std::chrono::milliseconds(500), std::chrono::milliseconds(1000),
                           std::chrono::milliseconds(1600)}) {
    const pid_t desktop = spawn_desktop({NORVANE_DESKTOP_EXECUTABLE}, logs / "desktop.err");
    ASSERT_GT(desktop, 0);
    std::this_thread::sleep_for(after);
    // A signal that comes before main() runs ends any program; a sanitized build can take longer than the
    // shortest wait to get there.
    ASSERT_TRUE(pump_until([&] { return holds_terminal_signals(desktop); }, std::chrono::seconds(180)));
    kill(-desktop, SIGINT);
    const auto finished = wait_desktop(desktop, logs / "desktop.err", std::chrono::seconds(120));
    EXPECT_EQ(finished.status, 0) << after.count() << " ms: " << finished.error_output;
    if (const auto daemon = daemon_process()) {
      EXPECT_TRUE(pump_until([&] { return process_gone(*daemon); })) << after.count();
      EXPECT_TRUE(daemon_stopped_through_descriptor()) << after.count() << " ms";
    }
    std::filesystem::remove(base_ / "standin-record");
    std::filesystem::remove(base_ / "standin-journal");
  }
}

// A port the system hands out and nobody holds at the moment.
// Outside the range the kernel hands out by itself, where no outgoing connection can be given the port
// before the daemon binds it; one the system picks when that range is unknown or every port tried is taken.
std::uint16_t free_loopback_port() {
  namespace listener = norvane_host_runtime::gateway_listener;
  const auto ephemeral = listener::read_port_range();
  std::random_device random;
  for (int attempt = 0; attempt <= 32; ++attempt) {
    std::uint16_t wanted = 0;
    if (ephemeral && attempt < 32) {
      const std::uint64_t pick = (static_cast<std::uint64_t>(random()) << 32) | random();
      wanted = listener::port_outside(*ephemeral, pick).value_or(0);
    }
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(wanted);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    ::close(socket);
    if (port != 0) return port;
  }
  return 0;
}

// A restart asked for while the desktop runs: the same process runs its program again, having stopped the
// daemon it spawned through its descriptor, and the new image starts a daemon with the listener the store
// asks for now.
std::optional<std::pair<int, int>> shown_window_size(pid_t process);
bool resize_shown_window(pid_t process, int width, int height);

// A restart runs the program again in the same process: a new daemon, started on the listener stored since,
// and the window opened at the size its user gave it.
TEST_F(ApplicationFixture, ARestartRunsTheProgramAgainWithANewDaemonOnTheStoredListener) {
  struct HistoryCleared {
    ~HistoryCleared() { unsetenv("NORVANE_STANDIN_HISTORY"); }
  } cleared;
  const auto history = base_ / "standin-history";
  setenv("NORVANE_STANDIN_HISTORY", history.c_str(), 1);
  const auto logs = scratch("logs");
  const auto trigger = base_ / "restart-now";
  const pid_t desktop = spawn_restartable_desktop(trigger, logs / "desktop.err");
  ASSERT_GT(desktop, 0);
  // The first start has recorded the listener it applied.
  const auto applied_port = [&]() -> std::optional<std::uint16_t> {
    auto config = gateway_address::status(data_root());
    if (!config || !config->applied) return std::nullopt;
    return config->applied->port;
  };
  const bool started = pump_until([&] { return daemon_process() && applied_port(); }, std::chrono::seconds(180));
  if (!started) kill(desktop, SIGKILL);
  ASSERT_TRUE(started);
  const pid_t first = *daemon_process();

  const std::uint16_t port = free_loopback_port();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(gateway_address::configure(
      data_root(), {.address = "127.0.0.1",
                    .port_mode = norvane_host_runtime::gateway_listener::GatewayPortModeV1::fixed,
                    .port = port}));
  // The user's size for the window, smaller than its first.
  ASSERT_TRUE(pump_until([&] { return shown_window_size(desktop).has_value(); }, std::chrono::seconds(180)));
  const auto first_size = shown_window_size(desktop);
  ASSERT_TRUE(resize_shown_window(desktop, 900, 700));
  std::optional<std::pair<int, int>> resized;
  ASSERT_TRUE(pump_until([&] { return (resized = shown_window_size(desktop)) != first_size; }));
  std::ofstream(trigger) << "restart";
  const bool restarted = pump_until(
      [&] {
        const auto daemon = daemon_process();
        return daemon && *daemon != first && applied_port() == port;
      },
      std::chrono::seconds(180));
  int status = 0;
  const bool same_process = waitpid(desktop, &status, WNOHANG) == 0;
  if (!restarted) kill(desktop, SIGKILL);
  ASSERT_TRUE(restarted);
  EXPECT_TRUE(same_process);
  EXPECT_FALSE(std::filesystem::exists(trigger));
  EXPECT_TRUE(process_gone(first));
  const pid_t second = *daemon_process();
  std::ifstream in(history);
  std::stringstream lines;
  lines << in.rdbuf();
  EXPECT_EQ(lines.str(), "start " + std::to_string(first) + "\nstopped shutdown-fd " + std::to_string(first) +
                             "\nstart " + std::to_string(second) + "\n");
  EXPECT_EQ(daemon_argument("--listen"), "127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(pump_until([&] { return shown_window_size(desktop) == resized; }))
      << "the window came back at " << (shown_window_size(desktop) ? shown_window_size(desktop)->first : 0)
      << " pixels wide, not " << resized->first;
  const auto config = gateway_address::status(data_root());
  ASSERT_TRUE(config && config->operation);
  EXPECT_EQ(config->operation->state, norvane_host_runtime::gateway_listener::GatewayListenerOperationStateV1::succeeded);

  kill(desktop, SIGTERM);
  const auto finished = wait_desktop(desktop, logs / "desktop.err", std::chrono::seconds(120));
  EXPECT_EQ(finished.status, 0) << finished.error_output;
  EXPECT_TRUE(process_gone(second));
}

// The lines of the desktop's log files (the current one and those rotated) that hold `text`.
std::size_t log_lines_holding(const std::filesystem::path& folder, std::string_view text) {
  std::size_t count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().extension() != ".jsonl") continue;
    std::ifstream in(entry->path());
    for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos;
  }
  return count;
}

// A restart while the disk is full: the old image's records, which no file took, go to the new image, which
// holds them through the outage with its own and writes them once the disk has room again, its own after
// them; the old image's account of its failed writes comes with them. (Only a test build lets a file stand
// for the full disk: while it is there, every write of the log fails as on a full disk.)
TEST_F(ApplicationFixture, ARestartOnAFullDiskHandsTheOldImagesRecordsToTheNewOne) {
  const auto full_disk = base_ / "disk-full";
  std::ofstream(full_disk) << "full";
  struct Restored {
    ~Restored() { unsetenv("NORVANE_TEST_FULL_DISK"); }
  } restored;
  setenv("NORVANE_TEST_FULL_DISK", full_disk.c_str(), 1);
  const auto logs = scratch("logs");
  const auto trigger = base_ / "restart-now";
  const pid_t desktop = spawn_restartable_desktop(trigger, logs / "desktop.err");
  ASSERT_GT(desktop, 0);
  const bool started = pump_until([&] { return daemon_process().has_value(); }, std::chrono::seconds(180));
  if (!started) kill(desktop, SIGKILL);
  ASSERT_TRUE(started);
  const pid_t first = *daemon_process();
  std::ofstream(trigger) << "restart";
  const bool restarted = pump_until(
      [&] {
        const auto daemon = daemon_process();
        return daemon && *daemon != first;
      },
      std::chrono::seconds(180));
  if (!restarted) kill(desktop, SIGKILL);
  ASSERT_TRUE(restarted);
  const auto folder = data_root() / "diagnostics" / "desktop";
  EXPECT_EQ(log_lines_holding(folder, "\"process_start\""), 0u) << "the disk took a record while it was full";

  std::filesystem::remove(full_disk);
  // Each image's start, and the old image's account of its writes, which failed.
  EXPECT_TRUE(pump_until([&] { return log_lines_holding(folder, "\"process_start\"") == 2; }, std::chrono::seconds(120)))
      << log_lines_holding(folder, "\"process_start\"") << " starts in the log";
  EXPECT_GE(log_lines_holding(folder, "\"writer_stats\""), 1u);

  kill(desktop, SIGTERM);
  const auto finished = wait_desktop(desktop, logs / "desktop.err", std::chrono::seconds(120));
  EXPECT_EQ(finished.status, 0) << finished.error_output;
}

// The files `process` holds open, each path with how many of its descriptors name it. Sockets, pipes, the
// engine's shared memory and the kernel's other objects come and go with the work in hand and are left out.
std::map<std::string, int> open_files(pid_t process) {
  std::map<std::string, int> files;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc/" + std::to_string(process) + "/fd", error), end;
       !error && entry != end; entry.increment(error)) {
    std::error_code unread;
    const std::string target = std::filesystem::read_symlink(entry->path(), unread).string();
    if (!unread && target.starts_with('/') && !target.starts_with("/memfd:")) ++files[target];
  }
  return files;
}

// The files `now` holds open more often than `fresh` did (once at the most for one `fresh` did not hold).
std::vector<std::string> opened_more_often(const std::map<std::string, int>& now,
                                           const std::map<std::string, int>& fresh) {
  std::vector<std::string> more;
  for (const auto& [path, count] : now) {
    const auto before = fresh.find(path);
    if (count > std::max(before == fresh.end() ? 0 : before->second, 1)) {
      more.push_back(path + " x" + std::to_string(count));
    }
  }
  return more;
}

// How many lines of `file` are `line`.
std::size_t lines_reading(const std::filesystem::path& file, std::string_view line) {
  std::ifstream in(file);
  std::size_t count = 0;
  for (std::string read; std::getline(in, read);) count += read.ends_with(line);
  return count;
}

// The children of `process` that have ended and were not waited for.
std::size_t ended_children(pid_t process) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream rest(stat.substr(name_end + 1));
    char state = 0;
    pid_t parent = 0;
    if ((rest >> state >> parent) && parent == process && state == 'Z') ++count;
  }
  return count;
}

// The log's note to the new image is read from a sealed memory file alone: the records written into one come
// back whole, and a descriptor of anything else (a pipe, a memory file still open to writes) is not read at
// all, so a variable naming another descriptor never has the new image wait on it or read its bytes.
TEST(RestartLogNote, OnlyASealedMemoryFileIsRead) {
  const std::string records = "{\"a\":1}\n{\"b\":2}\n";
  const int note = lifecycle::restart::sealed_log_note(records);
  ASSERT_GE(note, 0);
  EXPECT_EQ(lifecycle::restart::read_log_note(note), records);
  ::close(note);
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(::write(ends[1], records.data(), records.size()), static_cast<ssize_t>(records.size()));
  EXPECT_EQ(lifecycle::restart::read_log_note(ends[0]), std::nullopt);
  ::close(ends[0]);
  ::close(ends[1]);
  const int unsealed = ::memfd_create("unsealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(unsealed, 0);
  ASSERT_EQ(::write(unsealed, records.data(), records.size()), static_cast<ssize_t>(records.size()));
  EXPECT_EQ(lifecycle::restart::read_log_note(unsealed), std::nullopt);
  ::close(unsealed);
  EXPECT_EQ(lifecycle::restart::sealed_log_note(std::string(lifecycle::restart::log_note_max_bytes + 1, 'x')), -1);
}

// The kernel's own list of the calling thread's children finds a child just started, as the walk over
// every process does.
TEST(RestartChildren, TheThreadsOwnListHoldsItsChild) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  const auto listed = lifecycle::restart::own_children();
  const auto walked = lifecycle::restart::children_of(getpid());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_NE(std::ranges::find(listed, child), listed.end());
  EXPECT_NE(std::ranges::find(walked, child), walked.end());
}

// A restarted image waits for the old image's helpers before it starts its own web engine: a child that ends
// meanwhile is collected (no longer a child to wait for), and one that runs on past the patience is handed
// back, to be waited for when it ends.
TEST(RestartChildren, ChildrenAreWaitedForUntilTheyEndOrThePatienceRunsOut) {
  const pid_t ending = fork();
  ASSERT_GE(ending, 0);
  if (ending == 0) {
    usleep(300'000);
    _exit(0);
  }
  EXPECT_EQ(lifecycle::restart::wait_for_children({ending}, std::chrono::seconds(120)), std::vector<pid_t>{});
  errno = 0;
  EXPECT_EQ(waitpid(ending, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const pid_t running = fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    pause();
    _exit(0);
  }
  EXPECT_EQ(lifecycle::restart::wait_for_children({running}, std::chrono::milliseconds(100)), std::vector<pid_t>{running});
  EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0) << "still running, and not collected";
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
}

// The children a start finds: only those the restart's note names are waited for. A child the note does
// not name, or any child of a start with no note (one a shell started before it ran the desktop in its
// place), is left running and handed back as unrelated, however long the patience.
TEST(RestartChildren, OnlyTheOldImagesNamedChildrenAreWaitedFor) {
  const auto start = [](bool ends) {
    const pid_t child = fork();
    if (child == 0) {
      if (ends) usleep(300'000);
      else pause();
      _exit(0);
    }
    return child;
  };
  // The test's process may hold children of its own already (the web engine's, from the window tests).
  const auto unrelated_holds = [](const lifecycle::restart::InheritedChildren& found, pid_t child) {
    return std::ranges::count(found.unrelated, child, &lifecycle::restart::ChildIdentity::pid) == 1;
  };
  const pid_t unrelated = start(false);
  ASSERT_GT(unrelated, 0);

  const auto no_note = lifecycle::restart::wait_for_inherited_children(std::nullopt, std::chrono::seconds(120));
  EXPECT_EQ(no_note.engine, std::vector<pid_t>{});
  EXPECT_TRUE(unrelated_holds(no_note, unrelated));
  EXPECT_EQ(waitpid(unrelated, nullptr, WNOHANG), 0) << "still running, and not collected";

  const pid_t helper = start(true);
  ASSERT_GT(helper, 0);
  const auto named = lifecycle::restart::wait_for_inherited_children(lifecycle::restart::note_of({helper, 999'999'999}),
                                                          std::chrono::seconds(120));
  EXPECT_EQ(named.engine, std::vector<pid_t>{});
  EXPECT_TRUE(unrelated_holds(named, unrelated));
  EXPECT_FALSE(unrelated_holds(named, helper));
  errno = 0;
  EXPECT_EQ(waitpid(helper, nullptr, WNOHANG), -1) << "the named child was waited for until it ended";
  EXPECT_EQ(errno, ECHILD);

  kill(unrelated, SIGKILL);
  waitpid(unrelated, nullptr, 0);
}

// The note names pids and nothing else, and an identity tells a process from a later one under its pid.
TEST(RestartChildren, TheNoteListsPidsAndAnIdentityHoldsTheStartTime) {
  const struct {
    std::string_view note;
    std::vector<pid_t> pids;
  } cases[] = {
      {"", {}},
      {"12", {12}},
      {"12,345,6789", {12, 345, 6789}},
      {"12,,x,-4,0,7 ,8", {12, 8}},
      {"99999999999999999999,5", {5}},
  };
  for (const auto& [note, pids] : cases) EXPECT_EQ(lifecycle::restart::listed_children(note), pids) << note;
  EXPECT_EQ(lifecycle::restart::listed_children(lifecycle::restart::note_of({3, 40, 500})), (std::vector<pid_t>{3, 40, 500}));

  const auto own = lifecycle::restart::identity_of(getpid());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->pid, getpid());
  const auto parent = lifecycle::restart::identity_of(getppid());
  ASSERT_TRUE(parent);
  EXPECT_LE(parent->started, own->started) << "a parent starts before its child";
  EXPECT_FALSE(lifecycle::restart::identity_of(999'999'999));
}

// The window's note is its size and whether it is maximized, and nothing else passes for one.
TEST(RestartChildren, TheWindowNoteHoldsASizeAndWhetherItIsMaximized) {
  using lifecycle::restart::WindowNote;
  const struct {
    std::string_view note;
    std::optional<WindowNote> read;
  } cases[] = {
      {"900x700", WindowNote{900, 700, false}},
      {"1920x1080,maximized", WindowNote{1920, 1080, true}},
      {"900x", std::nullopt},
      {"x700", std::nullopt},
      {"0x700", std::nullopt},
      {"900x700,minimized", std::nullopt},
      {"-900x700", std::nullopt},
      {"99999999x700", std::nullopt},
      {"900 x 700", std::nullopt},
  };
  for (const auto& [note, read] : cases) EXPECT_EQ(lifecycle::restart::parsed_window_note(note), read) << note;
  for (const WindowNote& note : {WindowNote{755, 600, false}, WindowNote{3000, 2000, true}}) {
    EXPECT_EQ(lifecycle::restart::parsed_window_note(lifecycle::restart::window_note_text(note)), note);
  }
}

// Two restarts of a running desktop: each new image holds no file open more often than the first start did
// (nothing the libraries opened passes the exec, to be opened again beside the new image's own), and the old
// images' helpers that end after it are waited for, so none stays a zombie. Each image is looked at once it
// has made its web engine, loaded its page and answered that page a command, as the first start was.
TEST_F(ApplicationFixture, RestartsLeaveNoDescriptorAndNoEndedChildBehind) {
  struct Restored {
    ~Restored() {
      unsetenv(lifecycle::process_guard::allow_core_dump_variable.data());
      unsetenv(lifecycle::start_trace::variable.data());
    }
  } restored;
  // A desktop kept out of core dumps hides its descriptors from a test that is not root.
  setenv(lifecycle::process_guard::allow_core_dump_variable.data(), "1", 1);
  // The traced start writes its steps to standard error, which the new image keeps.
  setenv(lifecycle::start_trace::variable.data(), "1", 1);
  const auto logs = scratch("logs");
  const auto trigger = base_ / "restart-now";
  const auto steps = logs / "desktop.err";
  const pid_t desktop = spawn_restartable_desktop(trigger, steps);
  ASSERT_GT(desktop, 0);
  // Whether image `image` (the first is 1) has loaded its page and answered it since: an answer given while
  // the message is handled is traced as "answer", one handed over later as "answer <command>".
  const auto answered = [&](std::size_t image) {
    std::ifstream in(steps);
    std::size_t loads = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.ends_with(" load finished")) ++loads;
      if (loads == image && (line.ends_with(" answer") || line.find(" answer ") != std::string::npos)) return true;
    }
    return false;
  };
  bool started = pump_until([&] { return daemon_process() && answered(1); }, std::chrono::seconds(60));
  if (!started) kill(desktop, SIGKILL);
  ASSERT_TRUE(started);
  const auto fresh = open_files(desktop);
  ASSERT_FALSE(fresh.empty());

  for (std::size_t restart = 1; restart <= 2; ++restart) {
    const pid_t daemon = *daemon_process();
    std::ofstream(trigger) << "restart";
    const bool restarted = pump_until(
        [&] {
          const auto now = daemon_process();
          return now && *now != daemon && lines_reading(steps, " web context") > restart && answered(restart + 1);
        },
        std::chrono::seconds(60));
    if (!restarted) kill(desktop, SIGKILL);
    ASSERT_TRUE(restarted) << "restart " << restart;
    int status = 0;
    ASSERT_EQ(waitpid(desktop, &status, WNOHANG), 0) << "restart " << restart;
    EXPECT_TRUE(pump_until([&] { return g_usleep(50000), ended_children(desktop) == 0; }, std::chrono::seconds(30)))
        << "restart " << restart << ": " << ended_children(desktop) << " zombies";
    // A file the new image reads for a moment may be open twice at once; one that passed the exec stays.
    std::vector<std::string> more;
    EXPECT_TRUE(pump_until([&] { return g_usleep(50000), (more = opened_more_often(open_files(desktop), fresh)).empty(); },
                           std::chrono::seconds(30)))
        << "restart " << restart << ": " << testing::PrintToString(more);
  }

  kill(desktop, SIGTERM);
  const auto finished = wait_desktop(desktop, steps, std::chrono::seconds(30));
  EXPECT_EQ(finished.status, 0) << finished.error_output;
}

TEST_F(ApplicationFixture, AnUpgradeHelperStartShowsNothingAndFails) {
  const auto logs = scratch("logs");
  const auto finished = wait_desktop(spawn_desktop({NORVANE_DESKTOP_EXECUTABLE, "--finish-upgrade"}, logs / "e"),
                                     logs / "e", std::chrono::seconds(120));
  EXPECT_EQ(finished.status, 1);
}

// Runs `act` on the mapped top-level window of `process` on the X server this test runs on, with its
// attributes; false when it has none. GTK marks its top-level windows with the process id; a window never
// shown is not mapped, or does not exist at all.
bool with_shown_window(pid_t process, const std::function<void(Display*, Window, const XWindowAttributes&)>& act) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Atom pid_property = XInternAtom(display, "_NET_WM_PID", True);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  bool shown = false;
  if (pid_property != None &&
      XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int index = 0; index < count && !shown; ++index) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* value = nullptr;
      XWindowAttributes attributes{};
      if (XGetWindowProperty(display, children[index], pid_property, 0, 1, False, XA_CARDINAL, &type, &format,
                             &items, &after, &value) == Success &&
          value != nullptr && format == 32 && items == 1 &&
          static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == process &&
          XGetWindowAttributes(display, children[index], &attributes) != 0 && attributes.map_state == IsViewable) {
        shown = true;
        act(display, children[index], attributes);
      }
      if (value != nullptr) XFree(value);
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return shown;
}

bool shows_a_window(pid_t process) {
  return with_shown_window(process, [](Display*, Window, const XWindowAttributes&) {});
}

// Resizes the window `process` shows, as its user would; false while it shows none.
bool resize_shown_window(pid_t process, int width, int height) {
  return with_shown_window(process, [&](Display* display, Window window, const XWindowAttributes&) {
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
  });
}

// The size of the window `process` shows; none while it shows none.
std::optional<std::pair<int, int>> shown_window_size(pid_t process) {
  std::optional<std::pair<int, int>> size;
  with_shown_window(process, [&](Display*, Window, const XWindowAttributes& attributes) {
    size = std::pair{attributes.width, attributes.height};
  });
  return size;
}

// The command line of the login entry the desktop registers for an installed copy at `prefix`:
// its "Exec" value split into arguments (the path is quoted, the rest plain words).
std::vector<std::string> login_entry_command(const std::filesystem::path& prefix, const std::filesystem::path& config) {
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(prefix / "share" / "applications");
  std::filesystem::create_symlink(NORVANE_DESKTOP_EXECUTABLE, prefix / "bin" / "norvane-desktop");
  std::ofstream(prefix / "share" / "applications" / "ai.norvane.desktop.desktop") << "[Desktop Entry]\n";
  const norvane_desktop_host_effects::login_item::Host host{prefix / "bin" / "norvane-desktop", config};
  EXPECT_TRUE(norvane_desktop_host_effects::login_item::register_item(host));
  std::ifstream entry(host.autostart_entry());
  std::string line;
  while (std::getline(entry, line) && !line.starts_with("Exec=")) {
  }
  std::vector<std::string> arguments;
  const std::string exec = line.substr(std::min<std::size_t>(line.size(), 5));
  const auto closing = exec.find('"', 1);
  if (!exec.starts_with('"') || closing == std::string::npos) return arguments;
  arguments.push_back(exec.substr(1, closing - 1));
  std::istringstream rest(exec.substr(closing + 1));
  for (std::string word; rest >> word;) arguments.push_back(word);
  return arguments;
}

// A login start, by the entry the desktop registers, is the application's own: it starts the daemon beside
// itself and its page runs while the window stays hidden, until a reopen shows it; a termination request ends
// it cleanly.
TEST_F(ApplicationFixture, ALoginStartKeepsTheWindowHiddenUntilAReopenShowsIt) {
  const auto logs = scratch("logs");
  const auto command = login_entry_command(scratch("installed") / "norvane", scratch("login-config"));
  ASSERT_EQ(command.size(), 2u);
  EXPECT_EQ(command[1], "--background");
  const pid_t desktop = spawn_desktop(command, logs / "desktop.err");
  ASSERT_GT(desktop, 0);
  const bool started =
      pump_until([&] { return daemon_process() && page_read_the_catalog(); }, std::chrono::seconds(180));
  if (!started) kill(desktop, SIGKILL);
  ASSERT_TRUE(started);
  EXPECT_FALSE(shows_a_window(desktop));

  const auto socket = lifecycle::launch_presentation::reopen_socket_path(data_root());
  ASSERT_TRUE(socket);
  EXPECT_TRUE(lifecycle::launch_presentation::request_reopen(*socket));
  EXPECT_TRUE(pump_until([&] { return shows_a_window(desktop); }, std::chrono::seconds(180)));

  const pid_t daemon = *daemon_process();
  kill(desktop, SIGTERM);
  const auto finished = wait_desktop(desktop, logs / "desktop.err", std::chrono::seconds(120));
  EXPECT_EQ(finished.status, 0) << finished.error_output;
  EXPECT_TRUE(process_gone(daemon));
}

}  // namespace
}  // namespace norvane_desktop::bridge

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init(&argc, &argv);
  return RUN_ALL_TESTS();
}
