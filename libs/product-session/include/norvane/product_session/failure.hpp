#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "norvane/application_api/protocol/client_failure.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/diagnostics/error.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"

// The one failure of every daemon-backed command: a code of the desktop's own, the transport's failure
// with whether the daemon may have seen the request, or the daemon's whole reply when it carried an error.
namespace norvane_product_session::failure {

namespace codec = norvane_domain::json::codec;
using norvane_application_api::protocol::ClientFailure;
using norvane_application_api::protocol::MachineEnvelope;
using norvane_diagnostics::error::EventErrorCode;

struct NativeFailure {
  // Upper-case snake codes of the desktop ("RESIDENT_UNAVAILABLE"), or the diagnostics' lower-case stable
  // codes ("window_denied").
  std::string code;
};

struct TransportFailure {
  ClientFailure failure;
};

struct BackendFailure {
  // The whole reply, never decoded further: the page reads the daemon's error from it.
  MachineEnvelope envelope;
};

struct DesktopFailure : std::variant<NativeFailure, TransportFailure, BackendFailure> {
  using variant::variant;

  static DesktopFailure from(std::string_view code) { return NativeFailure{std::string(code)}; }
  static DesktopFailure transport(ClientFailure failure) { return TransportFailure{failure}; }
  static DesktopFailure backend(MachineEnvelope envelope) { return BackendFailure{std::move(envelope)}; }

  // The diagnostic log's code: native codes compared exactly, case included; a backend failure by its
  // error's category alone.
  EventErrorCode event_code() const;

  // The native code, or none for the other sources.
  const std::string* native_code() const;

  // The form the window shell's invoke error takes.
  norvane_domain::json::Value to_value() const;
  // The form used inside another record.
  std::string to_compact() const;
};
NORVANE_JSON_UNION(DesktopFailure, "DesktopFailure", codec::internally_tagged("source"),
                   codec::fields<NativeFailure>("native", codec::field("code", &NativeFailure::code)),
                   codec::fields<TransportFailure>("transport",
                                                   codec::field("failure", &TransportFailure::failure)),
                   codec::fields<BackendFailure>("backend", codec::field("envelope", &BackendFailure::envelope)));

// Conversion rules of re-encoded records.
inline constexpr std::string_view request_invalid = "REQUEST_INVALID";
inline constexpr std::string_view response_data_invalid = "RESPONSE_DATA_INVALID";
inline constexpr std::string_view response_data_missing = "RESPONSE_DATA_MISSING";
// The daemon is not in a state to take a confirmed change: not trusted, closed to changes, or no authority.
inline constexpr std::string_view trusted_authority_unavailable = "TRUSTED_AUTHORITY_UNAVAILABLE";

}  // namespace norvane_product_session::failure
