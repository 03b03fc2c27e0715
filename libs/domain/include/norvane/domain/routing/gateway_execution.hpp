#pragma once

#include <string>
#include <variant>

#include "norvane/domain/json/codec/declare.hpp"

// How the gateway presents a connection's credential to the upstream endpoint. The desktop only carries
// the record between the daemon, stored plans and the front end; its written form feeds the digests of the
// records that hold it, so it is written exactly as declared here.
namespace norvane_domain::routing::gateway_execution {

namespace codec = json::codec;

struct Bearer {
  friend bool operator==(const Bearer&, const Bearer&) = default;
};
// The header name is held as given: no trimming, no change of case, the empty name included.
struct ApiKeyHeader {
  std::string header;
  friend bool operator==(const ApiKeyHeader&, const ApiKeyHeader&) = default;
};
struct None {
  friend bool operator==(const None&, const None&) = default;
};

// "bearer" and "none" drop whatever stands beside the tag; "api_key_header" refuses anything but "header".
struct GatewayAuthenticationSemanticsV1 : std::variant<Bearer, ApiKeyHeader, None> {
  using variant::variant;
};
NORVANE_JSON_UNION(GatewayAuthenticationSemanticsV1, "GatewayAuthenticationSemanticsV1",
                   codec::internally_tagged("kind"), codec::unit<Bearer>("bearer"),
                   codec::fields<ApiKeyHeader>("api_key_header",
                                               codec::field("header", &ApiKeyHeader::header)),
                   codec::unit<None>("none"));

}  // namespace norvane_domain::routing::gateway_execution
