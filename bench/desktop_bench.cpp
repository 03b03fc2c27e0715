// Figures of the desktop shell: how long a fresh process takes until its page has loaded and answered a
// first command through the bridge, and until its home page shows the demo state's data; how much memory
// it holds then, and the web process's after every page was opened; how long the largest embedded asset
// takes to serve. The start is measured on a fresh process each time (the web engine starts once per
// process): the benchmark starts this same program with "--probe-start" or "--probe-home", which runs the
// real application against the stand-in daemon and reports on its standard output. Needs a display
// (xvfb-run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gtk/gtk.h>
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
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "norvane/desktop/bridge/assets.hpp"
#include "norvane/desktop/bridge/resident_session.hpp"
#include "norvane/desktop/bridge/run.hpp"
#include "norvane/desktop/bridge/start_trace.hpp"
#include "norvane/platform/remove_tree.hpp"

extern char** environ;

namespace {

namespace bridge = norvane_desktop::bridge;

constexpr std::string_view probe_switch = "--probe-start";
constexpr std::string_view home_probe_switch = "--probe-home";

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

// The web engine's helper processes started by this one whose name begins with `name` ("WebKit" for all).
long children_resident_kib(pid_t parent, std::string_view name = "WebKit") {
  long total = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string process = entry.path().filename();
    if (process.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto opening = text.find('(');
    const auto closing = text.rfind(')');
    if (opening == std::string::npos || closing == std::string::npos) continue;
    std::istringstream rest(text.substr(closing + 2));
    char state = 0;
    pid_t parent_of = 0;
    rest >> state >> parent_of;
    if (parent_of == parent && text.compare(opening + 1, name.size(), name) == 0) {
      total += resident_kib(std::stoi(process));
    }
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
std::unique_ptr<bridge::Application> loaded_application(int& argc, char**& argv) {
  gtk_init(&argc, &argv);
  auto application = bridge::Application::create(
      {.resident_start = [](bridge::startup::StartArguments& arguments) {
        return bridge::resident_session::start_with_daemon(arguments, NORVANE_STANDIN_PATH);
      }});
  bridge::Shell& shell = application->shell();
  if (!pump_until([&] { return shell.page_loaded("main"); })) return nullptr;
  return application;
}

// The child's side: the real application with the stand-in daemon; one line "answered <rss> <web rss>"
// once the page has loaded and a command sent from it came back.
int probe_start(int argc, char** argv) {
  auto application = loaded_application(argc, argv);
  if (!application) return 2;
  bridge::Shell& shell = application->shell();
  std::optional<std::optional<std::string>> started;
  shell.evaluate_for_testing(
      "main",
      "window.__answer = null; window.__NORVANE__.invoke('startup_status').then("
      "(value) => { window.__answer = value; }, (value) => { window.__answer = value; }); true",
      [&](std::optional<std::string> value) { started = std::move(value); });
  if (!pump_until([&] { return started.has_value(); })) return 2;
  bool answered = false;
  while (!answered) {
    std::optional<std::optional<std::string>> probe;
    shell.evaluate_for_testing("main", "window.__answer",
                               [&](std::optional<std::string> value) { probe = std::move(value); });
    if (!pump_until([&] { return probe.has_value(); })) return 2;
    answered = *probe && **probe != "null";
  }
  std::printf("answered %ld %ld\n", resident_kib(getpid()), children_resident_kib(getpid()));
  std::fflush(stdout);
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
  if (!bridge::start_trace::enabled()) return;
  const double wall_ahead = milliseconds_of(CLOCK_REALTIME) - milliseconds_of(CLOCK_MONOTONIC);
  const auto steps = evaluate(shell, std::string(page_steps));
  std::istringstream list(steps && steps->size() >= 2 ? steps->substr(1, steps->size() - 2) : "");
  for (std::string step; std::getline(list, step, '|');) {
    const auto space = step.find(' ');
    if (space == std::string::npos) continue;
    bridge::start_trace::mark_at("page " + step.substr(space + 1),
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
              children_resident_kib(getpid(), "WebKitWebProces"),
              children_resident_kib(getpid(), "WebKitNetworkP"), own_private_kib(), resident_kib(getpid()));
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

ProbeRun run_probe(std::string_view mode, std::size_t count) {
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
  std::vector<char*> arguments{const_cast<char*>(program.c_str()), const_cast<char*>(mode_text.c_str()),
                               nullptr};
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

void BM_StartToFirstAnswer(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run");
    return;
  }
  long rss = 0;
  long web_rss = 0;
  for (auto _ : state) {
    const ProbeRun run = run_probe(probe_switch, 1);
    if (run.lines.empty() || !run.lines[0].starts_with("answered ")) {
      state.SkipWithError("the probe did not answer");
      return;
    }
    std::istringstream(run.lines[0].substr(9)) >> rss >> web_rss;
    state.SetIterationTime(std::chrono::duration<double>(run.times[0]).count());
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
// resident), of the web process (and of the network process) once every page was opened.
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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == probe_switch) return probe_start(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == home_probe_switch) return probe_home(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
