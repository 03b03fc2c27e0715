#include "norvane/domain/routing/gateway_target.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing::gateway_execution {
namespace {

using testing::check_buffered_rows;
using testing::check_text_rows;
using testing::check_value_rows;
using testing::repeated;

struct EndpointCase {
  std::string uri;
  bool valid;
};

// Labels joined by "." making an authority of exactly `size` bytes (at least 5).
std::string endpoint_host_of_size(std::size_t size) {
  std::string host;
  while (host.size() + 64 < size) host += repeated("a", 63) + ".";
  return host + repeated("b", size - host.size());
}

TEST(ExecutableEndpoint, Grammar) {
  const EndpointCase cases[] = {
      {"https://api.example.com/v1/chat/completions", true},
      {"https://a-b.example.com/v1", true},
      {"https://localhost/v1", true},
      {"https://api.example.com/v1~a_b-c.d/Z9", true},
      {"https://api.example.com/a//b", true},
      {"https://api.example.com/v1/./x", true},
      {"https://api.example.com/v1/", true},
      {"https://" + repeated("a", 63) + ".com/v1", true},
      {"https://" + endpoint_host_of_size(253) + "/v1", true},
      // Scheme
      {"http://api.example.com/v1/chat/completions", false},
      {"HTTPS://api.example.com/v1", false},
      {"Https://api.example.com/v1", false},
      {" https://api.example.com/v1", false},
      {"https:/api.example.com/v1", false},
      // Host
      {"https://API.example.com/v1", false},
      {"https://api.Example.com/v1", false},
      {"https://api.example.com:443/v1", false},
      {"https://api.example.com:/v1", false},
      {"https://user@api.example.com/v1", false},
      {"https://api.example.com./v1", false},
      {"https://api..example.com/v1", false},
      {"https://.example.com/v1", false},
      {"https://-api.example.com/v1", false},
      {"https://api-.example.com/v1", false},
      {"https://api_x.example.com/v1", false},
      {"https://[::1]/v1", false},
      {"https://" + repeated("a", 64) + ".com/v1", false},
      {"https://" + endpoint_host_of_size(254) + "/v1", false},
      {"https:///v1", false},
      {"https://api.ex%61mple.com/v1", false},
      {"https://api.ex\xC3\xA4mple.com/v1", false},
      {"https://api example.com/v1", false},
      // Path
      {"https://api.example.com", false},
      {"https://api.example.com/", false},
      {"https://api.example.com//x", false},
      {"https://api.example.com/v1?x=1", false},
      {"https://api.example.com/v1?", false},
      {"https://api.example.com/v1#top", false},
      {"https://api.example.com/v1/%2e%2e/x", false},
      {"https://api.example.com/v1/../x", false},
      {"https://api.example.com/a..b", false},
      {"https://api.example.com/v1\\x", false},
      {"https://api.example.com/v1 x", false},
      {"https://api.example.com/v1/\xC3\xBC", false},
      {std::string("https://api.example.com/v1\0x", 28), false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_executable_endpoint(c.uri), c.valid) << c.uri;
}

TEST(NumericLoopbackEndpoint, Grammar) {
  const EndpointCase cases[] = {
      {"http://127.0.0.1:8080/v1/messages", true},
      {"http://127.255.3.4:1/v1", true},
      {"http://127.0.0.1:65535/v1", true},
      {"http://127.0.0.1:+8080/v1", true},
      {"http://127.0.0.1:0008080/v1", true},
      {"http://127.0.0.1:8080/a//b", true},
      {"http://[::1]:8080/v1", true},
      {"http://[0:0:0:0:0:0:0:1]:8080/v1", true},
      {"http://[0000:0000:0000:0000:0000:0000:0000:0001]:8080/v1", true},
      {"http://[0::0:1]:8080/v1", true},
      {"http://[::0.0.0.1]:8080/v1", true},
      {"http://[0:0:0:0:0:0:0.0.0.1]:8080/v1", true},
      // Port
      {"http://127.0.0.1/v1", false},
      {"http://127.0.0.1:/v1", false},
      {"http://127.0.0.1:0/v1", false},
      {"http://127.0.0.1:000/v1", false},
      {"http://127.0.0.1:65536/v1", false},
      {"http://127.0.0.1:99999999999999999999999/v1", false},
      {"http://127.0.0.1:+/v1", false},
      {"http://127.0.0.1:-80/v1", false},
      {"http://127.0.0.1:8080:80/v1", false},
      {"http://127.0.0.1:80a/v1", false},
      {"http://[::1]/v1", false},
      {"http://[::1]:/v1", false},
      {"http://[::1]:0/v1", false},
      {"http://[::1]:65536/v1", false},
      {"http://[::1]8080/v1", false},
      // Address
      {"http://localhost:8080/v1", false},
      {"http://128.0.0.1:8080/v1", false},
      {"http://10.0.0.1:8080/v1", false},
      {"http://0.0.0.0:8080/v1", false},
      {"http://127.0.0.01:8080/v1", false},
      {"http://0127.0.0.1:8080/v1", false},
      {"http://127.1:8080/v1", false},
      {"http://2130706433:8080/v1", false},
      {"http://0x7f.0.0.1:8080/v1", false},
      {"http://127.0.0.1.:8080/v1", false},
      {"http://127.0.0.256:8080/v1", false},
      {"http://[::2]:8080/v1", false},
      {"http://[::]:8080/v1", false},
      {"http://[::ffff:127.0.0.1]:8080/v1", false},
      {"http://[1::1]:8080/v1", false},
      {"http://[::1%25lo]:8080/v1", false},
      {"http://[::1]]:8080/v1", false},
      {"http://::1:8080/v1", false},
      {"http://user@127.0.0.1:8080/v1", false},
      {"http://:8080/v1", false},
      // Scheme and path
      {"https://127.0.0.1:8080/v1", false},
      {"HTTP://127.0.0.1:8080/v1", false},
      {"http://127.0.0.1:8080", false},
      {"http://127.0.0.1:8080/", false},
      {"http://127.0.0.1:8080//v1", false},
      {"http://127.0.0.1:8080/v1?x", false},
      {"http://127.0.0.1:8080/v1#x", false},
      {"http://127.0.0.1:8080/a..b", false},
      {"http://127.0.0.1:8080/v1%20", false},
      {"http://127.0.0.1:8080/v1\\x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_numeric_loopback_http(c.uri), c.valid) << c.uri;
}

TEST(UserConfiguredEndpoint, Grammar) {
  const EndpointCase cases[] = {
      {"http://models.lan:8080/v1", true},
      {"http://models.lan/v1", true},
      {"https://models.lan:8443/v1", true},
      {"http://192.168.1.20:11434/v1", true},
      {"http://0.0.0.0/v1", true},
      {"http://[fe80::1]:8080/v1", true},
      {"http://[fe80::1]/v1", true},
      {"http://[FE80::A]/v1", true},
      {"http://[::1]/v1", true},
      {"http://models.lan:+8080/v1", true},
      {"http://models.lan:08080/v1", true},
      {"http://models.lan:8080/v1/", true},
      {"http://models.lan:8080/a..b/c.d", true},
      {"http://" + endpoint_host_of_size(253) + "/v1", true},
      // Accepted through the other two rules, whose paths may hold "//" and "." pieces.
      {"https://api.example.com/a//b", true},
      {"https://api.example.com/a/./b", true},
      {"http://127.0.0.1:8080/a//b", true},
      {"http://[::1]:8080/./v1", true},
      // Host and port
      {"http://:8080/v1", false},
      {"http:///v1", false},
      {"http://1.2.3:8080/v1", false},
      {"http://1.2.3/v1", false},
      {"http://010.0.0.1/v1", false},
      {"http://256.1.1.1/v1", false},
      {"http://.../v1", false},
      {"http://a:b:8080/v1", false},
      {"http://fe80::1/v1", false},
      {"http://models.lan:/v1", false},
      {"http://models.lan:0/v1", false},
      {"http://models.lan:65536/v1", false},
      {"http://models.lan:http/v1", false},
      {"http://Models.lan/v1", false},
      {"http://models.lan./v1", false},
      {"http://models..lan/v1", false},
      {"http://-models.lan/v1", false},
      {"http://models_1.lan/v1", false},
      {"http://user@models.lan/v1", false},
      {"http://user:pw@models.lan/v1", false},
      {"http://models lan/v1", false},
      {"http://models.lan\t/v1", false},
      {"http://models\xC2\xA0lan/v1", false},
      {"http://[fe80::1/v1", false},
      {"http://[fe80::1]x/v1", false},
      {"http://[fe80::1]:/v1", false},
      {"http://[fe80::1]:0/v1", false},
      {"http://[fe80::1%25eth0]:8080/v1", false},
      {"http://[models.lan]/v1", false},
      {"http://[]/v1", false},
      {"http://" + endpoint_host_of_size(254) + "/v1", false},
      {"https://api.example.com:8443/a//b", false},
      // Scheme
      {"ftp://models.lan/v1", false},
      {"HTTP://models.lan/v1", false},
      {"http:models.lan/v1", false},
      {"https://models.lan", false},
      // Path
      {"http://models.lan:8080/", false},
      {"http://models.lan:8080//v1", false},
      {"http://models.lan:8080/a//b", false},
      {"http://models.lan:8080/v1%20", false},
      {"http://models.lan:8080/v1\\x", false},
      {"http://models.lan:8080/v1?x", false},
      {"http://models.lan:8080/v1#x", false},
      {"http://models.lan:8080/./v1", false},
      {"http://models.lan:8080/v1/..", false},
      {"http://models.lan:8080/v1/./", false},
      {"http://models.lan:8080/a/../b", false},
      {"http://models.lan:8080/v1 x", false},
      {"http://models.lan:8080/v1/\xC3\xBC", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_user_configured_native_endpoint(c.uri), c.valid) << c.uri;
}

// The IPv6 literal grammar, seen through the bracketed host of a user-configured endpoint (any address)
// and of a loopback endpoint (::1 only).
TEST(EndpointIpv6Literal, Grammar) {
  const struct {
    std::string_view address;
    bool valid;
    bool loopback;
  } cases[] = {
      {"::", true, false},
      {"::1", true, true},
      {"1::", true, false},
      {"1:2:3:4:5:6:7:8", true, false},
      {"1:2:3:4:5:6::8", true, false},
      {"1:2:3:4:5:6:7::", true, false},
      {"::2:3:4:5:6:7:8", true, false},
      {"1::8", true, false},
      {"abcd:EF01:0:0::ffff", true, false},
      {"::ffff:10.0.0.1", true, false},
      {"1:2:3:4:5:6:1.2.3.4", true, false},
      {"::0:0:0:1", true, true},
      {"0:0::1", true, true},
      {"0:0:0:0:0:0:0:1", true, true},
      {"", false, false},
      {":", false, false},
      {":::", false, false},
      {"::::", false, false},
      {"1:::2", false, false},
      {"1::2::3", false, false},
      {":1::", false, false},
      {"1::2:", false, false},
      {":1:2:3:4:5:6:7", false, false},
      {"1:2:3:4:5:6:7", false, false},
      {"1:2:3:4:5:6:7:8:9", false, false},
      {"1:2:3:4:5:6:7:8::", false, false},
      {"::1:2:3:4:5:6:7:8", false, false},
      {"1:2:3:4::5:6:7:8", false, false},
      {"12345::", false, false},
      {"00001::1", false, false},
      {"g::1", false, false},
      {"::1.2.3.4:5", false, false},
      {"1.2.3.4::", false, false},
      {"::1.2.3", false, false},
      {"::01.2.3.4", false, false},
      {"::1.2.3.256", false, false},
      {"1:2:3:4:5:6:7:1.2.3.4", false, false},
      {"1:2:3:4:5:6:7:8.1.2.3", false, false},
      {"::+1", false, false},
      {"::1 ", false, false},
  };
  for (const auto& c : cases) {
    const std::string address(c.address);
    EXPECT_EQ(valid_user_configured_native_endpoint("http://[" + address + "]/v1"), c.valid) << address;
    EXPECT_EQ(valid_numeric_loopback_http("http://[" + address + "]:80/v1"), c.loopback) << address;
  }
}

TEST(GatewayOperationalTarget, RequestPath) {
  const struct {
    GatewayOperationalTargetV1 target;
    std::optional<std::string_view> path;
  } cases[] = {
      {RegisteredHttps{"https://api.example.com/v1/responses"}, "/v1/responses"},
      {RegisteredHttps{"https://api.example.com/v1/x?q=1#f"}, "/v1/x?q=1#f"},
      {RegisteredHttps{"https://api.example.com/"}, "/"},
      {RegisteredHttps{"https:///v1"}, "/v1"},
      {UserConfiguredNative{"ftp://a/b://c/d"}, "/b://c/d"},
      {ManagedSidecarLoopback{"http://127.0.0.1:8317/v1/messages", 1, 1}, "/v1/messages"},
      {RegisteredHttps{"https://api.example.com"}, std::nullopt},
      {RegisteredHttps{"https://api.example.com?q=/x"}, "/x"},
      {UserConfiguredNative{"api.example.com/v1"}, std::nullopt},
      {UserConfiguredNative{"https:/api.example.com/v1"}, std::nullopt},
      {ManagedSidecarLoopback{"", 1, 1}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.target.request_path(), c.path) << c.target.uri();
  // A view into the target's own text.
  const GatewayOperationalTargetV1 target = RegisteredHttps{"https://api.example.com/v1"};
  EXPECT_EQ(target.request_path()->data(), target.uri().data() + 23);
}

TEST(GatewayOperationalTarget, ForProtocolPath) {
  const GatewayOperationalTargetV1 registered = RegisteredHttps{"https://api.example.com/v1/responses"};
  const GatewayOperationalTargetV1 configured = UserConfiguredNative{"http://models.lan:8080/v1/messages"};
  const struct {
    GatewayOperationalTargetV1 target;
    std::string_view path;
    std::optional<GatewayOperationalTargetV1> expected;
  } cases[] = {
      {registered, "/v1/chat/completions", RegisteredHttps{"https://api.example.com/v1/chat/completions"}},
      {registered, "/v1/responses", registered},
      {registered, "/v1//x", RegisteredHttps{"https://api.example.com/v1//x"}},
      // Glued straight onto the host, standing or falling by the executable rule.
      {registered, "x/y", RegisteredHttps{"https://api.example.comx/y"}},
      {registered, "messages", std::nullopt},
      {registered, "", std::nullopt},
      {registered, "/", std::nullopt},
      {registered, "//x", std::nullopt},
      {registered, "/v1?x", std::nullopt},
      {registered, "/v1/../x", std::nullopt},
      {registered, ":8443/v1", std::nullopt},
      {RegisteredHttps{"https://api.example.com/v1?x"}, "/v1", std::nullopt},
      {RegisteredHttps{"http://api.example.com/v1"}, "/v1", std::nullopt},
      {RegisteredHttps{"https://api.example.com"}, "/v1", std::nullopt},
      {configured, "/v1/messages", configured},
      {configured, "/v1/chat/completions", std::nullopt},
      {configured, "/V1/messages", std::nullopt},
      {configured, "v1/messages", std::nullopt},
      {UserConfiguredNative{"not a uri/v1"}, "/v1", std::nullopt},
      {UserConfiguredNative{"http://a:b:c://x/v1?q"}, "//x/v1?q", UserConfiguredNative{"http://a:b:c://x/v1?q"}},
      {UserConfiguredNative{"http://a:b:c://x/v1?q"}, "/v1?q", std::nullopt},
      {ManagedSidecarLoopback{"http://127.0.0.1:8317/v1", 1, 1}, "/v1", std::nullopt},
      {ManagedSidecarLoopback{"http://127.0.0.1:8317/v1", 1, 1}, "/v2", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.target.for_protocol_path(c.path), c.expected) << c.target.uri() << " " << c.path;
  }
}

TEST(GatewayOperationalTarget, ValidateFor) {
  using enum ConnectorRuntimeKind;
  const std::string executable = "https://api.example.com/v1/chat/completions";
  const std::string configured = "http://models.lan:8080/v1";
  const std::string loopback = "http://127.0.0.1:8317/v1/messages";
  const struct {
    GatewayOperationalTargetV1 target;
    ConnectorRuntimeKind runtime;
    std::string endpoint;
    bool usable;
  } cases[] = {
      {RegisteredHttps{executable}, builtin_native, executable, true},
      {RegisteredHttps{executable}, cpa_bridge, executable, false},
      {RegisteredHttps{executable}, builtin_native, "https://api.example.com/v1/responses", false},
      {RegisteredHttps{executable}, builtin_native, executable + "/", false},
      // The endpoint must be executable itself, not merely equal.
      {RegisteredHttps{configured}, builtin_native, configured, false},
      {RegisteredHttps{loopback}, builtin_native, loopback, false},
      {UserConfiguredNative{configured}, builtin_native, configured, true},
      {UserConfiguredNative{executable}, builtin_native, executable, true},
      {UserConfiguredNative{loopback}, builtin_native, loopback, true},
      {UserConfiguredNative{configured}, cpa_bridge, configured, false},
      {UserConfiguredNative{"http://models.lan:8080/V1"}, builtin_native, configured, false},
      {UserConfiguredNative{"http://MODELS.lan:8080/v1"}, builtin_native, "http://MODELS.lan:8080/v1", false},
      {UserConfiguredNative{"http://models.lan:8080/a//b"}, builtin_native, "http://models.lan:8080/a//b", false},
      {ManagedSidecarLoopback{loopback, 1, 1}, cpa_bridge, loopback, true},
      {ManagedSidecarLoopback{loopback, 7, 18446744073709551615ULL}, cpa_bridge, "anything else", true},
      {ManagedSidecarLoopback{loopback, 1, 1}, cpa_bridge, "", true},
      {ManagedSidecarLoopback{"http://[::1]:8317/v1", 1, 1}, cpa_bridge, "", true},
      {ManagedSidecarLoopback{loopback, 1, 1}, builtin_native, loopback, false},
      {ManagedSidecarLoopback{loopback, 0, 1}, cpa_bridge, loopback, false},
      {ManagedSidecarLoopback{loopback, 1, 0}, cpa_bridge, loopback, false},
      {ManagedSidecarLoopback{"http://localhost:8317/v1", 1, 1}, cpa_bridge, "http://localhost:8317/v1", false},
      {ManagedSidecarLoopback{executable, 1, 1}, cpa_bridge, executable, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.target.validate_for(c.runtime, c.endpoint), c.usable)
        << c.target.uri() << " " << json::codec::Codec<ConnectorRuntimeKind>::text(c.runtime) << " " << c.endpoint;
  }
}

TEST(GatewayOperationalTarget, ObjectForm) {
  check_value_rows<GatewayOperationalTargetV1>({
      {R"({"kind":"registered_https","uri":"https://api.example.com/v1"})",
       R"({"kind":"registered_https","uri":"https://api.example.com/v1"})"},
      {R"({"uri":"","kind":"user_configured_native"})", R"({"kind":"user_configured_native","uri":""})"},
      {R"({"target_epoch":2,"uri":"u","kind":"managed_cpa_loopback","runtime_epoch":0})",
       R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":0,"target_epoch":2})"},
      {R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":18446744073709551615,"target_epoch":1})",
       R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":18446744073709551615,"target_epoch":1})"},
      {R"({"kind":"registered_https"})", "error: missing field `uri`"},
      {R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":1})", "error: missing field `target_epoch`"},
      {R"({"kind":"registered_https","uri":"u","runtime_epoch":1})",
       "error: unknown field `runtime_epoch`, expected `uri`"},
      {R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":1,"target_epoch":1,"x":null})",
       "error: unknown field `x`, expected one of `uri`, `runtime_epoch`, `target_epoch`"},
      {R"({"kind":"registered_https","uri":null})", "error: invalid type: null, expected a string"},
      {R"({"kind":"registered_https","uri":1})", "error: invalid type: integer `1`, expected a string"},
      {R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":-1,"target_epoch":1})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":1.0,"target_epoch":1})",
       "error: invalid type: floating point `1.0`, expected u64"},
      {R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":1e3,"target_epoch":1})",
       "error: invalid type: floating point `1000.0`, expected u64"},
      {R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":18446744073709551616,"target_epoch":1})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":1,"target_epoch":"1"})",
       "error: invalid type: string \"1\", expected u64"},
      {R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":1,"target_epoch":null})",
       "error: invalid type: null, expected u64"},
      {R"({"kind":"Registered_https","uri":"u"})",
       "error: unknown variant `Registered_https`, expected one of `registered_https`, `user_configured_native`, "
       "`managed_cpa_loopback`"},
      {R"({"uri":"u"})", "error: missing field `kind`"},
      {R"("registered_https")",
       "error: invalid type: string \"registered_https\", expected internally tagged enum GatewayOperationalTargetV1"},
      {"null", "error: invalid type: null, expected internally tagged enum GatewayOperationalTargetV1"},
  });
  check_text_rows<GatewayOperationalTargetV1>({
      {R"({"kind":"registered_https","kind":"registered_https","uri":"u"})", "error: duplicate field `kind`"},
      {R"({"kind":"registered_https","uri":"u","uri":"u"})", "error: duplicate field `uri`"},
  });
}

TEST(GatewayOperationalTarget, ArrayForm) {
  check_value_rows<GatewayOperationalTargetV1>({
      {R"(["registered_https","https://api.example.com/v1"])",
       R"({"kind":"registered_https","uri":"https://api.example.com/v1"})"},
      {R"(["user_configured_native","u"])", R"({"kind":"user_configured_native","uri":"u"})"},
      {R"(["managed_cpa_loopback","u",1,2])",
       R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":1,"target_epoch":2})"},
      {R"(["managed_cpa_loopback","u",1])",
       "error: invalid length 2, expected struct variant GatewayOperationalTargetV1::ManagedCpaLoopback with 3 "
       "elements"},
      {R"(["registered_https","u","v"])", "error: invalid length 2, expected 1 element in sequence"},
      {R"(["u","registered_https"])",
       "error: unknown variant `u`, expected one of `registered_https`, `user_configured_native`, "
       "`managed_cpa_loopback`"},
      {"[]", "error: missing field `kind`"},
  });
  check_buffered_rows<GatewayOperationalTargetV1>({
      {R"([2,"u",1,2])", R"({"kind":"managed_cpa_loopback","uri":"u","runtime_epoch":1,"target_epoch":2})"},
      {R"({"kind":"registered_https","uri":"u"})", R"({"kind":"registered_https","uri":"u"})"},
  });
}

}  // namespace
}  // namespace norvane_domain::routing::gateway_execution
