#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/records.hpp"

// Catalogue records are wide: their table rows are built from one full object, edited.
namespace norvane_domain::testing {

// The object with members replaced in place (or added at the end) and members removed.
inline std::string edited(std::string_view object,
                          std::initializer_list<std::pair<std::string_view, std::string_view>> set,
                          std::initializer_list<std::string_view> removed = {}) {
  json::Value value = parsed(object);
  auto& members = value.as_object();
  for (const auto& [key, text] : set) members[key] = parsed(text);
  for (auto key : removed) members.erase(key);
  return json::to_compact(value);
}

// The values of the object's first `count` members, in order, as the positional form.
inline std::string positional(std::string_view object, std::size_t count) {
  json::Value value = parsed(object);
  json::Array elements;
  for (const auto& member : value.as_object()) {
    if (elements.size() == count) break;
    elements.push_back(member.value());
  }
  return json::to_compact(json::Value(std::move(elements)));
}

}  // namespace norvane_domain::testing
