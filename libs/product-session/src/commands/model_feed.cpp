/*
 * Sends the named model feed operation with an empty request and returns its status, leaving the
 * context and session to the query template it calls.
 */
#include "norvane/product_session/commands/model_feed.hpp"

namespace norvane_product_session::commands::model_feed {

std::expected<ModelFeedStatusV2, DesktopFailure> query(const ClientContext& context,
                                                       const SessionScope& scope,
                                                       std::string_view operation) {
  return query<ModelFeedStatusV2>(context, scope, operation, norvane_client_core::ClientEmptyRequestV1{});
}

}  // namespace norvane_product_session::commands::model_feed
