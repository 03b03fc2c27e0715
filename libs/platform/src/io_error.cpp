/*
 * Sorts errno values into a small set of kinds and turns errors into text. IoError::from_errno
 * keeps the number beside the kind, so the text can still name the exact cause when the kind is
 * just Other.
 */
#include "norvane/platform/io_error.hpp"

#include <cerrno>
#include <system_error>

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
    case IoErrorKind::UntrustedLink: return "UntrustedLink";
    case IoErrorKind::UntrustedFile: return "UntrustedFile";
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
    // Numbers without a kind of their own, such as ENOSPC, end here.
    default: return IoErrorKind::Other;
  }
}

IoError IoError::from_errno(int error_number) { return IoError(kind_of_errno(error_number), error_number, {}); }

std::string IoError::text() const {
  // The system error goes before the message, and the message before the bare kind name: ENOENT on
  // Linux reads "No such file or directory (os error 2)".
  if (os_error_) return std::generic_category().message(*os_error_) + " (os error " + std::to_string(*os_error_) + ")";
  if (!message_.empty()) return message_;
  return kind_name(kind_);
}

}  // namespace norvane_platform
