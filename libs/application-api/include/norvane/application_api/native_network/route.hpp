#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/network.hpp"
#include "norvane/domain/compute/network/failure.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// How the daemon would reach one connection's destination under a network policy. The desktop resolves no
// route: it reads the front end's request, hands it to the daemon unchanged and reads back the answer.
namespace norvane_application_api::native_network {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::compute::network::NativeNetworkModeV1;
using norvane_domain::compute::network::NativeNetworkPolicyV1;
using norvane_domain::compute::network::NativeNetworkRouteReasonV1;
using norvane_domain::compute::network::failure::NativeNetworkFailureV1;
using norvane_domain::compute::registry::UpstreamProtocol;

// ----- The connection whose route is previewed -----

// None of the members is checked: an empty URL, an unknown id or a zero revision goes to the daemon, which
// answers.
namespace preview_target {
// An endpoint URL not saved yet.
struct Draft {
  std::string endpoint_url;
  friend bool operator==(const Draft&, const Draft&) = default;
};
// A catalogue connection option, with the API dialect chosen for it.
struct Registered {
  std::string connection_option_id;
  UpstreamProtocol protocol{};
  friend bool operator==(const Registered&, const Registered&) = default;
};
// A saved source at the revision the caller last read; without a protocol the daemon takes the source's.
struct Saved {
  std::string source_id;
  std::uint64_t expected_source_revision = 0;
  std::optional<UpstreamProtocol> protocol;
  friend bool operator==(const Saved&, const Saved&) = default;
};
// A decision service at a revision of its configuration.
struct Decision {
  std::string id;
  std::uint64_t revision = 0;
  friend bool operator==(const Decision&, const Decision&) = default;
};
}  // namespace preview_target

struct NativeNetworkPreviewTargetV1
    : std::variant<preview_target::Draft, preview_target::Registered, preview_target::Saved,
                   preview_target::Decision> {
  using variant::variant;
  using Draft = preview_target::Draft;
  using Registered = preview_target::Registered;
  using Saved = preview_target::Saved;
  using Decision = preview_target::Decision;
};
NORVANE_JSON_UNION(
    NativeNetworkPreviewTargetV1, "NativeNetworkPreviewTargetV1", codec::internally_tagged("kind"),
    codec::fields<preview_target::Draft>("draft", field("endpoint_url", &preview_target::Draft::endpoint_url)),
    codec::fields<preview_target::Registered>(
        "registered", field("connection_option_id", &preview_target::Registered::connection_option_id),
        field("protocol", &preview_target::Registered::protocol)),
    codec::fields<preview_target::Saved>(
        "saved", field("source_id", &preview_target::Saved::source_id),
        field("expected_source_revision", &preview_target::Saved::expected_source_revision),
        field("protocol", &preview_target::Saved::protocol).write_null()),
    codec::fields<preview_target::Decision>("decision", field("id", &preview_target::Decision::id),
                                            field("revision", &preview_target::Decision::revision)));

// The payload of "PreviewNativeNetworkRouteV1". Without a policy the daemon takes the one already in effect
// for the target.
struct NativeNetworkRoutePreviewRequestV1 {
  NativeNetworkPreviewTargetV1 target;
  std::optional<NativeNetworkPolicyV1> policy;
  friend bool operator==(const NativeNetworkRoutePreviewRequestV1&, const NativeNetworkRoutePreviewRequestV1&) =
      default;
};
NORVANE_JSON_RECORD(NativeNetworkRoutePreviewRequestV1, "NativeNetworkRoutePreviewRequestV1", codec::strict,
                    field("target", &NativeNetworkRoutePreviewRequestV1::target),
                    field("policy", &NativeNetworkRoutePreviewRequestV1::policy).write_null());

// ----- The answer -----

enum class NativeNetworkRouteKindV1 : std::uint8_t { direct, proxy };
NORVANE_JSON_ENUM(NativeNetworkRouteKindV1, "NativeNetworkRouteKindV1", codec::EnumOptions{},
                  {NativeNetworkRouteKindV1::direct, "direct"}, {NativeNetworkRouteKindV1::proxy, "proxy"});

// One resolved route. Which of route, reason and failure come together is the daemon's; all six members are
// written, none as null. `state_revision` names the network state the route came from and is compared only
// by the front end, so any text is carried unchanged.
struct NativeNetworkRouteViewV1 {
  NativeNetworkModeV1 mode{};
  std::optional<NativeNetworkRouteKindV1> route;
  std::optional<NativeNetworkRouteReasonV1> reason;
  std::string destination;
  CanonicalDigest state_revision;
  std::optional<NativeNetworkFailureV1> failure;
};
NORVANE_JSON_RECORD(NativeNetworkRouteViewV1, "NativeNetworkRouteViewV1", codec::strict,
                    field("mode", &NativeNetworkRouteViewV1::mode),
                    field("route", &NativeNetworkRouteViewV1::route).write_null(),
                    field("reason", &NativeNetworkRouteViewV1::reason).write_null(),
                    field("destination", &NativeNetworkRouteViewV1::destination),
                    field("state_revision", &NativeNetworkRouteViewV1::state_revision),
                    field("failure", &NativeNetworkRouteViewV1::failure).write_null());

}  // namespace norvane_application_api::native_network
