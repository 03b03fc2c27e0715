// A proxy address in the one form the URL parser would serialize it, for the two schemes a proxy may have.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/url/url.hpp"
#include "norvane/host_runtime/subscription_proxy.hpp"

namespace norvane_host_runtime::subscription_proxy {

std::optional<std::string> canonical_proxy_url(std::string_view text) {
  // Stricter than the parser: the scheme in lower case followed by "://" and a host at once, and none of
  // the characters the parser would drop or reinterpret (white space, controls, "\"), so that what the
  // user typed is what is stored.
  std::size_t separator = text.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  std::string_view scheme = text.substr(0, separator);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = text.substr(separator + 3);
  if (rest.empty() || rest.front() == '/') return std::nullopt;
  if (text.size() > url_limit || text.find('\\') != std::string_view::npos) return std::nullopt;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return std::nullopt;
  }

  auto url = norvane_domain::url::parse(text);
  if (!url) return std::nullopt;
  // A proxy is an address alone: no user information, no path but the root, no query, no fragment, and a
  // port that can be connected to.
  if (!url->username.empty() || !url->password.empty() || url->path != "/" || url->query || url->fragment) {
    return std::nullopt;
  }
  if (url->effective_port() == 0) return std::nullopt;
  std::string canonical = url->scheme + "://" + url->host;
  if (url->port) canonical += ":" + std::to_string(*url->port);
  return canonical;
}

}  // namespace norvane_host_runtime::subscription_proxy
