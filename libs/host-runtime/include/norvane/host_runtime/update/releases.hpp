#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"

// The release feed the desktop reads from its release host ("/releases.json"), the rules under which a feed
// is accepted as a whole, the choice of the desktop update for the running version, and what the rest of
// the update pipeline derives from the chosen artifact. Everything here is computation on values.
namespace norvane_host_runtime::releases {

namespace codec = norvane_domain::json::codec;

inline constexpr std::string_view feed_schema = "norvane.website.releases/v2";

// Failure codes, passed on unchanged by the update state.
inline constexpr std::string_view catalog_invalid = "UPGRADE_CATALOG_INVALID";
inline constexpr std::string_view version_invalid = "UPGRADE_VERSION_INVALID";
inline constexpr std::string_view artifact_ambiguous = "UPGRADE_ARTIFACT_AMBIGUOUS";
inline constexpr std::string_view artifact_invalid = "UPGRADE_ARTIFACT_INVALID";

template <class T>
using Result = std::expected<T, std::string_view>;

// What a build's own desktop packages look like in the feed: each platform's build reads the feed of its own
// release origin, which lists only that platform's desktop packages. Taken from the platform table.
struct DesktopFeedPlatform {
  std::string_view platform;        // the artifact's `platform`
  std::string_view format;          // the artifact's `format`
  std::string_view minimum_os;      // the artifact's `minimum_os`
  std::string_view name_platform;   // the file-name piece between the revision and the architecture
  std::string_view name_extension;  // the file name's ending
};

constexpr DesktopFeedPlatform desktop_feed(
    const norvane_desktop_host_effects::host_tools::PlatformLayout& layout) {
  const auto artifact = layout.feed_artifact();
  return {artifact.platform, artifact.format, artifact.minimum_os, layout.file_name_platform(),
          layout.file_name_extension()};
}

inline constexpr DesktopFeedPlatform macos_desktop_feed =
    desktop_feed(norvane_desktop_host_effects::host_tools::macos_layout);
inline constexpr DesktopFeedPlatform linux_desktop_feed =
    desktop_feed(norvane_desktop_host_effects::host_tools::linux_layout);
inline constexpr DesktopFeedPlatform build_desktop_feed =
    desktop_feed(norvane_desktop_host_effects::host_tools::build_layout);

// The signing flavour a desktop artifact names in the feed, and the word its file name carries for it.
enum class FeedDistribution : unsigned char { developer_id, self_signed };
std::optional<FeedDistribution> feed_distribution(std::string_view text);
std::string_view file_name_word(FeedDistribution distribution);

inline constexpr std::uint64_t artifact_size_limit = 2147483648;  // 2 GiB

// A file name of 1 to 240 bytes of ASCII letters, digits, ".", "-" and "_"; a SHA-256 of 64 lower-case hex
// digits; a size of 1 to 2 GiB.
bool sized_digest(std::string_view filename, std::string_view sha256, std::uint64_t size);

struct ReleaseNotes {
  std::string zh;
  std::string en;
  friend bool operator==(const ReleaseNotes&, const ReleaseNotes&) = default;
};
NORVANE_JSON_RECORD(ReleaseNotes, "ReleaseNotes", codec::strict, codec::field("zh", &ReleaseNotes::zh),
                    codec::field("en", &ReleaseNotes::en));

// The desktop application packaged for one platform and architecture.
struct DesktopArtifact {
  std::string platform;
  std::string architecture;
  std::string format;
  std::string minimum_os;
  std::string distribution;
  std::string filename;
  std::string sha256;
  std::uint64_t size = 0;
  friend bool operator==(const DesktopArtifact&, const DesktopArtifact&) = default;
};

// A command-line package for Linux hosts: listed and checked, never chosen by the desktop.
struct StandaloneArtifact {
  std::string platform;
  std::string architecture;
  std::string target;
  std::string format;
  std::string distribution;
  std::string filename;
  std::string sha256;
  std::uint64_t size = 0;
  std::string manifest_filename;
  std::string manifest_sha256;
  std::uint64_t manifest_size = 0;
  friend bool operator==(const StandaloneArtifact&, const StandaloneArtifact&) = default;
};

struct ReleaseArtifactV2 : std::variant<DesktopArtifact, StandaloneArtifact> {
  using variant::variant;
};
NORVANE_JSON_UNION(
    ReleaseArtifactV2, "ReleaseArtifactV2", codec::internally_tagged("kind"),
    codec::fields<DesktopArtifact>("desktop", codec::field("platform", &DesktopArtifact::platform),
                                   codec::field("architecture", &DesktopArtifact::architecture),
                                   codec::field("format", &DesktopArtifact::format),
                                   codec::field("minimum_os", &DesktopArtifact::minimum_os),
                                   codec::field("distribution", &DesktopArtifact::distribution),
                                   codec::field("filename", &DesktopArtifact::filename),
                                   codec::field("sha256", &DesktopArtifact::sha256),
                                   codec::field("size", &DesktopArtifact::size)),
    codec::fields<StandaloneArtifact>("standalone", codec::field("platform", &StandaloneArtifact::platform),
                                      codec::field("architecture", &StandaloneArtifact::architecture),
                                      codec::field("target", &StandaloneArtifact::target),
                                      codec::field("format", &StandaloneArtifact::format),
                                      codec::field("distribution", &StandaloneArtifact::distribution),
                                      codec::field("filename", &StandaloneArtifact::filename),
                                      codec::field("sha256", &StandaloneArtifact::sha256),
                                      codec::field("size", &StandaloneArtifact::size),
                                      codec::field("manifest_filename",
                                                   &StandaloneArtifact::manifest_filename),
                                      codec::field("manifest_sha256", &StandaloneArtifact::manifest_sha256),
                                      codec::field("manifest_size", &StandaloneArtifact::manifest_size)));

struct WebsiteReleaseV2 {
  std::string version;
  std::string channel;
  std::string published_at;
  ReleaseNotes notes;
  std::vector<ReleaseArtifactV2> artifacts;
  friend bool operator==(const WebsiteReleaseV2&, const WebsiteReleaseV2&) = default;
};
NORVANE_JSON_RECORD(WebsiteReleaseV2, "WebsiteReleaseV2", codec::strict,
                    codec::field("version", &WebsiteReleaseV2::version),
                    codec::field("channel", &WebsiteReleaseV2::channel),
                    codec::field("published_at", &WebsiteReleaseV2::published_at),
                    codec::field("notes", &WebsiteReleaseV2::notes),
                    codec::field("artifacts", &WebsiteReleaseV2::artifacts));

// The chosen desktop update. It owns copies of its texts: the update state, the prepared update and the
// handoff to the update helper each keep one. Read back (from the handoff record) with the reading rules
// only: none of the feed's content rules applies then.
struct DesktopRelease {
  std::string version;
  ReleaseNotes notes;
  std::string architecture;
  std::string distribution;
  std::string filename;
  std::string sha256;
  std::uint64_t size = 0;

