#include "norvane/platform/private_fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace norvane_platform::private_fs {

std::string DirectoryError::text() const {
  if (variant_ == Variant::NotDirectory) return "storage entry is not a real directory";
  return io_error_->text();
}

std::string DirectoryError::debug() const {
  if (variant_ == Variant::NotDirectory) return "NotDirectory";
  return "Io(" + io_error_->text() + ")";
}

namespace native {

std::expected<FileDescriptor, IoError> open_regular_file(const std::filesystem::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return std::unexpected(IoError::from_errno(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(IoError::from_errno(errno));
  if (!S_ISREG(status.st_mode)) return std::unexpected(IoError::bare(IoErrorKind::PermissionDenied));
  return file;
}

}  // namespace native

std::expected<void, IoError> verify_single_link(const FileDescriptor& file) {
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(IoError::from_errno(errno));
  if (status.st_nlink != 1) return std::unexpected(IoError::bare(IoErrorKind::PermissionDenied));
  return {};
}

namespace {

bool leads_to_directory(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// mkdir -p with mode 0777 less the umask: a directory already on the way (or made meanwhile by someone
// else) is accepted, any other entry is not.
std::expected<void, IoError> create_all(const std::filesystem::path& path) {
  if (path.empty()) return {};
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  if (errno == ENOENT && path.has_parent_path() && path.parent_path() != path) {
    if (auto made = create_all(path.parent_path()); !made) return made;
    if (::mkdir(path.c_str(), 0777) == 0) return {};
  }
  int error_number = errno;
  if (leads_to_directory(path)) return {};
  return std::unexpected(IoError::from_errno(error_number));
}

}  // namespace

std::expected<void, DirectoryError> prepare_storage_directory(const std::filesystem::path& path) {
  struct stat status {};
  bool created = false;
  if (::stat(path.c_str(), &status) != 0) {
    if (auto made = create_all(path); !made) return std::unexpected(DirectoryError::io(made.error()));
    created = true;
  }
  if (::lstat(path.c_str(), &status) != 0) return std::unexpected(DirectoryError::io(IoError::from_errno(errno)));
  if (!S_ISDIR(status.st_mode)) return std::unexpected(DirectoryError::not_directory());

  // Owner and mode are judged and changed on an open descriptor, so an entry swapped in after the lstat
  // can neither be judged in place of the directory nor have its mode changed through a link.
  FileDescriptor directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!directory.valid()) {
    if (errno == ELOOP || errno == ENOTDIR) return std::unexpected(DirectoryError::not_directory());
    return std::unexpected(DirectoryError::io(IoError::from_errno(errno)));
  }
  if (::fstat(directory.get(), &status) != 0) {
    return std::unexpected(DirectoryError::io(IoError::from_errno(errno)));
  }
  if (!S_ISDIR(status.st_mode)) return std::unexpected(DirectoryError::not_directory());
  // Whoever owns the directory can swap its entries: another user's directory is never private to us.
  if (status.st_uid != ::geteuid()) {
    return std::unexpected(DirectoryError::io(
        IoError::with_message(IoErrorKind::PermissionDenied, "storage directory is owned by another user")));
  }
  bool others_can_reach = (status.st_mode & 077) != 0;
  if ((created || others_can_reach) && ::fchmod(directory.get(), 0700) != 0) {
    return std::unexpected(DirectoryError::io(IoError::from_errno(errno)));
  }
  return {};
}

}  // namespace norvane_platform::private_fs
