#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"

// The records exchanged with the daemon before and with each request: the two hellos, the request frame and
// the grant a protected request carries.
namespace norvane_application_api::protocol {

namespace json = norvane_domain::json;
namespace codec = norvane_domain::json::codec;
using norvane_domain::change::SchemaVersion;

// The control protocol's version, and the machine record version, this client speaks.
inline constexpr SchemaVersion control_schema_version{2, 0};

// Sent first on every connection. Written only.
struct ClientHelloV1 {
  SchemaVersion api_version = control_schema_version;
  SchemaVersion machine_schema_version = control_schema_version;
  std::string client_name;
  std::string client_version;
};
NORVANE_JSON_RECORD(ClientHelloV1, "ClientHelloV1", codec::strict,
                    codec::field("api_version", &ClientHelloV1::api_version),
                    codec::field("machine_schema_version", &ClientHelloV1::machine_schema_version),
                    codec::field("client_name", &ClientHelloV1::client_name),
                    codec::field("client_version", &ClientHelloV1::client_version));

// The daemon's answer to the client hello. Read only, from one received line.
struct ServerHelloV1 {
  SchemaVersion api_version;
  SchemaVersion machine_schema_version;
  std::string daemon_version;
  std::string release_version;
  // Feature words the daemon offers, such as "local-control-v2"; may be empty.
  std::vector<std::string> capabilities;
};
NORVANE_JSON_RECORD(ServerHelloV1, "ServerHelloV1", codec::strict,
                    codec::field("api_version", &ServerHelloV1::api_version),
                    codec::field("machine_schema_version", &ServerHelloV1::machine_schema_version),
                    codec::field("daemon_version", &ServerHelloV1::daemon_version),
                    codec::field("release_version", &ServerHelloV1::release_version),
                    codec::field("capabilities", &ServerHelloV1::capabilities));

// Reads a server hello from one received line (without its terminator): a member given twice, a member of
// another name, nesting past the control frame depth or anything but white space after the value is refused.
codec::Result<ServerHelloV1> read_server_hello(std::string_view line);

// Whom a grant or a submitted operation names. Written only.
enum class PrincipalKind : unsigned char { interactive_user, desktop, skill, sealed_collaboration };
NORVANE_JSON_ENUM(PrincipalKind, "PrincipalKind", codec::EnumOptions{},
                  {PrincipalKind::interactive_user, "interactive_user"}, {PrincipalKind::desktop, "desktop"},
                  {PrincipalKind::skill, "skill"},
                  {PrincipalKind::sealed_collaboration, "sealed_collaboration"});

// The grant that authorises one protected operation. Written only. The capability is a credential: it is
// never logged, and every copy of it is wiped when released.
struct ProtectedClientGrantV2 {
  PrincipalKind principal_kind = PrincipalKind::interactive_user;
  SecretText capability;
};
NORVANE_JSON_RECORD(ProtectedClientGrantV2, "ProtectedClientGrantV2", codec::strict,
                    codec::field("principal_kind", &ProtectedClientGrantV2::principal_kind),
                    codec::field("capability", &ProtectedClientGrantV2::capability));

// The request of every daemon call. Written only.
struct LocalControlWireRequestV2 {
  SchemaVersion schema_version = control_schema_version;
  // Chosen by the caller for this one call; the reply must echo it byte for byte.
  std::string request_id;
  // The daemon operation's name, such as "GetAgentPlanStatus".
  std::string operation_id;
  // The operation's request record, written unchanged.
  json::Value payload;
  std::optional<ProtectedClientGrantV2> protected_grant;
};
NORVANE_JSON_RECORD(LocalControlWireRequestV2, "LocalControlWireRequestV2", codec::strict,
                    codec::field("schema_version", &LocalControlWireRequestV2::schema_version),
                    codec::field("request_id", &LocalControlWireRequestV2::request_id),
                    codec::field("operation_id", &LocalControlWireRequestV2::operation_id),
                    codec::field("payload", &LocalControlWireRequestV2::payload),
                    codec::field("protected_grant", &LocalControlWireRequestV2::protected_grant)
                        .omit_none()
                        .omissible_at_end());

}  // namespace norvane_application_api::protocol
