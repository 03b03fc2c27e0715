// Figures of the desktop shell: how long a fresh process takes until its page has loaded and answered a
// first command through the bridge (one the desktop answers itself, and one read from the daemon), and
// until its home page shows the demo state's data; how much memory
// it holds then, and the web process's after every page was opened; how long the largest embedded asset
// takes to serve. The start is measured on a fresh process each time (the web engine starts once per
// process): the benchmark starts this same program with "--probe-start" or "--probe-home", which runs the
// real application against the stand-in daemon and reports on its standard output. Needs a display
// (xvfb-run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "norvane/desktop/bridge/assets.hpp"
#include "norvane/desktop/bridge/context.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/run.hpp"
#include "norvane/desktop/lifecycle/render_node.hpp"
#include "norvane/desktop/lifecycle/start_trace.hpp"
#include "norvane/platform/remove_tree.hpp"

#include <boost/json/parse.hpp>

extern char** environ;

namespace {

namespace bootstrap = norvane_desktop::bootstrap;
namespace bridge = norvane_desktop::bridge;
namespace lifecycle = norvane_desktop::lifecycle;

constexpr std::string_view probe_switch = "--probe-start";
constexpr std::string_view home_probe_switch = "--probe-home";
constexpr std::string_view rounds_probe_switch = "--probe-rounds";
constexpr std::string_view sessions_probe_switch = "--probe-sessions";
constexpr std::string_view copy_probe_switch = "--probe-copy";

const bridge::AssetEntry& largest_asset() {
  const auto entries = bridge::embedded_assets().entries();
  return *std::ranges::max_element(entries, {}, &bridge::AssetEntry::plain_size);
}

void BM_ServeLargestAsset(benchmark::State& state) {
  const bridge::AssetTable& assets = bridge::embedded_assets();
  const bridge::AssetEntry& entry = largest_asset();
  for (auto _ : state) {
    auto served = assets.serve(entry.path);
    benchmark::DoNotOptimize(served);
  }
  state.SetLabel(std::string(entry.path) + ", " + std::to_string(entry.plain_size) + " bytes plain, " +
                 std::to_string(entry.compressed.size()) + " compressed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entry.plain_size));
}
BENCHMARK(BM_ServeLargestAsset)->Unit(benchmark::kMicrosecond);

// Resident memory in KiB of one process, from its status file; 0 when it cannot be read.
long resident_kib(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

// Private memory in KiB of this process (its own pages, file-backed or not, that no other process maps), from
// its memory summary; 0 when it cannot be read.
long own_private_kib() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  long total = 0;
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.starts_with("Private_Clean:") || line.starts_with("Private_Dirty:")) {
      total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

// The web engine's helper processes below `ancestor` whose name begins with `name` ("WebKit" for all). The
// engine starts its web process through its sandbox launcher, so a helper's parent is not always `ancestor`
// itself: each process's chain of parents is followed up to `ancestor` or the top.
long descendants_resident_kib(pid_t ancestor, std::string_view name = "WebKit") {
  struct Process {
    pid_t parent = 0;
    std::string name;
  };
  std::map<pid_t, Process> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string process = entry.path().filename();
    if (process.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto opening = text.find('(');
    const auto closing = text.rfind(')');
    if (opening == std::string::npos || closing == std::string::npos || closing + 2 >= text.size()) continue;
    std::istringstream rest(text.substr(closing + 2));
    char state = 0;
    pid_t parent_of = 0;
    rest >> state >> parent_of;
    processes[std::stoi(process)] = {parent_of, text.substr(opening + 1, closing - opening - 1)};
  }
  const auto below = [&](pid_t process) {
    // A chain longer than the table has a loop: a process that ended and whose number was taken again.
    for (std::size_t step = 0; step <= processes.size(); ++step) {
      const auto found = processes.find(process);
      if (found == processes.end() || found->second.parent <= 0) return false;
      if (found->second.parent == ancestor) return true;
      process = found->second.parent;
    }
    return false;
  };
  long total = 0;
  for (const auto& [process, about] : processes) {
    if (about.name.starts_with(name) && below(process)) total += resident_kib(process);
  }
  return total;
}

bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

// The real application on the stand-in daemon, once its main page has loaded; none when it did not load.
std::unique_ptr<norvane_desktop::Application> loaded_application(int& argc, char**& argv) {
  // As the desktop's main does before the toolkit starts.
  lifecycle::render_node::apply(lifecycle::render_node::system_probe());
  gtk_init(&argc, &argv);
  auto application = norvane_desktop::Application::create(
      {.resident_start = [](lifecycle::startup::StartArguments& arguments) {
        return bootstrap::resident_session::start_with_daemon(arguments, NORVANE_STANDIN_PATH);
      }});
  bridge::Shell& shell = application->shell();
  if (!pump_until([&] { return shell.page_loaded("main"); })) return nullptr;
  return application;
}

std::optional<std::string> evaluate(bridge::Shell& shell, const std::string& script);

// The child's side: the real application with the stand-in daemon. Once the page has loaded it sends two
// commands at once: "startup_status", which the desktop answers itself, and "desktop_snapshot", which reads
// the daemon (sent again 5 ms after each refusal while the daemon's session is not yet there). One line for
// each as it is seen: "answered <rss> <web rss>" and "daemon ok <ms>" (or "daemon failed" after 2000
// refusals), in the order they came. Both may come between two looks of the probe: <ms> is the time from the
// first answer to the daemon's on the page's own clock.
int probe_start(int argc, char** argv) {
  auto application = loaded_application(argc, argv);
  if (!application) return 2;
  bridge::Shell& shell = application->shell();
  std::optional<std::optional<std::string>> started;
  shell.evaluate_for_testing(
      "main",
      "window.__answer = null; window.__daemon = null; window.__NORVANE__.invoke('startup_status').then("
      "(value) => { window.__answer = value ?? true; window.__answer_at = performance.now(); },"
      " (value) => { window.__answer = value ?? false; window.__answer_at = performance.now(); });"
      "const ask = (left) => window.__NORVANE__.invoke('desktop_snapshot').then("
      "() => { window.__daemon = 'ok'; window.__daemon_at = performance.now(); },"
      " () => { if (left > 0) setTimeout(() => ask(left - 1), 5);"
      " else window.__daemon = 'failed'; }); ask(2000); true",
      [&](std::optional<std::string> value) { started = std::move(value); });
  if (!pump_until([&] { return started.has_value(); })) return 2;
  bool answered = false;
  bool daemon = false;
  while (!answered || !daemon) {
    std::optional<std::optional<std::string>> probe;
    shell.evaluate_for_testing("main", "[window.__answer !== null, window.__daemon].join(' ')",
                               [&](std::optional<std::string> value) { probe = std::move(value); });
    if (!pump_until([&] { return probe.has_value(); })) return 2;
    if (!*probe) continue;
    const std::string& seen = **probe;
    if (!answered && seen.starts_with("\"true")) {
      answered = true;
      std::printf("answered %ld %ld\n", resident_kib(getpid()), descendants_resident_kib(getpid()));
      std::fflush(stdout);
    }
    if (answered && !daemon && (seen.ends_with(" ok\"") || seen.ends_with(" failed\""))) {
      daemon = true;
      if (seen.ends_with(" failed\"")) {
        std::printf("daemon failed\n");
      } else {
        const auto after = evaluate(shell, "window.__daemon_at - window.__answer_at");
        std::printf("daemon ok %s\n", after ? after->c_str() : "0");
      }
      std::fflush(stdout);
    }
  }
  application->request_exit(0);
  return application->run();
}

// A script's JSON answer in the main page; none when it failed or the page never answered.
std::optional<std::string> evaluate(bridge::Shell& shell, const std::string& script) {
  std::optional<std::optional<std::string>> answer;
  shell.evaluate_for_testing("main", script,
                             [&](std::optional<std::string> value) { answer = std::move(value); });
  if (!pump_until([&] { return answer.has_value(); })) return std::nullopt;
  return *answer;
}

bool wait_for_true(bridge::Shell& shell, const std::string& script) {
  return pump_until([&] { return evaluate(shell, script) == std::optional<std::string>("true"); });
}

// The home page with the demo state's data: the set-up checklist done, the agents, the recent sessions and
// the week's cost.
constexpr std::string_view home_with_data = R"JS((() =>
  document.querySelectorAll('#setup-checklist li[data-state="done"]').length === 4 &&
  document.querySelector('#home-agents li[data-agent]') !== null &&
  document.querySelector('#recent-sessions li[data-session]') !== null &&
  document.querySelector('#home-usage [data-fact="estimated_cost"]') !== null)())JS";

// The paths of every page: the areas of the navigation column, and each area's own pages.
std::vector<std::string> every_page(bridge::Shell& shell) {
  std::vector<std::string> pages;
  const auto areas = evaluate(shell,
                              "[...document.querySelectorAll('#navigation a[data-area]')]"
                              ".map((link) => link.getAttribute('href')).join(' ')");
  std::istringstream list(areas && areas->size() >= 2 ? areas->substr(1, areas->size() - 2) : "");
  for (std::string area; list >> area;) pages.push_back(area);
  return pages;
}

// Opens `path` as a click on its link does, and lets the page read what it shows.
void open_page(bridge::Shell& shell, const std::string& path) {
  evaluate(shell, "(() => { const link = document.querySelector('#navigation a[href=\"" + path +
                      "\"], #content > .area > nav a[href=\"" + path +
                      "\"]'); link?.click(); return true; })()");
  wait_for_true(shell, "location.pathname === '" + path + "'");
  const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  pump_until([&] { return std::chrono::steady_clock::now() > settle; });
}

// A frame the page draws from now on has been drawn: the engine runs animation frame callbacks at the start
// of its next rendering update, and a task queued from one runs once that update (its layout and painting) is
// done. At most one frame late when the update was already under way.
constexpr std::string_view next_frame_drawn = R"JS((() => {
  window.__drawn = false;
  requestAnimationFrame(() => setTimeout(() => { window.__drawn = true; }));
  return true; })())JS";

