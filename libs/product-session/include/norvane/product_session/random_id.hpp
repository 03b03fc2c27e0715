#pragma once

#include "norvane/platform/random_id.hpp"

namespace norvane_product_session {

// Request ids, idempotency keys, confirmation ids and protected-input ids of the session.
using norvane_platform::random_id;

}  // namespace norvane_product_session
