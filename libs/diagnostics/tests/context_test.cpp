/*
 * Drives an emitter through handles, contexts and spans, and checks each outcome against the
 * shared counters and the JSONL lines left in the queue. An event may be refused for its level,
 * for a spent debug budget, for a closed queue or for want of an emitter, and each case has its
 * own outcome. A new fixture gives each case its own counters, queue and sequence numbers, so the
 * expected totals start from zero.
 */
#include "norvane/diagnostics/context.hpp"

#include <gtest/gtest.h>

namespace norvane_diagnostics::context {
namespace {

using level::DiagnosticLevel;
namespace emit_count = shared::emit_count;

event::DiagnosticEvent error_event() {
  return event::system::PanicObserved{*identity::SourceFileRef::parse("a.cpp"), 1};
}
event::DiagnosticEvent debug_event() { return event::startup::StageBegin{event::startup::StartupStage::spawn}; }

// Owns both ends of the queue and the counters, so a test can look at what the emitter did from
// the outside. A gate of nullopt stands for an emitter to which no level has been applied yet.
struct EmitterFixture {
  explicit EmitterFixture(std::optional<DiagnosticLevel> gate) {
    // Runs in the constructor body, when the default initializers of the counters and the queue
    // have already finished, so both are ready to be handed over.
    emitter = std::make_shared<Emitter>(queue.first, gate,
                                        RecordContext{clock::system_clock()->monotonic(), shared, {}, std::nullopt,
                                                      level::Component::desktop, clock::system_clock()});
  }
  std::uint64_t count(std::size_t index) const { return shared->emit_counters.get(index); }
  std::vector<record::DiagnosticRecordV1> queued() const {
    std::vector<record::DiagnosticRecordV1> records;
    // The dereference relies on each queued line decoding as a record; a line that does not is a
    // broken test, not a reported mismatch.
    for (const auto& line : queue.second.drain()) records.push_back(*record::decode_jsonl(line));
    return records;
  }

  std::shared_ptr<shared::Shared> shared = std::make_shared<shared::Shared>();
  std::pair<queue::QueueSender, queue::QueueReceiver> queue = queue::bounded_queue();
  std::shared_ptr<Emitter> emitter;
};

// The middle event is refused by the info gate, yet the two accepted ones are numbered 0 and 1. A
// gap in the sequence therefore cannot come from the gate.
TEST(EmitterTest, GateHoldsBackWithoutTakingASequenceNumber) {
  EmitterFixture fixture(DiagnosticLevel::info);
  DiagnosticHandle handle(fixture.emitter);
  EXPECT_EQ(handle.try_emit(error_event()), EmitOutcome::accepted);
  EXPECT_EQ(handle.try_emit(debug_event()), EmitOutcome::below_level);
  EXPECT_EQ(handle.try_emit(error_event()), EmitOutcome::accepted);
  auto records = fixture.queued();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].sequence, 0u);
  EXPECT_EQ(records[1].sequence, 1u);
  EXPECT_EQ(fixture.count(emit_count::below_level), 1u);
  EXPECT_EQ(fixture.count(emit_count::queued), 2u);
}

// The event is of info level and the gate admits errors only, so the ordinary comparison would
// refuse it.
TEST(EmitterTest, LevelAppliedPassesAnyGate) {
  EmitterFixture fixture(DiagnosticLevel::error);
  EXPECT_EQ(DiagnosticHandle(fixture.emitter).try_emit(event::system::LevelApplied{DiagnosticLevel::info, 3, {}}),
            EmitOutcome::accepted);
}

TEST(EmitterTest, FirstAppliedLevelRemovesWhatItDoesNotAdmit) {
  EmitterFixture fixture(std::nullopt);
  DiagnosticHandle handle(fixture.emitter);
  EXPECT_EQ(handle.try_emit(debug_event()), EmitOutcome::accepted);
  // The debug event was accepted while no gate existed. Applying info takes it back out of the
  // queue and counts it as below_level, although its caller was told accepted.
  fixture.emitter->apply_level(DiagnosticLevel::info, 4);
  EXPECT_EQ(fixture.count(emit_count::below_level), 1u);
  EXPECT_EQ(handle.try_emit(error_event()), EmitOutcome::accepted);
  auto records = fixture.queued();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level_revision, 4u);
}

