#include "norvane/platform/io_error.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "norvane/platform/file_descriptor.hpp"

namespace norvane_platform {

const char* kind_name(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::NotFound: return "NotFound";
    case IoErrorKind::PermissionDenied: return "PermissionDenied";
    case IoErrorKind::AlreadyExists: return "AlreadyExists";
    case IoErrorKind::WouldBlock: return "WouldBlock";
    case IoErrorKind::InvalidInput: return "InvalidInput";
    case IoErrorKind::WriteZero: return "WriteZero";
    case IoErrorKind::Interrupted: return "Interrupted";
    case IoErrorKind::Other: return "Other";
  }
  return "Other";
}

IoErrorKind kind_of_errno(int error_number) {
  switch (error_number) {
    case ENOENT: return IoErrorKind::NotFound;
    case EPERM:
    case EACCES: return IoErrorKind::PermissionDenied;
    case EEXIST: return IoErrorKind::AlreadyExists;
    case EAGAIN: return IoErrorKind::WouldBlock;
    case EINVAL: return IoErrorKind::InvalidInput;
    case EINTR: return IoErrorKind::Interrupted;
    default: return IoErrorKind::Other;
  }
}

IoError IoError::from_errno(int error_number) { return IoError(kind_of_errno(error_number), error_number, {}); }

std::string IoError::text() const {
  if (os_error_) return std::string(std::strerror(*os_error_)) + " (os error " + std::to_string(*os_error_) + ")";
  if (!message_.empty()) return message_;
  return kind_name(kind_);
}

void FileDescriptor::reset(int descriptor) {
  // close is never repeated: on Linux the descriptor is gone even when close reports EINTR.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = descriptor;
}

}  // namespace norvane_platform