  // "https://" + host + "/releases/" + version + "/" + filename. Nothing is escaped: a release the feed
  // accepted holds only characters a URL path takes as they are.
  std::string download_url(std::string_view release_host) const;

  // The 12 lower-case hex digits of the build revision that the file name carries, as a view into
  // `filename`; artifact_invalid when the release does not name a desktop package of this platform.
  Result<std::string_view> revision_prefix(const DesktopFeedPlatform& platform = build_desktop_feed) const;

  friend bool operator==(const DesktopRelease&, const DesktopRelease&) = default;
};
NORVANE_JSON_RECORD(DesktopRelease, "DesktopRelease", codec::strict,
                    codec::field("version", &DesktopRelease::version),
                    codec::field("notes", &DesktopRelease::notes),
                    codec::field("architecture", &DesktopRelease::architecture),
                    codec::field("distribution", &DesktopRelease::distribution),
                    codec::field("filename", &DesktopRelease::filename),
                    codec::field("sha256", &DesktopRelease::sha256),
                    codec::field("size", &DesktopRelease::size));

struct WebsiteReleasesV2 {
  std::string schema;
  std::vector<WebsiteReleaseV2> releases;

  // The feed body, accepted only when every rule holds for the whole document; catalog_invalid otherwise,
  // without saying which rule failed. The platform decides which desktop packages the feed may list.
  static Result<WebsiteReleasesV2> parse(std::string_view body,
                                         const DesktopFeedPlatform& platform = build_desktop_feed);

  // The stable release of highest version above `running_version` with exactly one desktop artifact for
  // `architecture`, or none. A release is examined only when it ranks above the running version and above
  // the candidate found before it in document order; an examined release with two such artifacts fails the
  // choice (artifact_ambiguous). version_invalid when the running version is not a version text.
  Result<std::optional<DesktopRelease>> desktop_update(std::string_view running_version,
                                                       std::string_view architecture) const;

  friend bool operator==(const WebsiteReleasesV2&, const WebsiteReleasesV2&) = default;
};
NORVANE_JSON_RECORD(WebsiteReleasesV2, "WebsiteReleasesV2", codec::strict,
                    codec::field("schema", &WebsiteReleasesV2::schema),
                    codec::field("releases", &WebsiteReleasesV2::releases));

}  // namespace norvane_host_runtime::releases
