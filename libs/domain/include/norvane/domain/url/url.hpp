#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Absolute URLs of the special network schemes (http, https, ws, wss, ftp), parsed by the URL Standard's
// basic parser without a base URL, so that two texts naming the same address compare equal once parsed.
namespace norvane_domain::url {

// The parts of a parsed URL, each in the form the standard serializes it: scheme in lower case, user name,
// password, path, query and fragment percent-encoded, the host serialized (a lower-case ASCII domain, a
// dotted IPv4 address or a bracketed IPv6 address), dot segments of the path resolved.
struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::string host;
  // Set only when it differs from the scheme's default port.
  std::optional<std::uint16_t> port;
  std::string path;  // begins with "/"
  std::optional<std::string> query;     // present, possibly empty, when the text had a "?"
  std::optional<std::string> fragment;  // present, possibly empty, when the text had a "#"

  // The explicit port, or the scheme's default.
  std::uint16_t effective_port() const;
  // The whole URL as the standard serializes it.
  std::string href() const;

  friend bool operator==(const Url&, const Url&) = default;
};

// None when the text is not an absolute URL of a special network scheme. Text that is not UTF-8 and the
// "file" scheme, whose host rules differ, are refused too.
std::optional<Url> parse(std::string_view text);

// The host parser alone, as it applies to a special scheme's host text: percent-decoding, IDNA for a
// domain outside ASCII, IPv4 numbers in any of their forms, bracketed IPv6 addresses.
std::optional<std::string> parse_host(std::string_view text);

}  // namespace norvane_domain::url
