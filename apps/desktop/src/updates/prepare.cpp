// Downloading the chosen release's package and staging the copy it holds beside the installed one.

#include <algorithm>
#include <system_error>
#include <utility>

#include "norvane/desktop/lifecycle/blocking.hpp"
#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/random_id.hpp"
#include "norvane/desktop/updates/download.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/platform/files.hpp"
#include "norvane/platform/sha256.hpp"

namespace norvane_desktop::updates::download {

namespace fs = std::filesystem;
namespace host_tools = norvane_desktop_host_effects::host_tools;
namespace desktop_package = norvane_host_runtime::desktop_package;
namespace releases = norvane_host_runtime::releases;
namespace files = norvane_platform::files;
namespace linux_package = norvane_desktop_host_effects::host_tools::linux_package;

namespace {

Result<DesktopPackageIdentity> verify(const fs::path& copy, const std::optional<DesktopRelease>& release,
                                      const StagingHost& host) {
  return desktop_package::verify_desktop_app(copy, desktop_package::desktop_bundle_identifier, release,
                                             host.signing_team, {host.tools, host.layout});
}

// Removes the download's two directories when it fails after making them; removal errors are passed over.
class StagingCleanup {
 public:
  StagingCleanup(fs::path staging_dir, fs::path staging_folder)
      : staging_dir_(std::move(staging_dir)), staging_folder_(std::move(staging_folder)) {}
  StagingCleanup(const StagingCleanup&) = delete;
  StagingCleanup& operator=(const StagingCleanup&) = delete;
  ~StagingCleanup() {
    if (!armed_) return;
    static_cast<void>(linux_package::remove_tree(staging_folder_));
    static_cast<void>(linux_package::remove_tree(staging_dir_));
  }
  void keep() { armed_ = false; }

