/*
 * Parses the website's release catalog, rejects it whole if one entry breaks a rule, and picks the
 * desktop release to update to. WebsiteReleasesV2::parse limits the body, decodes it and checks
 * releases and their artifacts through the valid_ helpers. desktop_update then chooses the highest
 * newer stable version for an architecture and copies it into a DesktopRelease. That value builds
 * its own download address and yields the revision digits in its file name, so a downloaded
 * package can be matched with it.
 */
#include "norvane/host_runtime/update/releases.hpp"

#include <algorithm>
#include <set>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/hex.hpp"
#include "norvane/domain/text/unicode.hpp"
#include "norvane/host_runtime/update/semantic_version.hpp"

namespace norvane_host_runtime::releases {

NORVANE_JSON_DEFINE(ReleaseNotes);
NORVANE_JSON_DEFINE(ReleaseArtifactV2);
NORVANE_JSON_DEFINE(WebsiteReleaseV2);
NORVANE_JSON_DEFINE(DesktopRelease);
NORVANE_JSON_DEFINE(WebsiteReleasesV2);

namespace {

constexpr std::size_t body_limit = 1048576;  // 1 MiB
constexpr std::size_t release_limit = 64;
constexpr std::size_t version_limit = 64;
constexpr std::size_t published_at_limit = 64;
constexpr std::size_t notes_limit = 65536;
constexpr std::size_t artifact_limit = 16;
constexpr std::size_t filename_limit = 240;
// A file name carries only these leading digits of a revision; the package check compares them
// with the start of the full one.
constexpr std::size_t revision_digits = 12;

// The slash is not in the set, so a file name stays a single path segment when download_url
// appends it.
bool is_filename_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
         c == '_';
}

bool is_desktop_architecture(std::string_view architecture) {
  return architecture == "x86_64" || architecture == "arm64";
}

// Standalone builds spell the 64-bit ARM architecture "aarch64", while desktop artifacts use
// "arm64"; neither check accepts the other's word.
std::optional<std::string_view> standalone_target(std::string_view architecture) {
  if (architecture == "x86_64") return "x86_64-unknown-linux-gnu";
  if (architecture == "aarch64") return "aarch64-unknown-linux-gnu";
  return std::nullopt;
}

// The revision digits of a file name made of `head`, 12 lower-case hex digits and `tail`, as a view into
// `filename`; none when the name has another form.
std::optional<std::string_view> revision_between(std::string_view filename, std::string_view head,
                                                 std::string_view tail) {
  // An exact length keeps head and tail from overlapping and puts the digits at a fixed offset.
  if (filename.size() != head.size() + revision_digits + tail.size()) return std::nullopt;
  if (!filename.starts_with(head) || !filename.ends_with(tail)) return std::nullopt;
  std::string_view revision = filename.substr(head.size(), revision_digits);
  if (!norvane_domain::text::is_lower_hex_text(revision, revision_digits)) return std::nullopt;
  return revision;
}

// The file name must follow from the artifact's other fields, so a name that disagrees with its
// version, architecture or distribution is refused. The result views `filename`, not the local
// strings, and stays usable after the return.
std::optional<std::string_view> desktop_revision(std::string_view filename, std::string_view version,
                                                 std::string_view architecture, FeedDistribution distribution,
                                                 const DesktopFeedPlatform& platform) {
  std::string head = "Norvane-";
  head.append(version).append("-");
  std::string tail(platform.name_platform);
  // The word in the name can differ from the feed's: "self-signed" appears as "trial".
  tail.append(architecture).append("-").append(file_name_word(distribution)).append(platform.name_extension);
  return revision_between(filename, head, tail);
}

bool valid_notes(std::string_view notes) {
  return notes.size() <= notes_limit && !norvane_domain::text::is_blank(notes);
}

bool valid_desktop(const DesktopArtifact& artifact, std::string_view version,
                   const DesktopFeedPlatform& platform) {
  auto distribution = feed_distribution(artifact.distribution);
  // The test of `distribution` has to stand before the call that dereferences it.
  return artifact.platform == platform.platform && is_desktop_architecture(artifact.architecture) &&
         artifact.format == platform.format && artifact.minimum_os == platform.minimum_os && distribution &&
         desktop_revision(artifact.filename, version, artifact.architecture, *distribution, platform) &&
         sized_digest(artifact.filename, artifact.sha256, artifact.size);
}

bool valid_standalone(const StandaloneArtifact& artifact, std::string_view version) {
  auto target = standalone_target(artifact.architecture);
  if (artifact.platform != "Linux" || !target || artifact.target != *target || artifact.format != "tar.gz" ||
      artifact.distribution != "unsigned") {
    return false;
  }
  std::string head = "norvane-";
  head.append(version).append("-");
  // For version 1.2.0 on x86_64 the head has 14 characters and the tail 32, so with 12 digits
  // between them only a name of 58 characters can fit.
  std::string tail = "-";
  tail.append(*target).append(".tar.gz");
  return revision_between(artifact.filename, head, tail) &&
         artifact.manifest_filename == artifact.filename + ".json" &&
         sized_digest(artifact.filename, artifact.sha256, artifact.size) &&
         sized_digest(artifact.manifest_filename, artifact.manifest_sha256, artifact.manifest_size);
}

bool valid_artifacts(const std::vector<ReleaseArtifactV2>& artifacts, std::string_view version,
                     const DesktopFeedPlatform& platform) {
  if (artifacts.empty() || artifacts.size() > artifact_limit) return false;
  // One set serves archives and manifests alike, so a manifest cannot share its name with another
  // artifact either. The views point into `artifacts`, which is not changed meanwhile.
  std::set<std::string_view> names;
  for (const ReleaseArtifactV2& artifact : artifacts) {
    if (const auto* desktop = std::get_if<DesktopArtifact>(&artifact)) {
      if (!valid_desktop(*desktop, version, platform)) return false;
      if (!names.insert(desktop->filename).second) return false;
      continue;
    }
    const auto& standalone = std::get<StandaloneArtifact>(artifact);
    if (!valid_standalone(standalone, version)) return false;
    if (!names.insert(standalone.filename).second || !names.insert(standalone.manifest_filename).second)
      return false;
  }
  return true;
}

// `earlier` holds the versions of the releases before this one.
bool valid_release(const WebsiteReleaseV2& release, std::set<std::string_view>& earlier,
                   const DesktopFeedPlatform& platform) {
  auto version = SemanticVersion::parse(release.version);
  // Versions are compared as text here, and the set keeps views into the catalog's own strings, so
  // the catalog must not move while it is being checked.
  if (!version || !earlier.insert(release.version).second || release.version.size() > version_limit)
    return false;
  // "1.3.0-rc.1" is accepted only as preview, whereas a plain "1.3.0" may appear in either
  // channel.
  bool channel_fits =
      release.channel == "preview" || (release.channel == "stable" && version->pre_release().empty());
  return channel_fits && !release.published_at.empty() && release.published_at.size() <= published_at_limit &&
         valid_notes(release.notes.zh) && valid_notes(release.notes.en) &&
         valid_artifacts(release.artifacts, release.version, platform);
}

}  // namespace

