/*
 * Checks both paths, then makes the link with a single system call.
 */
#include "norvane/platform/directory_link.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace norvane_platform::directory_link {

std::expected<void, IoError> create(const std::filesystem::path& target, const std::filesystem::path& link) {
  struct stat status {};
  // stat follows links, so a target that is itself a link to a directory passes.
  bool target_is_directory = ::stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  if (!target.is_absolute() || !link.is_absolute() || !target_is_directory) {
    return std::unexpected(IoError::bare(IoErrorKind::InvalidInput));
  }
  // symlink fails on an existing entry, even a dangling link.
  if (::symlink(target.c_str(), link.c_str()) != 0) return std::unexpected(IoError::from_errno(errno));
  return {};
}

}  // namespace norvane_platform::directory_link
