/*
 * Converts socket addresses between text and a value tagged with its family, in the forms
 * "a.b.c.d:port" and "[v6%scope]:port". parse splits off the port, picks the family by the opening
 * bracket and hands the raw octets to ipv4 or ipv6; text goes the other way. Both families share
 * one address array, of which IPv4 fills the first four bytes.
 */
#include "norvane/host_runtime/socket_address.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace norvane_host_runtime::socket_address {

namespace {

template <class Number>
std::optional<Number> decimal(std::string_view text) {
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Leading zeros pass, so "0080" gives 80, while 65536 for a 16-bit port ends here with an
  // out-of-range error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

SocketAddress SocketAddress::ipv4(std::array<std::uint8_t, 4> octets, std::uint16_t port) {
  SocketAddress result;
  result.family = Family::ipv4;
  std::copy(octets.begin(), octets.end(), result.address.begin());
  result.port = port;
  return result;
}

SocketAddress SocketAddress::ipv6(std::array<std::uint8_t, 16> octets, std::uint16_t port, std::uint32_t flow_info,
                                  std::uint32_t scope_id) {
  SocketAddress result;
  result.family = Family::ipv6;
  result.address = octets;
  result.port = port;
  result.flow_info = flow_info;
  result.scope_id = scope_id;
  return result;
}

std::optional<SocketAddress> SocketAddress::parse(std::string_view text) {
  // The last colon ends the host: "[::1]:80" splits at index 5 into "[::1]" and "80". An
  // unbracketed "::1:80" leaves "::1", which the IPv4 branch refuses.
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::optional<std::uint16_t> port = decimal<std::uint16_t>(text.substr(colon + 1));
  if (!port) return std::nullopt;
  std::string_view host = text.substr(0, colon);

  if (!host.starts_with('[')) {
    std::string address(host);
    std::array<std::uint8_t, 4> octets{};
    // inet_pton takes exactly four dotted decimal parts without leading zeros.
    if (::inet_pton(AF_INET, address.c_str(), octets.data()) != 1) return std::nullopt;
    return ipv4(octets, *port);
  }
  if (!host.ends_with(']')) return std::nullopt;
  // One character cannot be both brackets, so the size is at least 2 here and the subtraction
  // cannot wrap.
  host = host.substr(1, host.size() - 2);
  std::uint32_t scope_id = 0;
  if (std::size_t percent = host.find('%'); percent != std::string_view::npos) {
    // The scope has to be a number; an interface name such as "%en0" fails the parse.
    std::optional<std::uint32_t> scope = decimal<std::uint32_t>(host.substr(percent + 1));
    if (!scope) return std::nullopt;
    scope_id = *scope;
    host = host.substr(0, percent);
  }
  std::string address(host);
  std::array<std::uint8_t, 16> octets{};
  if (::inet_pton(AF_INET6, address.c_str(), octets.data()) != 1) return std::nullopt;
  return ipv6(octets, *port, 0, scope_id);
}

std::string SocketAddress::text() const {
  char buffer[INET6_ADDRSTRLEN] = {};
  if (family == Family::ipv4) {
    ::inet_ntop(AF_INET, address.data(), buffer, sizeof buffer);
    return std::string(buffer) + ":" + std::to_string(port);
  }
  ::inet_ntop(AF_INET6, address.data(), buffer, sizeof buffer);
  std::string result = "[" + std::string(buffer);
  // Scope 0 is left out, and flow_info is never written, so parsing this text again gives a
  // flow_info of 0.
  if (scope_id != 0) result += "%" + std::to_string(scope_id);
  return result + "]:" + std::to_string(port);
}

}  // namespace norvane_host_runtime::socket_address
