/*
 * Retries the removal of a tree until it is gone or the time is up.
 */
#include "norvane/platform/remove_tree.hpp"

#include <system_error>
#include <thread>

namespace norvane_platform {

bool remove_tree_patiently(const std::filesystem::path& path, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (true) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    std::error_code missing;
    // symlink_status does not follow links, so a dangling link left at the path still counts as
    // present.
    if (!error && !std::filesystem::exists(std::filesystem::symlink_status(path, missing))) return true;
    // Tested after an attempt, so zero patience still tries once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace norvane_platform
