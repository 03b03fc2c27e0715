#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "norvane/platform/file_descriptor.hpp"
#include "norvane/platform/io_error.hpp"

namespace norvane_platform::private_fs {

// Why `prepare_storage_directory` refused: the entry is not a real directory, or an I/O step failed.
class DirectoryError {
 public:
  enum class Variant { NotDirectory, Io };

  static DirectoryError not_directory() { return DirectoryError(Variant::NotDirectory, std::nullopt); }
  static DirectoryError io(IoError error) { return DirectoryError(Variant::Io, std::move(error)); }

  Variant variant() const { return variant_; }
  // The I/O error of an Io failure.
  const std::optional<IoError>& io_error() const { return io_error_; }

  // "storage entry is not a real directory", or the I/O error's own text.
  std::string text() const;
  // "NotDirectory", or "Io(" + the I/O error's text + ")".
  std::string debug() const;

  friend bool operator==(const DirectoryError&, const DirectoryError&) = default;

 private:
  DirectoryError(Variant variant, std::optional<IoError> error) : variant_(variant), io_error_(std::move(error)) {}
  Variant variant_;
  std::optional<IoError> io_error_;
};

namespace native {

// Opens an existing regular file read-only without following a link as the last component; the descriptor
// is non-blocking (so a named pipe cannot stall the open) and close-on-exec. Anything but a regular file is
// a bare PermissionDenied.
std::expected<FileDescriptor, IoError> open_regular_file(const std::filesystem::path& path);

}  // namespace native

inline std::expected<FileDescriptor, IoError> open_private_file(const std::filesystem::path& path) {
  return native::open_regular_file(path);
}

// A file with a second name can be changed through that name behind our back: only one link is accepted
// (a bare PermissionDenied otherwise).
std::expected<void, IoError> verify_single_link(const FileDescriptor& file);

// Makes sure a private directory exists at the path: created (with missing parents) when absent, refused as
// NotDirectory when the entry is a link or anything but a directory. A directory owned by another user is
// refused (PermissionDenied); one of ours that others could enter is tightened to 0700.
std::expected<void, DirectoryError> prepare_storage_directory(const std::filesystem::path& path);

}  // namespace norvane_platform::private_fs
