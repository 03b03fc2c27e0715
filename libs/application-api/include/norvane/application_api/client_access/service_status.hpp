#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The daemon's account of itself to a client, and the two small records it shares with the plan status.
// These readers refuse members they do not know: a daemon that adds one breaks the decoding on purpose.
namespace norvane_application_api::client_access {

namespace codec = norvane_domain::json::codec;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::RevisionSetV1;

// The client never branches on it; it is carried to the front end.
enum class ClientGatewayStateV1 : unsigned char { not_composed, empty, no_new_calls, ready, unavailable };
NORVANE_JSON_ENUM(ClientGatewayStateV1, "ClientGatewayStateV1", codec::EnumOptions{},
                  {ClientGatewayStateV1::not_composed, "not_composed"}, {ClientGatewayStateV1::empty, "empty"},
                  {ClientGatewayStateV1::no_new_calls, "no_new_calls"}, {ClientGatewayStateV1::ready, "ready"},
                  {ClientGatewayStateV1::unavailable, "unavailable"});

struct PublicationIdentityViewV1 {
  std::uint64_t revision = 0;
  // Kept byte for byte as received: comparisons of publications are byte comparisons.
  CanonicalDigest digest;
  friend bool operator==(const PublicationIdentityViewV1&, const PublicationIdentityViewV1&) = default;
};
NORVANE_JSON_RECORD(PublicationIdentityViewV1, "PublicationIdentityViewV1", codec::strict,
                    codec::field("revision", &PublicationIdentityViewV1::revision),
                    codec::field("digest", &PublicationIdentityViewV1::digest));

struct ClientServiceStatusV1 {
  std::string schema;
  std::string daemon_role;
  bool recovery_ready = false;
  bool mutation_available = false;
  ClientGatewayStateV1 gateway = ClientGatewayStateV1::not_composed;
  std::optional<PublicationIdentityViewV1> active_publication;
  RevisionSetV1 revisions;
};
NORVANE_JSON_RECORD(ClientServiceStatusV1, "ClientServiceStatusV1", codec::strict,
                    codec::field("schema", &ClientServiceStatusV1::schema),
                    codec::field("daemon_role", &ClientServiceStatusV1::daemon_role),
                    codec::field("recovery_ready", &ClientServiceStatusV1::recovery_ready),
                    codec::field("mutation_available", &ClientServiceStatusV1::mutation_available),
                    codec::field("gateway", &ClientServiceStatusV1::gateway),
                    codec::field("active_publication", &ClientServiceStatusV1::active_publication).write_null(),
                    codec::field("revisions", &ClientServiceStatusV1::revisions));

// Whether two statuses describe the same product state: revisions, publication and the two readiness
// flags. The schema, the role and the gateway's state take no part, so a gateway that merely changes its
// state does not invalidate a read made across it.
bool same_service_state(const ClientServiceStatusV1& earlier, const ClientServiceStatusV1& later);

// Whether a launch that read `earlier` before and `later` after its other reads may go on: both statuses
// ready for recovery and open for changes, with the same revisions and publication.
bool fit_for_launch(const ClientServiceStatusV1& earlier, const ClientServiceStatusV1& later);

}  // namespace norvane_application_api::client_access
