/*
 * Times the diagnostics line codec on one typical record, in both directions, and on a log of
 * 100,000 lines. Each benchmark prepares its input before the timed loop, so only encoding,
 * decoding or parsing is measured. The two log benchmarks build the same lines from the fixture,
 * so the gap between their times is what decoding costs beyond plain JSON parsing.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/diagnostics/record.hpp"
#include "norvane/domain/json/parse.hpp"

namespace {

using namespace norvane_diagnostics;

// A typical line: a control call that ended with a reply, in a span, with a request token.
record::DiagnosticRecordV1 typical_record() {
  record::DiagnosticRecordV1 line;
  line.timestamp_ms = 1765860000123;
  line.monotonic_ms = 93211;
  line.component = level::Component::desktop;
  // The parse results here and below are dereferenced unchecked, so each literal must stay one
  // that its parser accepts.
  line.boot_id = *identity::BootId::parse("00112233445566778899aabbccddeeff");
  line.sequence = 4711;
  line.level = level::DiagnosticLevel::info;
  line.level_revision = 2;
  line.span_id = *identity::SpanId::parse("fedcba9876543210fedcba9876543210");
  line.event =
      event::control::ControlCallEnd{.client_name = std::nullopt,
                                     .operation = event::control::ControlOperation::desktop_snapshot,
                                     .request_token = *identity::CorrelationToken::parse(
                                         "089034c4b2f2a9f2a13d067da8ca3a056f5d251b99db34db2bc08d1c393340a6"),
                                     .submission = event::control::SubmissionState::sent,
                                     .error = std::nullopt,
                                     .elapsed_ms = 18};
  return line;
}

void EncodeTypicalRecordLine(benchmark::State& state) {
  const auto record = typical_record();
  // Each result is created and destroyed inside the loop, so its allocation and release are part
  // of the time.
  for (auto _ : state) {
    auto line = record::encode_jsonl(record);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(EncodeTypicalRecordLine);

void DecodeTypicalRecordLine(benchmark::State& state) {
  // The input is the encoder's own output, so changing a field of the typical record shifts both
  // the encode and the decode figures.
  const std::string line = *record::encode_jsonl(typical_record());
  for (auto _ : state) {
    auto record = record::decode_jsonl(line);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(DecodeTypicalRecordLine);

// A large mixed daemon log: the shared-log fixture (every event variant, each with its level) repeated to
// about 100,000 lines, as the desktop meets it when it reads a whole day's log.
std::vector<std::string> mixed_log_lines() {
  std::ifstream in(NORVANE_DIAGNOSTICS_FIXTURE);
  std::vector<std::string> fixture;
  // getline strips the newline and it is put back, so the decoder sees whole lines and the byte
  // count includes their ends.
  for (std::string line; std::getline(in, line);) fixture.push_back(line + "\n");
  std::vector<std::string> lines;
  // A fixture that is empty or cannot be opened yields no lines; returning here also keeps the
  // modulo below from dividing by zero.
  if (fixture.empty()) return lines;
  constexpr std::size_t wanted = 100'000;
  lines.reserve(wanted);
  while (lines.size() < wanted) lines.push_back(fixture[lines.size() % fixture.size()]);
  return lines;
}

std::int64_t log_bytes(const std::vector<std::string>& lines) {
  std::int64_t bytes = 0;
  for (const auto& line : lines) bytes += static_cast<std::int64_t>(line.size());
  return bytes;
}

void DecodeMixedLog(benchmark::State& state) {
  const auto lines = mixed_log_lines();
  for (auto _ : state) {
    std::size_t read = 0;
    // Successes are counted and compared once per pass, so one unreadable line marks the run as
    // failed instead of passing as a faster decode.
    for (const auto& line : lines) read += record::decode_jsonl(line).has_value() ? 1 : 0;
    if (read != lines.size()) state.SkipWithError("a line of the log did not read");
    benchmark::DoNotOptimize(read);
  }
  // The sum over all lines is taken after the loop and is not timed.
  state.SetBytesProcessed(state.iterations() * log_bytes(lines));
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(DecodeMixedLog)->Unit(benchmark::kMillisecond);

// The floor for the figure above: only parsing the same bytes into a JSON value.
void ParseMixedLogBare(benchmark::State& state) {
  const auto lines = mixed_log_lines();
  for (auto _ : state) {
    std::size_t parsed = 0;
    // The count keeps the parse results in use, so the compiler cannot drop the work.
    for (const auto& line : lines) parsed += norvane_domain::json::parse(line).has_value() ? 1 : 0;
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(state.iterations() * log_bytes(lines));
}
BENCHMARK(ParseMixedLogBare)->Unit(benchmark::kMillisecond);

}  // namespace
