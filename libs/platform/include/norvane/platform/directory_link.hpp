#pragma once

#include <expected>
#include <filesystem>

#include "norvane/platform/io_error.hpp"

namespace norvane_platform::directory_link {

// Creates a symbolic link at `link` pointing to the directory `target`. Both paths must be absolute and the
// target an existing directory (bare InvalidInput otherwise, nothing touched); an existing entry at `link`
// gives AlreadyExists.
std::expected<void, IoError> create(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace norvane_platform::directory_link
