/*
 * Gathers the payloads of the log's event families into one variant and gives it its JSON form. A
 * producer passes a payload, which converts to DiagnosticEvent, and the emitter in context.hpp
 * takes that event by value. The union table pairs each alternative with its tag, so a new event
 * needs an entry in both the variant and the table. Where two variants share a payload, small
 * derived types keep them apart, and the Codec specialisation at the end reads and writes them as
 * that payload.
 */
#pragma once

#include <concepts>
#include <string_view>
#include <variant>

#include "norvane/diagnostics/agent_read.hpp"
#include "norvane/diagnostics/event/control.hpp"
#include "norvane/diagnostics/event/observation.hpp"
#include "norvane/diagnostics/event/protected_channel.hpp"
#include "norvane/diagnostics/event/resident.hpp"
#include "norvane/diagnostics/event/startup.hpp"
#include "norvane/diagnostics/event/system.hpp"
#include "norvane/diagnostics/level.hpp"
#include "norvane/diagnostics/publication.hpp"
#include "norvane/domain/json/codec.hpp"

// The one typed event of the diagnostic log, shared by the desktop and the daemon.
namespace norvane_diagnostics::event {

// Two payload types each serve two variants. Each variant holds its own type, so that its tag survives
// a round trip; the JSON form is the shared payload's.
struct ReadyRead : startup::ReadyIo {
  using SharedPayload = startup::ReadyIo;
};
// Has the same fields as ReadyRead but is another type, which lets std::get and
// std::holds_alternative tell the two apart. With ReadyIo listed twice in the variant, those
// lookups by type would not compile.
struct ReadyWrite : startup::ReadyIo {
  using SharedPayload = startup::ReadyIo;
};
struct RequestExecutionFailed : request_failure::RequestExecutionFailure {
  using SharedPayload = request_failure::RequestExecutionFailure;
};
// Adds no field to its base and has to stay that way: the codec below fills and writes the base
// part alone, so a field declared here would be lost on a round trip.
struct AttemptPreparationFailed : request_failure::RequestExecutionFailure {
  using SharedPayload = request_failure::RequestExecutionFailure;
};

// The codec below needs both halves: the SharedPayload name tells it which codec to hand over to,
// and the public derivation lets it view a wrapper as that payload.
template <class T>
concept SharedPayloadVariant = requires { typename T::SharedPayload; } && std::derived_from<T, typename T::SharedPayload>;

// The alternatives stand in the order of the variant table; readers list the tags in it.
using EventVariant = std::variant<
    agent_read::AgentReadTiming, publication::PublicationTiming, startup::ProcessStart, startup::StartupEnd,
    startup::StageBegin, startup::StageEnd, startup::StageProgress, ReadyRead, ReadyWrite, startup::ChildExit,
    system::PanicObserved, system::LevelApplied, system::DiagnosticsDegraded, system::DroppedSummary,
    system::WriterStats, system::CorrelationLink, control::ActionEnd, control::ConfirmationEvent,
    control::PreviewEvent, control::ApplyEvent, control::ControlCallEnd, control::ProductReadEnd,
    control::ControlStage, protected_channel::ProtectedExchange, model::RequestBegin, model::RequestEnd,
    RequestExecutionFailed, AttemptPreparationFailed, request_timing::RequestTimingSummary, model::RouteSelected,
    model::AttemptBegin, model::AttemptEnd, model::UpstreamWire, model::ReasoningCleanup,
    request_projection::RequestProjection, model::ResponseFailure, native_completion::NativeCompletionUnknown,
    native_routing::NativeRoutingEvidence, model::Fallback, model::SemanticCommit, model::RequestCancel,
    model::RequestTimeout, model::ModelStage, content::ContentCaptureEnd, content::SpillBegin,
    content::IntegrityFailure, observation::ObservationGap, observation::SinkNack, observation::ProjectionRejected,
    observation::WriterHealth, worker::InstallCheckEnd, worker::RunAdmission, worker::WorkerLifecycle,
    worker::TaskLifecycle, worker::WorkerStage, sidecar::SidecarLifecycle, sidecar::CredentialLease,
    sidecar::SidecarStage, sidecar_control::SidecarControl, sidecar_model_discovery::SidecarModelDiscovery,
    startup::GatewayPortRetry>;

// A struct and not an alias, so that it can carry member functions and a codec under its own name.
// The inherited constructors let a payload stand where an event is expected: passing a
// control::ProductReadEnd to emit builds an event that holds that alternative.
struct DiagnosticEvent : EventVariant {
  using EventVariant::EventVariant;

