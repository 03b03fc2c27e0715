/*
 * Expands the JSON definition macro for the protected exchange event and its kind, phase and error
 * types.
 */
#include "norvane/diagnostics/event/protected_channel.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event::protected_channel {
NORVANE_JSON_DEFINE(ProtectedExchangeKind);
NORVANE_JSON_DEFINE(ProtectedExchangePhase);
NORVANE_JSON_DEFINE(ProtectedExchangeError);
NORVANE_JSON_DEFINE(ProtectedExchange);
}  // namespace norvane_diagnostics::event::protected_channel
