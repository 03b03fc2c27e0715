/*
 * Checks a desktop bundle against the installation record it contains and, when one is given,
 * against a chosen release. read_desktop_package_identity parses the record, walks the tree
 * hashing files, and returns an identity only if both agree. verify_desktop_app starts from that
 * identity and then asks the host's tools about bundle properties, seals, architectures and the
 * signer. The first failure ends the work and is returned as a short code. Files are opened
 * through regular_file, which accepts neither a link as the last path component nor anything but a
 * regular file.
 */
#include "norvane/host_runtime/update/desktop_package.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/text/hex.hpp"
#include "norvane/domain/text/unicode.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/host_runtime/update/semantic_version.hpp"
#include "norvane/platform/sha256.hpp"

namespace norvane_host_runtime::desktop_package {

NORVANE_JSON_DEFINE(DesktopPackageIdentity);

namespace {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
using norvane_platform::FileDescriptor;
using norvane_platform::files::VerifiedFile;

// The four executables, in the order they are examined; the same on every platform.
constexpr auto& executables = host_tools::linux_package::executables;

// Only a view is kept, so the code must be text that outlives the result, such as a constant.
std::unexpected<std::string_view> fail(std::string_view code) {
  return std::unexpected(code);
}

// The scalars themselves are not needed; for_each_scalar is called for its verdict on the
// encoding.
bool valid_utf8(std::string_view text) {
  return norvane_domain::text::for_each_scalar(text, [](char32_t) {});
}

// Without leading and trailing White_Space.
std::string_view trimmed(std::string_view text) {
  // begin marks the first character that is not white space and end the byte after the last one.
  // For "  1.2" followed by a newline, begin is 2 and end is 5, which leaves "1.2". Text of white
  // space alone never sets begin and gives an empty view.
  std::size_t begin = std::string_view::npos;
  std::size_t end = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const auto decoded = norvane_domain::text::decode_at(text, offset);
    // An invalid sequence counts as content, so it is kept and not trimmed away.
    if (!decoded.valid || !norvane_domain::text::is_white_space(decoded.scalar)) {
      if (begin == std::string_view::npos) begin = offset;
      end = offset + decoded.size;
    }
    offset += decoded.size;
  }
  return begin == std::string_view::npos ? std::string_view() : text.substr(begin, end - begin);
}

// Accepts null and gives null for a missing key or a value that is not an object, so lookups can
// be nested without a test at each level.
const json::Value* member(const json::Value* value, std::string_view key) {
  return value != nullptr && value->is_object() ? value->as_object().if_contains(key) : nullptr;
}

// The view points into the JSON value, which must outlive it. A missing member and one of another
// type both give nullopt, and nullopt equals no string, so callers can compare the result
// directly.
std::optional<std::string_view> string_member(const json::Value* value, std::string_view key) {
  const json::Value* found = member(value, key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return std::string_view(found->as_string());
}

// A key the record must have as a non-empty string.
Result<std::string_view> required_text(const json::Value& record, std::string_view key) {
  const auto text = string_member(&record, key);
  if (!text || text->empty()) return fail(inventory_invalid);
  return *text;
}

// Relative, beginning with one of the platform's prefixes, and nothing but plain names between the "/".
bool valid_file_key(std::string_view key, const host_tools::PlatformLayout& layout) {
  bool prefixed = false;
  for (const auto prefix : layout.file_key_prefixes()) prefixed = prefixed || key.starts_with(prefix);
  if (!prefixed) return false;
  // Each round tests one component and drops it with its slash. "Contents/a/../b" fails at "..",
  // "Contents//a" at the empty component, and "Contents/a/" at the empty rest after the last
  // slash. Without this, a key could have a form that the walk never produces.
  while (true) {
    const std::size_t slash = key.find('/');
    const std::string_view component = key.substr(0, slash);
    if (component.empty() || component == "." || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    key.remove_prefix(slash + 1);
  }
}

Result<std::map<std::string, std::string>> listed_files(const json::Value& record,
                                                        const host_tools::PlatformLayout& layout) {
  const json::Value* files = member(&record, "files");
  if (files == nullptr || !files->is_object()) return fail(inventory_invalid);
  const auto& object = files->as_object();
  if (object.empty() || object.size() > files_limit) return fail(inventory_invalid);
  std::map<std::string, std::string> listed;
  for (const auto& entry : object) {
    // The digests must be lower-case hex, since they are later compared as plain strings with
    // computed ones.
    if (!entry.value().is_string() || !valid_file_key(entry.key(), layout) ||
        !norvane_domain::text::is_lower_hex_text(entry.value().as_string(), 64)) {
      return fail(inventory_invalid);
    }
    listed.emplace(std::string(entry.key()), std::string(entry.value().as_string()));
  }
  return listed;
}

bool equals_size(const json::Value* size, std::uint64_t length) {
  // A size written as a negative number, a fraction or a string is refused before any conversion
  // takes place.
  if (size == nullptr || json::kind_of(*size) != json::Kind::unsigned_integer) return false;
  const std::uint64_t value =
      size->is_uint64() ? size->get_uint64() : static_cast<std::uint64_t>(size->get_int64());
  return value == length;
}

// The executables checked against their members of `binaries`; their digests by name.
Result<std::map<std::string, std::string>> checked_binaries(const json::Value& record, const fs::path& bundle,
                                                            std::string_view architecture,
                                                            const host_tools::PlatformLayout& layout) {
  const json::Value* binaries = member(&record, "binaries");
  // The count is compared first; as each executable is then looked up by name, an additional entry
  // in the record cannot go unnoticed.
  if (binaries == nullptr || !binaries->is_object() || binaries->as_object().size() != std::size(executables))
    return fail(component_invalid);
  std::map<std::string, std::string> digests;
  for (const std::string_view name : executables) {
    const json::Value* entry = member(binaries, name);
    if (entry == nullptr) return fail(component_invalid);
    const fs::path executable = layout.executable(bundle, name);
    auto digest = file_sha256(executable);
    if (!digest) return std::unexpected(digest.error());
    // A record entry without an architecture gives nullopt here and so counts as a mismatch.
    if (string_member(entry, "architecture") != architecture) return fail(component_mismatch);
    // The desktop executable is compared by its architecture alone.
    if (name != "norvane-desktop") {
      if (string_member(entry, "sha256") != *digest) return fail(component_mismatch);
      const auto file = regular_file(executable);
      if (!file) return std::unexpected(file.error());
      if (!equals_size(member(entry, "size"), file->length())) return fail(component_mismatch);
    }
    // The digest is kept for the desktop executable too, although it was not compared with its
    // entry; it becomes part of the identity.
    digests.emplace(std::string(name), std::move(*digest));
  }
  return digests;
}

// `cpa.artifacts` is exactly one artifact: the sidecar with its digest.
bool sidecar_matches(const json::Value& record, std::string_view sidecar_digest) {
  const json::Value* artifacts = member(member(&record, "cpa"), "artifacts");
  // The size test must come before front(), which has no defined result on an empty array.
  return artifacts != nullptr && artifacts->is_array() && artifacts->as_array().size() == 1 &&
         string_member(&artifacts->as_array().front(), "sha256") == sidecar_digest;
}

// The bundle path checked and made canonical.
Result<fs::path> canonical_bundle(const fs::path& bundle) {
  if (!bundle.is_absolute()) return fail(path_invalid);
  struct stat status {};
  // lstat looks at the last component itself. This has to happen before fs::canonical, which
  // resolves links and would hide that the bundle was one; links among the parent directories are
  // resolved and accepted.
  if (::lstat(bundle.c_str(), &status) != 0) return fail(read_failed);
  if (S_ISLNK(status.st_mode)) return fail(path_invalid);
  std::error_code error;
  fs::path canonical = fs::canonical(bundle, error);
  if (error) return fail(path_invalid);
  if (!valid_utf8(canonical.native())) return fail(inventory_invalid);
  return canonical;
}

Result<json::Value> read_record(const fs::path& path) {
  const auto file = regular_file(path);
  if (!file) return std::unexpected(file.error());
  // Reading one byte more than allowed tells a record of exactly record_limit bytes, which is
  // accepted, from a longer one, which would otherwise be cut off and parsed as a fragment.
  const auto text = file->read_prefix(record_limit + 1);
  if (!text) return fail(read_failed);
  if (text->size() > record_limit) return fail(inventory_invalid);
  auto record = json::parse(*text);
  if (!record) return fail(inventory_invalid);
  return std::move(*record);
}

// A tool's text as a verification uses it: valid UTF-8, trimmed.
Result<std::string> tool_text(const host_tools::ToolResult<std::string>& output) {
  if (!output || !valid_utf8(*output)) return fail(verify_failed);
  return std::string(trimmed(*output));
}

Result<void> matches_release(const DesktopPackageIdentity& identity, const releases::DesktopRelease& release,
                             const host_tools::PlatformLayout& layout) {
  if (identity.version != release.version) return fail(package_identity_mismatch);
  // The prefix is a view into the release's file name. revision_prefix also refuses a distribution
  // word it does not know, which expected_distribution below would treat as developer_id.
  const auto prefix = release.revision_prefix(releases::desktop_feed(layout));
  if (!prefix) return std::unexpected(prefix.error());
  // The file name carries only the first digits of the revision, so the full 40-digit value is
  // matched by its beginning.
  if (!identity.revision.starts_with(*prefix) || identity.architecture != release.architecture ||
      identity.distribution != expected_distribution(release)) {
    return fail(package_identity_mismatch);
  }
  return {};
}

}  // namespace

std::string_view expected_distribution(const releases::DesktopRelease& release) {
  return release.distribution == "self-signed" ? host_tools::controlled_trial : host_tools::developer_id;
}

// Opens first and asks afterwards, so that type, size, device and inode describe the very file the
// descriptor refers to, whatever happens to the path later. The descriptor's ownership passes to
// the result.
Result<VerifiedFile> regular_file(const fs::path& path) {
  // O_NOFOLLOW makes a final link fail to open, reported as read_failed. O_NONBLOCK keeps the open
  // of a FIFO without a writer from waiting forever; the type test below then refuses it.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return fail(read_failed);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return fail(read_failed);
  if (!S_ISREG(status.st_mode)) return fail(file_invalid);
  return VerifiedFile(path.filename().native(), status.st_dev, status.st_ino,
                      static_cast<std::uint64_t>(status.st_size), std::move(file));
}

// Hashes through the descriptor that regular_file checked, not by opening the path again.
Result<std::string> file_sha256(const fs::path& path) {
  const auto file = regular_file(path);
  if (!file) return std::unexpected(file.error());
  auto digest = norvane_platform::file_sha256_hex(file->native_handle());
  if (!digest) return fail(read_failed);
  return std::move(*digest);
}

// Recursive walk that adds one digest per regular file to `files`, keyed by its path below `root`.
// Links and special files end the walk with an error, also where the layout would leave the name
// out. After a failure `files` holds a partial result.
Result<void> inventory(const fs::path& root, const fs::path& path, std::map<std::string, std::string>& files,
                       const host_tools::PlatformLayout& layout) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return fail(read_failed);
  if (S_ISLNK(status.st_mode)) return fail(symlink_denied);
  if (S_ISREG(status.st_mode)) {
    // Purely textual, so root and path must be spelled alike; the caller passes the canonical
    // bundle for both. For root "/a/B.app" and path "/a/B.app/x/y" the key becomes "x/y".
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
      return fail(inventory_invalid);
    std::string key;
    for (const auto& component : relative) {
      if (!key.empty()) key.push_back('/');
      key.append(component.native());
    }
    // Tested before hashing, so a file left out is neither read nor listed and its name need not
    // be UTF-8.
    if (layout.left_out_of_inventory(key)) return {};
    // Every component, and so the whole key, must be UTF-8 ("/" is never part of a sequence).
    if (!valid_utf8(key)) return fail(inventory_invalid);
    auto digest = file_sha256(path);
    if (!digest) return std::unexpected(digest.error());
    files.insert_or_assign(std::move(key), std::move(*digest));
    return {};
  }
  if (!S_ISDIR(status.st_mode)) return fail(file_invalid);
  std::error_code error;
  fs::directory_iterator entry(path, error);
  // The error is tested before the iterator is used, on the first round for the constructor and
  // later for increment.
  for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
    if (auto walked = inventory(root, entry->path(), files, layout); !walked) return walked;
  }
  // A failed iterator equals the end iterator, so without this test an unreadable directory would
  // pass for an empty or shorter one.
  if (error) return fail(read_failed);
  return {};
}