// The page's own steps (its navigation, its first drawing and what it marked) as steps of the start trace:
// the page counts from an origin on the wall clock, the trace on the monotonic clock.
constexpr std::string_view page_steps = R"JS((() => {
  const steps = [];
  const [page] = performance.getEntriesByType('navigation');
  if (page) steps.push(['response', page.responseEnd], ['interactive', page.domInteractive], ['loaded', page.loadEventEnd]);
  for (const entry of performance.getEntriesByType('paint')) steps.push([entry.name, entry.startTime]);
  for (const entry of performance.getEntriesByType('mark')) steps.push([entry.name, entry.startTime]);
  return steps.map(([name, time]) => (performance.timeOrigin + time).toFixed(1) + ' ' + name).join('|'); })())JS";

double milliseconds_of(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void trace_page_steps(bridge::Shell& shell) {
  if (!lifecycle::start_trace::enabled()) return;
  const double wall_ahead = milliseconds_of(CLOCK_REALTIME) - milliseconds_of(CLOCK_MONOTONIC);
  const auto steps = evaluate(shell, std::string(page_steps));
  std::istringstream list(steps && steps->size() >= 2 ? steps->substr(1, steps->size() - 2) : "");
  for (std::string step; std::getline(list, step, '|');) {
    const auto space = step.find(' ');
    if (space == std::string::npos) continue;
    lifecycle::start_trace::mark_at("page " + step.substr(space + 1),
                                 std::stod(step.substr(0, space)) - wall_ahead);
  }
}

// The child's side with the demo state: "home" once the home page holds its data, "drawn" once the window
// shows it, then, after every page was opened, "walked <pages> <web process rss> <network process rss>
// <desktop private> <desktop rss>".
int probe_home(int argc, char** argv) {
  auto application = loaded_application(argc, argv);
  if (!application) return 2;
  bridge::Shell& shell = application->shell();
  if (!wait_for_true(shell, std::string(home_with_data))) return 2;
  std::printf("home\n");
  std::fflush(stdout);
  evaluate(shell, std::string(next_frame_drawn));
  if (!wait_for_true(shell, "window.__drawn === true")) return 2;
  std::printf("drawn\n");
  std::fflush(stdout);
  trace_page_steps(shell);
  long pages_opened = 0;
  for (const auto& area : every_page(shell)) {
    open_page(shell, area);
    ++pages_opened;
    const auto pages = evaluate(shell,
                                "[...new Set([...document.querySelectorAll('#content > .area > nav a[href]')]"
                                ".map((link) => link.getAttribute('href')))].join(' ')");
    std::istringstream list(pages && pages->size() >= 2 ? pages->substr(1, pages->size() - 2) : "");
    for (std::string page; list >> page; ++pages_opened) open_page(shell, page);
  }
  std::printf("walked %ld %ld %ld %ld %ld\n", pages_opened,
              descendants_resident_kib(getpid(), "WebKitWebProces"),
              descendants_resident_kib(getpid(), "WebKitNetworkP"), own_private_kib(), resident_kib(getpid()));
  std::fflush(stdout);
  application->request_exit(0);
  return application->run();
}

// The static copy of the home page's first view with the demo state's data, as the page drew it and kept it
// for the next start (the part that comes a frame later, out of sight, kept as its stand-in): its document
// with that drawing in its root and the document's own marks (language, theme, platform), no script of the
// page's, and the floor window's script in its place; beside it the page's style sheet. Written into the
// folder given as "index.html" and "style.css"; "copied" once done.
constexpr std::string_view home_copy = R"JS((() => {
  const kept = JSON.parse(localStorage.getItem('norvane.kept-home'));
  const build = (parent, nodes) => {
    for (const node of nodes) {
      if (typeof node === 'string') { parent.append(node); continue; }
      const [tag, attributes, ...children] = node;
      const element = document.createElementNS(tag === 'svg' ? 'http://www.w3.org/2000/svg' : parent.namespaceURI, tag);
      for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
      build(element, children);
      parent.append(element);
    }
  };
  const root = document.createElement('div');
  root.id = 'root';
  build(root, kept.drawing);
  const marks = ['lang', 'data-theme', 'data-platform'].filter((name) => document.documentElement.hasAttribute(name))
    .map((name) => `${name}="${document.documentElement.getAttribute(name)}"`).join(' ');
  return '<!doctype html>\n<html ' + marks + '><head><meta charset="utf-8"><title>copy</title>' +
    '<link rel="stylesheet" href="/style.css"><script type="module" src="/page.js"></script></head>' +
    '<body>' + root.outerHTML + '</body></html>\n'; })())JS";

