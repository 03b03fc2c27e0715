/*
 * Supplies what the shell's web page is set up with: the window configuration, the injected
 * scripts, the content security policy and the local data directory, plus parsers for versions and
 * tickets. The scripts are wrapped with limits taken from the command table, built on first use
 * and kept for the whole run. The page's policy is the fixed one with hashes of the shell scripts
 * added, so hashes and injected scripts must come from the same text. Message sizes follow from
 * the command table's body limits.
 */
#include "norvane/desktop/bridge/context.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <string>

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/bridge/shell_script_sources.hpp"

namespace norvane_desktop::bridge {
namespace {

// The page fetches nothing: its commands go as messages to the shell's handler (below), so no connection
// of any kind is allowed.
constexpr std::string_view policy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'none'; object-src 'none'; base-uri 'none'; frame-src 'none'; "
    "form-action 'none'";

// The shell's scripts are built from the front end's sources (see shell_script_sources.hpp). Each runs
// inside a function of the shell's own that defines its `shellParameters`, the values only this program's
// command table gives, so that neither those nor the script's own names reach the page's globals.
std::string_view text_of(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Serialised JSON serves directly as a JavaScript literal, so the values need no escaping of their
// own. For the shell scripts the policy's hash covers this whole text, wrapper and parameters
// included.
std::string wrapped(std::span<const unsigned char> script, const boost::json::object& parameters) {
  return "(() => {\n  const shellParameters = " + boost::json::serialize(parameters) + ";\n" +
         std::string(text_of(script)) + "})();\n";
}

// Each command's own bound on its arguments, by name.
boost::json::object command_limits() {
  boost::json::object limits;
  for (const CommandSpec& spec : command_table()) limits[spec.name] = body_limit(spec);
  return limits;
}

// The page's half of the command bridge, which refuses arguments longer than any command takes.
const std::string& bridge_script() {
  static const std::string text =
      wrapped(page_bridge_script_js(), boost::json::object{{"bodyLimit", largest_body_limit()}});
  return text;
}

const std::string& plugin_script() {
  static const std::string text = wrapped(plugins_script_js(), {});
  return text;
}

bool ascii_equal_ignoring_case(std::string_view left, std::string_view right) {
  return std::ranges::equal(left, right, [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

// Accepts only the plain decimal form: `0` and `12` pass, while an empty text, `01`, `+1`, `12a`
// and a value beyond 64 bits give nullopt.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  // from_chars stops at the first non-digit without an error, so the end pointer has to be
  // compared as well.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::string with_sources(std::string_view directive_text, std::span<const std::string> sources) {
  std::string out(directive_text);
  for (const std::string& source : sources) {
    out += ' ';
    out += source;
  }
  return out;
}

// An empty or relative path counts as unset, which lets local_data_directory go on to its next
// choice.
std::optional<std::string_view> absolute(std::optional<std::string_view> path) {
  if (!path || path->empty() || path->front() != '/') {
    return std::nullopt;
  }
  return path;
}

// The view points into the process environment, so it is for immediate use and must not be kept
// across a change to the variable.
std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string_view(value);
}

}  // namespace

std::optional<SemanticVersion> parse_version(std::string_view text) {
  const std::size_t first = text.find('.');
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t second = text.find('.', first + 1);
  if (second == std::string_view::npos) {
    return std::nullopt;
  }
  const auto major = parse_number(text.substr(0, first));
  const auto minor = parse_number(text.substr(first + 1, second - first - 1));
  const auto patch = parse_number(text.substr(second + 1));
  if (!major || !minor || !patch) {
    return std::nullopt;
  }
  return SemanticVersion{*major, *minor, *patch};
}

// Case is ignored for ASCII letters, and any unknown text means a visible title bar.
TitleBarStyle title_bar_style_from_text(std::string_view text) {
  if (ascii_equal_ignoring_case(text, "transparent")) {
    return TitleBarStyle::transparent;
  }
  if (ascii_equal_ignoring_case(text, "overlay")) {
    return TitleBarStyle::overlay;
  }
  return TitleBarStyle::visible;
}

WindowConfig main_window_config() {
  WindowConfig config;
  config.label = std::string(main_window_label);
  config.url = "index.html";
  config.title = std::string(product_name);
  config.width = 1200;
  config.height = 813;
  config.min_width = 755;
  config.min_height = 600;
  config.visible = false;
  config.resizable = true;
  config.decorations = true;
  config.center = false;
  config.title_bar_style = title_bar_style_from_text("overlay");
  config.hidden_title = true;
  return config;
}

std::string_view content_security_policy() { return policy; }

std::span<const std::string_view> shell_scripts() {
  // The views point at static strings inside the two functions, which live as long as the program.
  // Views of temporary strings would dangle here.
  static const std::array<std::string_view, 2> scripts{bridge_script(), plugin_script()};
  return scripts;
}

// This script gets each command's own limit by name, while the page's half gets only the largest.
// Its messageLimit leaves out the ticket and the byte after it, so it covers the command name, one
// more byte and the body.
std::string_view bridge_world_script() {
  static const std::string text =
      wrapped(bridge_world_script_js(), boost::json::object{{"limits", command_limits()},
                                                            {"messageLimit", message_limit() - ticket_limit - 1}});
  return text;
}

// Adds up the longest ticket, one byte, the longest command name, one byte and the longest body,
// whether that body belongs to a command or a plugin.
std::size_t message_limit() {
  return ticket_limit + 1 + command_name_limit + 1 + std::max(largest_body_limit(), plugin_body_limit);
}

// Accepts sixteen lower-case hex digits, a dash and a positive number without leading zeros:
// `0123456789abcdef-7` passes and `0123456789abcdef-0` does not.
bool is_ticket(std::string_view ticket) {
  constexpr std::size_t run_digits = 16;
  // The shortest ticket has 18 characters. Testing the length first is what makes reading index 16
  // valid.
  if (ticket.size() < run_digits + 2 || ticket.size() > ticket_limit || ticket[run_digits] != '-') return false;
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  const std::string_view run = ticket.substr(0, run_digits);
  // A number that does not parse becomes 0 and is refused together with a real 0.
  return std::ranges::all_of(run, hex) && parse_number(ticket.substr(run_digits + 1)).value_or(0) > 0;
}

// The hash covers the bytes exactly as given, so the page must receive the identical text; a
// single changed byte makes the browser refuse the script.
std::string script_hash(std::string_view script) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest.data());
  // 32 digest bytes need 4 * ((32 + 2) / 3) = 44 Base64 characters. The extra byte is for the NUL
  // that EVP_EncodeBlock writes but leaves out of its returned length.
  std::array<unsigned char, 4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1> encoded{};
  const int length = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest.size()));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length)) +
         "'";
}

