// Fuzzes the gateway's endpoint rules and the operational target built on them. Whatever the text, every
// rule answers without a crash or a leak. An accepted endpoint holds only bytes that no URL reader could
// take for something else (no escape, query, fragment, user information, white space or non-ASCII byte),
// the user-configured rule accepts whatever the other two accept, and a target built on an accepted
// endpoint is usable for its own runtime and gives itself back for its own request path.

#include <string>
#include <string_view>
#include <variant>

#include "engine.hpp"
#include "norvane/domain/routing/gateway_target.hpp"

namespace {

using namespace norvane_domain::routing::gateway_execution;

bool plain_endpoint_bytes(std::string_view uri) {
  for (char c : uri) {
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric && std::string_view("-._~/:[]+").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// A target for an accepted endpoint: usable for `runtime` with that endpoint, not for the other runtime,
// and its own request path gives it back unless it is the sidecar's, which is never rewritten.
void check_target(const GatewayOperationalTargetV1& target, ConnectorRuntimeKind runtime, ConnectorRuntimeKind other,
                  std::string_view endpoint) {
  const bool rewritable = !std::holds_alternative<ManagedSidecarLoopback>(target);
  if (!target.validate_for(runtime, endpoint)) norvane_fuzz::fail("a target is not usable for its own endpoint");
  if (target.validate_for(other, endpoint)) norvane_fuzz::fail("a target is usable for the other runtime");
  const auto path = target.request_path();
  if (!path || !path->starts_with('/')) norvane_fuzz::fail("an accepted endpoint has no request path");
  const auto again = target.for_protocol_path(*path);
  if (rewritable ? again != target : again.has_value()) norvane_fuzz::fail("a target's own path gives the wrong target");
}

bool run_one(std::string_view input) {
  const std::string uri(input);
  const bool executable = valid_executable_endpoint(uri);
  const bool loopback = valid_numeric_loopback_http(uri);
  const bool configured = valid_user_configured_native_endpoint(uri);
  if ((executable || loopback) && !configured) norvane_fuzz::fail("the user rule refuses an endpoint of the others");
  if (executable && !uri.starts_with("https://")) norvane_fuzz::fail("an executable endpoint is not https");
  if (loopback && !uri.starts_with("http://")) norvane_fuzz::fail("a loopback endpoint is not http");
  if (configured && !plain_endpoint_bytes(uri)) norvane_fuzz::fail("an accepted endpoint holds a byte outside the plain set");

  using enum ConnectorRuntimeKind;
  if (executable) check_target(RegisteredHttps{uri}, builtin_native, cpa_bridge, uri);
  if (configured) check_target(UserConfiguredNative{uri}, builtin_native, cpa_bridge, uri);
  if (loopback) check_target(ManagedSidecarLoopback{uri, 1, 1}, cpa_bridge, builtin_native, "");
  if (!loopback && GatewayOperationalTargetV1(ManagedSidecarLoopback{uri, 1, 1}).validate_for(cpa_bridge, uri)) {
    norvane_fuzz::fail("a managed target is usable on a refused endpoint");
  }
  if (!configured && GatewayOperationalTargetV1(UserConfiguredNative{uri}).validate_for(builtin_native, uri)) {
    norvane_fuzz::fail("a user-configured target is usable on a refused endpoint");
  }
  // Rewriting a registered target keeps it executable.
  if (executable) {
    const auto rewritten = GatewayOperationalTargetV1(RegisteredHttps{uri}).for_protocol_path("/v1/chat/completions");
    if (!rewritten || !valid_executable_endpoint(rewritten->uri())) {
      norvane_fuzz::fail("a registered target cannot be rewritten to a plain path");
    }
  }
  return configured;
}

}  // namespace

int main(int argc, char** argv) {
  norvane_fuzz::Tuning tuning;
  tuning.max_size = 320;
  tuning.dictionary = {"https://", "http://", "HTTPS://", "/", "//", ":", "::", "[", "]", "]:", "@", ".", "..",
                       "%", "%2e", "?", "#", "\\", "+", "-", "~", "_", ":8080", ":0", ":65535", ":65536", ":+80",
                       "127.0.0.1", "127.0.0.01", "10.0.0.1", "::1", "0:0:0:0:0:0:0:1", "::ffff:", "fe80::1",
                       "%25eth0", "localhost", "api.example.com", "/v1/chat/completions", "\t", " ", "\xC2\xA0",
                       "\xC3\xBC", std::string(63, 'a'), std::string(64, 'a')};
  return norvane_fuzz::run_command_line(argc, argv, run_one, tuning);
}
