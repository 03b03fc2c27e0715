/*
 * Keeps the chosen subscription proxy as a small JSON file under a data root and compares it with
 * a second file that tells what has been applied. A policy arrives in wire form, becomes a
 * variant, and is checked, given a fresh revision and written atomically by configure. load and
 * view read the files anew on each call, through the same size-limited reader. configure writes
 * the desired file; view reads the applied one and reports whether the two are equal.
 */
#include "norvane/host_runtime/subscription_proxy.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "norvane/platform/durable.hpp"
#include "norvane/platform/private_fs.hpp"
#include "norvane/platform/random_id.hpp"
#include "storage_recovery/bounded_read.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/hex.hpp"

namespace norvane_host_runtime::subscription_proxy {

namespace json = norvane_domain::json;

namespace {

// Carries no cause: an unreadable file, an oversized one and an invalid policy all reach the
// caller as the same value.
std::unexpected<SubscriptionProxyError> failure() { return std::unexpected(SubscriptionProxyError{}); }

bool valid_revision(std::string_view revision) {
  if (revision == "default") return true;
  return revision.size() == 32 && std::ranges::all_of(revision, norvane_domain::text::is_hex_digit);
}

// U+0000 to U+001F, U+007F, and U+0080 to U+009F (C2 80 to C2 9F in UTF-8).
bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where plain char is signed, bytes from 0x80 up would be negative and pass for "below 0x20",
    // so non-ASCII text would be refused without this cast.
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return true;
    // C2 is never a continuation byte in UTF-8, so it can be tested at each position without
    // decoding. C2 85 is refused, while C2 A0 (a no-break space) and C3 A9 (é) pass.
    if (byte == 0xc2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

}  // namespace

std::expected<SubscriptionProxyPolicy, json::JsonError> policy_from_wire(SubscriptionProxyPolicyWire wire) {
  const json::JsonError invalid = json::JsonError::custom("invalid subscription proxy policy");
  if (wire.mode == "inherit" || wire.mode == "direct") {
    // Stray fields are refused rather than dropped, so "direct" together with a url is an error
    // and not a silently ignored proxy.
    if (wire.url || wire.no_proxy) return std::unexpected(invalid);
    if (wire.mode == "inherit") return SubscriptionProxyPolicy(Inherit{});
    return SubscriptionProxyPolicy(Direct{});
  }
  if (wire.mode == "manual") {
    if (!wire.url) return std::unexpected(json::JsonError::custom("missing field `url`"));
    // The url is taken as it stands and judged later by valid(); an absent no_proxy becomes the
    // empty string.
    return SubscriptionProxyPolicy(Manual{std::move(*wire.url), wire.no_proxy.value_or("")});
  }
  return std::unexpected(invalid);
}

bool SubscriptionProxyPolicy::valid() const {
  const auto* manual = std::get_if<Manual>(this);
  if (manual == nullptr) return true;
  // A url passes if it has a canonical form, even when it is not written in that form; configure
  // stores the canonical spelling. The no_proxy limit counts bytes, not characters.
  return canonical_proxy_url(manual->url).has_value() && manual->no_proxy.size() <= no_proxy_limit &&
         !has_control(manual->no_proxy);
}

SubscriptionProxyConfig SubscriptionProxyConfig::default_config() {
  return SubscriptionProxyConfig{std::string(config_schema), "default", SubscriptionProxyPolicy(Inherit{})};
}

bool SubscriptionProxyConfig::valid() const {
  return schema == config_schema && valid_revision(revision) && policy.valid();
}

std::string view_body(const SubscriptionProxyView& view) { return json::codec::to_compact(view); }

std::optional<std::string> nonce() {
  // 16 bytes give 32 hex digits, the length valid_revision asks for; change both together.
  unsigned char bytes[16];
  if (::getentropy(bytes, sizeof bytes) != 0) return std::nullopt;
  return norvane_platform::lower_hex(bytes);
}

std::expected<std::optional<std::string>, SubscriptionProxyError> read_bytes(const std::filesystem::path& path) {
  auto file = norvane_platform::private_fs::open_private_file(path);
  if (!file) {
    // A missing file is a value, the empty optional, which lets load fall back to the default.
    // Other open errors stay failures.
    if (file.error().kind() == norvane_platform::IoErrorKind::NotFound) return std::optional<std::string>();
    return failure();
  }
  struct stat status {};
  if (::fstat(file->get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > static_cast<off_t>(file_limit)) {
    return failure();
  }
  // The file can grow after fstat, so one byte past the limit is requested: file_limit + 1 bytes
  // held means too long, exactly file_limit is accepted.
  auto bytes = storage_recovery::detail::read_at_most(file->get(), file_limit + 1);
  if (!bytes || bytes->size() > file_limit) return failure();
  return std::optional<std::string>(std::move(*bytes));
}

std::expected<std::optional<SubscriptionProxyConfig>, SubscriptionProxyError> read(const std::filesystem::path& path) {
  auto bytes = read_bytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<SubscriptionProxyConfig>();
  // Parsing is the only check made here; load adds valid() for the desired file.
  auto config = json::codec::from_text<SubscriptionProxyConfig>(**bytes);
  if (!config) return failure();
  return std::optional<SubscriptionProxyConfig>(std::move(*config));
}

std::expected<SubscriptionProxyConfig, SubscriptionProxyError> SubscriptionProxyStore::load() const {
  auto stored = read(root_ / desired_file_name);
  if (!stored) return std::unexpected(stored.error());
  SubscriptionProxyConfig config = *stored ? std::move(**stored) : SubscriptionProxyConfig::default_config();
  if (!config.valid()) return failure();
  return config;
}

std::expected<SubscriptionProxyView, SubscriptionProxyError> SubscriptionProxyStore::view() const {
  auto desired = load();
  if (!desired) return std::unexpected(desired.error());
  auto applied = read(root_ / applied_file_name);
  if (!applied) return std::unexpected(applied.error());
  // Without an applied file the answer is false, not an error, even when the desired configuration
  // is only the default.
  bool matches = *applied && **applied == *desired;
  return SubscriptionProxyView{std::move(*desired), matches};
}

std::expected<SubscriptionProxyConfig, SubscriptionProxyError> SubscriptionProxyStore::configure(
    SubscriptionProxyPolicy policy) const {
  if (!policy.valid()) return failure();
  // The dereference relies on the valid() call above, which has already established that this url
  // has a canonical form.
  if (auto* manual = std::get_if<Manual>(&policy)) manual->url = *canonical_proxy_url(manual->url);
  auto revision = nonce();
  if (!revision) return failure();
  SubscriptionProxyConfig config{std::string(config_schema), std::move(*revision), std::move(policy)};
  if (auto written = write(root_, desired_file_name, config); !written) return std::unexpected(written.error());
  return config;
}

std::expected<void, SubscriptionProxyError> SubscriptionProxyStore::write(const std::filesystem::path& root,
                                                                          std::string_view file_name,
                                                                          const SubscriptionProxyConfig& config) {
  if (!root.is_absolute()) return failure();
  // The data root is private like every directory of ours (0700), and never reached through a final link.
  if (!norvane_platform::private_fs::prepare_storage_directory(root)) return failure();
  std::filesystem::path target = root / file_name;
  // The content is thrown away; the call refuses to replace something that read_bytes would
  // reject, such as a directory or an oversized file. An absent target passes.
  if (!read_bytes(target)) return failure();
  std::string text = json::codec::to_compact(config);
  // Keeps the store from writing a file that read_bytes would then refuse to load.
  if (text.size() > file_limit) return failure();
  if (!norvane_platform::durable::write_private_atomic(target, text)) return failure();
  return {};
}

}  // namespace norvane_host_runtime::subscription_proxy

namespace norvane_host_runtime::subscription_proxy {
NORVANE_JSON_DEFINE(SubscriptionProxyPolicyWire);
NORVANE_JSON_DEFINE(SubscriptionProxyConfig);
NORVANE_JSON_DEFINE(SubscriptionProxyView);
}  // namespace norvane_host_runtime::subscription_proxy
