#include "norvane/diagnostics/record.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::record {

namespace {

// The limit is checked once, on the whole line: nothing is truncated, and a line too long is dropped.
std::expected<std::string, RecordEncodeError> finish_line(std::string line) {
  if (line.size() > max_line_bytes - 1) return std::unexpected(RecordEncodeError::too_large);
  line.push_back('\n');
  return line;
}

}  // namespace

std::expected<std::string, RecordEncodeError> encode_jsonl(const DiagnosticRecordV1& record) {
  std::string line;
  line.reserve(128);
  // The writer has no failing case: every member has a fixed textual form, so Unserializable never arises
  // from the current payloads.
  codec::write_compact(record, line);
  return finish_line(std::move(line));
}

std::expected<std::string, RecordEncodeError> finish_line_for_testing(std::string compact_text) {
  return finish_line(std::move(compact_text));
}

std::expected<DiagnosticRecordV1, norvane_domain::json::JsonError> decode_jsonl(std::string_view line) {
  return codec::from_text<DiagnosticRecordV1>(line, norvane_domain::json::ParseOptions{.max_depth = max_line_depth});
}

}  // namespace norvane_diagnostics::record

namespace norvane_diagnostics::record {
NORVANE_JSON_DEFINE(RecordSchema);
NORVANE_JSON_DEFINE(DiagnosticRecordV1);
}  // namespace norvane_diagnostics::record
