// The log runtime beside spdlog's asynchronous logger, both writing lines of the same size to a fresh file:
// the producer's cost of an emit the queue accepts, and records per second that reach the disk.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "norvane/diagnostics/runtime.hpp"

namespace {

using namespace std::chrono_literals;
namespace diagnostics = norvane_diagnostics;

std::filesystem::path scratch_directory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

diagnostics::event::DiagnosticEvent sample_event() {
  return diagnostics::event::system::WriterStats{12, 345, 6'789'012, 0, 0};
}

// One record line of the runtime, so that spdlog writes lines of the same length.
std::size_t runtime_line_size() {
  diagnostics::record::DiagnosticRecordV1 record;
  record.timestamp_ms = 1'700'000'000'000;
  record.monotonic_ms = 12'345;
  record.sequence = 123'456;
  record.level_revision = 1;
  record.event = sample_event();
  return diagnostics::record::encode_jsonl(record)->size();
}

diagnostics::runtime::DiagnosticRuntime start_runtime(const std::filesystem::path& root) {
  diagnostics::runtime::RuntimeOptions options;
  options.root = root;
  options.level_override = diagnostics::level::DiagnosticLevel::debug;
  auto runtime = diagnostics::runtime::DiagnosticRuntime::start_background(options);
  runtime.wait_armed(5s);
  return runtime;
}

// Producer side: emits in batches well inside the queue's bound, the clock stopped between batches until
// the writer has drained the queue, so that what is measured is the accepted emit and not the refusal of a
// full queue. Each iteration is one batch; "refused_share" is the share of emits refused all the same.
constexpr std::int64_t emit_batch = static_cast<std::int64_t>(diagnostics::queue::max_records / 2);

template <class Emit, class Drained>
void paced_batches(benchmark::State& state, Emit&& emit, Drained&& drained) {
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < emit_batch; ++i) emit();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    const auto limit = std::chrono::steady_clock::now() + 1s;
    while (!drained() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
  }
  state.SetItemsProcessed(state.iterations() * emit_batch);
}

void BM_RuntimeEmit(benchmark::State& state) {
  auto root = scratch_directory();
  auto runtime = start_runtime(root);
  const auto& handle = runtime.handle();
  const auto& shared = *runtime.shared();
  std::int64_t refused = 0;
  std::uint64_t written = 0;
  paced_batches(
      state,
      [&] {
        if (handle.try_emit(sample_event()) != diagnostics::context::EmitOutcome::accepted) ++refused;
      },
      [&] {
        // Drained once the writer has written something since and then nothing more for a while.
        const auto before = written;
        std::this_thread::sleep_for(5ms);
        written = shared.writer_counters.get(diagnostics::shared::writer_count::bytes_written);
        return written == before;
      });
  state.counters["refused_share"] =
      static_cast<double>(refused) / static_cast<double>(std::max<std::int64_t>(1, state.iterations() * emit_batch));
  runtime.shutdown();
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_RuntimeEmit)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);

std::shared_ptr<spdlog::logger> start_spdlog(const std::filesystem::path& directory, bool block) {
  spdlog::init_thread_pool(8192, 1);
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((directory / "spdlog.jsonl").string(), true);
  auto logger = std::make_shared<spdlog::async_logger>(
      "bench", sink, spdlog::thread_pool(),
      block ? spdlog::async_overflow_policy::block : spdlog::async_overflow_policy::overrun_oldest);
  logger->set_pattern("%v");
  return logger;
}

void BM_SpdlogEmit(benchmark::State& state) {
  auto directory = scratch_directory();
  auto logger = start_spdlog(directory, false);
  std::string payload(runtime_line_size() - 1, 'x');
  paced_batches(state, [&] { logger->info(payload); }, [] { return spdlog::thread_pool()->queue_size() == 0; });
  logger->flush();
  logger.reset();
  spdlog::shutdown();
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_SpdlogEmit)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);

constexpr std::int64_t sustained_records = 200'000;

// Sustained rate to disk: the producer emits as fast as the queue takes records (retrying refused ones),
// and the clock stops once the writer has put every record into the file and flushed it.
void BM_RuntimeSustained(benchmark::State& state) {
  for (auto _ : state) {
    auto root = scratch_directory();
    auto runtime = start_runtime(root);
    const auto& handle = runtime.handle();
    auto started = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < sustained_records;) {
      if (handle.try_emit(sample_event()) == diagnostics::context::EmitOutcome::accepted) ++i;
    }
    runtime.shutdown();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::filesystem::remove_all(root);
  }
  state.SetItemsProcessed(state.iterations() * sustained_records);
}
BENCHMARK(BM_RuntimeSustained)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SpdlogSustained(benchmark::State& state) {
  std::string payload(runtime_line_size() - 1, 'x');
  for (auto _ : state) {
    auto directory = scratch_directory();
    auto logger = start_spdlog(directory, true);
    auto started = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < sustained_records; ++i) logger->info(payload);
    logger->flush();
    logger.reset();
    spdlog::shutdown();
    // spdlog's flush does not reach the disk: sync the file as the runtime's writer does.
    auto* file = std::fopen((directory / "spdlog.jsonl").c_str(), "a");
    ::fsync(::fileno(file));
    std::fclose(file);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::filesystem::remove_all(directory);
  }
  state.SetItemsProcessed(state.iterations() * sustained_records);
}
BENCHMARK(BM_SpdlogSustained)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