std::vector<std::string> global_script_hashes() {
  std::vector<std::string> hashes;
  for (std::string_view script : shell_scripts()) {
    hashes.push_back(script_hash(script));
  }
  return hashes;
}

// Copies the policy directive by directive and appends sources to script-src and style-src alone.
// A directive that the text lacks is not added, so its sources have no effect.
std::string policy_with_sources(std::string_view text, std::span<const std::string> script_sources,
                                std::span<const std::string> style_sources) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("; ", start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view directive = text.substr(start, end - start);
    if (!out.empty()) {
      out += "; ";
    }
    // The whole name up to the space is compared, so `script-src-elem` is not mistaken for
    // `script-src`. A directive without a space is its own name.
    const std::string_view name = directive.substr(0, directive.find(' '));
    if (name == "script-src") {
      out += with_sources(directive, script_sources);
    } else if (name == "style-src") {
      out += with_sources(directive, style_sources);
    } else {
      out += directive;
    }
    // After the last directive this lands beyond the text and ends the loop: with 10 characters,
    // end is 10 and start becomes 12.
    start = end + 2;
  }
  return out;
}

// The hashes let the injected shell scripts run under a policy that otherwise admits only the
// page's own origin. The empty style list leaves style-src unchanged.
std::string page_content_security_policy() {
  const std::vector<std::string> hashes = global_script_hashes();
  return policy_with_sources(policy, hashes, {});
}

// `/d` as the XDG directory gives `/d/` plus the identifier; failing that, `/home/u` as home gives
// `/home/u/.local/share/` plus the identifier. With neither absolute the result is nullopt. The
// path is only composed, and no directory is created.
std::optional<std::filesystem::path> local_data_directory(std::optional<std::string_view> xdg_data_home,
                                                          std::optional<std::string_view> home) {
  if (const auto base = absolute(xdg_data_home)) {
    return std::filesystem::path(*base) / identifier;
  }
  if (const auto base = absolute(home)) {
    return std::filesystem::path(*base) / ".local" / "share" / identifier;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> local_data_directory_from_environment() {
  return local_data_directory(environment("XDG_DATA_HOME"), environment("HOME"));
}

}  // namespace norvane_desktop::bridge
