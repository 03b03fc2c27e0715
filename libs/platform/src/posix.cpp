/*
 * Loops around fsync and write, so that callers see neither interruptions nor partial writes, only
 * final failures.
 */
#include "posix.hpp"

#include <unistd.h>

#include <cerrno>

namespace norvane_platform::detail {

std::expected<void, IoError> full_flush(int descriptor) {
  while (::fsync(descriptor) != 0) {
    if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
  }
  return {};
}

std::expected<void, IoError> write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (written == 0) return std::unexpected(IoError::with_message(IoErrorKind::WriteZero, "failed to write whole buffer"));
    // After 3 of 10 bytes the next round writes the other 7. If that fails, the 3 stay in the
    // file.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace norvane_platform::detail
