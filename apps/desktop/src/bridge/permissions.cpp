#include "norvane/desktop/bridge/permissions.hpp"

#include <algorithm>
#include <map>

#include "norvane/desktop/bridge/dispatcher.hpp"

namespace norvane_desktop::bridge {
namespace {

struct ResolvedTable {
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;
  std::vector<std::string> keys;
};

ResolvedTable resolve() {
  ResolvedTable resolved;
  const Grant main_window_local{{"main"}, {}, ExecutionContext::local, {}};
  for (const CommandSpec& spec : command_table()) {
    resolved.allowed.emplace(std::string(spec.name), std::vector<Grant>{main_window_local});
  }
  for (auto [plugin, command] : {std::pair{"clipboard-manager", "write_text"}, std::pair{"window", "set_theme"},
                                 std::pair{"window", "start_dragging"}}) {
    resolved.allowed.emplace(plugin_command_key(plugin, command), std::vector<Grant>{main_window_local});
  }
  for (const auto& entry : resolved.allowed) {
    resolved.keys.push_back(entry.first);
  }
  return resolved;
}

const ResolvedTable& resolved_table() {
  static const ResolvedTable table = resolve();
  return table;
}

bool grant_matches(const Grant& grant, const PermissionRequest& request) {
  const bool context_matches = grant.context == ExecutionContext::local
                                   ? request.local_content
                                   : !request.local_content && glob_matches(grant.remote_url_pattern, request.page_url);
  if (!context_matches) {
    return false;
  }
  const auto matches = [](std::string_view label) {
    return [label](const std::string& pattern) { return glob_matches(pattern, label); };
  };
  return std::ranges::any_of(grant.window_patterns, matches(request.window_label)) ||
         std::ranges::any_of(grant.webview_patterns, matches(request.webview_label));
}

}  // namespace

std::span<const std::string> permission_keys() { return resolved_table().keys; }

std::span<const Grant> grants_for(std::string_view key) {
  const auto& allowed = resolved_table().allowed;
  const auto found = allowed.find(key);
  if (found == allowed.end()) {
    return {};
  }
  return found->second;
}

std::expected<void, std::string> check_permission(const PermissionRequest& request) {
  const auto grants = grants_for(request.key);
  if (std::ranges::any_of(grants, [&](const Grant& grant) { return grant_matches(grant, request); })) {
    return {};
  }
  return std::unexpected(command_not_allowed_text(request.key));
}

std::string plugin_command_key(std::string_view plugin, std::string_view command) {
  return "plugin:" + std::string(plugin) + "|" + std::string(command);
}

bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

}  // namespace norvane_desktop::bridge
