#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/desktop/bridge/shell_constants.hpp"
#include "norvane/platform/version.hpp"

// The application's identity, its one window and the security policy of its page: constants compiled
// into the program, never read from a file at run time. The constants the shell shares with its page
// scripts come from the front end's shell-scripts/constants.json, through the generated shell_constants.hpp.
namespace norvane_desktop::bridge {

inline constexpr std::string_view product_name = "Norvane";
inline constexpr std::string_view version_text = norvane_platform::application_version;
inline constexpr std::string_view identifier = "ai.norvane.desktop";
inline constexpr std::string_view package_name = "norvane-desktop";
inline constexpr std::string_view main_window_label = "main";

// The page's own scheme (local content), and (`message_handler_name`) the script message handler through
// which the page's bridge posts its commands.
inline constexpr std::string_view page_scheme = "norvane";
inline constexpr std::string_view page_origin = "norvane://localhost";

// The handler lives in a script world of the shell's own (`bridge_world_name`), not in the page's: whatever the page's scripts
// hold, only what the shell's script in that world passes on reaches this process. The page's half of the
// bridge hands it a command as a string, the detail of a `bridge_request_event` dispatched on the window,
// "ID\nCOMMAND\nARGUMENTS"; the answer comes back as the detail of a `bridge_answer_event`, "ID\n" and "1"
// or "0" (answered or failed) before the answer's JSON text.
// `bridge_missing_text` is what a command fails with when nothing in the shell's world took it: the page's
// bridge is there, its other half is not.

// `command_name_limit` is the longest command name a message carries before its arguments (every name of the
// table is far shorter), and `plugin_body_limit` the most bytes of arguments a window plug-in command takes:
// its arguments are read on the main loop. The messages the bridge's script in the shell's world has sent
// and not yet seen answered hold at most `message_bytes_in_flight` UTF-8 bytes between them (a longer one
// goes alone); it holds the others, in the order they came, until answers make room.

// A message the bridge's script in its own world posts to the handler is "TICKET\nCOMMAND\nARGUMENTS". The
// handler answers at once: with the command's answer when it has it then (a refusal, a window plug-in), else
// with null, and hands the answer over later by calling `bridge_late_answer` in that world with the ticket.
// A ticket names the script's run in one page as well as the message, so an answer meant for a page shown
// before finds nothing to resolve in the one shown now; it is at most `ticket_limit` characters long.

// Whether `ticket` has a ticket's form: sixteen lowercase hexadecimal digits, a hyphen and a message number.
bool is_ticket(std::string_view ticket);

// The longest message, "TICKET\nCOMMAND\nARGUMENTS", the shell takes: a ticket, a name and the largest
// arguments any command takes. The bridge's script in its own world passes no longer string on, counted in UTF-16 units, which a
// UTF-8 text has at most as many of as bytes.
std::size_t message_limit();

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
  bool maximized = false;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  bool hidden_title = false;
};

WindowConfig main_window_config();

// The nine directives before the shell adds its script hashes.
std::string_view content_security_policy();

// The scripts the shell injects into the page's own world of every page of its own: the page's half of the
// command bridge and the plug-in helpers.
std::span<const std::string_view> shell_scripts();

// The script the shell injects into its own world (`bridge_world_name`), the only one that reaches the
// script message handler: it passes on a command the page hands it as a string of at most `message_limit`
// units and hands the answer back, and passes on nothing else.
std::string_view bridge_world_script();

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
