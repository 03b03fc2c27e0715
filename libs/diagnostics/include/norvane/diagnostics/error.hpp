#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "norvane/domain/json/codec.hpp"

// Closed codes for what went wrong. None carries free text, an identifier or a path.
namespace norvane_diagnostics::error {

namespace codec = norvane_domain::json::codec;

// The failure code of the desktop's call and action events. The blocks are positional: producers index
// into them (see the tables below), so members are never reordered.
enum class EventErrorCode : std::uint8_t {
  // The control client's failures.
  locator_unavailable,
  transport_unavailable,
  deadline,
  peer_rejected,
  schema_incompatible,
  frame_invalid,
  frame_too_large,
  response_mismatch,
  protected_input_unavailable,
  observation_stopped,
  // The diagnostics host commands' codes, in StableErrorCode order.
  window_denied,
  path_unsafe,
  settings_invalid,
  settings_conflict,
  settings_busy,
  settings_unwritable,
  override_active,
  unsupported_platform,
  diagnostics_unavailable,
  // The desktop's own command failures.
  resident_unavailable,
  client_context_invalid,
  read_snapshot_changed,
  confirmation_stale,
  response_data_missing,
  // The daemon's error categories, in their own order.
  usage,
  conflict,
  authorization,
  not_found,
  unavailable,
  action_required,
  recovery,
  internal,
  // Outcomes.
  denied,
  stale,
  cancelled,
  timeout,
  external_error,
  // Diagnostics host commands' codes added after the blocks above, which keep their places.
  settings_unreadable,
  settings_file_unsafe,
};

NORVANE_JSON_ENUM(EventErrorCode, "EventErrorCode", codec::EnumOptions{},
                  {EventErrorCode::locator_unavailable, "locator_unavailable"},
                  {EventErrorCode::transport_unavailable, "transport_unavailable"},
                  {EventErrorCode::deadline, "deadline"}, {EventErrorCode::peer_rejected, "peer_rejected"},
                  {EventErrorCode::schema_incompatible, "schema_incompatible"},
                  {EventErrorCode::frame_invalid, "frame_invalid"},
                  {EventErrorCode::frame_too_large, "frame_too_large"},
                  {EventErrorCode::response_mismatch, "response_mismatch"},
                  {EventErrorCode::protected_input_unavailable, "protected_input_unavailable"},
                  {EventErrorCode::observation_stopped, "observation_stopped"},
                  {EventErrorCode::window_denied, "window_denied"}, {EventErrorCode::path_unsafe, "path_unsafe"},
                  {EventErrorCode::settings_invalid, "settings_invalid"},
                  {EventErrorCode::settings_conflict, "settings_conflict"},
                  {EventErrorCode::settings_busy, "settings_busy"},
                  {EventErrorCode::settings_unwritable, "settings_unwritable"},
                  {EventErrorCode::override_active, "override_active"},
                  {EventErrorCode::unsupported_platform, "unsupported_platform"},
                  {EventErrorCode::diagnostics_unavailable, "diagnostics_unavailable"},
                  {EventErrorCode::resident_unavailable, "resident_unavailable"},
                  {EventErrorCode::client_context_invalid, "client_context_invalid"},
                  {EventErrorCode::read_snapshot_changed, "read_snapshot_changed"},
                  {EventErrorCode::confirmation_stale, "confirmation_stale"},
                  {EventErrorCode::response_data_missing, "response_data_missing"},
                  {EventErrorCode::usage, "usage"}, {EventErrorCode::conflict, "conflict"},
                  {EventErrorCode::authorization, "authorization"}, {EventErrorCode::not_found, "not_found"},
                  {EventErrorCode::unavailable, "unavailable"},
                  {EventErrorCode::action_required, "action_required"}, {EventErrorCode::recovery, "recovery"},
                  {EventErrorCode::internal, "internal"}, {EventErrorCode::denied, "denied"},
                  {EventErrorCode::stale, "stale"}, {EventErrorCode::cancelled, "cancelled"},
                  {EventErrorCode::timeout, "timeout"}, {EventErrorCode::external_error, "external_error"},
                  {EventErrorCode::settings_unreadable, "settings_unreadable"},
                  {EventErrorCode::settings_file_unsafe, "settings_file_unsafe"});

// Why the diagnostics themselves are degraded or unavailable.
enum class SubsystemReason : std::uint8_t {
  writer_owned,
  writer_open_failed,
  writer_write_failed,
  rotation_failed,
  retention_failed,
  queue_saturated,
  settings_unreadable,
  settings_invalid,
  correlation_unavailable,
  path_unsafe,
  unsupported_platform,
  // The settings file's entry is no regular file of the user's (a folder or a link in its place, say).
  settings_file_unsafe,
};

NORVANE_JSON_ENUM(SubsystemReason, "SubsystemReason", codec::EnumOptions{},
                  {SubsystemReason::writer_owned, "writer_owned"},
                  {SubsystemReason::writer_open_failed, "writer_open_failed"},
                  {SubsystemReason::writer_write_failed, "writer_write_failed"},
                  {SubsystemReason::rotation_failed, "rotation_failed"},
                  {SubsystemReason::retention_failed, "retention_failed"},
                  {SubsystemReason::queue_saturated, "queue_saturated"},
                  {SubsystemReason::settings_unreadable, "settings_unreadable"},
                  {SubsystemReason::settings_invalid, "settings_invalid"},
                  {SubsystemReason::correlation_unavailable, "correlation_unavailable"},
                  {SubsystemReason::path_unsafe, "path_unsafe"},
                  {SubsystemReason::unsupported_platform, "unsupported_platform"},
                  {SubsystemReason::settings_file_unsafe, "settings_file_unsafe"});

// The failure code of the diagnostics host commands. No event carries it; the front end receives it.
enum class StableErrorCode : std::uint8_t {
  window_denied,
  path_unsafe,
  settings_invalid,
  settings_conflict,
  settings_busy,
  settings_unwritable,
  override_active,
  unsupported_platform,
  diagnostics_unavailable,
  // The stored settings could not be read; the default level holds.
  settings_unreadable,
  // The settings file's entry is no regular file of the user's, though its folder is fine.
  settings_file_unsafe,
};

NORVANE_JSON_ENUM(StableErrorCode, "StableErrorCode", codec::EnumOptions{},
                  {StableErrorCode::window_denied, "window_denied"}, {StableErrorCode::path_unsafe, "path_unsafe"},
                  {StableErrorCode::settings_invalid, "settings_invalid"},
                  {StableErrorCode::settings_conflict, "settings_conflict"},
                  {StableErrorCode::settings_busy, "settings_busy"},
                  {StableErrorCode::settings_unwritable, "settings_unwritable"},
                  {StableErrorCode::override_active, "override_active"},
                  {StableErrorCode::unsupported_platform, "unsupported_platform"},
                  {StableErrorCode::diagnostics_unavailable, "diagnostics_unavailable"},
                  {StableErrorCode::settings_unreadable, "settings_unreadable"},
                  {StableErrorCode::settings_file_unsafe, "settings_file_unsafe"});

std::string_view stable_error_text(StableErrorCode code);

// The event code of each control client failure, by the client failure's position: the first ten keep
// their place; the eleventh, "unsupported_platform", joins the diagnostics block.
inline constexpr std::array<EventErrorCode, 11> client_failure_event_codes = {
    EventErrorCode::locator_unavailable,  EventErrorCode::transport_unavailable,
    EventErrorCode::deadline,             EventErrorCode::peer_rejected,
    EventErrorCode::schema_incompatible,  EventErrorCode::frame_invalid,
    EventErrorCode::frame_too_large,      EventErrorCode::response_mismatch,
    EventErrorCode::protected_input_unavailable, EventErrorCode::observation_stopped,
    EventErrorCode::unsupported_platform,
};

// The event code of a control client failure at `position`; none for a position the client does not have.
std::optional<EventErrorCode> event_code_for_client_failure(std::size_t position);

// The event code of a daemon error category at `position` (usage first, internal last).
std::optional<EventErrorCode> event_code_for_error_category(std::size_t position);

// The first nine diagnostics codes stand in their block of the event codes; those added later follow the
// outcomes, in their own order.
constexpr EventErrorCode event_code_for(StableErrorCode code) {
  const auto position = static_cast<std::uint8_t>(code);
  constexpr auto first_added = static_cast<std::uint8_t>(StableErrorCode::settings_unreadable);
  if (position < first_added) return static_cast<EventErrorCode>(position + 10);
  return static_cast<EventErrorCode>(static_cast<std::uint8_t>(EventErrorCode::settings_unreadable) + position -
                                     first_added);
}

// The event code a native command failure code stands for when it is one of the diagnostics codes (in
// their lower-case texts) or one of the desktop's own failures (in their upper-case texts); none otherwise,
// where the caller chooses its own code.
std::optional<EventErrorCode> event_code_for_native_failure(std::string_view code);

}  // namespace norvane_diagnostics::error
