#pragma once

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "norvane/platform/random_id.hpp"

namespace norvane_product_session {

// Request ids, idempotency keys, confirmation ids and protected-input ids of the session.
using norvane_platform::random_id;

// The key an earlier apply of the same intent was sent under, which the daemon may still know; else a fresh one.
inline std::expected<std::string, std::string> reused_or_fresh_key(std::optional<std::string> reused) {
  if (reused) return std::move(*reused);
  return random_id();
}

}  // namespace norvane_product_session
