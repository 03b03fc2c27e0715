#pragma once

#include <cstdint>
#include <optional>

#include "norvane/diagnostics/error.hpp"
#include "norvane/diagnostics/identity.hpp"
#include "norvane/diagnostics/level.hpp"
#include "norvane/domain/json/codec.hpp"

// The events in which the diagnostics report on themselves.
namespace norvane_diagnostics::event::system {

namespace codec = norvane_domain::json::codec;
using codec::field;

struct LevelApplied {
  level::DiagnosticLevel level{};
  // Records emitted from now on carry it as their "level_revision".
  std::uint64_t revision = 0;
  level::LevelSource source{};
  friend bool operator==(const LevelApplied&, const LevelApplied&) = default;
};
NORVANE_JSON_RECORD(LevelApplied, "LevelApplied", codec::strict, field("level", &LevelApplied::level),
                    field("revision", &LevelApplied::revision), field("source", &LevelApplied::source));

struct DiagnosticsDegraded {
  error::SubsystemReason reason{};
  std::optional<std::int32_t> os_errno;
  friend bool operator==(const DiagnosticsDegraded&, const DiagnosticsDegraded&) = default;
};
NORVANE_JSON_RECORD(DiagnosticsDegraded, "DiagnosticsDegraded", codec::strict,
                    field("reason", &DiagnosticsDegraded::reason),
                    field("os_errno", &DiagnosticsDegraded::os_errno).omit_none().omissible_at_end());

// Running totals of the emitting runtime: a summary never resets them.
struct DroppedSummary {
  std::uint64_t dropped_events = 0;   // refused by the queue
  std::uint64_t rejected_events = 0;  // refused because the line could not be encoded
  std::uint64_t window_ms = 0;
  friend bool operator==(const DroppedSummary&, const DroppedSummary&) = default;
};
NORVANE_JSON_RECORD(DroppedSummary, "DroppedSummary", codec::strict,
                    field("dropped_events", &DroppedSummary::dropped_events),
                    field("rejected_events", &DroppedSummary::rejected_events),
                    field("window_ms", &DroppedSummary::window_ms));

// Running totals of the log writer since it started.
struct WriterStats {
  std::uint64_t rotated = 0;
  std::uint64_t flushes = 0;
  std::uint64_t bytes_written = 0;
  std::uint64_t write_failures = 0;
  std::uint64_t lost_at_shutdown = 0;
  friend bool operator==(const WriterStats&, const WriterStats&) = default;
};
NORVANE_JSON_RECORD(WriterStats, "WriterStats", codec::strict, field("rotated", &WriterStats::rotated),
                    field("flushes", &WriterStats::flushes), field("bytes_written", &WriterStats::bytes_written),
                    field("write_failures", &WriterStats::write_failures),
                    field("lost_at_shutdown", &WriterStats::lost_at_shutdown));

// Where a panic happened; its message is never logged.
struct PanicObserved {
  identity::SourceFileRef source_file;
  std::uint32_t line = 0;
  friend bool operator==(const PanicObserved&, const PanicObserved&) = default;
};
NORVANE_JSON_RECORD(PanicObserved, "PanicObserved", codec::strict, field("source_file", &PanicObserved::source_file),
                    field("line", &PanicObserved::line));

// What the two tokens of a link name, first to second.
enum class LinkKind : std::uint8_t {
  control_to_model_request,
  product_to_kernel_request,
  product_to_kernel_attempt,
  model_request_to_attempt,
  operation_to_request,
};
NORVANE_JSON_ENUM(LinkKind, "LinkKind", codec::EnumOptions{},
                  {LinkKind::control_to_model_request, "control_to_model_request"},
                  {LinkKind::product_to_kernel_request, "product_to_kernel_request"},
                  {LinkKind::product_to_kernel_attempt, "product_to_kernel_attempt"},
                  {LinkKind::model_request_to_attempt, "model_request_to_attempt"},
                  {LinkKind::operation_to_request, "operation_to_request"});

// Written by processes that share the log format; the desktop only reads and writes it.
struct CorrelationLink {
  LinkKind kind{};
  identity::CorrelationToken left;
  identity::CorrelationToken right;
  friend bool operator==(const CorrelationLink&, const CorrelationLink&) = default;
};
NORVANE_JSON_RECORD(CorrelationLink, "CorrelationLink", codec::strict, field("kind", &CorrelationLink::kind),
                    field("left", &CorrelationLink::left), field("right", &CorrelationLink::right));

}  // namespace norvane_diagnostics::event::system
