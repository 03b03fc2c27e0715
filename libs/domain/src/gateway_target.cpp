/*
 * Decides which endpoint URIs a gateway target may carry and derives new targets from existing
 * ones. Each public validator cuts the URI into authority and path with endpoint_parts, then
 * applies its own host, port and path rules built from the small piecewise parsers. The target
 * methods pick the validator by the variant held: registered targets use the https rule,
 * user-configured ones the widest rule, and sidecar targets the numeric loopback rule. Parsing
 * works on views into the caller's text, so nothing here outlives the string it was given.
 */
#include "norvane/domain/routing/gateway_target.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/hex.hpp"
#include "text_rules.hpp"

namespace norvane_domain::routing::gateway_execution {

NORVANE_JSON_DEFINE(GatewayOperationalTargetV1);

namespace {

constexpr std::string_view endpoint_https = "https://";
constexpr std::string_view endpoint_http = "http://";

bool endpoint_holds(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

// A URI cut after its scheme prefix at the first "/": the "/" itself belongs to neither side.
struct EndpointParts {
  std::string_view authority;
  std::string_view path;
};

std::optional<EndpointParts> endpoint_parts(std::string_view uri, std::string_view prefix) {
  if (!uri.starts_with(prefix)) return std::nullopt;
  const std::string_view rest = uri.substr(prefix.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return EndpointParts{rest.substr(0, slash), rest.substr(slash + 1)};
}

// Calls visit(piece) for every piece of `text` cut at `separator`, empty pieces included; false as soon as
// one is refused.
template <class Visit>
bool endpoint_each_piece(std::string_view text, char separator, Visit&& visit) {
  while (true) {
    const std::size_t cut = text.find(separator);
    // At the last piece `cut` is npos, and substr then takes all that is left. Empty text is
    // therefore visited once, as one empty piece.
    if (!visit(text.substr(0, cut))) return false;
    if (cut == std::string_view::npos) return true;
    text.remove_prefix(cut + 1);
  }
}

bool endpoint_host_label(std::string_view label) {
  // A label has 1 to 63 bytes and no hyphen at either end. Capital letters are refused, not folded
  // to lower case.
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  for (char c : label) {
    if (!((c >= 'a' && c <= 'z') || text_rules::is_ascii_digit(c) || c == '-')) return false;
  }
  return true;
}

// Because an empty label is refused, a leading, trailing or doubled dot fails here as well.
bool endpoint_host_labels(std::string_view host) { return endpoint_each_piece(host, '.', endpoint_host_label); }

bool endpoint_path_bytes(std::string_view path) { return text_rules::only_bytes(path, "-._~/"); }

// An optional "+", then decimal digits (any number of leading zeros) of a value from 1 to 65535.
bool endpoint_port_text(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return false;
  // For "99999" the value runs 9, 99, 999, 9999 and is then capped at 65536, which the final range
  // test refuses. Once capped it stays capped, and the largest intermediate, 65536 * 10 + 9, fits
  // in 32 bits.
  std::uint32_t value = 0;
  for (char c : text) {
    if (!text_rules::is_ascii_digit(c)) return false;
    // Held just above the largest port, so that a long run of digits cannot overflow.
    value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - '0'), 65536);
  }
  return value >= 1 && value <= 65535;
}

// Four decimal numbers of 0 to 255 joined by ".", none of more than one digit starting with "0" (which
// other readers take for octal).
std::optional<std::array<std::uint8_t, 4>> endpoint_ipv4(std::string_view text) {
  std::array<std::uint8_t, 4> address{};
  std::size_t count = 0;
  const bool whole = endpoint_each_piece(text, '.', [&](std::string_view number) {
    // The count test comes first so that a fifth number never writes past the array; the
    // three-digit limit keeps `value` at 999 or less.
    if (count == address.size() || number.empty() || number.size() > 3) return false;
    if (number.size() > 1 && number.front() == '0') return false;
    unsigned value = 0;
    for (char c : number) {
      if (!text_rules::is_ascii_digit(c)) return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return false;
    address[count++] = static_cast<std::uint8_t>(value);
    return true;
  });
  // Too few numbers pass the piece test: "1.2.3" is whole but leaves the count at 3.
  if (!whole || count != address.size()) return std::nullopt;
  return address;
}

// The 16-bit groups of one side of an IPv6 literal, appended to `words`. Only the literal's very last group
// may be written as an IPv4 literal, which stands for two groups.
bool endpoint_ipv6_groups(std::string_view side, bool ends_literal, std::array<std::uint16_t, 8>& words,
                          std::size_t& count) {
  // One more group than there are colons; counted down to recognise the last group while visiting.
  std::size_t remaining = static_cast<std::size_t>(std::count(side.begin(), side.end(), ':')) + 1;
  return endpoint_each_piece(side, ':', [&](std::string_view group) {
    const bool last = --remaining == 0;
    // On the side before a "::" `ends_literal` is false, so a dotted group there falls through to
    // the hex rules.
    if (last && ends_literal && endpoint_holds(group, ".")) {
      auto ipv4 = endpoint_ipv4(group);
      if (!ipv4 || count + 2 > words.size()) return false;
      words[count++] = static_cast<std::uint16_t>(((*ipv4)[0] << 8) | (*ipv4)[1]);
      words[count++] = static_cast<std::uint16_t>(((*ipv4)[2] << 8) | (*ipv4)[3]);
      return true;
    }
    // An empty group means a stray colon, as in "1:" or ":1"; the count test keeps a ninth group
    // out of the array.
    if (group.empty() || group.size() > 4 || count == words.size()) return false;
    unsigned value = 0;
    for (char c : group) {
      const int digit = text::hex_digit_value(c);
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    words[count++] = static_cast<std::uint16_t>(value);
    return true;
  });
}

// An IPv6 address in its standard text form: eight groups of one to four hex digits, or fewer around one
// "::" that stands for at least one group of zeros, the last two groups possibly written as an IPv4
// literal. No brackets and no zone index. Answers the eight groups.
std::optional<std::array<std::uint16_t, 8>> endpoint_ipv6(std::string_view text) {
  // The sides of the "::" are collected apart, because the size of the gap is known only once both
  // have been counted.
  std::array<std::uint16_t, 8> head{};
  std::array<std::uint16_t, 8> tail{};
  std::size_t head_count = 0;
  std::size_t tail_count = 0;
  const std::size_t gap = text.find("::");
  // Without a gap the literal must fill all eight groups by itself.
  if (gap == std::string_view::npos) {
    if (!endpoint_ipv6_groups(text, true, head, head_count) || head_count != head.size()) return std::nullopt;
    return head;
  }
  const std::string_view before = text.substr(0, gap);
  const std::string_view after = text.substr(gap + 2);
  // A second "::" would leave the length of each gap undecided.
  if (endpoint_holds(after, "::")) return std::nullopt;
  if (!before.empty() && !endpoint_ipv6_groups(before, false, head, head_count)) return std::nullopt;
  if (!after.empty() && !endpoint_ipv6_groups(after, true, tail, tail_count)) return std::nullopt;
  // At most seven written groups leave room for the one zero group that "::" must stand for.
  if (head_count + tail_count > 7) return std::nullopt;
  // Starts as all zeros, which supplies the gap: "1::2" puts 1 in the first group, 2 in the last,
  // and leaves six zeros between.
  std::array<std::uint16_t, 8> words{};
  std::copy_n(head.begin(), head_count, words.begin());
  std::copy_n(tail.begin(), tail_count, words.end() - static_cast<std::ptrdiff_t>(tail_count));
  return words;
}

// Compared with parsed groups rather than text, so "::1" and "0:0:0:0:0:0:0:1" are both
// recognised.
constexpr std::array<std::uint16_t, 8> endpoint_ipv6_loopback = {0, 0, 0, 0, 0, 0, 0, 1};

// The host (and port) rules of an endpoint the user typed, beyond the other two tests.
bool endpoint_user_authority(std::string_view authority) {
  if (authority.empty() || authority.size() > 253) return false;
  if (authority.find_first_of("#/?@") != std::string_view::npos) return false;
  if (text_rules::holds_white_space(authority)) return false;
  // An IPv6 host must stand in brackets, since its own colons would otherwise be mixed up with the
  // port's. After the "]" only nothing or ":" and a port may follow, as in "[::1]:8080".
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || !endpoint_ipv6(authority.substr(1, close - 1))) return false;
    const std::string_view after = authority.substr(close + 1);
    return after.empty() || (after.front() == ':' && endpoint_port_text(after.substr(1)));
  }
  std::string_view host = authority;
  // The port is optional and is cut at the last colon. A colon left in the host, as in an
  // unbracketed "::1", is refused.
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    if (endpoint_holds(host, ":") || !endpoint_port_text(authority.substr(colon + 1))) return false;
  }
  // A numeric host must be a plain dotted address: "1.2.3" or "010.0.0.1" name other addresses elsewhere.
  if (host.find_first_not_of("0123456789.") == std::string_view::npos) {
    return endpoint_ipv4(host).has_value();
  }
  return !host.ends_with('.') && !endpoint_holds(host, "..") && endpoint_host_labels(host);
}

bool endpoint_user_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find_first_of("#%?\\") != std::string_view::npos || endpoint_holds(path, "//")) return false;
  // Only whole "." and ".." segments are refused, so "v1/../x" fails here while "a..b" passes this
  // test.
  const bool no_dot_piece =
      endpoint_each_piece(path, '/', [](std::string_view piece) { return piece != "." && piece != ".."; });
  return no_dot_piece && endpoint_path_bytes(path);
}

}  // namespace

