#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/host_runtime/update/releases.hpp"
#include "norvane/platform/files.hpp"

// Whether a directory on disk is a complete, untouched and correctly signed installed copy of the desktop
// (a macOS application bundle, or the Linux installed tree), and what it is. The installation record inside
// the copy lists every file with its digest and describes the four executables; the system's tools (through
// the host-tools interface) confirm its metadata, seals, architectures and signer. Nothing is written, no
// state is kept between calls, and two verifications may run at the same time.
namespace norvane_host_runtime::desktop_package {

namespace codec = norvane_domain::json::codec;
namespace host_tools = norvane_desktop_host_effects::host_tools;

inline constexpr std::string_view path_invalid = "PACKAGE_PATH_INVALID";
inline constexpr std::string_view read_failed = "PACKAGE_READ_FAILED";
inline constexpr std::string_view file_invalid = "PACKAGE_FILE_INVALID";
inline constexpr std::string_view symlink_denied = "PACKAGE_SYMLINK_DENIED";
inline constexpr std::string_view inventory_invalid = "PACKAGE_INVENTORY_INVALID";
inline constexpr std::string_view version_invalid = "PACKAGE_VERSION_INVALID";
inline constexpr std::string_view revision_invalid = "PACKAGE_REVISION_INVALID";
inline constexpr std::string_view platform_invalid = "PACKAGE_PLATFORM_INVALID";
inline constexpr std::string_view inventory_mismatch = "PACKAGE_INVENTORY_MISMATCH";
inline constexpr std::string_view component_invalid = "PACKAGE_COMPONENT_INVALID";
inline constexpr std::string_view component_mismatch = "PACKAGE_COMPONENT_MISMATCH";
inline constexpr std::string_view verify_failed = host_tools::verify_failed;
inline constexpr std::string_view bundle_identity_mismatch = "PACKAGE_BUNDLE_IDENTITY_MISMATCH";
inline constexpr std::string_view signature_identity_mismatch = host_tools::signature_identity_mismatch;
inline constexpr std::string_view package_identity_mismatch = "UPGRADE_PACKAGE_IDENTITY_MISMATCH";
inline constexpr std::string_view signature_identity_unconfigured =
    host_tools::signature_identity_unconfigured;

// The identifier every caller expects of the desktop's bundle.
inline constexpr std::string_view desktop_bundle_identifier = "ai.norvane.desktop";

inline constexpr std::uint64_t record_limit = 1048576;
inline constexpr std::size_t files_limit = 10000;

template <class T>
using Result = std::expected<T, std::string_view>;

// What a verified installed copy is. `app_path` is its canonical absolute path (UTF-8); `binaries` maps
// each executable's name to its SHA-256.
struct DesktopPackageIdentity {
  std::string app_path;
  std::string version;
  std::string revision;
  std::string architecture;
  std::string distribution;
  std::string inventory_sha256;
  std::map<std::string, std::string> binaries;
  friend bool operator==(const DesktopPackageIdentity&, const DesktopPackageIdentity&) = default;
};
NORVANE_JSON_RECORD(DesktopPackageIdentity, "DesktopPackageIdentity", codec::strict,
                    codec::field("app_path", &DesktopPackageIdentity::app_path),
                    codec::field("version", &DesktopPackageIdentity::version),
                    codec::field("revision", &DesktopPackageIdentity::revision),
                    codec::field("architecture", &DesktopPackageIdentity::architecture),
                    codec::field("distribution", &DesktopPackageIdentity::distribution),
                    codec::field("inventory_sha256", &DesktopPackageIdentity::inventory_sha256),
                    codec::field("binaries", &DesktopPackageIdentity::binaries));

// The package distribution a release expects: "controlled-trial" for a "self-signed" release, else
// "developer-id".
std::string_view expected_distribution(const releases::DesktopRelease& release);

// A regular file opened for reading, without following a link and without blocking.
Result<norvane_platform::files::VerifiedFile> regular_file(const std::filesystem::path& path);

// The file's SHA-256 as 64 lower-case hex digits, read 65,536 bytes at a time.
Result<std::string> file_sha256(const std::filesystem::path& path);

// Adds every file beneath `path` (inside the copy at `root`) that the platform's record lists, keyed by its
// "/"-joined path relative to `root`, with its SHA-256. Any link fails the walk.
Result<void> inventory(const std::filesystem::path& root, const std::filesystem::path& path,
                       std::map<std::string, std::string>& files,
                       const host_tools::PlatformLayout& layout = host_tools::build_layout);

// The identity of the copy at `bundle` from its installation record, once every file and executable has
// been checked against the record.
Result<DesktopPackageIdentity> read_desktop_package_identity(
    const std::filesystem::path& bundle, const host_tools::PlatformLayout& layout = host_tools::build_layout);

// The system's tools and the platform a verification works with.
struct VerificationHost {
  host_tools::HostTools& tools;
  const host_tools::PlatformLayout& layout;
};
VerificationHost system_verification_host();

// The identity, once the copy also matches the expected release (when given), its metadata names the
// expected bundle identifier, its version and the platform's minimum system, every executable and the copy
// keep their seals, the executables are of the package's one architecture, and the signer is the one its
// distribution needs (on macOS, `signing_team` for a "developer-id" package).
Result<DesktopPackageIdentity> verify_desktop_app(const std::filesystem::path& bundle,
                                                  std::string_view bundle_identifier,
                                                  const std::optional<releases::DesktopRelease>& release,
                                                  const std::optional<std::string>& signing_team,
                                                  VerificationHost host = system_verification_host());

}  // namespace norvane_host_runtime::desktop_package
