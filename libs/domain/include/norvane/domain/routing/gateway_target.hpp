#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// Where the gateway sends the traffic of one routed candidate, and the rules that decide which endpoints the
// gateway may execute against at all. A compiled plan names its target by the digest of the target's JSON
// form, so the form is written exactly as declared here. The rules are deliberately narrow grammars of our
// own rather than a general URL parser: an endpoint that some parser would resolve to another address (a
// percent-escape, a dot segment, a numeric host in another notation) must not pass.
namespace norvane_domain::routing::gateway_execution {

namespace codec = json::codec;
using compute::registry::ConnectorRuntimeKind;

// A provider's registered endpoint.
struct RegisteredHttps {
  std::string uri;
  friend bool operator==(const RegisteredHttps&, const RegisteredHttps&) = default;
};
// An endpoint the user typed for a native connector.
struct UserConfiguredNative {
  std::string uri;
  friend bool operator==(const UserConfiguredNative&, const UserConfiguredNative&) = default;
};
// The loopback endpoint of the managed subscription proxy sidecar. Both epochs are set where the sidecar is
// managed; here they only have to be at least 1.
struct ManagedSidecarLoopback {
  std::string uri;
  std::uint64_t runtime_epoch = 0;
  std::uint64_t target_epoch = 0;
  friend bool operator==(const ManagedSidecarLoopback&, const ManagedSidecarLoopback&) = default;
};

// Holds any strings and numbers as read; validate_for says whether they are usable.
struct GatewayOperationalTargetV1 : std::variant<RegisteredHttps, UserConfiguredNative, ManagedSidecarLoopback> {
  using variant::variant;

  // The uri, whatever the variant.
  const std::string& uri() const;
  // From the first "/" after the first "://" to the end of the uri (query and fragment included), as a
  // view of the uri; nothing when there is no such "/".
  std::optional<std::string_view> request_path() const;
  // The target to use for another request path. A registered endpoint keeps its scheme and host and takes
  // the path as given (nothing added, nothing normalised), if the result is still executable; a
  // user-configured endpoint is never rewritten, so only its own path gives it back; a managed loopback
  // target never gives one.
  std::optional<GatewayOperationalTargetV1> for_protocol_path(std::string_view path) const;
  // Whether the target may carry a connector of `runtime` whose endpoint is `endpoint`. A managed loopback
  // target does not look at the endpoint: the sidecar's address is its own.
  bool validate_for(ConnectorRuntimeKind runtime, std::string_view endpoint) const;
};
NORVANE_JSON_UNION(GatewayOperationalTargetV1, "GatewayOperationalTargetV1", codec::internally_tagged("kind"),
                   codec::fields<RegisteredHttps>("registered_https", codec::field("uri", &RegisteredHttps::uri)),
                   codec::fields<UserConfiguredNative>("user_configured_native",
                                                       codec::field("uri", &UserConfiguredNative::uri)),
                   codec::fields<ManagedSidecarLoopback>(
                       "managed_cpa_loopback", codec::field("uri", &ManagedSidecarLoopback::uri),
                       codec::field("runtime_epoch", &ManagedSidecarLoopback::runtime_epoch),
                       codec::field("target_epoch", &ManagedSidecarLoopback::target_epoch)));

// A registered provider's endpoint: "https://", lower-case host labels without port or user information,
// and a path of plain bytes with no query, fragment or "..".
bool valid_executable_endpoint(std::string_view uri);
// A plain-HTTP endpoint on this machine, written as a numeric address in 127.0.0.0/8 or as ::1 in brackets,
// always with a port. Host names such as localhost are refused: what they resolve to is not ours to know.
bool valid_numeric_loopback_http(std::string_view uri);
// What a user may type for a native connector: either of the two above, or "http(s)://" to any host name,
// IPv4 or bracketed IPv6 address with an optional port, and a path without escapes or dot segments.
// Plain http to any host is accepted on purpose (servers on the local network); the page warns before a
// key is saved for such an endpoint.
bool valid_user_configured_native_endpoint(std::string_view uri);

}  // namespace norvane_domain::routing::gateway_execution
