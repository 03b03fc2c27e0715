#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "norvane/diagnostics/identity.hpp"

// Keyed correlation tokens: equal identifiers give equal tokens wherever the same key is used, and the
// log never holds the identifier itself.
namespace norvane_diagnostics::correlation {

// What an identifier names. Each name enters the token input, so the same value under two kinds gives
// unrelated tokens.
enum class CorrelationKind : std::uint8_t {
  control_request,
  protected_registration,
  model_request,
  decision,
  attempt,
  operation,
  task,
  run,
  plan,
  binding,
  content_stream,
  external_request,
  native_routing_header,
};

std::string_view kind_name(CorrelationKind kind);

// The 32-byte correlation key. Its bytes are wiped when it is dropped.
class CorrelationKey {
 public:
  static constexpr std::size_t size = 32;
  using Bytes = std::array<std::uint8_t, size>;

  explicit CorrelationKey(const Bytes& bytes) : bytes_(bytes) {}
  CorrelationKey(const CorrelationKey&) = default;
  CorrelationKey& operator=(const CorrelationKey&) = default;
  ~CorrelationKey();

  // HMAC-SHA-256 under the key of "norvane.diagnostic.token.v1", a zero byte, the kind's name, a zero
  // byte and the value's bytes.
  identity::CorrelationToken token(CorrelationKind kind, std::string_view value) const;

 private:
  Bytes bytes_;
};

}  // namespace norvane_diagnostics::correlation
