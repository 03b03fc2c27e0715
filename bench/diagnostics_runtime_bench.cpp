// The log runtime beside spdlog's asynchronous logger, both writing the same record lines to a fresh file:
// the producer's cost of an emit the queue accepts, and records per second that reach the disk. Each side
// does the same work: the runtime builds its JSON line from the event, and spdlog formats the same line
// from the same values (the clocks read, a sequence number, the event's numbers); the runtime's writer
// syncs its file after every 64 KiB (or second) it writes, and spdlog's sink here does the same.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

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

diagnostics::record::DiagnosticRecordV1 sample_record(std::uint64_t timestamp_ms, std::uint64_t monotonic_ms,
                                                     std::uint64_t sequence,
                                                     diagnostics::event::DiagnosticEvent event) {
  diagnostics::record::DiagnosticRecordV1 record;
  record.timestamp_ms = timestamp_ms;
  record.monotonic_ms = monotonic_ms;
  record.sequence = sequence;
  record.level = event.level();
  record.level_revision = 1;
  record.event = std::move(event);
  return record;
}

// The runtime's record line as a format string for spdlog: the clocks, the sequence and the event's numbers
// as arguments {0} to {7}, everything else as the runtime writes it. Built from a line with distinct values
// in those places; none when the line's form does not allow it (then the anchor reports an error).
std::optional<std::string> record_line_format() {
  const std::array<std::uint64_t, 8> marks = {1'700'000'000'001, 98'765'431, 918'273'645,
                                              11'111'117,        22'222'229, 33'333'331,
                                              44'444'443,        55'555'553};
  auto record = sample_record(marks[0], marks[1], marks[2],
                              diagnostics::event::system::WriterStats{marks[3], marks[4], marks[5], marks[6], marks[7]});
  // The level follows from the event's numbers: the sample event's, as every emit carries it.
  record.level = sample_event().level();
  auto line = diagnostics::record::encode_jsonl(record);
  if (!line || line->empty()) return std::nullopt;
  line->pop_back();
  std::string format;
  for (std::size_t at = 0; at < line->size();) {
    bool replaced = false;
    for (std::size_t index = 0; index < marks.size(); ++index) {
      const std::string mark = std::to_string(marks[index]);
      if (line->compare(at, mark.size(), mark) == 0) {
        format += "{" + std::to_string(index) + "}";
        at += mark.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    const char c = (*line)[at++];
    if (c == '{' || c == '}') format.push_back(c);
    format.push_back(c);
  }
  for (std::size_t index = 0; index < marks.size(); ++index) {
    if (format.find("{" + std::to_string(index) + "}") == std::string::npos) return std::nullopt;
  }
  return format;
}

std::uint64_t wall_milliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

// spdlog's side of an emit: the same line formatted from the clocks, a sequence number and the event's numbers.
class SpdlogRecords {
 public:
  explicit SpdlogRecords(std::string format) : format_(std::move(format)) {}

  // Whether the line formatted from the runtime's sample values is the runtime's own line.
  bool matches_runtime() const {
    const auto record = sample_record(1'700'000'000'000, 12'345, 123'456, sample_event());
    const auto expected = diagnostics::record::encode_jsonl(record);
    const auto& stats = std::get<diagnostics::event::system::WriterStats>(record.event);
    return expected && fmt::format(fmt::runtime(format_), record.timestamp_ms, record.monotonic_ms,
                                   record.sequence, stats.rotated, stats.flushes, stats.bytes_written,
                                   stats.write_failures, stats.lost_at_shutdown) + "\n" == *expected;
  }

  void emit(spdlog::logger& logger) {
    const auto event = sample_event();
    const auto& stats = std::get<diagnostics::event::system::WriterStats>(event);
    logger.info(fmt::runtime(format_), wall_milliseconds(),
                static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start_)
                                               .count()),
                sequence_++, stats.rotated, stats.flushes, stats.bytes_written, stats.write_failures,
                stats.lost_at_shutdown);
  }

 private:
  std::string format_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::uint64_t sequence_ = 0;
};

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

// spdlog's file sink with the runtime writer's syncing. The writer takes up to 256 records from its queue at
// a time (all 256 while the queue stays full, as here), writes them, and syncs the file once 64 KiB were
// written since the last sync or a second has passed; this sink asks the same after every 256 records, and
// syncs once more when it is flushed at the end.
constexpr std::size_t batch_records = 256;

class SyncingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit SyncingFileSink(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (file_ == nullptr) std::abort();
  }
  ~SyncingFileSink() override { std::fclose(file_); }
  SyncingFileSink(const SyncingFileSink&) = delete;
  SyncingFileSink& operator=(const SyncingFileSink&) = delete;

  std::uint64_t syncs() const { return syncs_; }
  std::uint64_t bytes_written() const { return written_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(message, formatted);
    if (std::fwrite(formatted.data(), 1, formatted.size(), file_) != formatted.size()) std::abort();
    unsynced_ += formatted.size();
    written_ += formatted.size();
    if (++in_batch_ < batch_records) return;
    in_batch_ = 0;
    if (unsynced_ >= diagnostics::writer::sync_bytes ||
        std::chrono::steady_clock::now() - last_sync_ >= std::chrono::seconds(1)) {
      sync();
    }
  }
  void flush_() override { sync(); }

 private:
  void sync() {
    std::fflush(file_);
    ::fsync(::fileno(file_));
    unsynced_ = 0;
    last_sync_ = std::chrono::steady_clock::now();
    ++syncs_;
  }

  std::FILE* file_;
  std::uint64_t unsynced_ = 0;
  std::uint64_t syncs_ = 0;
  std::uint64_t written_ = 0;
  std::size_t in_batch_ = 0;
  std::chrono::steady_clock::time_point last_sync_ = std::chrono::steady_clock::now();
};

struct Spdlog {
  std::shared_ptr<SyncingFileSink> sink;
  std::shared_ptr<spdlog::logger> logger;
};

Spdlog start_spdlog(const std::filesystem::path& directory, bool block) {
  spdlog::init_thread_pool(8192, 1);
  auto sink = std::make_shared<SyncingFileSink>(directory / "spdlog.jsonl");
  auto logger = std::make_shared<spdlog::async_logger>(
      "bench", sink, spdlog::thread_pool(),
      block ? spdlog::async_overflow_policy::block : spdlog::async_overflow_policy::overrun_oldest);
  logger->set_pattern("%v");
  return {std::move(sink), std::move(logger)};
}

// The anchor's records, or an error on `state` when the runtime's line cannot be formatted by spdlog.
std::optional<SpdlogRecords> spdlog_records(benchmark::State& state) {
  auto format = record_line_format();
  if (format) {
    SpdlogRecords records(std::move(*format));
    if (records.matches_runtime()) return records;
  }
  state.SkipWithError("the runtime's record line cannot be formatted the same way by spdlog");
  return std::nullopt;
}

void BM_SpdlogEmit(benchmark::State& state) {
  auto records = spdlog_records(state);
  if (!records) return;
  auto directory = scratch_directory();
  auto [sink, logger] = start_spdlog(directory, false);
  paced_batches(state, [&] { records->emit(*logger); }, [] { return spdlog::thread_pool()->queue_size() == 0; });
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
  std::uint64_t syncs = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    auto root = scratch_directory();
    auto runtime = start_runtime(root);
    const auto shared = runtime.shared();
    const auto syncs_before = shared->writer_counters.get(diagnostics::shared::writer_count::flushes);
    const auto bytes_before = shared->writer_counters.get(diagnostics::shared::writer_count::bytes_written);
    const auto& handle = runtime.handle();
    auto started = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < sustained_records;) {
      if (handle.try_emit(sample_event()) == diagnostics::context::EmitOutcome::accepted) ++i;
    }
    runtime.shutdown();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    syncs = shared->writer_counters.get(diagnostics::shared::writer_count::flushes) - syncs_before;
    bytes = shared->writer_counters.get(diagnostics::shared::writer_count::bytes_written) - bytes_before;
    std::filesystem::remove_all(root);
  }
  state.counters["syncs"] = static_cast<double>(syncs);
  state.counters["bytes_written"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * sustained_records);
}
BENCHMARK(BM_RuntimeSustained)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SpdlogSustained(benchmark::State& state) {
  auto records = spdlog_records(state);
  if (!records) return;
  std::uint64_t syncs = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    auto directory = scratch_directory();
    auto [sink, logger] = start_spdlog(directory, true);
    auto started = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < sustained_records; ++i) records->emit(*logger);
    logger->flush();
    logger.reset();
    spdlog::shutdown();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    syncs = sink->syncs();
    bytes = sink->bytes_written();
    sink.reset();
    std::filesystem::remove_all(directory);
  }
  state.counters["syncs"] = static_cast<double>(syncs);
  state.counters["bytes_written"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * sustained_records);
}
BENCHMARK(BM_SpdlogSustained)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
