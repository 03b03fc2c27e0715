#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "norvane/domain/json/codec/declare.hpp"

// The network policy of a native compute source. The daemon stores and applies policies and chooses
// routes; the desktop carries the texts byte for byte and never parses the proxy address or the bypass
// list.
namespace norvane_domain::compute::network {

namespace codec = json::codec;

// No proxy.
struct Direct {
  friend bool operator==(const Direct&, const Direct&) = default;
};
// The proxy settings of the daemon's own environment.
struct Inherit {
  friend bool operator==(const Inherit&, const Inherit&) = default;
};
// The proxy the user named. `no_proxy` is one text, as typed; the empty text bypasses loopback only.
struct Manual {
  std::string proxy_url;
  std::string no_proxy;
  friend bool operator==(const Manual&, const Manual&) = default;
};

// Each mode reads as a record of exactly its own members, so "direct" and "inherit" refuse anything beside
// the tag instead of dropping it: they are declared with an empty member list, not as unit variants.
struct NativeNetworkPolicyV1 : std::variant<Direct, Inherit, Manual> {
  using variant::variant;
};
NORVANE_JSON_UNION(NativeNetworkPolicyV1, "NativeNetworkPolicyV1", codec::object_tagged("mode"),
                   codec::fields<Direct>("direct"), codec::fields<Inherit>("inherit"),
                   codec::fields<Manual>("manual", codec::field("proxy_url", &Manual::proxy_url),
                                         codec::field("no_proxy", &Manual::no_proxy).or_default()));

// The mode alone, where a record reports the mode that applied.
enum class NativeNetworkModeV1 : std::uint8_t { direct, inherit, manual };
NORVANE_JSON_ENUM(NativeNetworkModeV1, "NativeNetworkModeV1", codec::EnumOptions{},
                  {NativeNetworkModeV1::direct, "direct"}, {NativeNetworkModeV1::inherit, "inherit"},
                  {NativeNetworkModeV1::manual, "manual"});

// Why the daemon chose the route it reports.
enum class NativeNetworkRouteReasonV1 : std::uint8_t {
  policy_direct,
  loopback,
  bypass_matched,
  no_proxy_configured,
  selected_proxy,
};
NORVANE_JSON_ENUM(NativeNetworkRouteReasonV1, "NativeNetworkRouteReasonV1", codec::EnumOptions{},
                  {NativeNetworkRouteReasonV1::policy_direct, "policy_direct"},
                  {NativeNetworkRouteReasonV1::loopback, "loopback"},
                  {NativeNetworkRouteReasonV1::bypass_matched, "bypass_matched"},
                  {NativeNetworkRouteReasonV1::no_proxy_configured, "no_proxy_configured"},
                  {NativeNetworkRouteReasonV1::selected_proxy, "selected_proxy"});

}  // namespace norvane_domain::compute::network