TEST(EmitterTest, DebugBudgetIsSpentBeforeTheGate) {
  for (auto gate : {DiagnosticLevel::debug, DiagnosticLevel::info}) {
    EmitterFixture fixture(gate);
    auto context = DiagnosticHandle(fixture.emitter).context();
    auto expected = gate == DiagnosticLevel::debug ? EmitOutcome::accepted : EmitOutcome::below_level;
    // With the info gate each emit is refused, but it still uses up one unit of the budget, which
    // the over_budget results below depend on.
    for (std::uint32_t i = 0; i < debug_budget; ++i) ASSERT_EQ(context.emit(debug_event()), expected);
    // A copy shares the budget.
    auto copy = context;
    EXPECT_EQ(copy.emit(debug_event()), EmitOutcome::over_budget);
    EXPECT_EQ(context.emit(debug_event()), EmitOutcome::over_budget);
    EXPECT_EQ(fixture.count(emit_count::over_budget), 2u);
    // A call span has a budget of its own; a root context has none.
    EXPECT_EQ(context.call_span().emit(debug_event()), expected);
    auto root = DiagnosticHandle(fixture.emitter).root_context();
    // The bound is inclusive, so the root context emits one event more than a budget would allow.
    for (std::uint32_t i = 0; i <= debug_budget; ++i) ASSERT_EQ(root.emit(debug_event()), expected);
  }
}

TEST(EmitterTest, SpansLinkChildToParent) {
  EmitterFixture fixture(DiagnosticLevel::debug);
  auto context = DiagnosticHandle(fixture.emitter).context();
  auto child = context.call_span();
  ASSERT_TRUE(context.span_id().has_value());
  EXPECT_EQ(child.parent_span_id(), context.span_id());
  EXPECT_NE(child.span_id(), context.span_id());
  child.emit(debug_event());
  auto records = fixture.queued();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].span_id, child.span_id());
  EXPECT_EQ(records[0].parent_span_id, context.span_id());

  // With no span id to pass on, the child must report no parent instead of an invented one.
  DiagnosticContext without_span(DiagnosticHandle(fixture.emitter), nullptr, std::nullopt, std::nullopt);
  EXPECT_EQ(without_span.call_span().parent_span_id(), std::nullopt);
}

TEST(EmitterTest, ClosedQueueDropsAndMissingEmitterIsUnavailable) {
  EmitterFixture fixture(DiagnosticLevel::debug);
  // Must come before the emit: the event passes the debug gate, and only the closed queue makes it
  // dropped.
  fixture.queue.first.close();
  EXPECT_EQ(DiagnosticHandle(fixture.emitter).try_emit(debug_event()), EmitOutcome::dropped);
  EXPECT_EQ(fixture.count(emit_count::dropped), 1u);
  DiagnosticHandle none;
  EXPECT_EQ(none.try_emit(debug_event()), EmitOutcome::unavailable);
  EXPECT_EQ(none.context().emit(debug_event()), EmitOutcome::unavailable);
  EXPECT_EQ(none.token(correlation::CorrelationKind::task, "t"), std::nullopt);
}

TEST(EmitterTest, TokensAppearOnceTheKeyIsInstalled) {
  EmitterFixture fixture(DiagnosticLevel::debug);
  DiagnosticHandle handle(fixture.emitter);
  auto kind = correlation::CorrelationKind::operation;
  EXPECT_EQ(handle.token(kind, "op"), std::nullopt);
  correlation::CorrelationKey key(correlation::CorrelationKey::Bytes{1, 2, 3});
  EXPECT_TRUE(fixture.emitter->tokenizer().install(key));
  // The second install is refused and leaves the first key in force, as the token comparisons
  // below are made against that first key.
  EXPECT_FALSE(fixture.emitter->tokenizer().install(correlation::CorrelationKey(correlation::CorrelationKey::Bytes{9})));
  EXPECT_EQ(handle.token(kind, "op"), key.token(kind, "op"));
  EXPECT_EQ(handle.context().token(kind, "op"), key.token(kind, "op"));
}

}  // namespace
}  // namespace norvane_diagnostics::context
