#include "norvane/host_runtime/socket_address.hpp"

#include <gtest/gtest.h>

namespace norvane_host_runtime::socket_address {
namespace {

TEST(SocketAddressTest, ReadsAndWritesTheUsualTextForms) {
  struct Case {
    const char* text;
    SocketAddress address;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", SocketAddress::ipv4({127, 0, 0, 1}, 8080)},
      {"0.0.0.0:0", SocketAddress::ipv4({0, 0, 0, 0}, 0)},
      {"[::1]:65535", SocketAddress::ipv6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 65535)},
      {"[fe80::1%3]:443", SocketAddress::ipv6({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 443, 0, 3)},
  };
  for (const Case& entry : cases) {
    auto parsed = SocketAddress::parse(entry.text);
    ASSERT_TRUE(parsed.has_value()) << entry.text;
    EXPECT_EQ(*parsed, entry.address) << entry.text;
    EXPECT_EQ(parsed->text(), entry.text);
  }
}

TEST(SocketAddressTest, RefusesWhatIsNoSocketAddress) {
  for (const char* text : {"", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:+80",
                           "localhost:80", "::1:80", "[::1]", "[::1:80", "[127.0.0.1]:80", " 127.0.0.1:80",
                           "127.0.0.1:80 ", "1.2.3:80", "[fe80::1%x]:80"}) {
    EXPECT_FALSE(SocketAddress::parse(text).has_value()) << text;
  }
}

TEST(SocketAddressTest, FlowInformationTakesPartInEquality) {
  auto plain = SocketAddress::ipv6({}, 80);
  EXPECT_NE(plain, SocketAddress::ipv6({}, 80, 7));
  EXPECT_NE(plain, SocketAddress::ipv6({}, 81));
}

}  // namespace
}  // namespace norvane_host_runtime::socket_address
