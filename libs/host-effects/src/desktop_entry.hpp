#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Desktop entry files (the freedesktop.org format): the keys of the "Desktop Entry" group, and the quoting
// of the Exec key.
namespace norvane_desktop_host_effects::desktop_entry {

inline constexpr std::size_t file_limit = 65536;

// The keys of the main group, with string escapes resolved; none when the file cannot be read, is no
// regular file, is larger than the limit, or has no main group.
std::optional<std::map<std::string, std::string>> read(const std::filesystem::path& path);

// The arguments of an Exec value whose string escapes are already resolved; none when its quoting is broken.
std::optional<std::vector<std::string>> split_exec(std::string_view exec);

// One argument quoted for an Exec value as written in the file (quoting escapes, then string escapes);
// none for a text that cannot be written there (control characters).
std::optional<std::string> quote_exec_argument(std::string_view argument);

}  // namespace norvane_desktop_host_effects::desktop_entry
