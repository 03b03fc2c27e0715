#include <benchmark/benchmark.h>

#include <string>

#include "norvane/diagnostics/record.hpp"

namespace {

using namespace norvane_diagnostics;

// A typical line: a control call that ended with a reply, in a span, with a request token.
record::DiagnosticRecordV1 typical_record() {
  record::DiagnosticRecordV1 line;
  line.timestamp_ms = 1765860000123;
  line.monotonic_ms = 93211;
  line.component = level::Component::desktop;
  line.boot_id = *identity::BootId::parse("00112233445566778899aabbccddeeff");
  line.sequence = 4711;
  line.level = level::DiagnosticLevel::info;
  line.level_revision = 2;
  line.span_id = *identity::SpanId::parse("fedcba9876543210fedcba9876543210");
  line.event = event::control::ControlCallEnd{
      .client_name = std::nullopt,
      .operation = event::control::ControlOperation::desktop_snapshot,
      .request_token =
          *identity::CorrelationToken::parse("089034c4b2f2a9f2a13d067da8ca3a056f5d251b99db34db2bc08d1c393340a6"),
      .submission = event::control::SubmissionState::sent,
      .error = std::nullopt,
      .elapsed_ms = 18};
  return line;
}

void EncodeTypicalRecordLine(benchmark::State& state) {
  const auto record = typical_record();
  for (auto _ : state) {
    auto line = record::encode_jsonl(record);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(EncodeTypicalRecordLine);

void DecodeTypicalRecordLine(benchmark::State& state) {
  const std::string line = *record::encode_jsonl(typical_record());
  for (auto _ : state) {
    auto record = record::decode_jsonl(line);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(DecodeTypicalRecordLine);

}  // namespace
