#pragma once

#include <chrono>
#include <filesystem>

namespace norvane_platform {

// Removes a directory tree that another process may still be writing into (a helper process that ends a
// moment after the program that started it): a removal that fails, for instance because an entry appeared
// while it ran, is tried again until the tree is gone or `patience` has passed. Never throws; true once
// nothing is left at `path`.
bool remove_tree_patiently(const std::filesystem::path& path,
                           std::chrono::milliseconds patience = std::chrono::seconds(5));

}  // namespace norvane_platform
