#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <expected>
#include <string>

#include "norvane/platform/io_error.hpp"

namespace norvane_host_runtime::storage_recovery::detail {

// Reads from the current position until end of file or until `budget` bytes are held.
inline std::expected<std::string, norvane_platform::IoError> read_at_most(int descriptor, std::uint64_t budget) {
  std::string bytes;
  char buffer[8192];
  while (bytes.size() < budget) {
    std::uint64_t want = std::min<std::uint64_t>(sizeof buffer, budget - bytes.size());
    ssize_t got = ::read(descriptor, buffer, static_cast<std::size_t>(want));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(norvane_platform::IoError::from_errno(errno));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace norvane_host_runtime::storage_recovery::detail
