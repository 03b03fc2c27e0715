/*
 * Maps the daemon's failure report between JSON and a small struct made of a phase from a closed
 * list, a free code and a retry flag. The phase travels as the word in the enum table, never as
 * its number.
 */
#pragma once

#include <cstdint>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"

// Why a request over a native connection's network path failed, as the daemon reports it. The desktop
// never creates or changes a report.
namespace norvane_domain::compute::network::failure {

namespace codec = json::codec;

// A new phase needs an enumerator and a table row. Reordering leaves the JSON unchanged, but
// whichever enumerator has the value 0 is what a default-constructed report holds.
enum class NativeNetworkFailurePhaseV1 : std::uint8_t {
  route_unavailable,
  proxy_connect,
  proxy_tls,
  proxy_auth,
  proxy_negotiation,
  upstream_connect,
  upstream_tls,
  upstream_auth,
  directory,
  inference,
  // An ordinary word of the list; nothing here marks it as the fallback for words that are not
  // listed.
  transport_unknown,
};
NORVANE_JSON_ENUM(NativeNetworkFailurePhaseV1, "NativeNetworkFailurePhaseV1", codec::EnumOptions{},
                  {NativeNetworkFailurePhaseV1::route_unavailable, "route_unavailable"},
                  {NativeNetworkFailurePhaseV1::proxy_connect, "proxy_connect"},
                  {NativeNetworkFailurePhaseV1::proxy_tls, "proxy_tls"},
                  {NativeNetworkFailurePhaseV1::proxy_auth, "proxy_auth"},
                  {NativeNetworkFailurePhaseV1::proxy_negotiation, "proxy_negotiation"},
                  {NativeNetworkFailurePhaseV1::upstream_connect, "upstream_connect"},
                  {NativeNetworkFailurePhaseV1::upstream_tls, "upstream_tls"},
                  {NativeNetworkFailurePhaseV1::upstream_auth, "upstream_auth"},
                  {NativeNetworkFailurePhaseV1::directory, "directory"},
                  {NativeNetworkFailurePhaseV1::inference, "inference"},
                  {NativeNetworkFailurePhaseV1::transport_unknown, "transport_unknown"});

struct NativeNetworkFailureV1 {
  // Starts as route_unavailable, the enumerator with value 0, so an unread report looks like a
  // real one.
  NativeNetworkFailurePhaseV1 phase{};
  std::string code;  // the daemon's own code, any text
  bool retryable = false;
};
// All three members are required: a missing "retryable" is not taken as false, although the struct
// starts with that value.
NORVANE_JSON_RECORD(NativeNetworkFailureV1, "NativeNetworkFailureV1", codec::object_only,
                    codec::field("phase", &NativeNetworkFailureV1::phase),
                    codec::field("code", &NativeNetworkFailureV1::code),
                    codec::field("retryable", &NativeNetworkFailureV1::retryable));

}  // namespace norvane_domain::compute::network::failure
