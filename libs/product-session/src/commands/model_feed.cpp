#include "norvane/product_session/commands/model_feed.hpp"

#include <utility>

#include "norvane/product_session/commands/read_context.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_product_session::commands::model_feed {

std::expected<ModelFeedStatusV2, DesktopFailure> query(const ClientContext& context,
                                                       const SessionScope& scope,
                                                       std::string_view operation) {
  if (auto live = context::main_window(context); !live)
    return std::unexpected(DesktopFailure::from(live.error()));
  auto held = read_context::copy_session(scope);
  if (!held) return std::unexpected(DesktopFailure::from(confirmation::resident_unavailable));
  auto status =
      session::query<ModelFeedStatusV2>(held->client, operation, norvane_client_core::ClientEmptyRequestV1{});
  if (!status) return std::unexpected(std::move(status).error());
  // The daemon that answered may have been replaced meanwhile; its status no longer describes the session.
  if (!read_context::still_current(scope, *held)) {
    return std::unexpected(DesktopFailure::from(confirmation::resident_unavailable));
  }
  return std::move(*status);
}

}  // namespace norvane_product_session::commands::model_feed
