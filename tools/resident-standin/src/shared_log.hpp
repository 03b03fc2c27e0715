#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace norvane_standin {

// Writes the shared-log fixture (one line of every diagnostic event) as "daemon/current.jsonl" under the
// diagnostics root, as the daemon's writer keeps its log: the role directory private to the user, the file
// readable by the user alone, and never through a link planted in its place.
std::expected<void, std::string> write_shared_log(const std::filesystem::path& diagnostics_root);

}  // namespace norvane_standin
