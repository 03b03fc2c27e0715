// Downloading, writing, hashing and syncing a large update package from a local HTTPS release host, beside
// the same work done by the usual tools in one pipeline (curl | tee FILE | openssl dgst -sha256, then
// sync FILE), with the resident memory sampled during our transfers. The two take turns, in alternating
// order, for seven rounds; the figures are the medians with their spread. Usage:
// norvane_bench_update_download [size in MiB, default 1024]; other arguments (the benchmark library's flags
// scripts/bench passes to every benchmark) are ignored.

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "norvane/desktop/updates/download.hpp"
#include "norvane/host_effects/testing/release_host.hpp"
#include "norvane/platform/sha256.hpp"

namespace {

namespace fs = std::filesystem;
namespace download = norvane_desktop::updates::download;
namespace updates = norvane_desktop::updates;
namespace host_testing = norvane_desktop_host_effects::testing;
using Clock = std::chrono::steady_clock;

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The size in MiB: the first argument that is a number.
std::uint64_t mebibytes_of(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (!argument.empty() && argument.find_first_not_of("0123456789") == std::string_view::npos)
      return std::stoull(argv[index]);
  }
  return 1024;
}

// The tools' side: the body through curl into tee, which writes the file and hands the bytes on to
// OpenSSL's digest, then the file synced. Seconds from the first byte (curl's own start-transfer time
// taken off the pipeline's wall time, as the host prepares the whole body before it answers); none when a
// tool failed or the digest differs.
std::optional<double> pipeline_seconds(const fs::path& directory, const std::string& url,
                                       const std::string& ca_file, const std::string& digest) {
  const fs::path script = directory / "pipeline.sh";
  const fs::path times = directory / "pipeline-times";
  const fs::path hashed = directory / "pipeline-digest";
  const fs::path file = directory / "pipeline-package";
  std::ofstream(script) << "set -euo pipefail\n"
                           "curl -sS --fail -w '%{stderr}%{time_starttransfer}' --cacert \"$1\" \"$2\" 2> \"$3\" |\n"
                           "  tee \"$4\" | openssl dgst -sha256 -r > \"$5\"\n"
                           "sync \"$4\"\n";
  const std::string command = "bash '" + script.native() + "' '" + ca_file + "' '" + url + "' '" + times.native() +
                              "' '" + file.native() + "' '" + hashed.native() + "'";
  const auto started = Clock::now();
  const int status = std::system(command.c_str());
  const double wall = seconds_since(started);
  double start_transfer = 0;
  std::ifstream(times) >> start_transfer;
  std::string seen;
  std::ifstream(hashed) >> seen;
  fs::remove(file);
  if (status != 0 || seen != digest) return std::nullopt;
  return wall - start_transfer;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mebibytes = mebibytes_of(argc, argv);
  const std::uint64_t size = mebibytes * 1024 * 1024;
  char pattern[] = "/tmp/norvane-download-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path directory = pattern;

  // The package: a file of the host's pattern, and its digest.
  const fs::path package = directory / "package.tar.gz";
  norvane_platform::Sha256 digest;
  {
    std::ofstream out(package, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::uint64_t offset = 0; offset < size; offset += block.size()) {
      for (std::size_t index = 0; index < block.size(); ++index)
        block[index] = host_testing::generated_byte(offset + index);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      digest.update(block);
    }
  }
  updates::DesktopRelease release{"1.4.0",
                                  {"n", "n"},
                                  "x86_64",
                                  "self-signed",
                                  "Norvane-1.4.0-0123456789ab-linux-x86_64-trial.tar.gz",
                                  digest.finish(),
                                  size};

  // The host runs in a child of its own, so that its buffers stay out of the resident memory measured here.
  const std::string path = "/releases/1.4.0/" + release.filename;
  int channel[2];
  if (::pipe(channel) != 0) return 1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    host_testing::ReleaseHost host(directory / "host", std::chrono::seconds(3600));
    host.serve(path, {.body_file = package});
    // A detached signature of the right size, so that the transfer is followed by the package's check
    // (which fails at once, as nothing is installed).
    host.serve(path + ".sig", {.body = std::string(64, 'x')});
    const std::string told = host.origin() + "\n" + host.ca_file().native() + "\n";
    if (::write(channel[1], told.data(), told.size()) < 0) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string told;
  char byte = 0;
  while (std::count(told.begin(), told.end(), '\n') < 2 && ::read(channel[0], &byte, 1) == 1)
    told.push_back(byte);
  const std::string origin = told.substr(0, told.find('\n'));
  const std::string ca_file = told.substr(origin.size() + 1, told.size() - origin.size() - 2);
  const auto stop_host = [&] {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    fs::remove_all(directory);
  };

  // Ours: a fresh data folder each time. The installed copy does not exist, so staging fails at once after
  // the transfer has been checked.
  fs::create_directories(directory / "opt");
  std::vector<long> samples;
  const auto ours_seconds = [&](int round) -> std::optional<double> {
    const fs::path data = directory / ("data-" + std::to_string(round));
    updates::UpdateView view;
    view.phase = updates::UpdatePhase::downloading;
    updates::Updates state(view, directory / "opt/norvane", data, release.architecture);
    std::atomic<bool> running = true;
    std::thread sampler([&] {
      for (int tick = 0; running; ++tick) {
        if (tick >= 2) samples.push_back(resident_kib());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    // The test host prepares the whole body before it answers: the figures count from the first byte. The
    // download asks its stop check just before it takes each piece of the body (and, between pieces, as
    // the transfer goes on), on this thread: the last check made while nothing was counted yet is the one
    // made for the first piece.
    std::optional<Clock::time_point> first_byte;
    bool counting = false;
    const auto watch_first_byte = [&] {
      if (counting) return false;
      if (const auto seen = state.view(); seen && seen->downloaded_bytes > 0) {
        counting = true;
      } else {
        first_byte = Clock::now();
      }
      return false;
    };
    const auto prepared = download::prepare(
        release, state,
        {{origin, fs::path(ca_file)}, {}, download::system_staging_host(), [](std::function<void()> task) {
           task();
         }, watch_first_byte});
    const double seconds = first_byte ? seconds_since(*first_byte) : 0;
    running = false;
    sampler.join();
    fs::remove_all(data);
    const auto seen = state.view();
    if (!counting || !first_byte) {
      std::cerr << "the first piece of the body was not seen\n";
      return std::nullopt;
    }
    if (!seen || seen->downloaded_bytes != size || seen->phase != updates::UpdatePhase::verifying) {
      const std::string_view outcome = prepared ? std::string_view("staged") : prepared.error().code;
      std::cerr << "the transfer did not complete: " << outcome << "\n";
      return std::nullopt;
    }
    return seconds;
  };

  // Turns in alternating order, so that neither side always follows the other's leftover work.
  constexpr int rounds = 7;
  std::vector<double> ours, tools;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool our_turn = (turn == 0) == (round % 2 == 0);
      const auto seconds = our_turn ? ours_seconds(round) : pipeline_seconds(directory, origin + path, ca_file,
                                                                             release.sha256);
      if (!seconds) {
        if (!our_turn) std::cerr << "the pipeline failed or its digest differs\n";
        stop_host();
        return 1;
      }
      (our_turn ? ours : tools).push_back(*seconds);
    }
  }

  std::printf("size %llu MiB, %d rounds in alternating order, median (min-max)\n",
              static_cast<unsigned long long>(mebibytes), rounds);
  const double our_median = median(ours);
  const double tools_median = median(tools);
  std::printf("download, write, hash, sync: %.2f s (%.2f-%.2f), %.0f MiB/s\n", our_median,
              *std::min_element(ours.begin(), ours.end()), *std::max_element(ours.begin(), ours.end()),
              static_cast<double>(mebibytes) / our_median);
  std::printf("curl | tee FILE | openssl dgst -sha256; sync FILE: %.2f s (%.2f-%.2f), %.0f MiB/s\n", tools_median,
              *std::min_element(tools.begin(), tools.end()), *std::max_element(tools.begin(), tools.end()),
              static_cast<double>(mebibytes) / tools_median);
  // The ratio of each round (ours over the tools' turn of the same round).
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) ratios.push_back(ours[round] / tools[round]);
  std::printf("ratio %.2f (%.2f-%.2f)\n", median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  if (!samples.empty()) {
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    std::printf("resident memory during the transfers: %ld to %ld KiB over %zu samples\n", *low, *high,
                samples.size());
  }
  stop_host();
  return 0;
}
