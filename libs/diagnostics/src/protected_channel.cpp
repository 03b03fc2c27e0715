#include "norvane/diagnostics/event/protected_channel.hpp"

#include <array>
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_diagnostics::event::protected_channel {

namespace {

struct FailureClass {
  std::string_view code;
  ProtectedExchangeError error;
};

constexpr std::array<FailureClass, 7> failure_classes = {{
    {"TRUSTED_AUTHORITY_BUSY", ProtectedExchangeError::busy},
    {"PROTECTED_CHANNEL_TIMEOUT", ProtectedExchangeError::timeout},
    {"PROTECTED_CHANNEL_CLOSED", ProtectedExchangeError::closed},
    {"PROTECTED_CHANNEL_OVERSIZED", ProtectedExchangeError::oversized},
    {"REGISTRATION_ACK_INVALID", ProtectedExchangeError::invalid},
    {"UPGRADE_ACK_INVALID", ProtectedExchangeError::invalid},
    {"REGISTRATION_ACK_MISMATCH", ProtectedExchangeError::mismatch},
}};

}  // namespace

ProtectedExchangeError exchange_error_for(std::string_view failure_code) {
  for (const auto& entry : failure_classes) {
    if (entry.code == failure_code) return entry.error;
  }
  return ProtectedExchangeError::unavailable;
}

}  // namespace norvane_diagnostics::event::protected_channel

namespace norvane_diagnostics::event::protected_channel {
NORVANE_JSON_DEFINE(ProtectedExchangeKind);
NORVANE_JSON_DEFINE(ProtectedExchangePhase);
NORVANE_JSON_DEFINE(ProtectedExchangeError);
NORVANE_JSON_DEFINE(ProtectedExchange);
}  // namespace norvane_diagnostics::event::protected_channel
