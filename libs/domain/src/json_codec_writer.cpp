#include <cmath>

#include "norvane/domain/json/codec/writer.hpp"

namespace norvane_domain::json::codec {

void ValueWriter::floating(double value) {
  // The tree holds finite doubles only; a non-finite one is written as null.
  if (!std::isfinite(value)) {
    put(nullptr);
  } else {
    put(value);
  }
}

Value& ValueWriter::put(Value value) {
  if (open_.empty()) {
    result_ = std::move(value);
    return result_;
  }
  Value& container = *open_.back();
  if (container.is_array()) {
    auto& array = container.get_array();
    array.push_back(std::move(value));
    return array.back();
  }
  auto& object = container.get_object();
  auto [position, inserted] = object.insert_or_assign(key_, std::move(value));
  (void)inserted;
  return position->value();
}

}  // namespace norvane_domain::json::codec
