/*
 * Turns an event into a record line on the queue and counts what became of it. A context first
 * spends its debug budget, then the emitter checks the level gate, fills and encodes the record
 * and pushes the line. While the gate is unset, events of every level go to the queue, and the
 * first apply_level discards those below its level. A handle without an emitter answers
 * unavailable and counts nothing.
 */
#include "norvane/diagnostics/context.hpp"

namespace norvane_diagnostics::context {

namespace {

// When no random id can be had, the record goes out without a span id; the event is not lost.
std::optional<identity::SpanId> fresh_span_id() {
  auto span = identity::SpanId::random();
  if (!span) return std::nullopt;
  return *span;
}

// Such an event passes the gate at any level, so a change to a stricter level still reaches the
// log.
bool is_level_applied(const event::DiagnosticEvent& event) {
  return std::holds_alternative<event::system::LevelApplied>(event);
}

}  // namespace

record::DiagnosticRecordV1 fill_record(const RecordContext& context, std::uint64_t level_revision,
                                       event::DiagnosticEvent event, std::optional<identity::SpanId> span_id,
                                       std::optional<identity::SpanId> parent_span_id) {
  record::DiagnosticRecordV1 record;
  record.timestamp_ms = clock::unix_milliseconds(context.clock->wall());
  record.monotonic_ms = clock::elapsed_milliseconds(context.start, context.clock->monotonic());
  record.component = context.component;
  record.boot_id = context.boot_id;
  // Taken before encoding and queueing: a record lost after this leaves a gap.
  record.sequence = context.shared->sequence.fetch_add(1);
  record.level = event.level();
  record.level_revision = level_revision;
  record.parent_session_id = context.parent_session_id;
  record.span_id = span_id;
  record.parent_span_id = parent_span_id;
  // Moved last, because event.level() above still reads it.
  record.event = std::move(event);
  return record;
}

// The first key wins: a later call changes nothing and returns false. The key is stored before the
// release store of ready_, so a thread whose acquire load in token() sees true also sees the whole
// key.
bool Tokenizer::install(const correlation::CorrelationKey& key) {
  bool installed = false;
  std::call_once(once_, [&] {
    key_.emplace(key);
    ready_.store(true, std::memory_order_release);
    installed = true;
  });
  return installed;
}

std::optional<identity::CorrelationToken> Tokenizer::token(correlation::CorrelationKind kind,
                                                           std::string_view input) const {
  if (!ready_.load(std::memory_order_acquire)) return std::nullopt;
  return key_->token(kind, input);
}

EmitOutcome Emitter::emit(event::DiagnosticEvent event, std::optional<identity::SpanId> span_id,
                          std::optional<identity::SpanId> parent_span_id) {
  level::DiagnosticLevel event_level = event.level();
  std::uint8_t gate = gate_.load(std::memory_order_relaxed);
  std::unique_lock<std::mutex> unset;
  if (gate == gate_unset) {
    // Held until the push is done. Without it, an event that saw no gate could enter the queue
    // after apply_level's discard and escape the level. The gate is read again because apply_level
    // may have set it while this thread waited.
    unset = std::unique_lock(unset_gate_);
    gate = gate_.load(std::memory_order_relaxed);
  }
  // Checked before any clock is read or any text built, so that held-back events cost almost nothing.
  if (gate != gate_unset && !level::admits(static_cast<level::DiagnosticLevel>(gate), event_level) &&
      !is_level_applied(event)) {
    context_.shared->emit_counters.add(shared::emit_count::below_level);
    return EmitOutcome::below_level;
  }
  // The gate and the revision are separate atomics, so a record emitted during apply_level may
  // pass the new gate and still carry the old revision.
  auto line = record::encode_jsonl(
      fill_record(context_, revision_.load(std::memory_order_relaxed), std::move(event), span_id, parent_span_id));
  if (!line) {
    context_.shared->emit_counters.add(shared::emit_count::rejected);
    return EmitOutcome::rejected;
  }
  if (sender_.try_push(event_level, std::move(*line)) != queue::PushOutcome::queued) {
    context_.shared->emit_counters.add(shared::emit_count::dropped);
    return EmitOutcome::dropped;
  }
  context_.shared->emit_counters.add(shared::emit_count::queued);
  return EmitOutcome::accepted;
}

void Emitter::apply_level(level::DiagnosticLevel level, std::uint64_t revision) {
  if (gate_.load() == gate_unset) {
    std::lock_guard unset(unset_gate_);
    std::uint8_t previous = gate_.exchange(static_cast<std::uint8_t>(level));
    // Two callers may both have seen an unset gate; only the one whose exchange returns gate_unset
    // discards.
    if (previous == gate_unset) {
      // The discarded events were already counted as queued when emitted, so they appear in both
      // counts.
      context_.shared->emit_counters.add(shared::emit_count::below_level, sender_.discard_below(level));
    }
  } else {
    gate_.store(static_cast<std::uint8_t>(level));
  }
  revision_.store(revision);
}

std::optional<level::DiagnosticLevel> Emitter::level_gate() const {
  std::uint8_t gate = gate_.load();
  if (gate == gate_unset) return std::nullopt;
  return static_cast<level::DiagnosticLevel>(gate);
}

// The null budget means that debug events emitted here are not limited in number.
DiagnosticContext DiagnosticHandle::root_context() const {
  return DiagnosticContext(*this, nullptr, fresh_span_id(), std::nullopt);
}

// Each call starts a new allowance of debug_budget debug events. Without an emitter no budget is
// needed, since emit returns before it looks at one.
DiagnosticContext DiagnosticHandle::context() const {
  std::shared_ptr<std::atomic<std::uint32_t>> budget;
  if (emitter_) budget = std::make_shared<std::atomic<std::uint32_t>>(debug_budget);
  return DiagnosticContext(*this, std::move(budget), fresh_span_id(), std::nullopt);
}

EmitOutcome DiagnosticHandle::try_emit(event::DiagnosticEvent event) const {
  if (!emitter_) return EmitOutcome::unavailable;
  return emitter_->emit(std::move(event));
}

std::optional<identity::CorrelationToken> DiagnosticHandle::token(correlation::CorrelationKind kind,
                                                                  std::string_view input) const {
  if (!emitter_) return std::nullopt;
  return emitter_->tokenizer().token(kind, input);
}

EmitOutcome DiagnosticContext::emit(event::DiagnosticEvent event) const {
  const auto& emitter = handle_.emitter();
  if (!emitter) return EmitOutcome::unavailable;
  if (budget_ && event.level() == level::DiagnosticLevel::debug) {
    // Spent before the level gate is consulted: held-back debug events use the budget up too.
    std::uint32_t left = budget_->load();
    // A failed exchange reloads left, so zero is checked again and the count cannot wrap below it.
    // With 1 left and two threads, one takes it and the other sees 0 and gets over_budget.
    do {
      if (left == 0) {
        emitter->record_context().shared->emit_counters.add(shared::emit_count::over_budget);
        return EmitOutcome::over_budget;
      }
    } while (!budget_->compare_exchange_weak(left, left - 1));
  }
  return emitter->emit(std::move(event), span_id_, parent_span_id_);
}

// The child gets its own span, this span as parent and a full new budget, even when this context
// has none. Without a span id here, the result has no parent.
DiagnosticContext DiagnosticContext::call_span() const {
  DiagnosticContext fresh = handle_.context();
  if (!span_id_) return fresh;
  return DiagnosticContext(handle_, fresh.budget_, fresh_span_id(), span_id_);
}

}  // namespace norvane_diagnostics::context