Result<DesktopPackageIdentity> read_desktop_package_identity(const fs::path& bundle,
                                                             const host_tools::PlatformLayout& layout) {
  const auto canonical = canonical_bundle(bundle);
  if (!canonical) return std::unexpected(canonical.error());
  const fs::path record_path = *canonical / layout.installation_record();
  const auto record = read_record(record_path);
  if (!record) return std::unexpected(record.error());

  // The texts read here are views into `record`, which lives until the function returns; the
  // identity at the end takes copies.
  const auto version = required_text(*record, "version");
  if (!version) return std::unexpected(version.error());
  if (!releases::SemanticVersion::parse(*version)) return fail(version_invalid);
  const auto revision = required_text(*record, "revision");
  if (!revision) return std::unexpected(revision.error());
  if (!norvane_domain::text::is_lower_hex_text(*revision, 40)) return fail(revision_invalid);
  const auto architecture = required_text(*record, "architecture");
  if (!architecture) return std::unexpected(architecture.error());
  // Settled before layout.target is asked about the architecture further down.
  if (*architecture != "x86_64" && *architecture != "arm64") return fail(platform_invalid);
  const auto distribution = required_text(*record, "distribution");
  if (!distribution) return std::unexpected(distribution.error());
  const auto target = required_text(*record, "target");
  if (!target) return std::unexpected(target.error());
  if (layout.target(*architecture) != *target ||
      (*distribution != host_tools::developer_id && *distribution != host_tools::controlled_trial)) {
    return fail(platform_invalid);
  }

  const auto listed = listed_files(*record, layout);
  if (!listed) return std::unexpected(listed.error());
  std::map<std::string, std::string> found;
  if (auto walked = inventory(*canonical, *canonical, found, layout); !walked)
    return std::unexpected(walked.error());
  // Equality of the maps works in both directions: an additional file, a missing file and a
  // changed digest each give a mismatch.
  if (found != *listed) return fail(inventory_mismatch);

  auto binaries = checked_binaries(*record, *canonical, *architecture, layout);
  if (!binaries) return std::unexpected(binaries.error());
  // at() throws for an unknown name, so this line depends on "cliproxyapi" being one of the
  // executables.
  if (!sidecar_matches(*record, binaries->at("cliproxyapi"))) return fail(component_mismatch);

  auto inventory_sha256 = file_sha256(record_path);
  if (!inventory_sha256) return std::unexpected(inventory_sha256.error());
  // app_path is the canonical path, not the one the caller gave; verify_desktop_app goes on with
  // it.
  return DesktopPackageIdentity{.app_path = canonical->native(),
                                .version = std::string(*version),
                                .revision = std::string(*revision),
                                .architecture = std::string(*architecture),
                                .distribution = std::string(*distribution),
                                .inventory_sha256 = std::move(*inventory_sha256),
                                .binaries = std::move(*binaries)};
}

