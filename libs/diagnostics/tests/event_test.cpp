/*
 * Checks the event variant as a whole: which tag and level each alternative has, how it is written
 * as JSON and what is refused when it is read back. One table of samples, a row for each
 * alternative in variant order, feeds both the round-trip test and the count of fixed levels.
 * Levels that change with the payload have a table of their own. The reading tests compare exact
 * error messages, so a change in wording, field order or variant order shows up here as a failure.
 */
#include "norvane/diagnostics/event.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "norvane/domain/json/codec.hpp"

namespace norvane_diagnostics::event {
namespace {

namespace codec = norvane_domain::json::codec;
using level::DiagnosticLevel;
using enum level::DiagnosticLevel;

// Repeats one character to the 64 that make up a token, so that different digits give tokens that
// are easy to tell apart. The result is dereferenced unchecked, so the character must be one that
// parse accepts.
identity::CorrelationToken token(char digit) {
  return *identity::CorrelationToken::parse(std::string(64, digit));
}

// The model request's bodies with only the members their level reads set.
// A default body with one member set.
template <class T, class M>
T event_with(M T::*member, std::type_identity_t<M> value) {
  // M is deduced from the member pointer alone, because type_identity_t keeps the value out of
  // deduction. The value is then converted to the member's type, which lets a caller pass
  // SidecarStageCompleted or SidecarStageFailed directly for the same outcome member.
  T body{};
  body.*member = std::move(value);
  return body;
}

// The outcome alone moves this event between info and warn: completed gives info, failed and
// timeout give warn.
model::RequestEnd event_request_end(model::RequestOutcome outcome) {
  model::RequestEnd end;
  end.outcome = outcome;
  return end;
}
// The result is optional because its absence matters to the level: a completed attempt with no
// result is info, while one with an unknown result is warn.
model::AttemptEnd event_attempt_end(model::AttemptOutcome outcome,
                                    std::optional<model::WireModelResult> result) {
  model::AttemptEnd end;
  end.outcome = outcome;
  end.provider_result = result;
  return end;
}
// The phase decides the level: response and completed are debug, failure is warn.
model::UpstreamWire event_upstream_wire(model::UpstreamWirePhase phase) {
  model::UpstreamWire wire;
  wire.phase = phase;
  return wire;
}

// The expected tag and level are written out by hand, not taken from the event, so the comparison
// is against an independent value. The tag is a view, which is sound here because the rows use
// string literals.
struct Sample {
  DiagnosticEvent event;
  std::string_view tag;
  DiagnosticLevel level;
};

// One event of every variant, in table order, with its tag and level.
std::vector<Sample> every_variant() {
  using namespace startup;
  using namespace control;
  // A successful read, with neither of the optional error members set; that is what puts the
  // ready_read row at info.
  const ReadyIo ready{ReadyDirection::read, true, 12, std::nullopt, std::nullopt};
  // The order of the rows is part of the check, since a row's position must equal the variant
  // index. A new alternative needs its row at the matching place, and the totals of 61 samples and
  // of the fixed levels have to follow.
  return {
      {agent_read::AgentReadTiming{
           agent_read::AgentReadCategory::model, agent_read::AgentReadStage::total, 5, {1, 2, 3, 4, 5}},
       "agent_read_timing", debug},
      {publication::PublicationTiming{publication::PublicationStage::execute, 9, true, token('1'), 77},
       "publication_timing", debug},
      {ProcessStart{common::ProcessRole::desktop, *identity::VersionToken::parse("0.5.3"),
                    identity::VersionToken::unknown(), identity::TargetTriple::current(),
                    *identity::SessionId::parse("0123456789abcdef0123456789abcdef")},
       "process_start", info},
      {StartupEnd{StartupSuccess{}, 800}, "startup_end", info},
      {StageBegin{StartupStage::spawn}, "stage_begin", debug},
      {StageEnd{StartupStage::spawn, 3, StageFailed{StartupFailureCode::dependency_unavailable}}, "stage_end",
       debug},
      {StageProgress{StartupStage::ready_wait, 1000, 210000}, "stage_progress", debug},
      {ReadyRead{ready}, "ready_read", info},
      {ReadyWrite{{ReadyDirection::write, false, 7, ReadyIoError::broken_pipe, 32}}, "ready_write", error},
      {ChildExit{0, std::nullopt, true}, "child_exit", info},
      {system::PanicObserved{*identity::SourceFileRef::parse("libs/x/src/y.cpp"), 12}, "panic_observed",
       error},
      {system::LevelApplied{debug, 4, level::LevelSource::smoke_override}, "level_applied", info},
      {system::DiagnosticsDegraded{error::SubsystemReason::queue_saturated, 28}, "diagnostics_degraded",
       warn},
      {system::DroppedSummary{0, 5, 5000}, "dropped_summary", debug},
      {system::WriterStats{1, 2, 3, 0, 0}, "writer_stats", debug},
      {system::CorrelationLink{system::LinkKind::operation_to_request, token('a'), token('b')},
       "correlation_link", debug},
      {ActionEnd{ActionOperation::rename, ActionFailed{error::EventErrorCode::deadline}, std::nullopt, 40},
       "action_end", info},
      {ConfirmationEvent{ActionOperation::model_save, ConfirmationPhase::result, false}, "confirmation",
       debug},
      {PreviewEvent{ActionOperation::rename, PreviewPhase::end, 6}, "preview", debug},
      {ApplyEvent{ActionOperation::rename, ApplyPhase::end, 6, ActionApplied{}}, "apply", debug},
      {ControlCallEnd{ControlClientName::console, ControlOperation::show_model, token('c'),
                      SubmissionState::sent, std::nullopt, 2},
       "control_call_end", info},
      {ProductReadEnd{ControlOperation::desktop_snapshot, std::nullopt, 8}, "product_read_end", debug},
      {ControlStage{ControlStageKind::hello, true, 3, false}, "control_stage", debug},
      {protected_channel::ProtectedExchange{protected_channel::ProtectedExchangeKind::grant,
                                            protected_channel::ProtectedExchangePhase::acknowledgement_read,
                                            token('d'), 4, std::nullopt, false},
       "protected_exchange", debug},
      {model::RequestBegin{}, "request_begin", info},
      {event_request_end(model::RequestOutcome::completed), "request_end", info},
      {RequestExecutionFailed{}, "request_execution_failure", warn},
      {AttemptPreparationFailed{}, "attempt_preparation_failure", warn},
      {request_timing::RequestTimingSummary{}, "request_timing_summary", info},
      {model::RouteSelected{}, "route_selected", info},
      {model::AttemptBegin{}, "attempt_begin", info},
      {event_attempt_end(model::AttemptOutcome::completed, model::WireModelResult::complete), "attempt_end",
       info},
      {event_upstream_wire(model::UpstreamWirePhase::response), "upstream_wire", debug},
      {model::ReasoningCleanup{}, "reasoning_cleanup", warn},
      {request_projection::RequestProjection{}, "request_projection", warn},
      {model::ResponseFailure{}, "response_failure", warn},
      {native_completion::NativeCompletionUnknown{}, "native_completion_unknown", warn},
      {native_routing::NativeRoutingEvidence{}, "native_routing_evidence", debug},
      {model::Fallback{}, "fallback", warn},
      {model::SemanticCommit{}, "semantic_commit", info},
      {model::RequestCancel{}, "request_cancel", warn},
      {model::RequestTimeout{}, "request_timeout", warn},
      {model::ModelStage{}, "model_stage", debug},
      {event_with(&content::ContentCaptureEnd::outcome, content::CaptureOutcome::success),
       "content_capture_end", info},
      {content::SpillBegin{}, "spill_begin", info},
      {content::IntegrityFailure{}, "integrity_failure", error},
      {observation::ObservationGap{observation::ObservationChannel::facts, 1, 3, 3,
                                   observation::GapReason::queue_overflow},
       "observation_gap", warn},
      {observation::SinkNack{observation::ObservationChannel::store, observation::NackReason::unavailable,
                             true},
       "sink_nack", warn},
      {observation::ProjectionRejected{observation::ObservationChannel::projection,
                                       observation::ProjectionReason::stale},
       "projection_rejected", warn},
      {observation::WriterHealth{observation::ObservationChannel::content, observation::ObservationHealth::ok,
                                 1, 2, 3, std::nullopt, 9, std::nullopt},
       "writer_health", debug},
      {event_with(&worker::InstallCheckEnd::outcome, common::OutcomeKind::completed), "install_check_end",
       info},
      {event_with(&worker::RunAdmission::outcome, worker::AdmissionOutcome::admitted), "run_admission", info},
      {worker::WorkerLifecycle{}, "worker_lifecycle", info},
      {worker::TaskLifecycle{}, "task_lifecycle", info},
      {worker::WorkerStage{worker::HarnessKind::codex, worker::WorkerStageKind::probe_load,
                           worker::WorkerStageEntered{}, 15},
       "worker_stage", debug},
      {sidecar::SidecarLifecycle{}, "cpa_lifecycle", info},
      {sidecar::CredentialLease{}, "credential_lease", info},
      {sidecar::SidecarStage{sidecar::SidecarStageKind::process_spawn, 35, 2,
                             sidecar::SidecarStageFailed{sidecar::SidecarFailureCode::spawn_failed}},
       "cpa_stage", debug},
      {event_with(&sidecar_control::SidecarControl::outcome, sidecar::SidecarStageCompleted{}), "cpa_control",
       debug},
      {event_with(&sidecar_model_discovery::SidecarModelDiscovery::observation,
                  sidecar_model_discovery::DiscoveryUnavailable{
                      sidecar_model_discovery::SidecarDiscoveryUnavailable::no_attempt}),
       "cpa_model_discovery", debug},
      {GatewayPortRetry{41234, 2345}, "gateway_port_retry", warn},
  };
}

TEST(DiagnosticEvent, EveryVariantRoundTripsUnderItsTagWithItsLevel) {
  const auto samples = every_variant();
  // Stops the test if a row was added or lost, before the index comparison below reports every
  // later row as shifted.
  ASSERT_EQ(samples.size(), 61u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto& sample = samples[i];
    // Ties the row to the alternative's place in the variant, so swapping two alternatives fails
    // even when their tags and levels are right.
    EXPECT_EQ(sample.event.index(), i) << sample.tag;
    EXPECT_EQ(sample.event.tag(), sample.tag);
    EXPECT_EQ(sample.event.level(), sample.level) << sample.tag;
    const std::string text = codec::to_compact(sample.event);
    // An event is written as an object with its tag as the single key and its body as an object,
    // for instance a text that starts with {"stage_begin":{ for StageBegin.
    EXPECT_TRUE(text.starts_with("{\"" + std::string(sample.tag) + "\":{")) << text;
    auto back = codec::from_text<DiagnosticEvent>(text);
    // Has to be fatal, because the lines below dereference the result.
    ASSERT_TRUE(back) << text << "\n" << back.error().text();
    EXPECT_EQ(*back, sample.event) << text;
    // The tag is checked again after reading because the two failure events share one body type,
    // so the body alone would not show which of them came back.
    EXPECT_EQ(back->tag(), sample.tag);
  }
}

// Covers events whose level is worked out from their content, mostly with the case that the sample
// table leaves out. The nature of an outcome counts, not only its wording: StartupCancelled is
// warn, while a StartupFailure whose code is cancelled is error.
TEST(DiagnosticEvent, PayloadDependentLevels) {
  using namespace startup;
  using namespace control;
  using model::AttemptOutcome;
  using model::RequestOutcome;
  using model::WireModelResult;
  namespace discovery = sidecar_model_discovery;
  // The quiet case: a completed attempt with no reason set, expected at debug.
  const auto settled =
      event_with(&discovery::SidecarDiscoveryAttempt::outcome, discovery::SidecarDiscoveryOutcome::completed);
  // Shows that a reason is enough for warn, even on an attempt whose outcome is merely entered.
  auto with_reason =
      event_with(&discovery::SidecarDiscoveryAttempt::outcome, discovery::SidecarDiscoveryOutcome::entered);
  // Set separately, since event_with fills one member only.
  with_reason.reason = discovery::SidecarDiscoveryReason::timeout;
  // The opposite case to the one above: no reason is given, and the outcome discarded raises the
  // level by itself.
  const auto discarded =
      event_with(&discovery::SidecarDiscoveryAttempt::outcome, discovery::SidecarDiscoveryOutcome::discarded);
  struct Row {
    DiagnosticEvent event;
    DiagnosticLevel level;
  };
  // Several rows come in pairs that show which member decides. DroppedSummary stays debug with 0
  // and 7 but becomes warn with 1 and 0, so only the first count matters. WriterStats ignores its
  // first three counts, even at 9, and turns warn when either of the last two is not zero. An
  // attempt is warn when cancelled, although its result is complete. Among the unavailable
  // discoveries, metadata_absent stays debug while invalid_metadata and observation_limit are
  // warn.
  const std::vector<Row> rows = {
      {StartupEnd{StartupCancelled{}, 1}, warn},
      {StartupEnd{StartupFailure{StartupFailureCode::cancelled}, 1}, error},
      {ReadyRead{{ReadyDirection::read, false, 1, ReadyIoError::timeout, std::nullopt}}, error},
      {ReadyWrite{{ReadyDirection::write, true, 1, std::nullopt, std::nullopt}}, info},
      {system::DroppedSummary{0, 7, 5000}, debug},
      {system::DroppedSummary{1, 0, 5000}, warn},
      {system::WriterStats{0, 0, 0, 0, 1}, warn},
      {system::WriterStats{0, 0, 0, 1, 0}, warn},
      {system::WriterStats{9, 9, 9, 0, 0}, debug},
      {ControlCallEnd{std::nullopt, ControlOperation::other, std::nullopt, SubmissionState::not_sent,
                      error::EventErrorCode::transport_unavailable, 1},
       warn},
      {ProductReadEnd{ControlOperation::observation_read, error::EventErrorCode::internal, 1}, warn},
      {protected_channel::ProtectedExchange{
           {}, {}, std::nullopt, 1, protected_channel::ProtectedExchangeError::busy, false},
       warn},
      {event_request_end(RequestOutcome::failed), warn},
      {event_request_end(RequestOutcome::timeout), warn},
      {event_attempt_end(AttemptOutcome::completed, std::nullopt), info},
      {event_attempt_end(AttemptOutcome::completed, WireModelResult::unknown), warn},
      {event_attempt_end(AttemptOutcome::cancelled, WireModelResult::complete), warn},
      {event_upstream_wire(model::UpstreamWirePhase::failure), warn},
      {event_upstream_wire(model::UpstreamWirePhase::completed), debug},
      {event_with(&content::ContentCaptureEnd::outcome, content::CaptureOutcome::abort), warn},
      {event_with(&worker::InstallCheckEnd::outcome, common::OutcomeKind::skipped), warn},
      {event_with(&worker::RunAdmission::outcome, worker::AdmissionOutcome::deferred), warn},
      {event_with(&sidecar_control::SidecarControl::outcome,
                  sidecar::SidecarStageFailed{sidecar::SidecarFailureCode::unknown}),
       warn},
      {event_with(&sidecar_control::SidecarControl::outcome, sidecar::SidecarStageEntered{}), debug},
      {event_with(&discovery::SidecarModelDiscovery::observation,
                  discovery::DiscoveryUnavailable{discovery::SidecarDiscoveryUnavailable::metadata_absent}),
       debug},
      {event_with(&discovery::SidecarModelDiscovery::observation,
                  discovery::DiscoveryUnavailable{discovery::SidecarDiscoveryUnavailable::invalid_metadata}),
       warn},
      {event_with(&discovery::SidecarModelDiscovery::observation,
                  discovery::DiscoveryUnavailable{discovery::SidecarDiscoveryUnavailable::observation_limit}),
       warn},
      {event_with(&discovery::SidecarModelDiscovery::observation,
                  event_with(&discovery::DiscoveryObserved::attempt, settled)),
       debug},
      {event_with(&discovery::SidecarModelDiscovery::observation,
                  event_with(&discovery::DiscoveryObserved::attempt, with_reason)),
       warn},
      {event_with(&discovery::SidecarModelDiscovery::observation,
                  event_with(&discovery::DiscoveryObserved::attempt, discarded)),
       warn},
  };
  for (const auto& row : rows) {
    // The compact JSON names the failing row, as many rows share a tag and differ only in their
    // payload.
    EXPECT_EQ(row.event.level(), row.level) << codec::to_compact(row.event);
  }
}

// The fixed levels add up to 45, and with the 16 dependent tags they make the 61 samples. An event
// that gains or loses a payload rule has to move between the set and the totals.
TEST(DiagnosticEvent, FixedLevelCounts) {
  // 2 always error, 14 always warn, 14 always info, 15 always debug; the 16 others depend on the payload.
  const std::set<std::string_view> dependent = {
      "startup_end",       "ready_read",       "ready_write",      "dropped_summary",
      "writer_stats",      "control_call_end", "product_read_end", "protected_exchange",
      "request_end",       "attempt_end",      "upstream_wire",    "content_capture_end",
      "install_check_end", "run_admission",    "cpa_control",      "cpa_model_discovery"};
  // A set drops repeated entries, so a tag listed twice would leave fewer than 16. A misspelled
  // tag still counts here, but its sample is then no longer skipped below and pushes one of the
  // totals too high.
  ASSERT_EQ(dependent.size(), 16u);
  std::map<DiagnosticLevel, int> counts;
  for (const auto& sample : every_variant()) {
    // Skips the dependent tags, because their sample shows just one of the levels they can have.
    if (!dependent.contains(sample.tag)) ++counts[sample.level];
  }
  // Indexing the map yields 0 for a level that no sample had, so a missing level fails as a plain
  // mismatch.
  EXPECT_EQ(counts[error], 2);
  EXPECT_EQ(counts[warn], 14);
  EXPECT_EQ(counts[info], 14);
  EXPECT_EQ(counts[debug], 15);
}

// The outer form is strict: exactly one key, which is a known tag, with an object as its value. A
// tag given as a bare string is refused although the tag itself is known.
TEST(DiagnosticEvent, ReadingRules) {
  struct Row {
    std::string_view input;
    std::string_view message;
  };
  // The row with two keys expects the message about the single key, even though the second body is
  // also empty where members are needed.
  const std::vector<Row> rows = {
      {R"("level_applied")",
       "invalid type: unit variant, expected struct variant DiagnosticEvent::LevelApplied"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"stage_begin":{"stage":"spawn"},"stage_end":{}})",
       "invalid value: map, expected map with a single key"},
      {"[]", "invalid type: sequence, expected string or map"},
      {R"({"stage_begin":{"stage":"spawn","x":1}})", "unknown field `x`, expected `stage`"},
  };
  for (const auto& row : rows) {
    auto event = codec::from_text<DiagnosticEvent>(row.input);
    // Must be fatal, since error() may only be asked for when reading has failed.
    ASSERT_FALSE(event) << row.input;
    EXPECT_EQ(event.error().message, row.message) << row.input;
  }
  // Tags are matched with their case, so the upper-case form of a known tag is an unknown variant,
  // whatever its body holds.
  auto capitals = codec::from_text<DiagnosticEvent>(R"({"LEVEL_APPLIED":{}})");
  ASSERT_FALSE(capitals);
  // Only the two ends of the long list are compared. The first three names and the last three
  // follow the order of the sample table, so they also show that the message lists the tags in
  // variant order.
  EXPECT_TRUE(
      capitals.error().message.starts_with("unknown variant `LEVEL_APPLIED`, expected one of "
                                           "`agent_read_timing`, `publication_timing`, `process_start`"))
      << capitals.error().message;
  EXPECT_TRUE(capitals.error().message.ends_with("`cpa_control`, `cpa_model_discovery`, `gateway_port_retry`"));

