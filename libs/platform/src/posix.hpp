#pragma once

// Small POSIX helpers shared by the modules of this library.

#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <string_view>

#include "norvane/platform/io_error.hpp"

namespace norvane_platform::detail {

// Flushes a file or directory descriptor to stable storage; an interrupted flush is repeated.
std::expected<void, IoError> full_flush(int descriptor);

// Writes every byte: interrupted writes are repeated, partial writes continue, a write of 0 bytes is
// WriteZero "failed to write whole buffer".
std::expected<void, IoError> write_all(int descriptor, std::string_view bytes);

inline std::uint64_t device_of(const struct stat& status) { return static_cast<std::uint64_t>(status.st_dev); }
inline std::uint64_t inode_of(const struct stat& status) { return static_cast<std::uint64_t>(status.st_ino); }

}  // namespace norvane_platform::detail
