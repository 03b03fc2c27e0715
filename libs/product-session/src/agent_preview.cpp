#include "norvane/product_session/agent_preview.hpp"

namespace norvane_product_session::session {

namespace {

namespace json = norvane_domain::json;

// A member by name in the object form, by position in the array form.
const json::Value* member(const json::Value& record, std::string_view name, std::size_t position) {
  if (const auto* object = record.if_object()) return object->if_contains(name);
  if (const auto* array = record.if_array(); array && position < array->size()) return &(*array)[position];
  return nullptr;
}

}  // namespace

bool AgentPreview::login_item_removal_required() const {
  const json::Value* service = member(value, "resident_service", 9);
  const json::Value* flag = service ? member(*service, "login_item_removal_required", 1) : nullptr;
  return flag != nullptr && flag->is_bool() && flag->get_bool();
}

}  // namespace norvane_product_session::session
