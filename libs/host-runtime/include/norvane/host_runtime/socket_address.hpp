#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An IP socket address as the gateway's listen address travels between the desktop, the daemon and the
// host's files: "127.0.0.1:8080" or "[::1]:8080" ("[fe80::1%2]:8080" with a scope id).
namespace norvane_host_runtime::socket_address {

enum class Family : std::uint8_t { ipv4, ipv6 };

struct SocketAddress {
  Family family = Family::ipv4;
  // Network order; an IPv4 address uses the first four bytes, the rest stay zero.
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;
  // IPv6 only; never part of the text form except the scope id.
  std::uint32_t flow_info = 0;
  std::uint32_t scope_id = 0;

  static SocketAddress ipv4(std::array<std::uint8_t, 4> octets, std::uint16_t port);
  static SocketAddress ipv6(std::array<std::uint8_t, 16> octets, std::uint16_t port, std::uint32_t flow_info = 0,
                            std::uint32_t scope_id = 0);

  // The usual text form; none for anything else (a host name, a missing or out-of-range port, a bare
  // IPv6 address without brackets, surrounding white space).
  static std::optional<SocketAddress> parse(std::string_view text);
  std::string text() const;

  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

}  // namespace norvane_host_runtime::socket_address