  // The error members are left out altogether, which is allowed because they are optional.
  auto write =
      codec::from_text<DiagnosticEvent>(R"({"ready_write":{"direction":"write","ok":true,"elapsed_ms":1}})");
  ASSERT_TRUE(write);
  // ready_read and ready_write hold the same kind of body, so the tag must choose the alternative;
  // the direction inside the body does not show that it did.
  EXPECT_TRUE(std::holds_alternative<ReadyWrite>(*write));
  // Both failure tags carry the one body; an empty body lacks its required keys.
  ASSERT_FALSE(codec::from_text<DiagnosticEvent>(R"({"attempt_preparation_failure":{}})"));
  // Gives the required keys, including those of the nested request, so the same tag that failed
  // with an empty body now reads.
  auto preparation = codec::from_text<DiagnosticEvent>(
      R"({"attempt_preparation_failure":{"source":"body","reason":"other","request":{"raw_body_bytes":0,)"
      R"("canonical_messages":0,"tools":0,"replay_disk_backed":false},"attempt_started":false,)"
      R"("response_started":false}})");
  ASSERT_TRUE(preparation) << preparation.error().text();
  // The shared body could equally belong to request_execution_failure, so the tag has to survive
  // the reading.
  EXPECT_EQ(preparation->tag(), "attempt_preparation_failure");
}

