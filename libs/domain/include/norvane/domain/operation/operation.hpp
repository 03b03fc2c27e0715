#pragma once

#include <compare>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/validation.hpp"

namespace norvane_domain::operation {

// The identifier of a daemon operation, carried as the daemon gave it.
class OperationId {
 public:
  OperationId() = default;
  static OperationId from_text(std::string_view text) { return OperationId(std::string(text)); }

  const std::string& text() const { return text_; }
  friend bool operator==(const OperationId&, const OperationId&) = default;
  friend std::strong_ordering operator<=>(const OperationId&, const OperationId&) = default;

 private:
  explicit OperationId(std::string text) : text_(std::move(text)) {}
  std::string text_;
};
NORVANE_JSON_SHAPE(OperationId, json::codec::text<OperationId>(
                                    +[](const OperationId& id) -> std::string_view { return id.text(); },
                                    &OperationId::from_text));

// Operations by name (a routing preview's "restored_from"), written with the names in ascending byte order.
using OperationsByName = std::map<std::string, OperationId>;

// 1 to 200 bytes of ASCII letters, digits, "-", ".", ":" and "_"; purpose_or_idempotency_key otherwise.
Validated<> validate_idempotency_key(std::string_view key);

}  // namespace norvane_domain::operation
