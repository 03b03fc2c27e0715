#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/observation_read/capacity.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/observation/query.hpp"
#include "norvane/domain/observation/retention_v2.hpp"
#include "norvane/product_session/commands/context.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"
#include "norvane/product_session/failure.hpp"
#include "norvane/product_session/web_confirmation.hpp"

// The two session operations that change or size the daemon's store of recorded sessions. Deleting a
// session does not go through the confirm hub: the daemon previews it under the session lock, the lock is let
// go while the page asks the user, and the apply takes the lock again. Each daemon step is registered with
// the authority on its own. Reading or setting the store's capacity asks no confirmation (the page asks).
namespace norvane_product_session::commands::observation {

namespace codec = norvane_domain::json::codec;
using confirmation::SessionScope;
using context::ClientContext;
using failure::DesktopFailure;
using norvane_application_api::observation_read::ObservationCapacityUpdateV1;
using norvane_domain::observation::query::DeletionDataClass;
using norvane_domain::observation::query::ObservationCapacityStatusV1;
using norvane_domain::observation::retention_v2::ManagedScopeDeletionV2;
using web_confirmation::WebConfirmationPrompt;

inline constexpr std::string_view session_invalid = "SESSION_INVALID";
inline constexpr std::string_view deletion_preview_unavailable = "DELETION_PREVIEW_UNAVAILABLE";
inline constexpr std::string_view deletion_not_confirmed = "DELETION_NOT_CONFIRMED_REFRESH_REQUIRED";

// What the page asks to delete. The language only picks the dialog's texts.
struct ObservationDeleteInput {
  std::string session_id;
  DeletionDataClass data_class{};
  std::optional<std::string> language;
  friend bool operator==(const ObservationDeleteInput&, const ObservationDeleteInput&) = default;
};
NORVANE_JSON_RECORD(
    ObservationDeleteInput, "ObservationDeleteInput", codec::strict,
    codec::field("session_id", &ObservationDeleteInput::session_id),
    codec::field("data_class", &ObservationDeleteInput::data_class),
    codec::field("language", &ObservationDeleteInput::language).omit_none().omissible_at_end());

// The dialog of a deletion: English, or Simplified Chinese; the counts in plain decimal.
WebConfirmationPrompt localized_confirmation(bool english, DeletionDataClass data_class,
                                             std::uint64_t requests, std::uint64_t content_instances,
                                             std::uint64_t linked);

// The task content items the deletion reaches through its scopes; a sum past the largest u64 stays there.
std::uint64_t linked_content_items(const std::vector<ManagedScopeDeletionV2>& scopes);

// The daemon's outcome written as JSON, or {"cancelled":true} when the user did not accept in time.
// "CLIENT_CONTEXT_INVALID", "SESSION_INVALID" (before the session is touched), "CONFIRMATION_STALE" when the
// desktop's confirmations expired since the start or the window was hidden meanwhile, "RESIDENT_UNAVAILABLE",
// and the failures of the two daemon steps.
std::expected<norvane_domain::json::Value, DesktopFailure> observation_delete(
    const ClientContext& context, const SessionScope& scope, const ObservationDeleteInput& input);

// Reads the store's capacity, or sets its limit with `update`. The slot is held only to copy the client.
// A reply with an error is the backend failure.
std::expected<ObservationCapacityStatusV1, DesktopFailure> observation_capacity_call(
    const ClientContext& context, const SessionScope& scope,
    const std::optional<ObservationCapacityUpdateV1>& update);

}  // namespace norvane_product_session::commands::observation
