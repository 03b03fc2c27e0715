#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norvane/domain/json/codec.hpp"

// The proxy policy the resident daemon applies to subscription traffic: the desktop writes the desired
// configuration, the daemon records what it took up in a file of its own, which is only read here.
namespace norvane_host_runtime::subscription_proxy {

namespace codec = norvane_domain::json::codec;
using codec::field;

inline constexpr std::string_view config_schema = "norvane.subscription-proxy/v1";
inline constexpr std::string_view desired_file_name = "subscription-proxy.json";
inline constexpr std::string_view applied_file_name = "subscription-proxy-applied.json";
inline constexpr std::size_t file_limit = 16384;
inline constexpr std::size_t url_limit = 2048;
inline constexpr std::size_t no_proxy_limit = 4096;

// Every failure of the store is this one error.
struct SubscriptionProxyError {
  static constexpr std::string_view code = "SUBSCRIPTION_PROXY_INVALID_OR_UNAVAILABLE";
  friend bool operator==(const SubscriptionProxyError&, const SubscriptionProxyError&) = default;
};

struct Inherit {
  friend bool operator==(const Inherit&, const Inherit&) = default;
};
struct Direct {
  friend bool operator==(const Direct&, const Direct&) = default;
};
struct Manual {
  std::string url;
  std::string no_proxy;
  friend bool operator==(const Manual&, const Manual&) = default;
};

struct SubscriptionProxyPolicy : std::variant<Inherit, Direct, Manual> {
  using variant::variant;
  bool valid() const;
};

// The policy as it travels: read through this record, then converted with the policy's own rules.
struct SubscriptionProxyPolicyWire {
  std::string mode;
  std::optional<std::string> url;
  std::optional<std::string> no_proxy;
};
NORVANE_JSON_RECORD(SubscriptionProxyPolicyWire, "SubscriptionProxyPolicyWire", codec::strict,
                    field("mode", &SubscriptionProxyPolicyWire::mode),
                    field("url", &SubscriptionProxyPolicyWire::url).omit_none(),
                    field("no_proxy", &SubscriptionProxyPolicyWire::no_proxy).omit_none());

std::expected<SubscriptionProxyPolicy, norvane_domain::json::JsonError> policy_from_wire(
    SubscriptionProxyPolicyWire wire);

struct SubscriptionProxyConfig {
  std::string schema;
  std::string revision;
  SubscriptionProxyPolicy policy;

  static SubscriptionProxyConfig default_config();
  bool valid() const;
  friend bool operator==(const SubscriptionProxyConfig&, const SubscriptionProxyConfig&) = default;
};

struct SubscriptionProxyView {
  SubscriptionProxyConfig config;
  bool applied = false;
};

// The answer of the status command: {"config":{…},"applied":…}.
std::string view_body(const SubscriptionProxyView& view);

// The canonical form of a proxy URL (scheme, host, a port other than the default; no trailing slash), or
// none when the URL is refused.
std::optional<std::string> canonical_proxy_url(std::string_view text);

// 32 lower-case hex digits from the system's entropy source.
std::optional<std::string> nonce();

// The bytes of a host store file: absent, or a regular file (no final link) of at most 16384 bytes.
std::expected<std::optional<std::string>, SubscriptionProxyError> read_bytes(const std::filesystem::path& path);
// `read_bytes`, parsed as a config but not validated.
std::expected<std::optional<SubscriptionProxyConfig>, SubscriptionProxyError> read(const std::filesystem::path& path);

class SubscriptionProxyStore {
 public:
  explicit SubscriptionProxyStore(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  // The desired config; the default when there is none.
  std::expected<SubscriptionProxyConfig, SubscriptionProxyError> load() const;
  std::expected<SubscriptionProxyView, SubscriptionProxyError> view() const;
  // Stores the policy (a manual URL in canonical form) under a new revision.
  std::expected<SubscriptionProxyConfig, SubscriptionProxyError> configure(SubscriptionProxyPolicy policy) const;

  static std::expected<void, SubscriptionProxyError> write(const std::filesystem::path& root,
                                                           std::string_view file_name,
                                                           const SubscriptionProxyConfig& config);

 private:
  std::filesystem::path root_;
};

}  // namespace norvane_host_runtime::subscription_proxy

namespace norvane_domain::json::codec {

// Written as {"mode":…} with "url" and "no_proxy" for a manual policy; read through the wire record.
template <>
struct Codec<norvane_host_runtime::subscription_proxy::SubscriptionProxyPolicy> {
  using Policy = norvane_host_runtime::subscription_proxy::SubscriptionProxyPolicy;
  using Wire = norvane_host_runtime::subscription_proxy::SubscriptionProxyPolicyWire;

  template <class Node>
  static Result<Policy> read(const Node& node, const ReadContext& context) {
    auto wire = Codec<Wire>::read(node, context);
    if (!wire) return std::unexpected(std::move(wire).error());
    return norvane_host_runtime::subscription_proxy::policy_from_wire(std::move(*wire));
  }

  template <class W>
  static void write(const Policy& policy, W& writer) {
    using namespace norvane_host_runtime::subscription_proxy;
    writer.begin_object();
    writer.key("mode");
    if (std::holds_alternative<Inherit>(policy)) {
      writer.string("inherit");
    } else if (std::holds_alternative<Direct>(policy)) {
      writer.string("direct");
    } else {
      const auto& manual = std::get<Manual>(policy);
      writer.string("manual");
      writer.key("url");
      writer.string(manual.url);
      writer.key("no_proxy");
      writer.string(manual.no_proxy);
    }
    writer.end_object();
  }
};

}  // namespace norvane_domain::json::codec

namespace norvane_host_runtime::subscription_proxy {

NORVANE_JSON_RECORD(SubscriptionProxyConfig, "SubscriptionProxyConfig", codec::strict,
                    field("schema", &SubscriptionProxyConfig::schema),
                    field("revision", &SubscriptionProxyConfig::revision),
                    field("policy", &SubscriptionProxyConfig::policy));
NORVANE_JSON_RECORD(SubscriptionProxyView, "SubscriptionProxyView", codec::strict,
                    field("config", &SubscriptionProxyView::config),
                    field("applied", &SubscriptionProxyView::applied));

}  // namespace norvane_host_runtime::subscription_proxy
