/*
 * Defines the payloads logged for the desktop's calls to the daemon and for the actions that
 * change something, each with its JSON form beside it. On the call side, ControlStage times single
 * steps, while ControlCallEnd and ProductReadEnd report an ending. On the action side,
 * PreviewEvent, ConfirmationEvent and ApplyEvent mark phases, and ActionEnd gives the final
 * result. They are plain values that can be compared, and nothing here enforces an order between
 * them. The variant in event.hpp lists each one, and the span ids of the surrounding record can
 * tie them together.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "norvane/diagnostics/error.hpp"
#include "norvane/diagnostics/identity.hpp"
#include "norvane/domain/json/codec.hpp"

// What the desktop's conversations with the daemon cost and how they ended, and the actions that preview,
// confirm and apply a change. No identifier, path or payload is logged.
namespace norvane_diagnostics::event::control {

namespace codec = norvane_domain::json::codec;
using codec::field;

// ----- Control calls -----

// Which daemon operation a call was for. The labels are diagnostics only.
enum class ControlOperation : std::uint8_t {
  // As the first member, this is also what a value-initialised ControlOperation holds, so an event
  // must have its operation set explicitly; the default is not other.
  desktop_snapshot,
  observation_read,
  observation_delete,
  show_model,
  get_effective_prices,
  get_plan_editor_options,
  get_client_service_status,
  list_agent_plan_catalog,
  get_agent_plan_status,
  find_operation_by_idempotency,
  compute_snapshot,
  compute_scan,
  compute_connection_options,
  check_model_connection,
  compute_subscriptions,
  check_subscription,
  worker_settings_get,
  worker_settings_set,
  worker_task_plans,
  worker_executor_availability,
  worker_task_list,
  worker_task_status,
  worker_task_result,
  worker_task_wait,
  worker_task_cancel,
  worker_task_continue,
  // Keeps no trace of the name it stands for, so two unlisted operations look alike in the log.
  // Listing a new one takes a member, a text below and a case in operation_from_wire.
  other,
};
NORVANE_JSON_ENUM(ControlOperation, "ControlOperation", codec::EnumOptions{},
                  {ControlOperation::desktop_snapshot, "desktop_snapshot"},
                  {ControlOperation::observation_read, "observation_read"},
                  {ControlOperation::observation_delete, "observation_delete"},
                  {ControlOperation::show_model, "show_model"},
                  {ControlOperation::get_effective_prices, "get_effective_prices"},
                  {ControlOperation::get_plan_editor_options, "get_plan_editor_options"},
                  {ControlOperation::get_client_service_status, "get_client_service_status"},
                  {ControlOperation::list_agent_plan_catalog, "list_agent_plan_catalog"},
                  {ControlOperation::get_agent_plan_status, "get_agent_plan_status"},
                  {ControlOperation::find_operation_by_idempotency, "find_operation_by_idempotency"},
                  {ControlOperation::compute_snapshot, "compute_snapshot"},
                  {ControlOperation::compute_scan, "compute_scan"},
                  {ControlOperation::compute_connection_options, "compute_connection_options"},
                  {ControlOperation::check_model_connection, "check_model_connection"},
                  {ControlOperation::compute_subscriptions, "compute_subscriptions"},
                  {ControlOperation::check_subscription, "check_subscription"},
                  {ControlOperation::worker_settings_get, "worker_settings_get"},
                  {ControlOperation::worker_settings_set, "worker_settings_set"},
                  {ControlOperation::worker_task_plans, "worker_task_plans"},
                  {ControlOperation::worker_executor_availability, "worker_executor_availability"},
                  {ControlOperation::worker_task_list, "worker_task_list"},
                  {ControlOperation::worker_task_status, "worker_task_status"},
                  {ControlOperation::worker_task_result, "worker_task_result"},
                  {ControlOperation::worker_task_wait, "worker_task_wait"},
                  {ControlOperation::worker_task_cancel, "worker_task_cancel"},
                  {ControlOperation::worker_task_continue, "worker_task_continue"},
                  {ControlOperation::other, "other"});

// The label of a control-protocol operation name, compared exactly; every name it does not list is
// "other". Never fails and allocates nothing.
ControlOperation operation_from_wire(std::string_view operation_name);

enum class ControlStageKind : std::uint8_t { endpoint_validate, peer_verify, hello, request_write, response_read };
NORVANE_JSON_ENUM(ControlStageKind, "ControlStageKind", codec::EnumOptions{},
                  {ControlStageKind::endpoint_validate, "endpoint_validate"},
                  {ControlStageKind::peer_verify, "peer_verify"}, {ControlStageKind::hello, "hello"},
                  {ControlStageKind::request_write, "request_write"},
                  {ControlStageKind::response_read, "response_read"});

// Whether a call's request may have reached the daemon. The control client's failure record has a type
// of the same name with other members; the two are kept apart.
enum class SubmissionState : std::uint8_t { not_sent, sent, unknown };
NORVANE_JSON_ENUM(SubmissionState, "SubmissionState", codec::EnumOptions{}, {SubmissionState::not_sent, "not_sent"},
                  {SubmissionState::sent, "sent"}, {SubmissionState::unknown, "unknown"});

// Set only for calls dispatched in process.
enum class ControlClientName : std::uint8_t { console };
NORVANE_JSON_ENUM(ControlClientName, "ControlClientName", codec::EnumOptions{}, {ControlClientName::console, "console"});

// There is no success flag, unlike ok in ControlStage: a good end shows as a missing error. With
// client_name, request_token and error unset, a show_model call of 12 ms is written as operation
// show_model, submission sent and elapsed_ms 12, and nothing else.
struct ControlCallEnd {
  std::optional<ControlClientName> client_name;
  ControlOperation operation{};
  // Under the kind "control_request"; none when no correlation key is loaded.
  std::optional<identity::CorrelationToken> request_token;
  // Value-initialised, this is not_sent, which claims that the daemon saw no request; a caller
  // that cannot tell has to set unknown.
  SubmissionState submission{};
  // Failures from several sources share this code set. event_code_for_client_failure maps a
  // control client failure by its position, where 2 gives deadline and 10 gives
  // unsupported_platform; event_code_for_error_category does the same for the daemon's categories.
  std::optional<error::EventErrorCode> error;
  // Whole milliseconds, the unit clock::elapsed_milliseconds returns, so a very short call can
  // read 0.
  std::uint64_t elapsed_ms = 0;
  friend bool operator==(const ControlCallEnd&, const ControlCallEnd&) = default;
};
NORVANE_JSON_RECORD(ControlCallEnd, "ControlCallEnd", codec::strict,
                    field("client_name", &ControlCallEnd::client_name).omit_none(),
                    field("operation", &ControlCallEnd::operation),
                    field("request_token", &ControlCallEnd::request_token).omit_none(),
                    field("submission", &ControlCallEnd::submission),
                    field("error", &ControlCallEnd::error).omit_none(),
                    field("elapsed_ms", &ControlCallEnd::elapsed_ms));

// Leaner than ControlCallEnd: with no request token and no submission state, it cannot by itself
// be matched to a daemon request or tell whether one was sent.
struct ProductReadEnd {
  ControlOperation operation{};
  std::optional<error::EventErrorCode> error;
  std::uint64_t elapsed_ms = 0;
  friend bool operator==(const ProductReadEnd&, const ProductReadEnd&) = default;
};
NORVANE_JSON_RECORD(ProductReadEnd, "ProductReadEnd", codec::strict, field("operation", &ProductReadEnd::operation),
                    field("error", &ProductReadEnd::error).omit_none(),
                    field("elapsed_ms", &ProductReadEnd::elapsed_ms));

// Names neither the operation nor the request. A reader can find the call it belongs to through
// the span ids that fill_record takes beside the event.
struct ControlStage {
  ControlStageKind stage{};
  // Starts as false, so a stage reads as failed until success is recorded. The cause of a failure
  // has no field here; ControlCallEnd carries one in error.
  bool ok = false;
  // This stage alone.
  std::uint64_t elapsed_ms = 0;
  // Whether writing the request had begun when the stage ended.
  std::optional<bool> sent;
  friend bool operator==(const ControlStage&, const ControlStage&) = default;
};
// In these records omissible_at_end stands on optional fields that no required field follows, so a
// new required field belongs before sent.
NORVANE_JSON_RECORD(ControlStage, "ControlStage", codec::strict, field("stage", &ControlStage::stage),
                    field("ok", &ControlStage::ok), field("elapsed_ms", &ControlStage::elapsed_ms),
                    field("sent", &ControlStage::sent).omit_none().omissible_at_end());

// ----- Actions: preview, confirmation, apply -----

enum class ActionOperation : std::uint8_t {
  plan_editor,
  rename,
  restore_name,
  price_change,
  agent_settings,
  agent_check,
  model_save,
  subscription_check,
};
// A separate vocabulary from ControlOperation, with its own texts: the subscription check is
// subscription_check here and check_subscription there, so a search for one does not find the
// other.
NORVANE_JSON_ENUM(ActionOperation, "ActionOperation", codec::EnumOptions{},
                  {ActionOperation::plan_editor, "plan_editor"}, {ActionOperation::rename, "rename"},
                  {ActionOperation::restore_name, "restore_name"}, {ActionOperation::price_change, "price_change"},
                  {ActionOperation::agent_settings, "agent_settings"}, {ActionOperation::agent_check, "agent_check"},
                  {ActionOperation::model_save, "model_save"},
                  {ActionOperation::subscription_check, "subscription_check"});

enum class PreviewPhase : std::uint8_t { begin, end };
NORVANE_JSON_ENUM(PreviewPhase, "PreviewPhase", codec::EnumOptions{}, {PreviewPhase::begin, "begin"},
                  {PreviewPhase::end, "end"});

// Has the same members as PreviewPhase but is its own type, so the compiler rejects a preview
// phase in an ApplyEvent.
enum class ApplyPhase : std::uint8_t { begin, end };
NORVANE_JSON_ENUM(ApplyPhase, "ApplyPhase", codec::EnumOptions{}, {ApplyPhase::begin, "begin"},
                  {ApplyPhase::end, "end"});

enum class ConfirmationPhase : std::uint8_t { shown, result, expired };
NORVANE_JSON_ENUM(ConfirmationPhase, "ConfirmationPhase", codec::EnumOptions{},
                  {ConfirmationPhase::shown, "shown"}, {ConfirmationPhase::result, "result"},
                  {ConfirmationPhase::expired, "expired"});

// Empty, since the alternative held is the whole message. The comparison is still needed:
// comparing two variants requires it of every alternative, and ActionEnd and ApplyEvent compare
// their results that way.
struct ActionApplied {
  friend bool operator==(ActionApplied, ActionApplied) = default;
};
struct ActionPreviewed {
  friend bool operator==(ActionPreviewed, ActionPreviewed) = default;
};
struct ActionDenied {
  friend bool operator==(ActionDenied, ActionDenied) = default;
};
struct ActionStale {
  friend bool operator==(ActionStale, ActionStale) = default;
};
struct ActionFailed {
  // Value-initialised, this is locator_unavailable, the first code, so the real cause must be set.
  error::EventErrorCode code{};
  friend bool operator==(ActionFailed, ActionFailed) = default;
};

// How an action ended.
struct ActionResult : std::variant<ActionApplied, ActionPreviewed, ActionDenied, ActionStale, ActionFailed> {
  using variant::variant;
};
// Endings without data are written as a bare string, such as "applied", while a failure is an
// object, such as {"failed":{"code":"deadline"}}. Readers of a result have to accept both shapes.
NORVANE_JSON_UNION(ActionResult, "ActionResult", codec::externally_tagged, codec::unit<ActionApplied>("applied"),
                   codec::unit<ActionPreviewed>("previewed"), codec::unit<ActionDenied>("denied"),
                   codec::unit<ActionStale>("stale"),
                   codec::fields<ActionFailed>("failed", field("code", &ActionFailed::code))
                       .with_texts({.plural_always = true, .unknown = codec::Unknown::skip}));

struct ActionEnd {
  ActionOperation operation{};
  // Default construction picks the variant's first alternative, ActionApplied, so the result must
  // be set before the event is emitted. Reordering the alternatives would change that default.
  ActionResult result;
  // Under the kind "operation"; only after a success whose outcome names a daemon operation.
  std::optional<identity::CorrelationToken> operation_token;
  std::uint64_t elapsed_ms = 0;
  friend bool operator==(const ActionEnd&, const ActionEnd&) = default;
};
NORVANE_JSON_RECORD(ActionEnd, "ActionEnd", codec::strict, field("operation", &ActionEnd::operation),
                    field("result", &ActionEnd::result),
                    field("operation_token", &ActionEnd::operation_token).omit_none(),
                    field("elapsed_ms", &ActionEnd::elapsed_ms));

struct ConfirmationEvent {
  ActionOperation operation{};
  ConfirmationPhase phase{};
  // Three states: true and false record an answer, and none leaves the key out. The type does not
  // tie it to the phase, so the producer has to set it where an answer exists.
  std::optional<bool> accepted;
  friend bool operator==(const ConfirmationEvent&, const ConfirmationEvent&) = default;
};
NORVANE_JSON_RECORD(ConfirmationEvent, "ConfirmationEvent", codec::strict,
                    field("operation", &ConfirmationEvent::operation), field("phase", &ConfirmationEvent::phase),
                    field("accepted", &ConfirmationEvent::accepted).omit_none().omissible_at_end());

struct PreviewEvent {
  ActionOperation operation{};
  PreviewPhase phase{};
  // None and 0 differ: none leaves the key out, while 0 is written as a revision.
  std::optional<std::uint64_t> revision;
  friend bool operator==(const PreviewEvent&, const PreviewEvent&) = default;
};
NORVANE_JSON_RECORD(PreviewEvent, "PreviewEvent", codec::strict, field("operation", &PreviewEvent::operation),
                    field("phase", &PreviewEvent::phase),
                    field("revision", &PreviewEvent::revision).omit_none().omissible_at_end());

struct ApplyEvent {
  ActionOperation operation{};
  ApplyPhase phase{};
  std::optional<std::uint64_t> revision;
  // Optional here though required in ActionEnd, because an apply that has just begun has no
  // outcome yet. A rename that begins without a revision is written as operation rename and phase
  // begin; its end can add revision 7 and result applied.
  std::optional<ActionResult> result;
  friend bool operator==(const ApplyEvent&, const ApplyEvent&) = default;
};
// Each of the two trailing fields is left out on its own, so an end without a revision still
// carries its result under the result key.
NORVANE_JSON_RECORD(ApplyEvent, "ApplyEvent", codec::strict, field("operation", &ApplyEvent::operation),
                    field("phase", &ApplyEvent::phase),
                    field("revision", &ApplyEvent::revision).omit_none().omissible_at_end(),
                    field("result", &ApplyEvent::result).omit_none().omissible_at_end());

}  // namespace norvane_diagnostics::event::control
