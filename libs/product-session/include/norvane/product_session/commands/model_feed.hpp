#pragma once

#include <expected>
#include <string_view>

#include "norvane/application_api/model_feed/status.hpp"
#include "norvane/product_session/commands/context.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"
#include "norvane/product_session/failure.hpp"

// The model feed as the daemon holds it: the desktop only asks for its status, or asks the daemon to refresh
// it, and both answer the same record. The call runs without the session slot; a status that comes back
// after the session was replaced is dropped, since it describes a daemon that is gone.
namespace norvane_product_session::commands::model_feed {

using confirmation::SessionScope;
using context::ClientContext;
using failure::DesktopFailure;
using norvane_application_api::model_feed::ModelFeedStatusV2;

inline constexpr std::string_view status_operation = "GetModelFeedStatus";
inline constexpr std::string_view refresh_operation = "RefreshModelFeed";

// Sends `operation` with the empty request. "CLIENT_CONTEXT_INVALID" for a window that is gone;
// "RESIDENT_UNAVAILABLE" when the slot is empty before the call, or empty or holding another session after
// it; the transport's failure; the backend failure; "RESPONSE_DATA_MISSING" / "RESPONSE_DATA_INVALID".
std::expected<ModelFeedStatusV2, DesktopFailure> query(const ClientContext& context,
                                                       const SessionScope& scope, std::string_view operation);

}  // namespace norvane_product_session::commands::model_feed