 private:
  fs::path staging_dir_;
  fs::path staging_folder_;
  bool armed_ = true;
};

// The path of the release's package on the release host.
std::string package_path(const Client& http, const DesktopRelease& release) {
  const std::string& origin = http.origin();
  constexpr std::string_view scheme = "https://";
  const std::string url = release.download_url(std::string_view(origin).substr(scheme.size()));
  return url.substr(origin.size());
}

// Fetches the package's detached signature (at most `signature_limit` bytes, within its own whole-request
// limit) into a new file of the staging directory. A missing or oversized one cannot verify the package.
Result<void> fetch_signature(Client& http, const std::string& path, const fs::path& staging_dir,
                             const std::string& file_name, std::chrono::milliseconds whole) {
  if (!http.limit_whole(whole)) return std::unexpected(download_failed);
  const auto body = fetch_small(http, path, signature_limit, verify_failed, verify_failed, download_failed);
  if (!body) return std::unexpected(body.error());
  auto directory = files::PrivateDir::open_existing(staging_dir);
  auto created = directory ? directory->create_new(file_name) : std::unexpected(directory.error());
  if (!created || !created->append(*body) || !created->sync()) return std::unexpected(write_failed);
  return {};
}

// Streams the package into a new file of the staging directory, checking the answer's status and length and
// the running total against the release, and publishing the progress after each chunk.
Result<void> fetch(Client& http, const DesktopRelease& release, const fs::path& staging_dir,
                   std::string_view file_name, Updates& state, const std::function<bool()>& stopped) {
  const std::string path = package_path(http, release);

  std::string_view failure;
  std::optional<files::VerifiedFile> file;
  std::uint64_t total = 0;
  norvane_platform::Sha256 digest;
  const Transfer transfer = http.get(
      path,
      [&](const ResponseHead& head) {
        // A redirection is not followed: like any answer but a success, it is not the package.
        if (head.status < 200 || head.status > 299 ||
            (head.content_length && *head.content_length != release.size)) {
          failure = size_mismatch;
          return Flow::stop;
        }
        auto directory = files::PrivateDir::open_existing(staging_dir);
        auto created = directory ? directory->create_new(file_name) : std::unexpected(directory.error());
        if (!created) {
          failure = write_failed;
          return Flow::stop;
        }
        file.emplace(std::move(*created));
        return Flow::proceed;
      },
      [&](std::string_view chunk) {
        if (chunk.empty()) return Flow::proceed;
        if (stopped()) {
          failure = cancelled;
          return Flow::stop;
        }
        total += chunk.size();
        if (total > release.size) {
          failure = size_mismatch;
          return Flow::stop;
        }
        if (!file->append(chunk)) {
          failure = write_failed;
          return Flow::stop;
        }
        digest.update(chunk);
        if (!state.edit([total](UpdateInner& inner) { inner.view.downloaded_bytes = total; })) {
          failure = state_unavailable;
          return Flow::stop;
        }
        return Flow::proceed;
      });
  if (transfer == Transfer::stopped) return std::unexpected(failure);
  if (transfer == Transfer::cancelled) return std::unexpected(cancelled);
  if (transfer != Transfer::complete || !file) return std::unexpected(download_failed);
  if (!file->sync()) return std::unexpected(write_failed);
  if (total != release.size || digest.finish() != release.sha256) return std::unexpected(digest_mismatch);
  return {};
}

bool stopped(const host_tools::StopCheck& stop) { return stop && stop(); }

struct Staged {
  DesktopPackageIdentity current;
  DesktopPackageIdentity staged;
};

}  // namespace

StagingHost system_staging_host() {
  return {host_tools::system_host_tools(), host_tools::build_layout, host_tools::configured_signing_team()};
}

Result<DesktopPackageIdentity> stage_dmg(const fs::path& image, const fs::path& mount_point,
                                         const fs::path& destination, const DesktopRelease& release,
                                         const StagingHost& host, const host_tools::StopCheck& stop) {
  // The package is taken only for the release the feed offered: one signed as another release is refused
  // before anything of it is unpacked.
  const host_tools::OfferedPackage offered{release.version, release.architecture, release.filename};
  if (const auto verified = host.tools.verify_image(image, offered, stop); !verified) {
    if (stopped(stop)) return std::unexpected(cancelled);
    return std::unexpected(verified.error() == host_tools::ImageRefusal::not_offered ? package_identity_mismatch
                                                                                      : verify_failed);
  }
  if (!host.tools.attach_image(image, offered, mount_point, stop))
    return std::unexpected(stopped(stop) ? cancelled : verify_failed);
  auto staged = [&]() -> Result<DesktopPackageIdentity> {
    if (!host.layout.image_top_level_valid(mount_point)) return std::unexpected(image_invalid);
    const fs::path on_image = mount_point / host.layout.installed_name();
    if (auto verified = verify(on_image, release, host); !verified) return std::unexpected(verified.error());
    if (!host.tools.copy_bundle(on_image, destination)) return std::unexpected(verify_failed);
    return verify(destination, release, host);
  }();
  if (!host.tools.detach_image(mount_point)) return std::unexpected(detach_failed);
  return staged;
}

namespace {

// The download itself; `stop` answers whether to give up, and every check that it answers true for ends it
// with "UPGRADE_CANCELLED".
std::expected<PreparedUpdate, std::string> prepare_until(const DesktopRelease& release, Updates& state,
                                                         const DownloadHost& host, const std::function<bool()>& stop) {
  const host_tools::PlatformLayout& layout = host.staging.layout;
  // A release whose file name breaks the naming rule is never fetched.
  if (const auto prefix = release.revision_prefix(releases::desktop_feed(layout)); !prefix)
    return std::unexpected(std::string(prefix.error()));
  const std::optional<fs::path>& app = state.app_bundle();
  if (!app) return std::unexpected(std::string(installed_app_required));
  if (!state.data_root()) return std::unexpected(std::string(private_path_unavailable));
  const fs::path parent = app->parent_path();
  if (parent.empty() || parent == *app) return std::unexpected(std::string(app_path_invalid));
  // Nothing is made for a copy this user cannot, or should not, replace.
  if (auto folder = check_app_folder(parent); !folder) return std::unexpected(std::string(code_text(folder.error())));

  const auto id = random_id();
  if (!id) return std::unexpected(id.error());
  // The pruning of leftovers waits for this download, and this download for a pruning under way.
  const std::lock_guard staging_lock(state.staging_mutex());
  const fs::path staging_dir = *state.data_root() / "updates" / *id;
  const fs::path staging_folder = parent / layout.staging_folder_name(*id);
  StagingCleanup cleanup(staging_dir, staging_folder);
  if (auto made = bootstrap::private_dir(staging_dir); !made) return std::unexpected(std::string(code_text(made.error())));
  if (auto made = bootstrap::private_dir(staging_folder); !made) return std::unexpected(std::string(code_text(made.error())));

  auto http = client(host.endpoint, package_limits(host.limits, release.size), stop);
  if (!http) return std::unexpected(std::string(http.error()));
  const fs::path image = staging_dir / layout.package_file_name();
  if (auto fetched = fetch(*http, release, staging_dir, layout.package_file_name(), state, stop); !fetched)
    return std::unexpected(std::string(fetched.error()));
  // The detached signature is fetched from the package's address with its suffix and kept beside it.
  if (const std::string_view suffix = layout.package_signature_suffix(); !suffix.empty()) {
    if (auto fetched = fetch_signature(*http, package_path(*http, release) + std::string(suffix), staging_dir,
                                       std::string(layout.package_file_name()) + std::string(suffix),
                                       std::min(host.limits.signature, host.limits.whole));
        !fetched) {
      return std::unexpected(std::string(fetched.error()));
    }
  }
  if (!state.edit([](UpdateInner& inner) { inner.view.phase = UpdatePhase::verifying; }))
    return std::unexpected(std::string(state_unavailable));

  const fs::path staged_app = staging_folder / layout.installed_name();
  // The package's check and unpack stop between members at a cancel; the rest of the staging runs on.
  const auto staged = lifecycle::on_blocking_pool(host.blocking, [&]() -> Result<Staged> {
    auto current = verify(*app, std::nullopt, host.staging);
    if (!current) return std::unexpected(current.error());
    auto copy =
        stage_dmg(image, staging_dir / layout.mount_point_name(), staged_app, release, host.staging, stop);
    if (!copy) return std::unexpected(copy.error());
    if (layout.keeps_architecture() && copy->architecture != current->architecture)
      return std::unexpected(package_identity_mismatch);
    if (auto owned = check_staged_tree(staging_folder); !owned) return std::unexpected(owned.error());
    return Staged{std::move(*current), std::move(*copy)};
  });
  if (!staged) return std::unexpected(std::string(verify_failed));
  if (!*staged) return std::unexpected(std::string(staged->error()));
  if (stop()) return std::unexpected(std::string(cancelled));

  cleanup.keep();
  return PreparedUpdate{release, *app, staged_app, staging_dir, (*staged)->current, (*staged)->staged};
}

}  // namespace

std::expected<PreparedUpdate, PrepareFailure> prepare(const DesktopRelease& release, Updates& state,
                                                      const DownloadHost& host) {
  // Whether a check saw the cancel: that check ended the download, whatever its code.
  bool seen = false;
  const std::function<bool()> stop = [&] {
    seen = seen || state.cancel_requested() || (host.quitting && host.quitting());
    return seen;
  };
  auto prepared = prepare_until(release, state, host, stop);
  if (!prepared) return std::unexpected(PrepareFailure{.cancelled = seen, .code = std::move(prepared).error()});
  return std::move(*prepared);
}

}  // namespace norvane_desktop::updates::download
