/*
 * Declares five enums and four strict records, each with the table by which the JSON codec reads
 * and writes it. The records do not refer to one another; what they share is ObservationChannel,
 * which each needs to say where it applies. The enums are scoped, so the unavailable of NackReason
 * and that of ObservationHealth stay apart in C++ although their JSON text is the same.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "norvane/domain/json/codec.hpp"

// The daemon's observation pipeline: lost sequence numbers, refusing sinks, rejected projections and the
// state of each channel's writer. Only the daemon writes these; the desktop reads them from its log.
namespace norvane_diagnostics::event::observation {

namespace codec = norvane_domain::json::codec;
using codec::field;

enum class ObservationChannel : std::uint8_t { facts, content, control, store, projection };
NORVANE_JSON_ENUM(ObservationChannel, "ObservationChannel", codec::EnumOptions{},
                  {ObservationChannel::facts, "facts"}, {ObservationChannel::content, "content"},
                  {ObservationChannel::control, "control"}, {ObservationChannel::store, "store"},
                  {ObservationChannel::projection, "projection"});

enum class GapReason : std::uint8_t { queue_overflow, sink_unavailable, backpressure, closed };
NORVANE_JSON_ENUM(GapReason, "GapReason", codec::EnumOptions{}, {GapReason::queue_overflow, "queue_overflow"},
                  {GapReason::sink_unavailable, "sink_unavailable"}, {GapReason::backpressure, "backpressure"},
                  {GapReason::closed, "closed"});

// unknown is an ordinary listed value with its own string; the options here name no fallback that
// would turn an unlisted string into it.
enum class NackReason : std::uint8_t { store_rejected, integrity_failed, serialization_failed, unavailable, unknown };
NORVANE_JSON_ENUM(NackReason, "NackReason", codec::EnumOptions{}, {NackReason::store_rejected, "store_rejected"},
                  {NackReason::integrity_failed, "integrity_failed"},
                  {NackReason::serialization_failed, "serialization_failed"},
                  {NackReason::unavailable, "unavailable"}, {NackReason::unknown, "unknown"});

enum class ProjectionReason : std::uint8_t { conflict, invalid, stale, unsupported };
NORVANE_JSON_ENUM(ProjectionReason, "ProjectionReason", codec::EnumOptions{},
                  {ProjectionReason::conflict, "conflict"}, {ProjectionReason::invalid, "invalid"},
                  {ProjectionReason::stale, "stale"}, {ProjectionReason::unsupported, "unsupported"});

// The first enumerator is the default of a WriterHealth, so code that builds one must set health
// itself for a channel in another state.
enum class ObservationHealth : std::uint8_t { ok, degraded, unavailable };
NORVANE_JSON_ENUM(ObservationHealth, "ObservationHealth", codec::EnumOptions{}, {ObservationHealth::ok, "ok"},
                  {ObservationHealth::degraded, "degraded"}, {ObservationHealth::unavailable, "unavailable"});

struct ObservationGap {
  ObservationChannel channel{};
  std::uint64_t first_seq = 0;
  std::uint64_t last_seq = 0;
  // Carried as its own number and not worked out from the bounds: with first_seq 10 and last_seq
  // 14 the table takes a missing of 5 or of 3 alike. Code that needs the count should read this
  // member.
  std::uint64_t missing = 0;
  GapReason reason{};
  friend bool operator==(const ObservationGap&, const ObservationGap&) = default;
};
NORVANE_JSON_RECORD(ObservationGap, "ObservationGap", codec::strict, field("channel", &ObservationGap::channel),
                    field("first_seq", &ObservationGap::first_seq), field("last_seq", &ObservationGap::last_seq),
                    field("missing", &ObservationGap::missing), field("reason", &ObservationGap::reason));

struct SinkNack {
  ObservationChannel channel{};
  NackReason reason{};
  // Separate from the reason: the table does not derive it, so the same NackReason can come with
  // true in one body and false in another. The key is required, even when false.
  bool retryable = false;
  friend bool operator==(const SinkNack&, const SinkNack&) = default;
};
NORVANE_JSON_RECORD(SinkNack, "SinkNack", codec::strict, field("channel", &SinkNack::channel),
                    field("reason", &SinkNack::reason), field("retryable", &SinkNack::retryable));

struct ProjectionRejected {
  ObservationChannel channel{};
  ProjectionReason reason{};
  friend bool operator==(const ProjectionRejected&, const ProjectionRejected&) = default;
};
NORVANE_JSON_RECORD(ProjectionRejected, "ProjectionRejected", codec::strict,
                    field("channel", &ProjectionRejected::channel), field("reason", &ProjectionRejected::reason));

// The state of one observation channel's writer; not the log writer's health.
struct WriterHealth {
  ObservationChannel channel{};
  ObservationHealth health{};
  std::uint64_t queue_events = 0;
  std::uint64_t queue_bytes = 0;
  std::uint64_t high_water = 0;
  // A sequence number of 0 is distinct from none, so this and the next two are optional, while the
  // counters above start at 0 and are written each time.
  std::optional<std::uint64_t> first_seq;
  std::optional<std::uint64_t> last_seq;
  std::optional<std::uint64_t> ack_frontier;
  friend bool operator==(const WriterHealth&, const WriterHealth&) = default;
};
// A writer with no sequence numbers gives five keys and no nulls. Each optional key appears by
// itself when set, so last_seq can be there without first_seq.
NORVANE_JSON_RECORD(WriterHealth, "WriterHealth", codec::strict, field("channel", &WriterHealth::channel),
                    field("health", &WriterHealth::health), field("queue_events", &WriterHealth::queue_events),
                    field("queue_bytes", &WriterHealth::queue_bytes), field("high_water", &WriterHealth::high_water),
                    field("first_seq", &WriterHealth::first_seq).omit_none().omissible_at_end(),
                    field("last_seq", &WriterHealth::last_seq).omit_none().omissible_at_end(),
                    field("ack_frontier", &WriterHealth::ack_frontier).omit_none().omissible_at_end());

}  // namespace norvane_diagnostics::event::observation
