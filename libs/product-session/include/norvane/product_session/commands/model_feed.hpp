#pragma once

#include <expected>
#include <string_view>
#include <utility>

#include "norvane/application_api/model_feed/status.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/product_session/commands/context.hpp"
#include "norvane/product_session/commands/read_context.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"
#include "norvane/product_session/failure.hpp"
#include "norvane/product_session/session.hpp"

// One daemon operation on behalf of a window, without holding the session slot across the call: the slot is
// held only to copy the session's client, and again after a successful answer to make sure the session the
// call began on is still the one in the slot. An answer that comes back after the session was replaced is
// dropped, since it describes a daemon that is gone. The model feed's status and refresh are its simplest
// users; the model directory, the feed's settings and removal and the previous-routing preview use it too.
namespace norvane_product_session::commands::model_feed {

using confirmation::SessionScope;
using context::ClientContext;
using failure::DesktopFailure;
using norvane_application_api::model_feed::ModelFeedStatusV2;

inline constexpr std::string_view status_operation = "GetModelFeedStatus";
inline constexpr std::string_view refresh_operation = "RefreshModelFeed";

// Sends `operation` with `request` written as its payload and reads the data as Response.
// "CLIENT_CONTEXT_INVALID" for a window that is gone; "RESIDENT_UNAVAILABLE" when the slot is empty before
// the call, or empty or holding another session after a successful one; otherwise the failure of
// `session::query` (request id, payload, transport, backend envelope, missing or invalid data), returned
// without taking the slot again.
template <class Response, class Request>
std::expected<Response, DesktopFailure> query(const ClientContext& context, const SessionScope& scope,
                                              std::string_view operation, const Request& request) {
  if (auto live = context::main_window(context); !live)
    return std::unexpected(DesktopFailure::from(live.error()));
  auto held = read_context::copy_session(scope);
  if (!held) return std::unexpected(DesktopFailure::from(confirmation::resident_unavailable));
  auto answer = session::query<Response>(held->client, operation, request);
  if (!answer) return std::unexpected(std::move(answer).error());
  if (!read_context::still_current(scope, *held)) {
    return std::unexpected(DesktopFailure::from(confirmation::resident_unavailable));
  }
  return std::move(*answer);
}

// The feed's status (`status_operation`) or its refresh (`refresh_operation`): the empty request, the
// status as the answer.
std::expected<ModelFeedStatusV2, DesktopFailure> query(const ClientContext& context,
                                                       const SessionScope& scope, std::string_view operation);

}  // namespace norvane_product_session::commands::model_feed