// Pairs the system's tools with the layout of this build. verify_desktop_app takes the pair as a
// parameter, so a caller can supply another.
VerificationHost system_verification_host() {
  return {host_tools::system_host_tools(), host_tools::build_layout};
}

// Runs the file checks before any tool is started. Without a release, the identity is held only
// against the bundle itself, the identifier and the signer.
Result<DesktopPackageIdentity> verify_desktop_app(const fs::path& bundle, std::string_view bundle_identifier,
                                                  const std::optional<releases::DesktopRelease>& release,
                                                  const std::optional<std::string>& signing_team,
                                                  VerificationHost host) {
  auto identity = read_desktop_package_identity(bundle, host.layout);
  if (!identity) return identity;
  const fs::path app = identity->app_path;
  if (release) {
    if (auto matched = matches_release(*identity, *release, host.layout); !matched)
      return std::unexpected(matched.error());
  }

  // The version entry views a string inside `identity`, which must stay unchanged while the loop
  // runs.
  const std::pair<std::string_view, std::string_view> properties[] = {
      {"CFBundleIdentifier", bundle_identifier},
      {"CFBundleShortVersionString", identity->version},
      {"LSMinimumSystemVersion", host.layout.minimum_system_version()},
  };
  for (const auto& [key, expected] : properties) {
    const auto value = tool_text(host.tools.read_property(app, key));
    if (!value) return std::unexpected(value.error());
    // The comparison is textual after trimming, so "1.2" does not match a recorded version
    // "1.2.0".
    if (*value != expected) return fail(bundle_identity_mismatch);
  }

  for (const std::string_view name : executables) {
    const fs::path executable = host.layout.executable(app, name);
    if (!host.tools.check_seal(executable)) return fail(verify_failed);
    const auto architectures = tool_text(host.tools.architectures(executable));
    if (!architectures) return std::unexpected(architectures.error());
    // The tool's whole answer must be the one recorded architecture: "x86_64 arm64" for an
    // executable with both is refused even if the record says "arm64".
    if (*architectures != identity->architecture) return fail(platform_invalid);
  }
  // The seal of the bundle as a whole is asked for separately, after those of the single
  // executables.
  if (!host.tools.check_seal(app)) return fail(verify_failed);
  if (auto signer = host.tools.check_signer(app, identity->distribution, signing_team); !signer)
    return std::unexpected(signer.error());
  return identity;
}

}  // namespace norvane_host_runtime::desktop_package
