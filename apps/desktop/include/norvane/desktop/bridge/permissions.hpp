#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Which window may call which command, fixed at build time. Every key is granted to the window "main"
// for local content only; everything else is refused before the dispatcher sees it.
namespace norvane_desktop::bridge {

enum class ExecutionContext { local, remote };

struct Grant {
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  ExecutionContext context = ExecutionContext::local;
  // Only for remote grants: the pattern the page's URL must match.
  std::string remote_url_pattern;
};

struct PermissionRequest {
  // The command name, or "plugin:<plug-in>|<command>".
  std::string_view key;
  std::string_view window_label;
  std::string_view webview_label;
  // True when the calling page is the embedded front end.
  bool local_content = false;
  std::string_view page_url;
};

// The 125 granted keys, sorted.
std::span<const std::string> permission_keys();

// The grants of one key (empty when the key is not granted).
std::span<const Grant> grants_for(std::string_view key);

// Fails with the rejection text "Command {key} not allowed by ACL".
std::expected<void, std::string> check_permission(const PermissionRequest& request);

std::string plugin_command_key(std::string_view plugin, std::string_view command);

// Window-label and URL patterns: '*' any run of characters, '?' any one character.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace norvane_desktop::bridge