// Accepts https with a plain host name and a non-empty path. No port can be given, as any ":" in
// the authority is refused.
bool valid_executable_endpoint(std::string_view uri) {
  const auto parts = endpoint_parts(uri, endpoint_https);
  if (!parts) return false;
  const std::string_view authority = parts->authority;
  if (authority.empty() || authority.size() > 253 || authority.back() == '.') return false;
  if (authority.find_first_of(":@") != std::string_view::npos) return false;
  if (endpoint_holds(authority, "..") || !endpoint_host_labels(authority)) return false;
  const std::string_view path = parts->path;
  if (path.empty() || path.front() == '/') return false;
  if (path.find_first_of("?#") != std::string_view::npos || endpoint_holds(path, "..")) return false;
  return endpoint_path_bytes(path);
}

bool valid_numeric_loopback_http(std::string_view uri) {
  const auto parts = endpoint_parts(uri, endpoint_http);
  if (!parts) return false;
  const std::string_view authority = parts->authority;
  if (authority.empty() || endpoint_holds(authority, "@")) return false;
  const std::string_view path = parts->path;
  if (path.empty() || path.front() == '/') return false;
  if (path.find_first_of("#?") != std::string_view::npos || endpoint_holds(path, "..")) return false;
  if (authority.front() == '[') {
    const std::string_view inside = authority.substr(1);
    const std::size_t cut = inside.find("]:");
    if (cut == std::string_view::npos) return false;
    // An address that does not parse is an empty optional, which is unequal to the constant and so
    // is refused by the same test.
    if (endpoint_ipv6(inside.substr(0, cut)) != endpoint_ipv6_loopback) return false;
    if (!endpoint_port_text(inside.substr(cut + 2))) return false;
  } else {
    const std::size_t cut = authority.rfind(':');
    if (cut == std::string_view::npos) return false;
    const auto address = endpoint_ipv4(authority.substr(0, cut));
    // The whole 127.x.x.x range counts as loopback, not just 127.0.0.1.
    if (!address || (*address)[0] != 127) return false;
    if (!endpoint_port_text(authority.substr(cut + 1))) return false;
  }
  return endpoint_path_bytes(path);
}

