// Figures of the desktop shell: how long a fresh process takes until its page has loaded and answered a
// first command through the bridge, how much memory it holds then, and how long the largest embedded
// asset takes to serve. The start is measured on a fresh process each time (the web engine starts once per
// process): the benchmark starts this same program with "--probe-start", which runs the real application
// against the stand-in daemon and reports on its standard output. Needs a display (xvfb-run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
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
#include <vector>

#include "norvane/desktop/bridge/assets.hpp"
#include "norvane/desktop/bridge/resident_session.hpp"
#include "norvane/desktop/bridge/run.hpp"

extern char** environ;

namespace {

namespace bridge = norvane_desktop::bridge;

constexpr std::string_view probe_switch = "--probe-start";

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

// The web engine's helper processes started by this one.
long children_resident_kib(pid_t parent) {
  long total = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto closing = text.rfind(')');
    if (closing == std::string::npos) continue;
    std::istringstream rest(text.substr(closing + 2));
    char state = 0;
    pid_t parent_of = 0;
    rest >> state >> parent_of;
    if (parent_of == parent && text.find("WebKit") != std::string::npos) total += resident_kib(std::stoi(name));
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

// The child's side: the real application with the stand-in daemon; one line "answered <rss> <web rss>"
// once the page has loaded and a command sent from it came back.
int probe_start(int argc, char** argv) {
  gtk_init(&argc, &argv);
  auto application = bridge::Application::create(
      {.resident_start = [](bridge::startup::StartArguments& arguments) {
        return bridge::resident_session::start_with_daemon(arguments, NORVANE_STANDIN_PATH);
      }});
  bridge::Shell& shell = application->shell();
  if (!pump_until([&] { return shell.page_loaded("main"); })) return 2;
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

std::filesystem::path own_executable() { return std::filesystem::read_symlink("/proc/self/exe"); }

void BM_StartToFirstAnswer(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run");
    return;
  }
  long rss = 0;
  long web_rss = 0;
  for (auto _ : state) {
    char pattern[] = "/tmp/norvane-bench-XXXXXX";
    const std::filesystem::path base = mkdtemp(pattern);
    for (const auto& [variable, name] : {std::pair{"HOME", "home"}, {"XDG_DATA_HOME", "data"},
                                         {"XDG_RUNTIME_DIR", "run"}, {"XDG_CONFIG_HOME", "config"}}) {
      std::filesystem::create_directories(base / name);
      std::filesystem::permissions(base / name, std::filesystem::perms::owner_all);
      setenv(variable, (base / name).c_str(), 1);
    }
    int output[2];
    if (pipe(output) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string program = own_executable();
    std::vector<char*> arguments{const_cast<char*>(program.c_str()), const_cast<char*>(probe_switch.data()), nullptr};
    pid_t child = 0;
    const auto started = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    std::string line;
    char c = 0;
    while (spawned == 0 && read(output[0], &c, 1) == 1 && c != '\n') line += c;
    const auto took = std::chrono::steady_clock::now() - started;
    close(output[0]);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    std::filesystem::remove_all(base);
    if (!line.starts_with("answered ")) {
      state.SkipWithError("the probe did not answer");
      return;
    }
    std::istringstream(line.substr(9)) >> rss >> web_rss;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == probe_switch) return probe_start(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
