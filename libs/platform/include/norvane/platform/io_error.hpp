#pragma once

#include <optional>
#include <string>

namespace norvane_platform {

enum class IoErrorKind {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  WouldBlock,
  InvalidInput,
  WriteZero,
  Interrupted,
  // A link on the way was not followed because another user may have planted it.
  UntrustedLink,
  // An existing file of another user's that is not written into: one they could replace at will.
  UntrustedFile,
  Other,
};

// "NotFound", "PermissionDenied", … as the kind is named.
const char* kind_name(IoErrorKind kind);

// The failure of a file-system step: the operating system's error number (the kind then follows from it), a
// bare kind, or a kind with a message of our own.
class IoError {
 public:
  static IoError from_errno(int error_number);
  static IoError bare(IoErrorKind kind) { return IoError(kind, std::nullopt, {}); }
  static IoError with_message(IoErrorKind kind, std::string message) {
    return IoError(kind, std::nullopt, std::move(message));
  }

  IoErrorKind kind() const { return kind_; }
  std::optional<int> os_error() const { return os_error_; }
  const std::string& message() const { return message_; }

  // The display text: the system's description with its number, the message, or the kind's name.
  std::string text() const;

  friend bool operator==(const IoError&, const IoError&) = default;

 private:
  IoError(IoErrorKind kind, std::optional<int> os_error, std::string message)
      : kind_(kind), os_error_(os_error), message_(std::move(message)) {}

  IoErrorKind kind_;
  std::optional<int> os_error_;
  std::string message_;
};

// The kind an operating-system error number implies.
IoErrorKind kind_of_errno(int error_number);

}  // namespace norvane_platform
