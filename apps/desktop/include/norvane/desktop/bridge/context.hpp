#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/platform/version.hpp"

// The application's identity, its one window and the security policy of its page: constants compiled
// into the program, never read from a file at run time.
namespace norvane_desktop::bridge {

inline constexpr std::string_view product_name = "Norvane";
inline constexpr std::string_view version_text = norvane_platform::application_version;
inline constexpr std::string_view identifier = "ai.norvane.desktop";
inline constexpr std::string_view package_name = "norvane-desktop";
inline constexpr std::string_view main_window_label = "main";

// The page's own scheme (local content), and the script message handler through which the page's bridge
// posts its commands.
inline constexpr std::string_view page_scheme = "norvane";
inline constexpr std::string_view page_origin = "norvane://localhost";
inline constexpr std::string_view message_handler_name = "norvane";

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Plain "MAJOR.MINOR.PATCH" without pre-release or build parts, no leading zeros.
std::optional<SemanticVersion> parse_version(std::string_view text);

enum class TitleBarStyle { visible, transparent, overlay };

// Case-insensitive; any other text is `visible`.
TitleBarStyle title_bar_style_from_text(std::string_view text);

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool visible = true;
  bool resizable = true;
  bool decorations = true;
  bool center = false;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  bool hidden_title = false;
};

WindowConfig main_window_config();

// The nine directives before the shell adds its script hashes.
std::string_view content_security_policy();

// The scripts the shell injects into every page of its own: the command bridge and the plug-in helpers.
std::span<const std::string_view> shell_scripts();

// "'sha256-<base64>'" of a script's exact bytes.
std::string script_hash(std::string_view script);

// One hash per shell script, in the order of `shell_scripts`.
std::vector<std::string> global_script_hashes();

// The policy with the given script and style sources added to their directives.
std::string policy_with_sources(std::string_view policy, std::span<const std::string> script_sources,
                                std::span<const std::string> style_sources);

// The policy sent with every HTML page of the front end.
std::string page_content_security_policy();

// The application's local-data directory: XDG_DATA_HOME when it is an absolute path, else
// HOME/.local/share, joined with the identifier. None when neither gives an absolute base.
std::optional<std::filesystem::path> local_data_directory(std::optional<std::string_view> xdg_data_home,
                                                          std::optional<std::string_view> home);
std::optional<std::filesystem::path> local_data_directory_from_environment();

}  // namespace norvane_desktop::bridge
