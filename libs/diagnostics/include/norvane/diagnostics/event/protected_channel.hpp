#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "norvane/diagnostics/identity.hpp"
#include "norvane/domain/json/codec.hpp"

// One exchange on the protected channel between the desktop and a daemon it spawned.
namespace norvane_diagnostics::event::protected_channel {

namespace codec = norvane_domain::json::codec;
using codec::field;

enum class ProtectedExchangeKind : std::uint8_t { grant, input_register, input_release, upgrade, recovery };
NORVANE_JSON_ENUM(ProtectedExchangeKind, "ProtectedExchangeKind", codec::EnumOptions{},
                  {ProtectedExchangeKind::grant, "grant"}, {ProtectedExchangeKind::input_register, "input_register"},
                  {ProtectedExchangeKind::input_release, "input_release"},
                  {ProtectedExchangeKind::upgrade, "upgrade"}, {ProtectedExchangeKind::recovery, "recovery"});

// The desktop ends exchanges only at the first two; the others belong to the receiving side.
enum class ProtectedExchangePhase : std::uint8_t {
  request_write,
  acknowledgement_read,
  register_received,
  acknowledgement_write,
};
NORVANE_JSON_ENUM(ProtectedExchangePhase, "ProtectedExchangePhase", codec::EnumOptions{},
                  {ProtectedExchangePhase::request_write, "request_write"},
                  {ProtectedExchangePhase::acknowledgement_read, "acknowledgement_read"},
                  {ProtectedExchangePhase::register_received, "register"},
                  {ProtectedExchangePhase::acknowledgement_write, "acknowledgement_write"});

enum class ProtectedExchangeError : std::uint8_t { busy, timeout, closed, oversized, invalid, mismatch, unavailable };
NORVANE_JSON_ENUM(ProtectedExchangeError, "ProtectedExchangeError", codec::EnumOptions{},
                  {ProtectedExchangeError::busy, "busy"}, {ProtectedExchangeError::timeout, "timeout"},
                  {ProtectedExchangeError::closed, "closed"}, {ProtectedExchangeError::oversized, "oversized"},
                  {ProtectedExchangeError::invalid, "invalid"}, {ProtectedExchangeError::mismatch, "mismatch"},
                  {ProtectedExchangeError::unavailable, "unavailable"});

// Every written exchange has all six members: the two optional ones are written as null when absent.
struct ProtectedExchange {
  ProtectedExchangeKind kind{};
  ProtectedExchangePhase phase{};
  // Under the kind "protected_registration"; none when no correlation key is installed.
  std::optional<identity::CorrelationToken> registration_token;
  std::uint64_t elapsed_ms = 0;
  std::optional<ProtectedExchangeError> error;
  bool authority_lost = false;
  friend bool operator==(const ProtectedExchange&, const ProtectedExchange&) = default;
};
NORVANE_JSON_RECORD(ProtectedExchange, "ProtectedExchange", codec::strict, field("kind", &ProtectedExchange::kind),
                    field("phase", &ProtectedExchange::phase),
                    field("registration_token", &ProtectedExchange::registration_token).write_null(),
                    field("elapsed_ms", &ProtectedExchange::elapsed_ms),
                    field("error", &ProtectedExchange::error).write_null(),
                    field("authority_lost", &ProtectedExchange::authority_lost));

}  // namespace norvane_diagnostics::event::protected_channel