// A member that the body does not declare makes the whole event fail; it is not silently ignored.
// Whoever adds a member to a written body must therefore extend the reader as well.
TEST(DiagnosticEvent, ResidentBodiesRefuseUndeclaredMembers) {
  // The outcome and the elapsed time are valid, so attempts is the one thing to object to, and the
  // message names the three members that are known.
  auto end = codec::from_text<DiagnosticEvent>(
      R"({"request_end":{"outcome":"timeout","elapsed_ms":5,"attempts":2}})");
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().message,
            "unknown field `attempts`, expected one of `request_token`, `outcome`, `elapsed_ms`");
  // A daemon body with a key outside its table does not read; the same body without it does, with its level.
  const std::string_view discovery_head =
      R"({"cpa_model_discovery":{"observation":{"status":"observed","process_id":4,"evicted_accounts":0,)"
      R"("retained_first_failure":false,"attempt":{"attempt_id":1,"phase":"request","outcome":"failed",)"
      R"("elapsed_ms":1,"phase_elapsed_ms":1,"timings":[]})";
  // The shared head closes the attempt but leaves the observation open, so the extra pid lands in
  // the observation, next to process_id, and not in the attempt.
  ASSERT_FALSE(
      codec::from_text<DiagnosticEvent>(std::string(discovery_head) + R"(,"pid":4},"account_ordinal":1}})"));
  // Closes the observation at once and is otherwise the same text, which proves that pid alone
  // caused the refusal above.
  auto discovery =
      codec::from_text<DiagnosticEvent>(std::string(discovery_head) + R"(},"account_ordinal":1}})");
  ASSERT_TRUE(discovery) << discovery.error().text();
  // The attempt's outcome is failed, so the level computed from the body that was read is warn,
  // not the debug of a completed attempt.
  EXPECT_EQ(discovery->level(), warn);
  // The two bodies the desktop writes are complete and refuse what they do not know.
  auto stage = codec::from_text<DiagnosticEvent>(
      R"({"worker_stage":{"harness":"codex","stage":"verify","outcome":"entered","elapsed_ms":1,"x":1}})");
  // The harness, stage, outcome and elapsed time are all declared members; only x is not, and it
  // is enough to refuse the event.
  ASSERT_FALSE(stage);
}

}  // namespace
}  // namespace norvane_diagnostics::event
