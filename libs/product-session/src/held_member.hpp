#pragma once

#include <cstddef>
#include <string_view>

#include "norvane/domain/json/value.hpp"

// What the session's records held as JSON share: they come as an object or, in the positional form, as an
// array.
namespace norvane_product_session {

// A member of a held record, by name in the object form and by position in the array form; null counts as
// absent.
inline const norvane_domain::json::Value* held_member(const norvane_domain::json::Value& record,
                                                      std::string_view name, std::size_t position) {
  const norvane_domain::json::Value* found = nullptr;
  if (const auto* object = record.if_object()) {
    found = object->if_contains(name);
  } else if (const auto* array = record.if_array(); array != nullptr && position < array->size()) {
    found = &(*array)[position];
  }
  return found != nullptr && !found->is_null() ? found : nullptr;
}

}  // namespace norvane_product_session