int probe_copy(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::filesystem::path folder = argv[2];
  auto application = loaded_application(argc, argv);
  if (!application) return 2;
  bridge::Shell& shell = application->shell();
  if (!wait_for_true(shell, "localStorage.getItem('norvane.kept-home') !== null")) return 2;
  const auto page = evaluate(shell, std::string(home_copy));
  const auto entries = bridge::embedded_assets().entries();
  const auto style = std::ranges::find_if(entries, [](const bridge::AssetEntry& entry) {
    return std::string_view(entry.path).ends_with(".css");
  });
  if (!page || style == entries.end()) return 2;
  const auto served = bridge::embedded_assets().serve(style->path);
  if (!served) return 2;
  std::ofstream(folder / "index.html", std::ios::binary) << boost::json::parse(*page).as_string().c_str();
  std::ofstream(folder / "style.css", std::ios::binary)
      .write(reinterpret_cast<const char*>(served->bytes.data()), static_cast<std::streamsize>(served->bytes.size()));
  std::printf("copied\n");
  std::fflush(stdout);
  application->request_exit(0);
  return application->run();
}

// Rounds through the areas: what the desktop process keeps of each round. The page's commands travel as
// request events on the window to the bridge's script in the shell's own world, and their answers come back as
// answer events; a listener of the probe in the page's world sees both. It counts the commands still
// unanswered and keeps one copy of each command with its answer, so that the probe can replay the page's reads
// alone, or let the page switch areas with its answers taken from that copy and nothing sent: the probe's
// listener runs before the bridge's (a capturing listener on the window runs first) and answers the request
// itself. An answer to a request the probe took over, which would mean the command went out all the same, is
// counted as stray. The copies live in the web process, not in the process measured.
std::string rounds_hook() {
  const auto quoted = [](std::string_view text) { return "'" + std::string(text) + "'"; };
  return "(() => { const requestEvent = " + quoted(bridge::bridge_request_event) +
         "; const answerEvent = " + quoted(bridge::bridge_answer_event) + ";" + R"JS(
  const hook = window.__rounds = { inFlight: 0, sent: 0, stray: 0, record: null, answers: new Map(),
    byCommand: new Map(), replaying: false, pending: new Map(), taken: new Set(), answering: false, next: 9000000000000000,
    requestEvent };
  const parts = (detail) => {
    const newline = typeof detail === 'string' ? detail.indexOf('\n') : -1;
    return newline <= 0 ? null : [detail.slice(0, newline), detail.slice(newline + 1)];
  };
  window.addEventListener(requestEvent, (event) => {
    const split = parts(event.detail);
    if (split === null) return;
    const [id, text] = split;
    const command = text.slice(0, Math.max(text.indexOf('\n'), 0));
    if (hook.record !== null && !command.startsWith('plugin:')) hook.record.push(text);
    if (hook.replaying) {
      const kept = hook.answers.get(text) ?? hook.byCommand.get(command);
      if (kept !== undefined) {
        event.stopImmediatePropagation();
        event.preventDefault();
        hook.taken.add(id);
        hook.answering = true;
        window.dispatchEvent(new CustomEvent(answerEvent, { detail: id + '\n' + kept }));
        hook.answering = false;
        return;
      }
    }
    hook.inFlight++;
    hook.sent++;
    hook.pending.set(id, [text, command]);
  }, { capture: true });
  window.addEventListener(answerEvent, (event) => {
    const split = parts(event.detail);
    if (split === null) return;
    const [id, answer] = split;
    const asked = hook.pending.get(id);
    if (asked === undefined) {
      if (!hook.answering && hook.taken.delete(id)) hook.stray++;
      return;
    }
    hook.pending.delete(id);
    hook.inFlight--;
    if (answer[0] === '1' || answer[0] === '0') {
      hook.answers.set(asked[0], answer);
      hook.byCommand.set(asked[1], answer);
    }
  });
  return true; })())JS";
}

// One area's reads sent again as the page sent them, all at once, each under an id of the probe's own that
// the page's bridge does not wait for; settles when every one was answered.
std::string replay_reads(std::size_t area) {
  return "(() => { const hook = window.__rounds; const reads = hook.areas[" + std::to_string(area) +
         "] ?? []; for (const read of reads) window.dispatchEvent(new CustomEvent(hook.requestEvent, "
         "{ detail: String(hook.next++) + '\\n' + read, cancelable: true })); return true; })()";
}

struct Memory {
  long rss_anon_kib = 0;
  double heap_in_use_kib = 0;
  double heap_held_kib = 0;
  // The anonymous memory by where it lies: the allocator's main heap, thread stacks (8 MiB mappings), and
  // everything else (the allocator's other arenas and the blocks it mapped on their own, the web engine's own
  // allocator, the toolkit's buffers).
  long main_heap_kib = 0;
  long stacks_kib = 0;
  long other_kib = 0;
};

void read_anonymous_by_place(Memory& memory) {
  std::ifstream maps("/proc/self/smaps");
  long* place = nullptr;
  for (std::string line; std::getline(maps, line);) {
    const auto dash = line.find('-');
    const auto space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space &&
        line.find_first_not_of("0123456789abcdef") == dash) {
      const unsigned long start = std::stoul(line.substr(0, dash), nullptr, 16);
      const unsigned long end = std::stoul(line.substr(dash + 1, space - dash - 1), nullptr, 16);
      if (line.ends_with("[heap]")) {
        place = &memory.main_heap_kib;
      } else if (end - start == (8UL << 20)) {
        place = &memory.stacks_kib;
      } else {
        place = &memory.other_kib;
      }
      continue;
    }
    if (place != nullptr && line.starts_with("Anonymous:")) *place += std::stol(line.substr(10));
  }
}

Memory own_memory() {
  Memory memory;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("RssAnon:")) memory.rss_anon_kib = std::stol(line.substr(8));
  }
  const struct mallinfo2 heap = mallinfo2();
  memory.heap_in_use_kib = static_cast<double>(heap.uordblks + heap.hblkhd) / 1024.0;
  memory.heap_held_kib = static_cast<double>(heap.arena + heap.hblkhd) / 1024.0;
  read_anonymous_by_place(memory);
  return memory;
}

// The least-squares slope of the values (second) against the rounds they were taken after (first).
double slope(const std::vector<std::pair<double, double>>& points) {
  double mean_x = 0;
  double mean_y = 0;
  for (const auto& [x, y] : points) {
    mean_x += x;
    mean_y += y;
  }
  mean_x /= static_cast<double>(points.size());
  mean_y /= static_cast<double>(points.size());
  double covariance = 0;
  double variance = 0;
  for (const auto& [x, y] : points) {
    covariance += (x - mean_x) * (y - mean_y);
    variance += (x - mean_x) * (x - mean_x);
  }
  return variance == 0 ? 0 : covariance / variance;
}

struct RoundsOptions {
  std::string mode = "areas";  // areas, reads, switches or idle
  long rounds = 60;
  long warmup = 20;
  long settle_ms = 150;
  long samples = 10;
  bool abandon = false;
  bool trim = false;
};

