#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where an installed copy of the desktop lives and what its files are called, for each platform the
// update knows: a macOS application bundle, or a Linux prefix tree (`/opt/norvane`,
// `~/.local/opt/norvane`) marked by its menu entry. Every path rule of the update and of the command-line
// link is read from here.
namespace norvane_desktop_host_effects::host_tools {

enum class Platform { macos, linux };

// The platform this program was built for: the one place that says so.
#if defined(__APPLE__)
inline constexpr Platform build_platform = Platform::macos;
#else
inline constexpr Platform build_platform = Platform::linux;
#endif

// The fixed places the rules start from: the file-system root (a fake one in tests) and HOME.
struct Places {
  std::filesystem::path root = "/";
  std::filesystem::path home{};
};

struct FeedArtifact {
  std::string_view platform;
  std::string_view format;
  std::string_view minimum_os;
};

class PlatformLayout {
 public:
  explicit constexpr PlatformLayout(Platform platform) : platform_(platform) {}
  constexpr Platform platform() const { return platform_; }

  // The system's application folder, then the user's.
  std::array<std::filesystem::path, 2> application_folders(const Places& places) const;
  // The name of the installed copy inside an application folder.
  std::string_view installed_name() const;
  // An executable of the installed copy.
  std::filesystem::path executable(const std::filesystem::path& bundle, std::string_view name) const;
  // The installed copy the running executable belongs to, when it runs from one (canonical).
  std::optional<std::filesystem::path> running_bundle(const std::filesystem::path& executable,
                                                      const Places& places) const;
  // The copy's metadata and its installation record, relative to the copy.
  std::string_view metadata() const;
  std::string_view installation_record() const;
  // Whether a file (relative to the copy, "/"-separated) stays out of the record's `files`.
  bool left_out_of_inventory(std::string_view relative) const;
  // The beginnings one of which every `files` key has.
  std::vector<std::string_view> file_key_prefixes() const;
  // The record's `target` for an architecture ("x86_64" or "arm64"); none for any other.
  std::optional<std::string_view> target(std::string_view architecture) const;
  std::string_view minimum_system_version() const;
  // What the release feed says of a desktop artifact of this platform (known at compile time, so that the
  // feed's platform values are constants).
  constexpr FeedArtifact feed_artifact() const {
    if (platform_ == Platform::macos) return {"macOS", "dmg", "15.0"};
    return {"Linux", "tar.gz", "debian-12"};
  }
  // The platform word and the extension in a desktop artifact's file name ("-linux-", ".tar.gz").
  constexpr std::string_view file_name_platform() const {
    return platform_ == Platform::macos ? "-macos-" : "-linux-";
  }
  constexpr std::string_view file_name_extension() const {
    return platform_ == Platform::macos ? ".dmg" : ".tar.gz";
  }
  // The suffix of the package's detached signature, fetched from the package's address with it and kept
  // beside the package; empty where the package carries its own signature (a disk image).
  constexpr std::string_view package_signature_suffix() const {
    return platform_ == Platform::macos ? "" : ".sig";
  }
  // The architecture an update is chosen for when the running copy names none: macOS runs x86_64 copies
  // on every Mac; Linux needs this build's own.
  constexpr std::string_view default_update_architecture() const {
#if defined(__aarch64__)
    return platform_ == Platform::macos ? "x86_64" : "arm64";
#else
    return "x86_64";
#endif
  }
  // Whether an update must keep the running copy's architecture.
  constexpr bool keeps_architecture() const { return platform_ == Platform::linux; }
  // Whether a mounted image's top level (names beginning with "." ignored) is exactly what a release
  // image holds.
  bool image_top_level_valid(const std::filesystem::path& mount_point) const;
  // The staging folder beside the installed copy, and the name the previous copy is kept under.
  std::string staging_folder_name(std::string_view id) const;
  std::string previous_copy_name(std::string_view revision, std::string_view id) const;
  // What every staging folder's name begins with, and what the previous copy's name begins and ends with.
  std::string_view staging_folder_prefix() const;
  std::string_view previous_copy_prefix() const;
  std::string_view previous_copy_suffix() const;
  // How many levels above an executable its copy lies (3 under `Contents/MacOS`, 2 under `bin`).
  std::size_t executable_depth() const;
  // The command-line link's owned target in an application folder.
  std::filesystem::path link_target(const std::filesystem::path& folder) const;
  // The package file and the mount point in an update's staging directory.
  std::string_view package_file_name() const;
  std::string_view mount_point_name() const;

 private:
  Platform platform_;
};

inline constexpr PlatformLayout macos_layout{Platform::macos};
inline constexpr PlatformLayout linux_layout{Platform::linux};
inline constexpr PlatformLayout build_layout{build_platform};

}  // namespace norvane_desktop_host_effects::host_tools
