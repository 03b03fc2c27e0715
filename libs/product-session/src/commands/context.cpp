/*
 * Refuses a command with client_context_invalid unless its client context both has a label and is
 * active.
 */
#include "norvane/product_session/commands/context.hpp"

namespace norvane_product_session::commands::context {

std::expected<void, std::string> main_window(const ClientContext& context) {
  if (context.label().empty() || !context.is_active()) return std::unexpected(client_context_invalid);
  return {};
}

}  // namespace norvane_product_session::commands::context