std::optional<RoundsOptions> rounds_options(int argc, char** argv) {
  RoundsOptions options;
  for (int index = 2; index < argc; ++index) {
    const std::string_view argument = argv[index];
    const auto value = [&](std::string_view name) -> std::optional<std::string_view> {
      if (!argument.starts_with(name) || argument.size() <= name.size() || argument[name.size()] != '=')
        return std::nullopt;
      return argument.substr(name.size() + 1);
    };
    const auto number = [](std::string_view text) { return std::stol(std::string(text)); };
    if (auto mode = value("--mode")) {
      options.mode = std::string(*mode);
    } else if (auto rounds = value("--rounds")) {
      options.rounds = number(*rounds);
    } else if (auto warmup = value("--warmup")) {
      options.warmup = number(*warmup);
    } else if (auto settle = value("--settle-ms")) {
      options.settle_ms = number(*settle);
    } else if (auto samples = value("--samples")) {
      options.samples = number(*samples);
    } else if (argument == "--abandon") {
      options.abandon = true;
    } else if (argument == "--trim") {
      options.trim = true;
    } else {
      return std::nullopt;
    }
  }
  if (options.mode != "areas" && options.mode != "reads" && options.mode != "switches" && options.mode != "idle")
    return std::nullopt;
  if (options.rounds < 2 || options.warmup < 1 || options.settle_ms < 0 || options.samples < 2) return std::nullopt;
  return options;
}

void pump_for(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  pump_until([&] { return std::chrono::steady_clock::now() > end; });
}

// The child's side of the rounds: the real application on the demo state, its areas opened one after
// another, round after round. Each area costs the same two scripts of the probe in every mode (one that acts,
// one that checks the page settled), so that the probe's own share is the same in every mode and is what the
// idle mode shows. Prints "sample <round> <RssAnon KiB> <heap in use KiB> <heap held KiB>" after the warm-up
// and at even steps, then "grew <RssAnon> <in use> <held> <messages sent>", each per round after the warm-up;
// both lines go on with the anonymous memory by place. With --trim the allocator gives back the memory it
// holds free before each sample; with --abandon the process ends without its orderly exit after the figures,
// so that a heap profiler run around it reports what the process still held.
int probe_rounds(int argc, char** argv) {
  const auto options = rounds_options(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: %s --probe-rounds [--mode=areas|reads|switches|idle] [--rounds=N] [--warmup=N] "
                 "[--settle-ms=N] [--samples=N] [--abandon] [--trim]\n",
                 argv[0]);
    return 2;
  }
  // The demo state, as a desktop started by scripts/run has, unless a state was named.
  if (std::getenv("NORVANE_STANDIN_STATE") == nullptr && std::getenv("NORVANE_STANDIN_STATE_FILE") == nullptr)
    setenv("NORVANE_STANDIN_STATE_FILE", NORVANE_STANDIN_DEMO_STATE, 1);
  int gtk_argc = 1;
  auto application = loaded_application(gtk_argc, argv);
  if (!application) return 2;
  bridge::Shell& shell = application->shell();
  if (!wait_for_true(shell, std::string(home_with_data))) return 2;
  if (evaluate(shell, rounds_hook()) != std::optional<std::string>("true")) return 2;
  const std::vector<std::string> areas = every_page(shell);
  if (areas.empty()) return 2;
  const auto settle = std::chrono::milliseconds(options->settle_ms);
  const std::string settled = "location.pathname !== '' && window.__rounds.inFlight === 0";

  // One round that records what each area reads, in every mode, so that the modes start alike.
  evaluate(shell, "window.__rounds.areas = []; true");
  for (std::size_t area = 0; area < areas.size(); ++area) {
    evaluate(shell, "window.__rounds.record = []; true");
    open_page(shell, areas[area]);
    wait_for_true(shell, settled);
    evaluate(shell, "window.__rounds.areas[" + std::to_string(area) + "] = window.__rounds.record; true");
  }
  evaluate(shell, "window.__rounds.record = null; true");
  if (options->mode == "switches") evaluate(shell, "window.__rounds.replaying = true; true");

  const auto act = [&](std::size_t area) -> std::string {
    if (options->mode == "areas" || options->mode == "switches") {
      return "(() => { document.querySelector('#navigation a[href=\"" + areas[area] +
             "\"]')?.click(); return true; })()";
    }
    if (options->mode == "reads") return replay_reads(area);
    return "true";
  };
  const auto sent = [&] {
    const auto count = evaluate(shell, "window.__rounds.sent");
    return count ? std::stod(*count) : 0.0;
  };

  std::vector<std::pair<double, double>> rss;
  std::vector<std::pair<double, double>> in_use;
  std::vector<std::pair<double, double>> held;
  std::vector<std::pair<double, double>> main_heap;
  std::vector<std::pair<double, double>> stacks;
  std::vector<std::pair<double, double>> other;
  double sent_at_warmup = 0;
  const long total = options->warmup + options->rounds;
  const long step = std::max(1L, options->rounds / (options->samples - 1));
  for (long round = 1; round <= total; ++round) {
    for (std::size_t area = 0; area < areas.size(); ++area) {
      evaluate(shell, act(area));
      pump_for(settle);
      if (!wait_for_true(shell, options->mode == "areas" || options->mode == "switches"
                                    ? "location.pathname === '" + areas[area] + "' && window.__rounds.inFlight === 0"
                                    : settled))
        return 2;
    }
    const long after_warmup = round - options->warmup;
    if (after_warmup >= 0 && (after_warmup % step == 0 || round == total)) {
      if (after_warmup == 0) sent_at_warmup = sent();
      // What the allocator holds free is given back first: what stays is what is in use or fragmented.
      if (options->trim) malloc_trim(0);
      const Memory memory = own_memory();
      const auto x = static_cast<double>(after_warmup);
      rss.emplace_back(x, static_cast<double>(memory.rss_anon_kib));
      in_use.emplace_back(x, memory.heap_in_use_kib);
      held.emplace_back(x, memory.heap_held_kib);
      for (auto [series, value] : {std::pair{&main_heap, memory.main_heap_kib}, {&stacks, memory.stacks_kib}, {&other, memory.other_kib}})
        series->emplace_back(x, static_cast<double>(value));
      std::printf("sample %ld %ld %.1f %.1f  anonymous: main heap %ld, stacks %ld, other %ld\n",
                  after_warmup, memory.rss_anon_kib, memory.heap_in_use_kib, memory.heap_held_kib,
                  memory.main_heap_kib, memory.stacks_kib, memory.other_kib);
      std::fflush(stdout);
    }
  }
  const double messages = (sent() - sent_at_warmup) / static_cast<double>(options->rounds);
  const auto stray = evaluate(shell, "window.__rounds.stray");
  std::printf("grew %.3f %.3f %.3f %.1f  anonymous: main heap %.3f, stacks %.3f, other %.3f  stray answers %s\n",
              slope(rss), slope(in_use), slope(held), messages, slope(main_heap), slope(stacks),
              slope(other), stray ? stray->c_str() : "?");
  std::fflush(stdout);
  // Left without its orderly end, a heap profiler reports as leaked whatever the process still held.
  if (options->abandon) _exit(0);
  application->request_exit(0);
  return application->run();
}

