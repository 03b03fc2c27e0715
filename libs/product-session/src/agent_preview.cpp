#include "norvane/product_session/agent_preview.hpp"

#include "held_member.hpp"

namespace norvane_product_session::session {

namespace json = norvane_domain::json;

bool AgentPreview::login_item_removal_required() const {
  const json::Value* service = held_member(value, "resident_service", 9);
  const json::Value* flag = service ? held_member(*service, "login_item_removal_required", 1) : nullptr;
  return flag != nullptr && flag->is_bool() && flag->get_bool();
}

}  // namespace norvane_product_session::session
