/*
 * Decides the level of each diagnostic event and gives its tag. A table holds one level per
 * variant position, and a visitor replaces that level for the types whose payload shows whether
 * things went well. Emitter::emit asks for the level before its gate check, so a change here also
 * changes which events are held back. Both the table and the tag names are looked up by position
 * and depend on the order of EventVariant.
 */
#include "norvane/diagnostics/event.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event {

namespace {

using level::DiagnosticLevel;

// Joins several lambdas into one overload set for std::visit. A lambda that names the held type is
// preferred to the generic one, which therefore catches only the types not listed.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

DiagnosticLevel warn_unless(bool ordinary, DiagnosticLevel otherwise) {
  return ordinary ? otherwise : DiagnosticLevel::warn;
}

// A failed ready read or write is an error, not a warning as for most other failed outcomes below.
DiagnosticLevel ready_level(const startup::ReadyIo& io) {
  return io.ok ? DiagnosticLevel::info : DiagnosticLevel::error;
}

DiagnosticLevel discovery_level(const sidecar_model_discovery::SidecarDiscoveryObservation& observation) {
  using namespace sidecar_model_discovery;
  if (const auto* unavailable = std::get_if<DiscoveryUnavailable>(&observation)) {
    // Missing metadata and no attempt are expected states and stay at debug; any other reason for
    // being unavailable warns.
    bool benign = unavailable->reason == SidecarDiscoveryUnavailable::metadata_absent ||
                  unavailable->reason == SidecarDiscoveryUnavailable::no_attempt;
    return warn_unless(benign, DiagnosticLevel::debug);
  }
  // Relies on the observation having just these two alternatives: std::get would throw on a third.
  const auto& attempt = std::get<DiscoveryObserved>(observation).attempt;
  bool settled = attempt.outcome == SidecarDiscoveryOutcome::entered ||
                 attempt.outcome == SidecarDiscoveryOutcome::completed;
  // An attempt that carries a reason warns even when its outcome is entered or completed.
  return warn_unless(settled && !attempt.reason, DiagnosticLevel::debug);
}

// Variants whose level does not depend on the payload, by variant position; the dependent ones are
// decided in level() below.
constexpr auto fixed_levels = [] {
  constexpr auto E = DiagnosticLevel::error;
  constexpr auto W = DiagnosticLevel::warn;
  constexpr auto I = DiagnosticLevel::info;
  constexpr auto D = DiagnosticLevel::debug;
  // A variant inserted in the middle needs its level at the same position, or every later type
  // takes its neighbour's level. Too many entries do not compile, but a missing one does, and
  // leaves the last position with the enumerator of value zero. Types decided in level() keep an
  // entry as well, so that the positions stay in line; position 12, for example, is W.
  return std::array<DiagnosticLevel, std::variant_size_v<EventVariant>>{
      D, D, I, I, D, D, D, I, I, I,  //  0- 9
      E, I, W, D, D, D, I, D, D, D,  // 10-19
      I, D, D, D, I, I, W, W, I, I,  // 20-29
      I, I, D, W, W, W, W, D, W, I,  // 30-39
      W, W, D, I, I, E, W, W, W, D,  // 40-49
      I, I, I, I, D, I, I, D, D, D,  // 50-59
      W,                             // 60
  };
}();

}  // namespace

DiagnosticLevel DiagnosticEvent::level() const {
  // Looked up for every event, but used only by the generic lambda at the end; for the types
  // listed before it the table's value has no effect.
  const DiagnosticLevel fixed = fixed_levels[index()];
  return std::visit(
      Overloaded{
          [](const startup::StartupEnd& end) {
            if (std::holds_alternative<startup::StartupSuccess>(end.outcome)) return DiagnosticLevel::info;
            if (std::holds_alternative<startup::StartupCancelled>(end.outcome)) return DiagnosticLevel::warn;
            // Whatever is neither a success nor a cancellation counts as an error, including any
            // outcome type added later.
            return DiagnosticLevel::error;
          },
          [](const ReadyRead& io) { return ready_level(io); },
          [](const ReadyWrite& io) { return ready_level(io); },
          [](const system::DroppedSummary& summary) {
            return warn_unless(summary.dropped_events == 0, DiagnosticLevel::debug);
          },
          [](const system::WriterStats& stats) {
            // One failed write or one lost line is enough to warn, so the record also passes a
            // gate set to warn; with both counts at zero it stays at debug.
            return warn_unless(stats.write_failures == 0 && stats.lost_at_shutdown == 0, DiagnosticLevel::debug);
          },
          [](const control::ControlCallEnd& end) { return warn_unless(!end.error, DiagnosticLevel::info); },
          [](const control::ProductReadEnd& end) { return warn_unless(!end.error, DiagnosticLevel::debug); },
          [](const protected_channel::ProtectedExchange& exchange) {
            return warn_unless(!exchange.error, DiagnosticLevel::debug);
          },
          [](const model::RequestEnd& end) {
            return warn_unless(end.outcome == model::RequestOutcome::completed, DiagnosticLevel::info);
          },
          [](const model::AttemptEnd& end) {
            // A completed attempt still warns when the provider's result is unknown.
            bool ordinary = end.outcome == model::AttemptOutcome::completed &&
                            end.provider_result != model::WireModelResult::unknown;
            return warn_unless(ordinary, DiagnosticLevel::info);
          },
          [](const model::UpstreamWire& wire) {
            return warn_unless(wire.phase != model::UpstreamWirePhase::failure, DiagnosticLevel::debug);
          },
          [](const content::ContentCaptureEnd& end) {
            return warn_unless(end.outcome == content::CaptureOutcome::success, DiagnosticLevel::info);
          },
          [](const worker::InstallCheckEnd& end) {
            return warn_unless(end.outcome == common::OutcomeKind::completed, DiagnosticLevel::info);
          },
          [](const worker::RunAdmission& admission) {
            return warn_unless(admission.outcome == worker::AdmissionOutcome::admitted, DiagnosticLevel::info);
          },
          [](const sidecar_control::SidecarControl& control) {
            return warn_unless(!std::holds_alternative<sidecar::SidecarStageFailed>(control.outcome),
                               DiagnosticLevel::debug);
          },
          [](const sidecar_model_discovery::SidecarModelDiscovery& discovery) {
            return discovery_level(discovery.observation);
          },
          [fixed](const auto&) { return fixed; },
      },
      static_cast<const EventVariant&>(*this));
}

std::string_view DiagnosticEvent::tag() const { return codec::Codec<DiagnosticEvent>::names()[index()]; }

}  // namespace norvane_diagnostics::event

namespace norvane_diagnostics::event {
NORVANE_JSON_DEFINE(DiagnosticEvent);
}  // namespace norvane_diagnostics::event