// The sessions list of `rows` sessions, paged as the daemon pages it: the stand-in's state with only that
// list, each session named and timed as a user's would be.
std::string sessions_state(long rows) {
  std::string items;
  items.reserve(static_cast<std::size_t>(rows) * 160);
  const long long newest = 1765900000000;
  for (long index = 0; index < rows; ++index) {
    if (index > 0) items += ',';
    const std::string number = std::to_string(index);
    items += R"({"session_id":"session-)" + number + R"(","title":"Session )" + number +
             R"(","agent_id":"agent_codex_default","native_model":"brook-2","last_activity_ms":)" +
             std::to_string(newest - static_cast<long long>(index) * 60000) + "}";
  }
  return R"({"follows_changes":true,"data":{"ListSessions":{"items":[)" + items + "]}}}";
}

// The first read of the sessions list asks for all but the last page: the page asks for one page at a time,
// so that this stands for a list the user has already extended to that length. The read goes to the daemon
// as any other, with only its limit changed.
std::string first_sessions_read_asks(long rows) {
  const auto quoted = [](std::string_view text) { return "'" + std::string(text) + "'"; };
  return "(() => { const requestEvent = " + quoted(bridge::bridge_request_event) +
         "; const limit = " + std::to_string(rows) + ";" + R"JS(
  let armed = true;
  window.addEventListener(requestEvent, (event) => {
    if (!armed || typeof event.detail !== 'string') return;
    const newline = event.detail.indexOf('\n');
    const text = event.detail.slice(newline + 1);
    if (!text.startsWith('observation_read\n') || !text.includes('"view":"sessions"') || !text.includes('"limit":50,')) return;
    armed = false;
    event.stopImmediatePropagation();
    event.preventDefault();
    const detail = event.detail.replace('"limit":50,', '"limit":' + limit + ',');
    window.dispatchEvent(new CustomEvent(requestEvent, { detail, cancelable: true }));
  }, { capture: true });
  return true; })())JS";
}

// A click on the element `selector`, and the time from it until the frame drawn once `done` holds (polled
// at the start of each frame), in window.__clicked.
std::string click_to_frame(std::string_view selector, std::string_view done) {
  return "(() => { window.__clicked = null; const started = performance.now();"
         " document.querySelector('" + std::string(selector) + "').click();"
         " const look = () => { if (" + std::string(done) + ") setTimeout(() => {"
         " window.__clicked = performance.now() - started; }); else requestAnimationFrame(look); };"
         " requestAnimationFrame(look); return true; })()";
}

// The child's side of the long list: the real application on a state of `rows` sessions. Prints "opened
// <ms>" for the click that opens the Sessions area until the frame that shows its first `rows` - 50 rows,
// then "extended <ms>" for the click on "Load more" until the frame that shows the last 50, then "drawn <row
// elements in the document>". With --as-asked the page's first read goes as the page asks it (its first
// page of 50), and only "opened" and "drawn" are printed.
int probe_sessions(int argc, char** argv) {
  long rows = 0;
  bool as_asked = false;
  for (int index = 2; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument.starts_with("--rows=")) rows = std::stol(std::string(argument.substr(7)));
    if (argument == "--as-asked") as_asked = true;
  }
  if (rows <= 50) return 2;
  auto application = loaded_application(argc, argv);
  if (!application) return 2;
  bridge::Shell& shell = application->shell();
  if (!wait_for_true(shell, "document.querySelector('#navigation a[data-area=\"sessions\"]') !== null")) return 2;
  if (!as_asked) evaluate(shell, first_sessions_read_asks(rows - 50));
  evaluate(shell, click_to_frame("#navigation a[data-area=\"sessions\"]",
                                 "document.querySelector('#sessions-more') !== null"));
  if (!wait_for_true(shell, "typeof window.__clicked === 'number'")) return 2;
  std::printf("opened %s\n", evaluate(shell, "window.__clicked").value_or("0").c_str());
  std::fflush(stdout);
  if (as_asked) {
    std::printf("drawn %s\n",
                evaluate(shell, "document.querySelectorAll('#session-list li[data-session]').length").value_or("0").c_str());
    std::fflush(stdout);
    application->request_exit(0);
    return application->run();
  }
  pump_for(std::chrono::milliseconds(300));
  evaluate(shell, click_to_frame("#sessions-more",
                                 "document.querySelector('#sessions-more') === null && "
                                 "document.querySelector('#sessions p:not([class])') === null"));
  if (!wait_for_true(shell, "typeof window.__clicked === 'number'")) return 2;
  std::printf("extended %s\n", evaluate(shell, "window.__clicked").value_or("0").c_str());
  std::printf("drawn %s\n",
              evaluate(shell, "document.querySelectorAll('#session-list li[data-session]').length").value_or("0").c_str());
  std::fflush(stdout);
  application->request_exit(0);
  return application->run();
}

// Whether a helper process of the web engine (or the sandbox that runs one) started by the probe whose home
// is `base` still runs: such a process outlives the probe for a moment and may still write into its home.
// They are known by the home in their environment.
bool engine_helpers_run(const std::filesystem::path& base) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string process = entry.path().filename();
    if (process.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string name;
    std::getline(std::ifstream(entry.path() / "comm"), name);
    if (!name.starts_with("WebKit") && name != "bwrap") continue;
    std::ifstream environment(entry.path() / "environ", std::ios::binary);
    const std::string variables((std::istreambuf_iterator<char>(environment)), {});
    if (variables.find(base.native() + "/") != std::string::npos) return true;
  }
  return false;
}

void wait_for_engine_helpers(const std::filesystem::path& base) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (engine_helpers_run(base) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::filesystem::path own_executable() { return std::filesystem::read_symlink("/proc/self/exe"); }

// One fresh process of this program in `mode`, with a home of its own: the first `count` lines it printed
// (fewer when it ended before), and the time from its start to each of them.
struct ProbeRun {
  std::vector<std::string> lines;
  std::vector<std::chrono::steady_clock::duration> times;
};

// One runtime folder for every probe of the run, as a user's session has: the accessibility bus the first
// probe starts on the display's session bus keeps its socket there, and every later probe's web sandbox
// binds that folder. Removed when the program ends.
class SharedRuntimeFolder {
 public:
  static const std::filesystem::path& path() {
    static const SharedRuntimeFolder folder;
    return folder.path_;
  }

 private:
  SharedRuntimeFolder() {
    char pattern[] = "/tmp/norvane-bench-run-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~SharedRuntimeFolder() {
    if (!path_.empty()) norvane_platform::remove_tree_patiently(path_);
  }
  std::filesystem::path path_;
};

ProbeRun run_probe(std::string_view mode, std::size_t count, const std::vector<std::string>& options = {}) {
  ProbeRun run;
  char pattern[] = "/tmp/norvane-bench-XXXXXX";
  const std::filesystem::path base = mkdtemp(pattern);
  for (const auto& [variable, name] :
       {std::pair{"HOME", "home"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}}) {
    std::filesystem::create_directories(base / name);
    std::filesystem::permissions(base / name, std::filesystem::perms::owner_all);
    setenv(variable, (base / name).c_str(), 1);
  }
  setenv("XDG_RUNTIME_DIR", SharedRuntimeFolder::path().c_str(), 1);
  int output[2];
  if (pipe(output) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  const std::string program = own_executable();
  const std::string mode_text(mode);
  std::vector<char*> arguments{const_cast<char*>(program.c_str()), const_cast<char*>(mode_text.c_str())};
  for (const std::string& option : options) arguments.push_back(const_cast<char*>(option.c_str()));
  arguments.push_back(nullptr);
  pid_t child = 0;
  const auto started = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  std::string line;
  char c = 0;
  while (spawned == 0 && run.lines.size() < count && read(output[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    run.times.push_back(std::chrono::steady_clock::now() - started);
    run.lines.push_back(std::exchange(line, {}));
  }
  close(output[0]);
  int status = 0;
  if (spawned == 0) waitpid(child, &status, 0);
  wait_for_engine_helpers(base);
  norvane_platform::remove_tree_patiently(base);
  return run;
}

// A copy of the tree `from` in `to`: folders, files and links, each with its permissions; anything else (a
// socket a process left) is left out.
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  fs::create_directory(to, from);
  for (const auto& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    if (entry.is_symlink()) {
      fs::copy_symlink(entry.path(), target);
    } else if (entry.is_directory()) {
      copy_tree(entry.path(), target);
    } else if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), target);
    }
  }
}

