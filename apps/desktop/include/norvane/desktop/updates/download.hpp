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

#include "norvane/desktop/updates/updates.hpp"
#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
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
// The largest detached signature of a package.
inline constexpr std::uint64_t signature_limit = 4096;
// The slowest a package download may be on average: its whole-request limit grows by a second for every
// this many bytes of the package.
inline constexpr std::uint64_t slowest_package_rate = 16384;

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
  // The whole request for a package's detached signature: a few KiB, which no working link takes long to
  // send whatever the package's size.
  std::chrono::milliseconds signature{60000};
};

// The limits a package of `size` bytes is fetched with: the whole-request limit grows with the size, so that
// a slow but steady link still finishes; the guard against a stalled one stays as it is.
ClientLimits package_limits(const ClientLimits& limits, std::uint64_t size);

struct ResponseHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;
};

enum class Flow { proceed, stop };

// How a request ended: the body was read to its end; the caller stopped it; no response head arrived (the
// request could not be sent, the connection or its certificate failed); reading the body failed; or the
// client's stop check answered true (a cancel or the application's exit), at whatever point of the request.
enum class Transfer { complete, stopped, no_response, read_failed, cancelled };

// Asked often while a request runs, at least about once a second even when nothing arrives: true ends it.
using StopCheck = std::function<bool()>;

class Client {
 public:
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  const std::string& origin() const;

  // The whole-request limit of the requests from here on.
  bool limit_whole(std::chrono::milliseconds whole);

  // One GET of origin + `path`, without a body or headers of our own. `on_head` sees the final response
  // head (a redirection included) before any of the body; `on_chunk` each piece of the body in order.
  Transfer get(std::string_view path, const std::function<Flow(const ResponseHead&)>& on_head,
               const std::function<Flow(std::string_view chunk)>& on_chunk);

  struct State;

 private:
  explicit Client(std::unique_ptr<State> state);
  friend std::expected<Client, std::string_view> client(const ReleaseEndpoint&, const ClientLimits&,
                                                        StopCheck);
  std::unique_ptr<State> state_;
};

// A new client for one use, whose requests end as soon as `stop` answers true; network_unavailable when
// this build has no release host or the HTTP library cannot be set up.
std::expected<Client, std::string_view> client(const ReleaseEndpoint& endpoint = built_in_endpoint(),
                                               const ClientLimits& limits = {}, StopCheck stop = {});

// One GET of a small body, whole: `refused` for an answer other than a success or one declaring more than
// `limit` bytes, `oversized` for a body of more, "UPGRADE_CANCELLED" when the client's stop check ended it,
// `failed` when the transfer did not complete otherwise.
std::expected<std::string, std::string_view> fetch_small(Client& http, std::string_view path, std::uint64_t limit,
                                                        std::string_view refused, std::string_view oversized,
                                                        std::string_view failed);

// Fetches and evaluates the release feed: the newest applicable release above `current_version` for
// `architecture`, or none; otherwise the first failing step's code ("UPGRADE_CANCELLED" once `stop`
// answered true).
std::expected<std::optional<norvane_host_runtime::releases::DesktopRelease>, std::string_view> check(
    const ReleaseEndpoint& endpoint, std::string_view current_version, std::string_view architecture,
    const StopCheck& stop = {});

// ----- Downloading an update and staging its package -----

inline constexpr std::string_view not_ready = "UPGRADE_DOWNLOAD_NOT_READY";
inline constexpr std::string_view not_available = "UPGRADE_NOT_AVAILABLE";
inline constexpr std::string_view download_failed = "UPGRADE_DOWNLOAD_FAILED";
inline constexpr std::string_view size_mismatch = "UPGRADE_DOWNLOAD_SIZE_MISMATCH";
inline constexpr std::string_view write_failed = "UPGRADE_DOWNLOAD_WRITE_FAILED";
inline constexpr std::string_view digest_mismatch = "UPGRADE_DOWNLOAD_DIGEST_MISMATCH";
inline constexpr std::string_view verify_failed = "UPGRADE_VERIFY_FAILED";
inline constexpr std::string_view image_invalid = "UPGRADE_DMG_INVALID";
inline constexpr std::string_view detach_failed = "UPGRADE_DMG_DETACH_FAILED";
inline constexpr std::string_view cancelled = "UPGRADE_CANCELLED";
inline constexpr std::string_view installed_app_required = "UPGRADE_INSTALLED_APP_REQUIRED";
inline constexpr std::string_view app_path_invalid = "UPGRADE_APP_PATH_INVALID";
inline constexpr std::string_view private_path_unavailable = "PRIVATE_PATH_UNAVAILABLE";

// The tools and platform a package is staged with, and the signing team a "developer-id" copy must carry.
struct StagingHost {
  norvane_desktop_host_effects::host_tools::HostTools& tools;
  const norvane_desktop_host_effects::host_tools::PlatformLayout& layout;
  std::optional<std::string> signing_team;
};
// This build's tools, platform and configured team.
StagingHost system_staging_host();

// Checks the package at `image`, opens it read-only at `mount_point`, checks that its top level is exactly
// the platform's, verifies the copy in it against `release`, copies it to `destination` and verifies the
// copy, whose identity is the result. Once opened the package is always closed again, and a failure to
// close it is the result whatever came before. The package's check and opening give up once `stop`
// answers true (cancelled).
Result<DesktopPackageIdentity> stage_dmg(const std::filesystem::path& image,
                                         const std::filesystem::path& mount_point,
                                         const std::filesystem::path& destination,
                                         const DesktopRelease& release, const StagingHost& host,
                                         const norvane_desktop_host_effects::host_tools::StopCheck& stop = {});

// Everything a download reaches beyond the update state.
struct DownloadHost {
  ReleaseEndpoint endpoint;
  ClientLimits limits;
  StagingHost staging;
  // Runs one task on the blocking pool.
  std::function<void(std::function<void()>)> blocking;
  // Whether the application is quitting: a download gives up as it does for a cancel.
  std::function<bool()> quitting{};
};

// The body of a download once it has started: refuses an application folder the user cannot or should not
// write before anything is made, fetches the release's package into a new staging directory of the data
// root while its size and digest are checked, and its detached signature where the platform has one
// (the package's address with the suffix), publishing the progress in `state`, then stages it beside the
// installed copy (on the blocking pool), checks that the staged copy keeps the installed one's architecture
// where the platform needs it and is the user's alone. Any failure after a directory was made removes
// both. Cancelled when a cancel or the application's exit was seen before a chunk, between two members of
// the package or after the staging.
struct PrepareFailure {
  // A check saw the cancel (or the exit) and the download gave up there; `code` is then "UPGRADE_CANCELLED".
  bool cancelled = false;
  std::string code;
};
std::expected<PreparedUpdate, PrepareFailure> prepare(const DesktopRelease& release, Updates& state,
                                                      const DownloadHost& host);

}  // namespace norvane_desktop::updates::download
