// The log runtime beside spdlog's asynchronous logger, both writing lines of the same size to a fresh file:
// the producer's cost of one emit, and records per second that reach the disk.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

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

// Producer side: one emit; the writer drains in the background. Refused records (a full queue) are
// counted, never waited for.
void BM_RuntimeEmit(benchmark::State& state) {
  auto root = scratch_directory();
  auto runtime = start_runtime(root);
  const auto& handle = runtime.handle();
  for (auto _ : state) benchmark::DoNotOptimize(handle.try_emit(sample_event()));
  state.counters["dropped"] =
      static_cast<double>(runtime.shared()->emit_counters.get(diagnostics::shared::emit_count::dropped));
  runtime.shutdown();
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_RuntimeEmit)->Repetitions(5)->ReportAggregatesOnly(true);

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
  for (auto _ : state) logger->info(payload);
  logger->flush();
  logger.reset();
  spdlog::shutdown();
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_SpdlogEmit)->Repetitions(5)->ReportAggregatesOnly(true);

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
    auto started = std::chrono::steady_clock::now();
    auto logger = start_spdlog(directory, true);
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