// Where a program the bench starts lives: a fresh home of its own, removed after it ended, which starts as a
// copy of `copy_of` when one is given; or `kept_in`, made when it is missing and kept after the program.
struct ProgramHome {
  const std::filesystem::path* copy_of = nullptr;
  const std::filesystem::path* kept_in = nullptr;
};

// A fresh process of `program` in its home, with `variables` set, its standard output and error read as
// lines until `done` says it has seen enough (or the process ended), then ended with SIGTERM. `seen` gets
// each line and its time since the spawn, from stdout (false) or stderr (true).
bool run_program(const std::string& program, const std::vector<std::pair<std::string, std::string>>& variables,
                 const std::function<bool(std::string_view line, bool error, std::chrono::steady_clock::duration)>& seen,
                 ProgramHome home = {}) {
  std::filesystem::path base;
  if (home.kept_in != nullptr) {
    base = *home.kept_in;
    std::filesystem::create_directories(base);
  } else {
    char pattern[] = "/tmp/norvane-bench-XXXXXX";
    base = mkdtemp(pattern);
    if (home.copy_of != nullptr) {
      std::filesystem::remove(base);
      copy_tree(*home.copy_of, base);
    }
  }
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  const auto set = [&](const std::string& name, const std::string& value) {
    std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(name + "="); });
    environment.push_back(name + "=" + value);
  };
  for (const auto& [variable, name] :
       {std::pair{"HOME", "home"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}}) {
    std::filesystem::create_directories(base / name);
    std::filesystem::permissions(base / name, std::filesystem::perms::owner_all);
    set(variable, (base / name).native());
  }
  set("XDG_RUNTIME_DIR", SharedRuntimeFolder::path().native());
  for (const auto& [name, value] : variables) set(name, value);
  std::vector<char*> environment_pointers;
  for (std::string& entry : environment) environment_pointers.push_back(entry.data());
  environment_pointers.push_back(nullptr);
  int output[2];
  int error[2];
  if (pipe(output) != 0) return false;
  if (pipe(error) != 0) {
    close(output[0]);
    close(output[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  posix_spawn_file_actions_addclose(&actions, error[0]);
  std::vector<char*> arguments{const_cast<char*>(program.c_str()), nullptr};
  pid_t child = 0;
  const auto started = std::chrono::steady_clock::now();
  const int spawned =
      posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environment_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  close(error[1]);
  bool enough = false;
  std::string lines[2];
  int open_streams = spawned == 0 ? 2 : 0;
  pollfd streams[2] = {{output[0], POLLIN, 0}, {error[0], POLLIN, 0}};
  const auto deadline = started + std::chrono::seconds(60);
  while (!enough && open_streams > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(streams, 2, 1000) <= 0) continue;
    for (int stream = 0; stream < 2 && !enough; ++stream) {
      if (streams[stream].fd < 0 || (streams[stream].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t got = read(streams[stream].fd, buffer, sizeof buffer);
      if (got <= 0) {
        streams[stream].fd = -1;
        --open_streams;
        continue;
      }
      const auto now = std::chrono::steady_clock::now() - started;
      lines[stream].append(buffer, static_cast<std::size_t>(got));
      for (auto newline = lines[stream].find('\n'); newline != std::string::npos && !enough;
           newline = lines[stream].find('\n')) {
        enough = seen(std::string_view(lines[stream]).substr(0, newline), stream == 1, now);
        lines[stream].erase(0, newline + 1);
      }
    }
  }
  if (spawned == 0) {
    kill(child, SIGTERM);
    // What the process still writes while it closes is read and dropped, so that it never blocks on a pipe.
    std::thread drain([&] {
      char buffer[4096];
      for (int stream : {output[0], error[0]}) {
        while (read(stream, buffer, sizeof buffer) > 0) {
        }
      }
    });
    int status = 0;
    waitpid(child, &status, 0);
    drain.join();
  }
  close(output[0]);
  close(error[0]);
  wait_for_engine_helpers(base);
  if (home.kept_in == nullptr) norvane_platform::remove_tree_patiently(base);
  return enough;
}

// The monotonic time in milliseconds that a start trace line ("norvane-desktop: start <ms> <what>") carries,
// and what it marks.
std::optional<std::pair<double, std::string_view>> trace_line(std::string_view line) {
  constexpr std::string_view prefix = "norvane-desktop: start ";
  if (!line.starts_with(prefix)) return std::nullopt;
  line.remove_prefix(prefix.size());
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  return std::pair{std::stod(std::string(line.substr(0, space))), line.substr(space + 1)};
}

// The commands the desktop answers itself, without the daemon.
bool answered_by_desktop(std::string_view command) {
  return command == "startup_status" || command.starts_with("plugin:");
}

struct DesktopStart {
  double first_daemon_answer_ms = 0;
  double home_drawn_ms = 0;
  // Once the page's own script drew Home into the drawing kept from the start before: when one was shown.
  std::optional<double> home_taken_over_ms;
};

const std::vector<std::pair<std::string, std::string>>& traced_demo_start() {
  static const std::vector<std::pair<std::string, std::string>> variables{
      {std::string(lifecycle::start_trace::variable), "1"}, {"NORVANE_STANDIN_STATE_FILE", NORVANE_STANDIN_DEMO_STATE}};
  return variables;
}

// A folder made once for the whole run by `make` (which says whether it made it), and removed when the
// program ends; none when it could not be made.
class FolderOfTheRun {
 public:
  FolderOfTheRun(const std::string& name, const std::function<bool(const std::filesystem::path&)>& make) {
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    made_ = make(path_);
  }
  ~FolderOfTheRun() {
    if (!path_.empty()) norvane_platform::remove_tree_patiently(path_);
  }
  FolderOfTheRun(const FolderOfTheRun&) = delete;
  FolderOfTheRun& operator=(const FolderOfTheRun&) = delete;
  const std::filesystem::path* path() const { return made_ ? &path_ : nullptr; }

 private:
  std::filesystem::path path_;
  bool made_ = false;
};

// The home of a user who has started the desktop before, on the demo state: made by one start of the real
// program that runs until its page has kept its drawing of the home page. Each start measured on it starts
// from a copy, so that every one finds the same.
const std::filesystem::path* returning_home() {
  static const FolderOfTheRun home("norvane-bench-returning", [](const std::filesystem::path& path) {
    return run_program(
        NORVANE_DESKTOP_PATH, traced_demo_start(),
        [](std::string_view line, bool, std::chrono::steady_clock::duration) {
          return line.find("norvane-page: home kept") != std::string_view::npos;
        },
        {.kept_in = &path});
  });
  return home.path();
}

// The real desktop program on the stand-in daemon's demo state, with its start traced: the time from the
// spawn to the first answer read from the daemon, taken from the trace's own clock, and to the line the page
// writes on its console (which the engine writes to either stream) once it has drawn the home page with its
// data. Nothing is asked of the page. A `returning` start runs in a copy of `returning_home`, where the page
// finds the drawing it kept and says when it has taken it over.
std::optional<DesktopStart> desktop_start(bool returning) {
  const std::filesystem::path* home = returning ? returning_home() : nullptr;
  if (returning && home == nullptr) return std::nullopt;
  const double spawned_at = milliseconds_of(CLOCK_MONOTONIC);
  std::optional<double> answered;
  std::optional<double> drawn;
  std::optional<double> taken_over;
  const bool seen = run_program(
      NORVANE_DESKTOP_PATH, traced_demo_start(),
      [&](std::string_view line, bool error, std::chrono::steady_clock::duration since) {
        const auto mark = error ? trace_line(line) : std::nullopt;
        const double at = std::chrono::duration<double, std::milli>(since).count();
        if (mark) {
          if (!answered && mark->second.starts_with("answer ") && !answered_by_desktop(mark->second.substr(7))) {
            answered = mark->first - spawned_at;
          }
        } else if (!drawn && line.find("norvane-page: home drawn") != std::string_view::npos) {
          drawn = at;
        } else if (!taken_over && line.find("norvane-page: home taken over") != std::string_view::npos) {
          taken_over = at;
        }
        return answered && drawn && (taken_over || !returning);
      },
      {.copy_of = home});
  if (!seen) return std::nullopt;
  return DesktopStart{*answered, *drawn, taken_over};
}

// The static copy of the home page's first view with the demo state's data (see `probe_copy`).
const std::filesystem::path* home_copy_folder() {
  static const FolderOfTheRun folder("norvane-bench-copy", [](const std::filesystem::path& path) {
    setenv("NORVANE_STANDIN_STATE_FILE", NORVANE_STANDIN_DEMO_STATE, 1);
    const ProbeRun run = run_probe(copy_probe_switch, 1, {path.native()});
    unsetenv("NORVANE_STANDIN_STATE_FILE");
    return !run.lines.empty() && run.lines[0] == "copied";
  });
  return folder.path();
}

enum class FloorPage { rows, rows_in_home_faces, home_copy };

// The floor window: the time from the spawn to its page's message, and to its page's "drawn". Its page holds
// its rows, or its rows drawn in the faces of the home page's first view, or is the static copy of that first
// view.
std::optional<DesktopStart> floor_start(FloorPage page) {
  std::optional<double> message;
  std::optional<double> drawn;
  std::vector<std::pair<std::string, std::string>> variables;
  if (page == FloorPage::rows_in_home_faces) variables.emplace_back("NORVANE_FLOOR_HOME_FACES", "1");
  if (page == FloorPage::home_copy) {
    const std::filesystem::path* copy = home_copy_folder();
    if (copy == nullptr) return std::nullopt;
    variables.emplace_back("NORVANE_FLOOR_COPY", copy->native());
  }
  const bool seen = run_program(
      NORVANE_FLOOR_WINDOW_PATH, variables, [&](std::string_view line, bool error, std::chrono::steady_clock::duration since) {
        const double at = std::chrono::duration<double, std::milli>(since).count();
        if (!error && line == "message") message = at;
        if (!error && line == "drawn") drawn = at;
        return message && drawn;
      });
  if (!seen) return std::nullopt;
  return DesktopStart{*message, *drawn, std::nullopt};
}

// A fresh start of the real desktop program, spawn to the first answer read from the daemon; the time until
// the home page with the demo state's data was drawn is home_drawn_ms. BM_DesktopStart is the start of a
// user who started it before (the page shows the drawing of Home it kept at once, and home_taken_over_ms is
// when its own script had drawn this start's answers into it); BM_DesktopFirstStart the very first start,
// with nothing kept. Beside them, the same for the floor window: spawn to its page's message, and to its rows
// drawn; the same with its rows in the home page's faces; and the same with the static copy of the home
// page as its page. scripts/bench runs ours and each floor in alternating rounds.
void start_figure(benchmark::State& state, const std::function<std::optional<DesktopStart>()>& start) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run");
    return;
  }
  for (auto _ : state) {
    const auto figure = start();
    if (!figure) {
      state.SkipWithError("the program did not answer and draw");
      return;
    }
    state.SetIterationTime(figure->first_daemon_answer_ms / 1e3);
    state.counters["home_drawn_ms"] = figure->home_drawn_ms;
    if (figure->home_taken_over_ms) state.counters["home_taken_over_ms"] = *figure->home_taken_over_ms;
  }
}
void BM_DesktopStart(benchmark::State& state) {
  start_figure(state, [] { return desktop_start(true); });
}
void BM_DesktopFirstStart(benchmark::State& state) {
  start_figure(state, [] { return desktop_start(false); });
}
void BM_FloorWindowStart(benchmark::State& state) {
  start_figure(state, [] { return floor_start(FloorPage::rows); });
}
void BM_FloorWindowStartHomeFaces(benchmark::State& state) {
  start_figure(state, [] { return floor_start(FloorPage::rows_in_home_faces); });
}
void BM_FloorWindowStartHomeCopy(benchmark::State& state) {
  start_figure(state, [] { return floor_start(FloorPage::home_copy); });
}
void start_runs(benchmark::internal::Benchmark* runs) {
  runs->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DesktopStart)->Apply(start_runs);
BENCHMARK(BM_DesktopFirstStart)->Apply(start_runs);
BENCHMARK(BM_FloorWindowStart)->Apply(start_runs);
BENCHMARK(BM_FloorWindowStartHomeFaces)->Apply(start_runs);
BENCHMARK(BM_FloorWindowStartHomeCopy)->Apply(start_runs);

// From the process's start to the first answer of a command the desktop answers itself ("startup_status");
// the time until the first answer read from the daemon (start_to_daemon_answer_ms); the memory of the
// desktop and of the web engine's processes then. The probe asks the page with scripts of its own, which the
// times include: the start as a user meets it is BM_DesktopStart's figure.
void BM_StartToFirstAnswer(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run");
    return;
  }
  long rss = 0;
  long web_rss = 0;
  for (auto _ : state) {
    const ProbeRun run = run_probe(probe_switch, 2);
    std::optional<double> answered;
    std::optional<double> daemon;
    for (std::size_t line = 0; line < run.lines.size(); ++line) {
      const double seconds = std::chrono::duration<double>(run.times[line]).count();
      if (run.lines[line].starts_with("answered ")) {
        answered = seconds;
        std::istringstream(run.lines[line].substr(9)) >> rss >> web_rss;
      } else if (run.lines[line].starts_with("daemon ok ")) {
        daemon = std::stod(run.lines[line].substr(10)) / 1e3;
      }
    }
    if (!answered || !daemon) {
      state.SkipWithError("the probe did not answer, or the daemon did not");
      return;
    }
    state.SetIterationTime(*answered);
    state.counters["start_to_daemon_answer_ms"] = (*answered + *daemon) * 1e3;
  }
  state.counters["desktop_rss_MiB"] = static_cast<double>(rss) / 1024.0;
  state.counters["web_engine_rss_MiB"] = static_cast<double>(web_rss) / 1024.0;
}
BENCHMARK(BM_StartToFirstAnswer)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// From the process's start to the home page holding the demo state's data in its document; the time until the
// window has drawn it (start_to_drawn_ms); then the memory of the desktop process itself (private and
// resident), of the web process (and of the network process) once every page was opened. Its times include
// the probe's own scripts, as above; its memory figures are what it is for.
void BM_StartToHomeWithData(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run");
    return;
  }
  long pages = 0;
  long web_rss = 0;
  long network_rss = 0;
  long desktop_private = 0;
  long desktop_rss = 0;
  setenv("NORVANE_STANDIN_STATE_FILE", NORVANE_STANDIN_DEMO_STATE, 1);
  for (auto _ : state) {
    const ProbeRun run = run_probe(home_probe_switch, 3);
    if (run.lines.size() < 3 || run.lines[0] != "home" || run.lines[1] != "drawn" ||
        !run.lines[2].starts_with("walked ")) {
      state.SkipWithError("the probe did not show the home page and every page");
      break;
    }
    std::istringstream(run.lines[2].substr(7)) >> pages >> web_rss >> network_rss >> desktop_private >>
        desktop_rss;
    state.SetIterationTime(std::chrono::duration<double>(run.times[0]).count());
    state.counters["start_to_drawn_ms"] = std::chrono::duration<double, std::milli>(run.times[1]).count();
  }
  unsetenv("NORVANE_STANDIN_STATE_FILE");
  state.counters["pages_walked"] = static_cast<double>(pages);
  state.counters["web_process_after_walk_MiB"] = static_cast<double>(web_rss) / 1024.0;
  state.counters["network_process_after_walk_MiB"] = static_cast<double>(network_rss) / 1024.0;
  state.counters["desktop_private_after_walk_MiB"] = static_cast<double>(desktop_private) / 1024.0;
  state.counters["desktop_rss_after_walk_MiB"] = static_cast<double>(desktop_rss) / 1024.0;
}
BENCHMARK(BM_StartToHomeWithData)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// What each round through the areas leaves in the desktop process: a fresh process on the demo state opens
// the areas one after another for the warm-up and then for the rounds measured, and reports the growth per
// round of its anonymous resident memory and of its heap (in use, and held by the allocator). The same rounds
// with the page's reads alone, with area switches alone (the page's answers replayed inside the page) and with
// the probe's own scripts alone are the other modes. Over the first hundred rounds or so the allocator's
// caches and the web engine's heap in this process still settle (some 400 KiB in all, then flat), so the
// settled rate wants a longer warm-up:
//   norvane_bench_desktop --probe-rounds --rounds=300 --warmup=100 [--mode=areas|reads|switches|idle]
void BM_AreaRounds(benchmark::State& state, std::string mode) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run");
    return;
  }
  const long rounds = state.range(0);
  double rss = 0;
  double in_use = 0;
  double held = 0;
  double messages = 0;
  for (auto _ : state) {
    const ProbeRun run = run_probe(rounds_probe_switch, 64,
                                   {"--mode=" + mode, "--rounds=" + std::to_string(rounds), "--warmup=20"});
    if (run.lines.empty() || !run.lines.back().starts_with("grew ")) {
      state.SkipWithError("the probe did not finish its rounds");
      return;
    }
    std::istringstream(run.lines.back().substr(5)) >> rss >> in_use >> held >> messages;
    state.SetIterationTime(std::chrono::duration<double>(run.times.back()).count());
  }
  state.counters["rss_anon_KiB_per_round"] = rss;
  state.counters["heap_in_use_KiB_per_round"] = in_use;
  state.counters["heap_held_KiB_per_round"] = held;
  state.counters["messages_per_round"] = messages;
}
BENCHMARK_CAPTURE(BM_AreaRounds, areas, std::string("areas"))
    ->Arg(60)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A long sessions list in the window: from the click that opens the area to the frame that shows its first
