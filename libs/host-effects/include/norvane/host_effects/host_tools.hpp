#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every system tool the desktop relies on, one operation per tool step. Two backends answer them: the macOS
// one runs the system's own tools with their exact command lines; the Linux one does each step itself. A
// caller keeps its own failure codes and flow: an operation answers only success, the tool's text, or that
// the tool failed.
namespace norvane_desktop_host_effects::host_tools {

// The tool could not be started, did not end in time, or ended with a status other than 0; on Linux, the
// step itself failed.
struct ToolFailed {
  friend bool operator==(const ToolFailed&, const ToolFailed&) = default;
};
template <typename T>
using ToolResult = std::expected<T, ToolFailed>;

// Asked between the steps of a long operation: true when the caller wants it to give up.
using StopCheck = std::function<bool()>;

// Outcomes of the signer-identity check that are not an acceptance.
inline constexpr std::string_view verify_failed = "PACKAGE_VERIFY_FAILED";
inline constexpr std::string_view signature_identity_mismatch = "PACKAGE_SIGNATURE_IDENTITY_MISMATCH";
inline constexpr std::string_view signature_identity_unconfigured = "UPGRADE_SIGNATURE_IDENTITY_UNCONFIGURED";

inline constexpr std::string_view developer_id = "developer-id";
inline constexpr std::string_view controlled_trial = "controlled-trial";

// How long each kind of tool run may take before it is killed and reaped, and how often it is looked at.
struct ToolLimits {
  std::chrono::milliseconds update_tool{300000};
  std::chrono::milliseconds title_bar{5000};
  std::chrono::milliseconds codex_launch{10000};
  std::chrono::milliseconds poll{50};
};

// What the release feed says of the package an image was downloaded as. Where a platform signs its packages
// apart (the detached signature on Linux), the signature states the same three, so that a package signed for
// one release is not taken for another.
struct OfferedPackage {
  std::string version;
  std::string architecture;
  std::string filename;
  friend bool operator==(const OfferedPackage&, const OfferedPackage&) = default;
};

// Why an image is refused: `not_offered` when it is soundly signed but for another release than the one
// offered, `failed` for anything else.
enum class ImageRefusal { failed, not_offered };

struct CodexLaunch {
  // The Codex application: its bundle on macOS, its executable on Linux.
  std::filesystem::path application;
  std::filesystem::path codex_home;
  std::filesystem::path user_data;
};

class HostTools {
 public:
  virtual ~HostTools() = default;

  // Starts the opener with one argument (a link or a folder); true when it started.
  virtual bool open(const std::string& target) = 0;
  // The title-bar double-click setting as the tool printed it (standard output, untrimmed).
  virtual ToolResult<std::string> title_bar_setting() = 0;
  // Starts a separate Codex instance and waits for the launcher's exit status.
  virtual ToolResult<void> launch_codex(const CodexLaunch& launch) = 0;
  // Starts the installed application; true when it started. Nobody waits for it.
  virtual bool relaunch(const std::filesystem::path& installed) = 0;

  // The downloaded image (the release package) is sound and, where its signature states it, the package
  // `offered`. A backend that works in steps gives up between two once `stop` answers true.
  virtual std::expected<void, ImageRefusal> verify_image(const std::filesystem::path& image,
                                                         const OfferedPackage& offered, const StopCheck& stop) = 0;
  // Makes the image's contents appear, read-only, at the mount point; `offered` and `stop` as for the
  // verification.
  virtual ToolResult<void> attach_image(const std::filesystem::path& image, const OfferedPackage& offered,
                                        const std::filesystem::path& mount_point, const StopCheck& stop) = 0;
  // Undoes the attach, leaving the mount point empty.
  virtual ToolResult<void> detach_image(const std::filesystem::path& mount_point) = 0;
  // Copies an application bundle (an installed tree) to a destination that does not exist yet.
  virtual ToolResult<void> copy_bundle(const std::filesystem::path& source,
                                       const std::filesystem::path& destination) = 0;
  // A value of the bundle's metadata, as the tool printed it (untrimmed, perhaps not UTF-8).
  virtual ToolResult<std::string> read_property(const std::filesystem::path& bundle,
                                                std::string_view key) = 0;
  // The seal of a bundle, or of one of its executables, is intact.
  virtual ToolResult<void> check_seal(const std::filesystem::path& path) = 0;
  // The processor architectures of an executable, as text (untrimmed).
  virtual ToolResult<std::string> architectures(const std::filesystem::path& executable) = 0;
  // Whether the bundle is signed by whom its distribution requires: nothing when accepted, else one of
  // the three codes above. `distribution` is the one the bundle's installation record names.
  virtual std::expected<void, std::string_view> check_signer(
      const std::filesystem::path& bundle, std::string_view distribution,
      const std::optional<std::string>& expected_team) = 0;
};

// ----- The macOS backend -----

struct MacosOptions {
  // Prefixed to every tool run by absolute path ("/usr/bin/hdiutil" runs as root + "usr/bin/hdiutil").
  std::filesystem::path tool_root = "/";
  // Where tools run by name are looked up; none: PATH.
  std::optional<std::string> search_path{};
  ToolLimits limits{};
};

std::unique_ptr<HostTools> macos_backend(MacosOptions options = {});

// ----- The Linux backend -----

// The raw 32-byte Ed25519 public key that signs releases.
using ReleaseKey = std::vector<unsigned char>;

struct LinuxOptions {
  std::optional<ReleaseKey> release_key{};
  ToolLimits limits{};
};

std::unique_ptr<HostTools> linux_backend(LinuxOptions options);

// ----- The release host and its key, as built in -----

// The release key built into this program: the configured one, or in a build with tests the one named by
// NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE (a PEM file). None when neither is there or it is no Ed25519 key.
std::optional<ReleaseKey> built_in_release_key();

// The release host's HTTPS origin ("https://" and a host, perhaps with a port, no path): the configured one,
// or in a build with tests NORVANE_TEST_RELEASE_ORIGIN when that is an https origin. Empty when this build
// was configured without a release host.
std::string release_origin();

// The certificate authorities the release host is checked against in place of the system's: none, or in a
// build with tests the PEM file named by NORVANE_TEST_RELEASE_CA_FILE.
std::optional<std::filesystem::path> release_ca_file();

// The signing team a "developer-id" package must be signed by on macOS, as configured at build time; none
// when it was not.
std::optional<std::string> configured_signing_team();

// The backend of this build, with the built-in release key.
HostTools& system_host_tools();

}  // namespace norvane_desktop_host_effects::host_tools
