/*
 * Places the JSON codec definition of NativeConnectionStatus in this translation unit.
 */
#include "norvane/product_session/native_connection.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_product_session::session {
NORVANE_JSON_DEFINE(NativeConnectionStatus);
}  // namespace norvane_product_session::session
