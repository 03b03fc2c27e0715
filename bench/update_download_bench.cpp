// Downloading and hashing a large update package from a local HTTPS release host, beside curl writing the
// same file to /dev/null and sha256sum reading it, with the resident memory sampled during the transfer.
// Run by hand in a Release build: norvane_bench_update_download [size in MiB, default 1024].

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

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mebibytes = argc > 1 ? std::stoull(argv[1]) : 1024;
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
  const std::string sum = "sha256sum " + package.native() + " > /dev/null";
  int channel[2];
  if (::pipe(channel) != 0) return 1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    host_testing::ReleaseHost host(directory / "host", std::chrono::seconds(3600));
    host.serve(path, {.body_file = package});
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

  // The installed copy does not exist, so staging fails at once after the transfer has been checked.
  fs::create_directories(directory / "opt");
  updates::UpdateView view;
  view.phase = updates::UpdatePhase::downloading;
  updates::Updates state(view, directory / "opt/norvane", directory / "data");
  std::atomic<bool> running = true;
  std::vector<long> samples;
  // The test host prepares the whole body before it answers: the figures count from the first byte.
  std::optional<Clock::time_point> first_byte;
  std::thread sampler([&] {
    while (running) {
      if (!first_byte && state.view()->downloaded_bytes > 0) first_byte = Clock::now();
      samples.push_back(resident_kib());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const auto started = Clock::now();
  const auto prepared = download::prepare(
      release, state,
      {{origin, fs::path(ca_file)}, {}, download::system_staging_host(), [](std::function<void()> task) {
         task();
       }});
  const double ours = std::chrono::duration<double>(Clock::now() - first_byte.value_or(started)).count();
  running = false;
  sampler.join();
  const auto seen = state.view();
  if (!seen || seen->downloaded_bytes != size || seen->phase != updates::UpdatePhase::verifying) {
    ::kill(child, SIGKILL);
    std::cerr << "the transfer did not complete: " << (prepared ? "staged" : prepared.error()) << "\n";
    return 1;
  }

  const std::string curl = "curl -s -w '%{time_starttransfer} %{time_total}' --cacert " + ca_file +
                           " -o /dev/null " + origin + path;
  FILE* timing = ::popen(curl.c_str(), "r");
  double start_transfer = 0;
  double total = 0;
  if (timing == nullptr || std::fscanf(timing, "%lf %lf", &start_transfer, &total) != 2 ||
      ::pclose(timing) != 0)
    return 1;
  const auto sum_started = Clock::now();
  if (std::system(sum.c_str()) != 0) return 1;
  const double tools = (total - start_transfer) + seconds_since(sum_started);

  const auto [low, high] =
      std::minmax_element(samples.begin() + std::min<std::size_t>(samples.size(), 2), samples.end());
  std::printf("size %llu MiB\n", static_cast<unsigned long long>(mebibytes));
  std::printf("download, write, hash, sync: %.2f s (%.0f MiB/s)\n", ours,
              static_cast<double>(mebibytes) / ours);
  std::printf("curl -o /dev/null + sha256sum: %.2f s; ratio %.2f\n", tools, ours / tools);
  if (low != samples.end())
    std::printf("resident memory during the transfer: %ld to %ld KiB over %zu samples\n", *low, *high,
                samples.size());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  fs::remove_all(directory);
  return 0;
}