// rows, and the row elements in the document then (rows_drawn). Opened with all but the last page of `rows`
// read at once (BM_SessionListClickToFrame), it also times the click on "Load more" to the frame that shows
// the last page (extend_ms). BM_SessionListOpenAsAsked opens it as the page asks, with its first page.
void session_list_figure(benchmark::State& state, bool as_asked) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run");
    return;
  }
  const long rows = state.range(0);
  char pattern[] = "/tmp/norvane-bench-sessions-XXXXXX";
  const int descriptor = mkstemp(pattern);
  if (descriptor < 0) {
    state.SkipWithError("no state file");
    return;
  }
  close(descriptor);
  std::ofstream(pattern) << sessions_state(rows);
  setenv("NORVANE_STANDIN_STATE_FILE", pattern, 1);
  std::vector<std::string> options{"--rows=" + std::to_string(rows)};
  if (as_asked) options.emplace_back("--as-asked");
  const std::size_t lines = as_asked ? 2 : 3;
  double drawn = 0;
  for (auto _ : state) {
    const ProbeRun run = run_probe(sessions_probe_switch, lines, options);
    if (run.lines.size() < lines || !run.lines[0].starts_with("opened ") ||
        (!as_asked && !run.lines[1].starts_with("extended ")) || !run.lines[lines - 1].starts_with("drawn ")) {
      state.SkipWithError("the probe did not open the sessions list");
      break;
    }
    state.SetIterationTime(std::stod(run.lines[0].substr(7)) / 1e3);
    if (!as_asked) state.counters["extend_ms"] = std::stod(run.lines[1].substr(9));
    drawn = std::stod(run.lines[lines - 1].substr(6));
  }
  unsetenv("NORVANE_STANDIN_STATE_FILE");
  std::filesystem::remove(pattern);
  state.counters["rows_drawn"] = drawn;
}
void BM_SessionListClickToFrame(benchmark::State& state) { session_list_figure(state, false); }
void BM_SessionListOpenAsAsked(benchmark::State& state) { session_list_figure(state, true); }
// Each opening is one start of the probe, three times over.
void session_list_runs(benchmark::internal::Benchmark* runs) {
  runs->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SessionListClickToFrame)->Arg(200)->Arg(2000)->Arg(20000)->Apply(session_list_runs);
BENCHMARK(BM_SessionListOpenAsAsked)->Arg(200)->Arg(20000)->Apply(session_list_runs);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == probe_switch) return probe_start(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == home_probe_switch) return probe_home(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == rounds_probe_switch) return probe_rounds(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == sessions_probe_switch) return probe_sessions(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == copy_probe_switch) return probe_copy(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
