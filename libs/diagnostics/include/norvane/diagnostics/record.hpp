#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/diagnostics/event.hpp"
#include "norvane/diagnostics/identity.hpp"
#include "norvane/diagnostics/level.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/error.hpp"

// One entry of the diagnostic log: one line of compact JSON ended by a line feed.
namespace norvane_diagnostics::record {

namespace codec = norvane_domain::json::codec;
using codec::field;

// The longest line, its line feed included.
inline constexpr std::size_t max_line_bytes = 4096;
// The depth a record line may nest to.
inline constexpr std::size_t max_line_depth = 128;

// The record format's id. It has one value; a record naming any other format does not read.
enum class RecordSchema : std::uint8_t { v1 };
NORVANE_JSON_ENUM(RecordSchema, "RecordSchema",
                  (codec::EnumOptions{.object_form = false, .unknown_text = "unsupported diagnostic record schema"}),
                  {RecordSchema::v1, "norvane.diagnostic-event/v1"});

struct DiagnosticRecordV1 {
  RecordSchema schema = RecordSchema::v1;
  // Wall clock, milliseconds since the Unix epoch; 0 before it.
  std::uint64_t timestamp_ms = 0;
  // Monotonic clock, milliseconds since the emitting runtime was prepared.
  std::uint64_t monotonic_ms = 0;
  level::Component component{};
  identity::BootId boot_id;
  std::uint64_t sequence = 0;
  // The event's own level, not the level setting.
  level::DiagnosticLevel level{};
  // The revision of the level setting the emitting runtime applied last; 0 until one is applied.
  std::uint64_t level_revision = 0;
  std::optional<identity::SessionId> parent_session_id;
  std::optional<identity::SpanId> span_id;
  std::optional<identity::SpanId> parent_span_id;
  event::DiagnosticEvent event;

  friend bool operator==(const DiagnosticRecordV1&, const DiagnosticRecordV1&) = default;
};
NORVANE_JSON_RECORD(DiagnosticRecordV1, "DiagnosticRecordV1", codec::strict,
                    field("schema", &DiagnosticRecordV1::schema),
                    field("timestamp_ms", &DiagnosticRecordV1::timestamp_ms),
                    field("monotonic_ms", &DiagnosticRecordV1::monotonic_ms),
                    field("component", &DiagnosticRecordV1::component),
                    field("boot_id", &DiagnosticRecordV1::boot_id),
                    field("sequence", &DiagnosticRecordV1::sequence), field("level", &DiagnosticRecordV1::level),
                    field("level_revision", &DiagnosticRecordV1::level_revision),
                    field("parent_session_id", &DiagnosticRecordV1::parent_session_id).omit_none(),
                    field("span_id", &DiagnosticRecordV1::span_id).omit_none(),
                    field("parent_span_id", &DiagnosticRecordV1::parent_span_id).omit_none(),
                    field("event", &DiagnosticRecordV1::event));

// No caller tells the two apart: both drop the record and count it as rejected.
enum class RecordEncodeError : std::uint8_t { too_large, unserializable };

// The record's line: compact JSON and a line feed, at most max_line_bytes. Pure; runs on the emitting
// thread.
std::expected<std::string, RecordEncodeError> encode_jsonl(const DiagnosticRecordV1& record);

// The last step of encode_jsonl on any compact text: the line feed and the length limit. Lets tests reach
// the limit, which no record of the current payloads comes near.
std::expected<std::string, RecordEncodeError> finish_line_for_testing(std::string compact_text);

// Reads one record from bytes holding exactly one JSON value, whitespace around it allowed.
std::expected<DiagnosticRecordV1, norvane_domain::json::JsonError> decode_jsonl(std::string_view line);

}  // namespace norvane_diagnostics::record