// The widest rule: whatever passes either of the other validators passes here, and the rest is
// judged by the user rules, which also allow ports and IP literals.
bool valid_user_configured_native_endpoint(std::string_view uri) {
  if (valid_executable_endpoint(uri) || valid_numeric_loopback_http(uri)) return true;
  // Any scheme but https is tried as http, so a third scheme yields no parts and is refused.
  const auto parts = endpoint_parts(uri, uri.starts_with(endpoint_https) ? endpoint_https : endpoint_http);
  return parts && endpoint_user_authority(parts->authority) && endpoint_user_path(parts->path);
}

const std::string& GatewayOperationalTargetV1::uri() const {
  // The spelled-out return type keeps this a reference into the held alternative; a deduced one
  // would return a copy. The reference is good only while this target lives unchanged.
  return std::visit([](const auto& target) -> const std::string& { return target.uri; },
                    static_cast<const variant&>(*this));
}

std::optional<std::string_view> GatewayOperationalTargetV1::request_path() const {
  const std::string_view text = uri();
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  // Starts behind the three characters of "://", so the slashes of the scheme are not taken for
  // the path.
  const std::size_t slash = text.find('/', scheme_end + 3);
  if (slash == std::string_view::npos) return std::nullopt;
  return text.substr(slash);
}

// Only a registered target can move to another path. A user-configured one is returned unchanged
// when it already has that path, and every other case gives none.
std::optional<GatewayOperationalTargetV1> GatewayOperationalTargetV1::for_protocol_path(std::string_view path) const {
  if (const auto* registered = std::get_if<RegisteredHttps>(this)) {
    if (!valid_executable_endpoint(registered->uri)) return std::nullopt;
    const auto current = request_path();
    if (!current) return std::nullopt;
    std::string rewritten = registered->uri.substr(0, registered->uri.size() - current->size());
    rewritten += path;
    // The new path comes from the caller, so the joined URI has to pass the same rule as the old
    // one.
    if (!valid_executable_endpoint(rewritten)) return std::nullopt;
    return GatewayOperationalTargetV1(RegisteredHttps{std::move(rewritten)});
  }
  if (std::holds_alternative<UserConfiguredNative>(*this)) {
    const auto current = request_path();
    if (current && *current == path) return *this;
  }
  return std::nullopt;
}

bool GatewayOperationalTargetV1::validate_for(ConnectorRuntimeKind runtime, std::string_view endpoint) const {
  if (const auto* registered = std::get_if<RegisteredHttps>(this)) {
    // The target must equal the endpoint byte for byte; nothing is normalised before the
    // comparison.
    return runtime == ConnectorRuntimeKind::builtin_native && valid_executable_endpoint(endpoint) &&
           registered->uri == endpoint;
  }
  if (const auto* configured = std::get_if<UserConfiguredNative>(this)) {
    return runtime == ConnectorRuntimeKind::builtin_native && valid_user_configured_native_endpoint(endpoint) &&
           configured->uri == endpoint;
  }
  // std::get throws on another alternative, so this relies on both other kinds having returned
  // above.
  const auto& loopback = std::get<ManagedSidecarLoopback>(*this);
  // Epochs count from 1, so a target left at zero is refused. This case judges the URI it holds
  // itself, not `endpoint`.
  return runtime == ConnectorRuntimeKind::cpa_bridge && loopback.runtime_epoch >= 1 && loopback.target_epoch >= 1 &&
         valid_numeric_loopback_http(loopback.uri);
}

}  // namespace norvane_domain::routing::gateway_execution
