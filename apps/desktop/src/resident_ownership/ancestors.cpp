#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "norvane/desktop/resident_ownership.hpp"

namespace norvane_desktop::resident_ownership {

namespace {

constexpr StartFailureKind path_invalid = StartFailureKind::private_path_invalid;

// macOS keeps "/tmp" and "/var" as links into "/private"; those two, and only those, are the system's.
bool is_system_link(const std::filesystem::path& entry) {
  for (const char* name : {"tmp", "var"}) {
    if (entry != std::filesystem::path("/") / name) continue;
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(entry, error);
    return !error && resolved == std::filesystem::path("/private") / name;
  }
  return false;
}

}  // namespace

std::expected<void, StartFailureKind> validate_ancestors(const std::filesystem::path& path) {
  if (path.empty()) return std::unexpected(path_invalid);
  std::error_code error;
  // Made absolute lexically: resolving links here would hide the very links this check looks for.
  std::filesystem::path entry = std::filesystem::absolute(path, error);
  if (error) return std::unexpected(path_invalid);
  while (true) {
    struct stat status {};
    if (::lstat(entry.c_str(), &status) != 0) {
      if (errno != ENOENT) return std::unexpected(path_invalid);
    } else if (S_ISLNK(status.st_mode) && !is_system_link(entry)) {
      return std::unexpected(path_invalid);
    }
    std::filesystem::path parent = entry.parent_path();
    if (parent == entry || parent.empty()) return {};
    entry = std::move(parent);
  }
}

}  // namespace norvane_desktop::resident_ownership
