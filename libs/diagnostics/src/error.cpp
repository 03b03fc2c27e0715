/*
 * Translates failures from several sources into the EventErrorCode values that events carry:
 * client failures and error categories by position, native failures by their text. Input that
 * matches nothing gives none, which leaves the choice of a fallback to the caller.
 */
#include "norvane/diagnostics/error.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::error {

namespace {

struct NativeFailure {
  std::string_view code;
  EventErrorCode event_code;
};

constexpr std::array<NativeFailure, 5> desktop_failures = {{
    {"RESIDENT_UNAVAILABLE", EventErrorCode::resident_unavailable},
    {"CLIENT_CONTEXT_INVALID", EventErrorCode::client_context_invalid},
    {"READ_SNAPSHOT_CHANGED", EventErrorCode::read_snapshot_changed},
    {"CONFIRMATION_STALE", EventErrorCode::confirmation_stale},
    {"RESPONSE_DATA_MISSING", EventErrorCode::response_data_missing},
}};

// The enumerators from usage to internal must stay together and in category order, because a
// category's code is found by adding its position: 0 gives usage, category_count - 1 gives
// internal.
constexpr std::size_t first_category = static_cast<std::size_t>(EventErrorCode::usage);
constexpr std::size_t category_count = static_cast<std::size_t>(EventErrorCode::internal) - first_category + 1;

}  // namespace

std::string_view stable_error_text(StableErrorCode code) { return codec::Codec<StableErrorCode>::names()[static_cast<std::size_t>(code)]; }

std::optional<EventErrorCode> event_code_for_client_failure(std::size_t position) {
  if (position >= client_failure_event_codes.size()) return std::nullopt;
  return client_failure_event_codes[position];
}

std::optional<EventErrorCode> event_code_for_error_category(std::size_t position) {
  if (position >= category_count) return std::nullopt;
  return static_cast<EventErrorCode>(first_category + position);
}

// Stable codes are searched first, so a text found in both tables takes the stable code's mapping.
std::optional<EventErrorCode> event_code_for_native_failure(std::string_view code) {
  const auto stable_texts = codec::Codec<StableErrorCode>::names();
  for (std::size_t i = 0; i < stable_texts.size(); ++i) {
    // Casting the index back relies on names() following the enum's order from zero.
    if (stable_texts[i] == code) return event_code_for(static_cast<StableErrorCode>(i));
  }
  for (const auto& failure : desktop_failures) {
    if (failure.code == code) return failure.event_code;
  }
  return std::nullopt;
}

}  // namespace norvane_diagnostics::error

namespace norvane_diagnostics::error {
NORVANE_JSON_DEFINE(EventErrorCode);
NORVANE_JSON_DEFINE(SubsystemReason);
NORVANE_JSON_DEFINE(StableErrorCode);
}  // namespace norvane_diagnostics::error
