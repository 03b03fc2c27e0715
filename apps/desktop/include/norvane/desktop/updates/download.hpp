#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/host_runtime/update/releases.hpp"

// The update's HTTP client and the check of the release feed. The client speaks HTTPS only, to the release
// host of this build, with GET alone; it follows no redirection, and hands the body over piece by piece to
// a caller who may stop it at any point.
namespace norvane_desktop::updates::download {

inline constexpr std::string_view network_unavailable = "UPGRADE_NETWORK_UNAVAILABLE";
inline constexpr std::string_view catalog_unavailable = "UPGRADE_CATALOG_UNAVAILABLE";
inline constexpr std::string_view catalog_invalid = norvane_host_runtime::releases::catalog_invalid;

inline constexpr std::string_view feed_path = "/releases.json";
inline constexpr std::uint64_t feed_limit = 1048576;
inline constexpr std::string_view user_agent = "Norvane-Updater";
// The architecture the desktop's updates are chosen for.
inline constexpr std::string_view update_architecture = "x86_64";

// Where the client goes: the release host's HTTPS origin (empty when this build has none) and, in a build
// with tests, the certificate authorities that replace the system's.
struct ReleaseEndpoint {
  std::string origin;
  std::optional<std::filesystem::path> ca_file{};
};
// The release host of this build.
ReleaseEndpoint built_in_endpoint();

struct ClientLimits {
  std::chrono::milliseconds connect{10000};
  // The longest silence between two reads.
  std::chrono::milliseconds read{30000};
  // The whole request, body included.
  std::chrono::milliseconds whole{600000};
};

struct ResponseHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;
};

enum class Flow { proceed, stop };

// How a request ended: the body was read to its end; the caller stopped it; no response head arrived (the
// request could not be sent, the connection or its certificate failed); or reading the body failed.
enum class Transfer { complete, stopped, no_response, read_failed };

class Client {
 public:
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  const std::string& origin() const;

  // One GET of origin + `path`, without a body or headers of our own. `on_head` sees the final response
  // head (a redirection included) before any of the body; `on_chunk` each piece of the body in order.
  Transfer get(std::string_view path, const std::function<Flow(const ResponseHead&)>& on_head,
               const std::function<Flow(std::string_view chunk)>& on_chunk);

  struct State;

 private:
  explicit Client(std::unique_ptr<State> state);
  friend std::expected<Client, std::string_view> client(const ReleaseEndpoint&, const ClientLimits&);
  std::unique_ptr<State> state_;
};

// A new client for one use; network_unavailable when this build has no release host or the HTTP library
// cannot be set up.
std::expected<Client, std::string_view> client(const ReleaseEndpoint& endpoint = built_in_endpoint(),
                                               const ClientLimits& limits = {});

// Fetches and evaluates the release feed: the newest applicable release above `current_version`, or none;
// otherwise the first failing step's code.
std::expected<std::optional<norvane_host_runtime::releases::DesktopRelease>, std::string_view> check(
    const ReleaseEndpoint& endpoint, std::string_view current_version);

}  // namespace norvane_desktop::updates::download