std::optional<FeedDistribution> feed_distribution(std::string_view text) {
  if (text == "developer-id") return FeedDistribution::developer_id;
  if (text == "self-signed") return FeedDistribution::self_signed;
  return std::nullopt;
}

std::string_view file_name_word(FeedDistribution distribution) {
  switch (distribution) {
    case FeedDistribution::developer_id:
      return "developer-id";
    case FeedDistribution::self_signed:
      return "trial";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

bool sized_digest(std::string_view filename, std::string_view sha256, std::uint64_t size) {
  return !filename.empty() && filename.size() <= filename_limit &&
         std::ranges::all_of(filename, is_filename_char) && norvane_domain::text::is_lower_hex_text(sha256, 64) && size >= 1 &&
         size <= artifact_size_limit;
}

Result<WebsiteReleasesV2> WebsiteReleasesV2::parse(std::string_view body,
                                                   const DesktopFeedPlatform& platform) {
  // The size is limited before parsing, so an oversized body costs no decoding.
  if (body.empty() || body.size() > body_limit) return std::unexpected(catalog_invalid);
  auto document = codec::from_text<WebsiteReleasesV2>(body);
  if (!document || document->schema != feed_schema || document->releases.size() > release_limit) {
    return std::unexpected(catalog_invalid);
  }
  std::set<std::string_view> versions;
  // An empty list of releases is a valid catalog; desktop_update then finds no candidate.
  for (const WebsiteReleaseV2& release : document->releases) {
    if (!valid_release(release, versions, platform)) return std::unexpected(catalog_invalid);
  }
  return std::move(*document);
}

// An empty optional means there is nothing newer for this architecture, which is not an error. The
// order of the list does not decide which version wins.
Result<std::optional<DesktopRelease>> WebsiteReleasesV2::desktop_update(std::string_view running_version,
                                                                        std::string_view architecture) const {
  auto running = SemanticVersion::parse(running_version);
  if (!running) return std::unexpected(version_invalid);
  std::optional<SemanticVersion> candidate_version;
  std::optional<DesktopRelease> candidate;
  for (const WebsiteReleaseV2& release : releases) {
    if (release.channel != "stable") continue;
    auto version = SemanticVersion::parse(release.version);
    if (!version) return std::unexpected(catalog_invalid);
    // Equal versions are passed over as well, so the running version is never offered again. A
    // release no higher than the current candidate is skipped before its artifacts are looked at.
    if (*version <= *running || (candidate_version && *version <= *candidate_version)) continue;
    const DesktopArtifact* chosen = nullptr;
    for (const ReleaseArtifactV2& artifact : release.artifacts) {
      const auto* desktop = std::get_if<DesktopArtifact>(&artifact);
      if (desktop == nullptr || desktop->architecture != architecture) continue;
      // Validation allows this case: a developer-id and a trial build for the same architecture
      // have different file names. Neither is preferred, and the whole search ends with an error.
      if (chosen != nullptr) return std::unexpected(artifact_ambiguous);
      chosen = desktop;
    }
    // candidate_version is left alone here, so a release without a fitting artifact does not hide
    // a lower one. Running 1.2.0 with 1.3.0, 1.5.0 without arm64, and 1.4.0 listed gives 1.4.0 for
    // arm64.
    if (chosen == nullptr) continue;
    candidate_version = std::move(version);
    candidate = DesktopRelease{release.version,  release.notes,  chosen->architecture, chosen->distribution,
                               chosen->filename, chosen->sha256, chosen->size};
  }
  return candidate;
}

// The parts are joined without escaping, so the fields must already have passed the catalog's
// checks.
std::string DesktopRelease::download_url(std::string_view release_host) const {
  std::string url = "https://";
  url.append(release_host).append("/releases/").append(version).append("/").append(filename);
  return url;
}

// Checks the fields again instead of relying on parse, since a DesktopRelease is a plain value
// that can be built elsewhere. The returned view points into this object's filename, so the
// release must outlive it.
Result<std::string_view> DesktopRelease::revision_prefix(const DesktopFeedPlatform& platform) const {
  auto word = feed_distribution(distribution);
  if (!word || !SemanticVersion::parse(version) || !is_desktop_architecture(architecture) ||
      !sized_digest(filename, sha256, size)) {
    return std::unexpected(artifact_invalid);
  }
  auto revision = desktop_revision(filename, version, architecture, *word, platform);
  if (!revision) return std::unexpected(artifact_invalid);
  return *revision;
}

}  // namespace norvane_host_runtime::releases
