#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "norvane/diagnostics/clock.hpp"
#include "norvane/diagnostics/correlation.hpp"
#include "norvane/diagnostics/event.hpp"
#include "norvane/diagnostics/identity.hpp"
#include "norvane/diagnostics/level.hpp"
#include "norvane/diagnostics/queue.hpp"
#include "norvane/diagnostics/record.hpp"
#include "norvane/diagnostics/shared.hpp"

// The only way into the log. Every emit is built and encoded on the emitting thread and queued without
// waiting; every loss is counted, never raised.
namespace norvane_diagnostics::context {

enum class EmitOutcome : std::uint8_t { accepted, below_level, over_budget, dropped, rejected, unavailable };

// What stamps a record beside its event: the runtime's clocks, identity and sequence counter.
struct RecordContext {
  clock::Monotonic start;
  std::shared_ptr<shared::Shared> shared;
  identity::BootId boot_id;
  std::optional<identity::SessionId> parent_session_id;
  level::Component component = level::Component::desktop;
  std::shared_ptr<const clock::Clock> clock = clock::system_clock();
};

// A record for `event` with the clocks read now and the next sequence number taken.
record::DiagnosticRecordV1 fill_record(const RecordContext& context, std::uint64_t level_revision,
                                       event::DiagnosticEvent event, std::optional<identity::SpanId> span_id,
                                       std::optional<identity::SpanId> parent_span_id);

// The set-once cell of the correlation key: readers never see a half-installed key.
class Tokenizer {
 public:
  // True when this call installed the key; a key already there is never replaced.
  bool install(const correlation::CorrelationKey& key);
  std::optional<identity::CorrelationToken> token(correlation::CorrelationKind kind, std::string_view input) const;

 private:
  std::once_flag once_;
  std::atomic<bool> ready_{false};
  std::optional<correlation::CorrelationKey> key_;
};

class Emitter {
 public:
  static constexpr std::uint8_t gate_unset = 255;

  Emitter(queue::QueueSender sender, std::optional<level::DiagnosticLevel> initial_gate, RecordContext context)
      : sender_(std::move(sender)),
        context_(std::move(context)),
        gate_(initial_gate ? static_cast<std::uint8_t>(*initial_gate) : gate_unset) {}

  EmitOutcome emit(event::DiagnosticEvent event, std::optional<identity::SpanId> span_id = std::nullopt,
                   std::optional<identity::SpanId> parent_span_id = std::nullopt);

  // Sets the level gate and the revision later records carry. The first level ever applied also removes
  // the queued records it does not admit and counts them as below level.
  void apply_level(level::DiagnosticLevel level, std::uint64_t revision);
  std::optional<level::DiagnosticLevel> level_gate() const;
  std::uint64_t level_revision() const { return revision_.load(); }

  Tokenizer& tokenizer() { return tokenizer_; }
  const RecordContext& record_context() const { return context_; }
  const shared::Counters& counters() const { return context_.shared->emit_counters; }

 private:
  queue::QueueSender sender_;
  RecordContext context_;
  std::atomic<std::uint8_t> gate_;
  // Held by a record sent before any level was applied, from its check of the gate to its push, and by the
  // first level's apply around setting the gate and discarding what it does not admit: a record sent as
  // the first level arrives is then either discarded with the others or judged by that level, never let
  // through unjudged. Once a level is in force no record takes it.
  std::mutex unset_gate_;
  std::atomic<std::uint64_t> revision_{0};
  Tokenizer tokenizer_;
};

class DiagnosticContext;

// A cheap shared handle on the runtime's emitter; without one every call does nothing.
class DiagnosticHandle {
 public:
  DiagnosticHandle() = default;
  explicit DiagnosticHandle(std::shared_ptr<Emitter> emitter) : emitter_(std::move(emitter)) {}

  // A fresh span without a debug budget.
  DiagnosticContext root_context() const;
  // A fresh span whose debug events are limited to 128.
  DiagnosticContext context() const;
  EmitOutcome try_emit(event::DiagnosticEvent event) const;
  std::optional<identity::CorrelationToken> token(correlation::CorrelationKind kind, std::string_view input) const;

  const std::shared_ptr<Emitter>& emitter() const { return emitter_; }

 private:
  std::shared_ptr<Emitter> emitter_;
};

inline constexpr std::uint32_t debug_budget = 128;

// One piece of work: its span, its parent span and its debug budget (shared among copies).
class DiagnosticContext {
 public:
  DiagnosticContext(DiagnosticHandle handle, std::shared_ptr<std::atomic<std::uint32_t>> budget,
                    std::optional<identity::SpanId> span_id, std::optional<identity::SpanId> parent_span_id)
      : handle_(std::move(handle)),
        budget_(std::move(budget)),
        span_id_(span_id),
        parent_span_id_(parent_span_id) {}

  EmitOutcome emit(event::DiagnosticEvent event) const;
  std::optional<identity::CorrelationToken> token(correlation::CorrelationKind kind, std::string_view input) const {
    return handle_.token(kind, input);
  }
  // A child context for one call, with a budget of its own.
  DiagnosticContext call_span() const;

  const std::optional<identity::SpanId>& span_id() const { return span_id_; }
  const std::optional<identity::SpanId>& parent_span_id() const { return parent_span_id_; }
  const DiagnosticHandle& handle() const { return handle_; }

 private:
  DiagnosticHandle handle_;
  std::shared_ptr<std::atomic<std::uint32_t>> budget_;
  std::optional<identity::SpanId> span_id_;
  std::optional<identity::SpanId> parent_span_id_;
};

}  // namespace norvane_diagnostics::context