  // The event's level from the fixed table: pure, and it reads nothing but the event.
  level::DiagnosticLevel level() const;
  // The wire tag of the event's variant.
  std::string_view tag() const;
};

// Tags do not always follow the C++ names: RequestExecutionFailed is written as
// request_execution_failure, ConfirmationEvent as confirmation and SidecarLifecycle as
// cpa_lifecycle. Renaming a type leaves the log's format alone, while changing a string here
// changes it. Entries stand in the order of EventVariant, and the tag is the key over the payload,
// so a ReadyWrite appears as ready_write with the fields of ReadyIo beneath it.
NORVANE_JSON_UNION(
    DiagnosticEvent, "DiagnosticEvent", codec::externally_tagged,
    codec::payload<agent_read::AgentReadTiming>("agent_read_timing"),
    codec::payload<publication::PublicationTiming>("publication_timing"),
    codec::payload<startup::ProcessStart>("process_start"),
    codec::payload<startup::StartupEnd>("startup_end"), codec::payload<startup::StageBegin>("stage_begin"),
    codec::payload<startup::StageEnd>("stage_end"), codec::payload<startup::StageProgress>("stage_progress"),
    codec::payload<ReadyRead>("ready_read"), codec::payload<ReadyWrite>("ready_write"),
    codec::payload<startup::ChildExit>("child_exit"), codec::payload<system::PanicObserved>("panic_observed"),
    codec::payload<system::LevelApplied>("level_applied"),
    codec::payload<system::DiagnosticsDegraded>("diagnostics_degraded"),
    codec::payload<system::DroppedSummary>("dropped_summary"),
    codec::payload<system::WriterStats>("writer_stats"),
    codec::payload<system::CorrelationLink>("correlation_link"),
    codec::payload<control::ActionEnd>("action_end"),
    codec::payload<control::ConfirmationEvent>("confirmation"),
    codec::payload<control::PreviewEvent>("preview"), codec::payload<control::ApplyEvent>("apply"),
    codec::payload<control::ControlCallEnd>("control_call_end"),
    codec::payload<control::ProductReadEnd>("product_read_end"),
    codec::payload<control::ControlStage>("control_stage"),
    codec::payload<protected_channel::ProtectedExchange>("protected_exchange"),
    codec::payload<model::RequestBegin>("request_begin"), codec::payload<model::RequestEnd>("request_end"),
    codec::payload<RequestExecutionFailed>("request_execution_failure"),
    codec::payload<AttemptPreparationFailed>("attempt_preparation_failure"),
    codec::payload<request_timing::RequestTimingSummary>("request_timing_summary"),
    codec::payload<model::RouteSelected>("route_selected"),
    codec::payload<model::AttemptBegin>("attempt_begin"), codec::payload<model::AttemptEnd>("attempt_end"),
    codec::payload<model::UpstreamWire>("upstream_wire"),
    codec::payload<model::ReasoningCleanup>("reasoning_cleanup"),
    codec::payload<request_projection::RequestProjection>("request_projection"),
    codec::payload<model::ResponseFailure>("response_failure"),
    codec::payload<native_completion::NativeCompletionUnknown>("native_completion_unknown"),
    codec::payload<native_routing::NativeRoutingEvidence>("native_routing_evidence"),
    codec::payload<model::Fallback>("fallback"), codec::payload<model::SemanticCommit>("semantic_commit"),
    codec::payload<model::RequestCancel>("request_cancel"),
    codec::payload<model::RequestTimeout>("request_timeout"),
    codec::payload<model::ModelStage>("model_stage"),
    codec::payload<content::ContentCaptureEnd>("content_capture_end"),
    codec::payload<content::SpillBegin>("spill_begin"),
    codec::payload<content::IntegrityFailure>("integrity_failure"),
    codec::payload<observation::ObservationGap>("observation_gap"),
    codec::payload<observation::SinkNack>("sink_nack"),
    codec::payload<observation::ProjectionRejected>("projection_rejected"),
    codec::payload<observation::WriterHealth>("writer_health"),
    codec::payload<worker::InstallCheckEnd>("install_check_end"),
    codec::payload<worker::RunAdmission>("run_admission"),
    codec::payload<worker::WorkerLifecycle>("worker_lifecycle"),
    codec::payload<worker::TaskLifecycle>("task_lifecycle"), codec::payload<worker::WorkerStage>("worker_stage"),
    codec::payload<sidecar::SidecarLifecycle>("cpa_lifecycle"),
    codec::payload<sidecar::CredentialLease>("credential_lease"), codec::payload<sidecar::SidecarStage>("cpa_stage"),
    codec::payload<sidecar_control::SidecarControl>("cpa_control"),
    codec::payload<sidecar_model_discovery::SidecarModelDiscovery>("cpa_model_discovery"),
    codec::payload<startup::GatewayPortRetry>("gateway_port_retry"));

}  // namespace norvane_diagnostics::event

namespace norvane_domain::json::codec {

// Chosen for any T that meets the concept, so another wrapper gets its JSON form without a codec
// of its own. It has to be declared before anything instantiates Codec for a wrapper, since the
// language forbids a specialisation that follows its first use.
template <norvane_diagnostics::event::SharedPayloadVariant T>
struct Codec<T> {
  using Payload = typename T::SharedPayload;

  template <class Node>
  static Result<T> read(const Node& node, const ReadContext& context) {
    // The payload's codec does the checking, and its error is passed on unchanged. On success the
    // value is moved into the base part of T by aggregate initialisation, which works while the
    // wrapper declares no constructor.
    auto payload = Codec<Payload>::read(node, context);
    if (!payload) return std::unexpected(std::move(payload).error());
    return T{std::move(*payload)};
  }
  template <class W>
  static void write(const T& value, W& writer) {
    // The cast binds to the base part without a copy. Nothing about the wrapper itself is written;
    // which of the two variants it was is known from the tag around it.
    Codec<Payload>::write(static_cast<const Payload&>(value), writer);
  }
};

}  // namespace norvane_domain::json::codec
