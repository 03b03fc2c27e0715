#pragma once

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_product_session::session {

// What the host authority reports about its protected authority over the daemon; the desktop snapshot
// shows it as "native_connection".
enum class NativeConnectionStatus : unsigned char { ready, recovery_required, restart_required, not_owned };
NORVANE_JSON_ENUM(NativeConnectionStatus, "NativeConnectionStatus", norvane_domain::json::codec::EnumOptions{},
                  {NativeConnectionStatus::ready, "ready"},
                  {NativeConnectionStatus::recovery_required, "recovery_required"},
                  {NativeConnectionStatus::restart_required, "restart_required"},
                  {NativeConnectionStatus::not_owned, "not_owned"});

}  // namespace norvane_product_session::session
