#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/platform/file_descriptor.hpp"
#include "norvane/platform/io_error.hpp"

namespace norvane_platform::files {

// The one error of directory handles and verified files.
class FileSafetyError {
 public:
  enum class Variant {
    Io,               // a system call or I/O step failed
    Unsupported,      // no directory-handle primitives on this platform (never on Unix)
    UnsafePath,       // not a plain name, a link or non-directory on the way, a handle that is no directory
    UnsafeEntry,      // a link, or not a regular file with exactly one link
    NotFound,         // the entry does not exist
    AlreadyExists,    // the entry already exists
    IdentityChanged,  // device or inode differ from the recorded ones
  };

  static FileSafetyError io(std::optional<int> os_error, IoErrorKind kind) {
    return FileSafetyError(Variant::Io, os_error, kind);
  }
  static FileSafetyError of(Variant variant) { return FileSafetyError(variant, std::nullopt, IoErrorKind::Other); }
  // The error a failed system call's number maps to.
  static FileSafetyError from_errno(int error_number);
  // An I/O error of a read, seek, write or flush: its kind, and its number only if the system gave one.
  static FileSafetyError from_io(const IoError& error) { return io(error.os_error(), error.kind()); }

  Variant variant() const { return variant_; }
  // Only meaningful for Io.
  std::optional<int> os_error() const { return os_error_; }
  IoErrorKind io_kind() const { return io_kind_; }

  // "UnsafePath", "Io(13, PermissionDenied)", … for logs and test output.
  std::string debug() const;

  friend bool operator==(const FileSafetyError&, const FileSafetyError&) = default;

 private:
  FileSafetyError(Variant variant, std::optional<int> os_error, IoErrorKind kind)
      : variant_(variant), os_error_(os_error), io_kind_(kind) {}
  Variant variant_;
  std::optional<int> os_error_;
  IoErrorKind io_kind_;
};

template <typename T>
using Result = std::expected<T, FileSafetyError>;

// An open regular file with exactly one link whose device and inode were recorded when it was opened. Owned
// by one user at a time: `append` changes the recorded length.
class VerifiedFile {
 public:
  VerifiedFile(std::string name, std::uint64_t device, std::uint64_t inode, std::uint64_t length,
               FileDescriptor file)
      : name_(std::move(name)), device_(device), inode_(inode), length_(length), file_(std::move(file)) {}

  const std::string& name() const { return name_; }
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }
  std::uint64_t length() const { return length_; }
  // The descriptor, for instance to lock a file from `open_lock`.
  int native_handle() const { return file_.get(); }

  // At most `limit` bytes from the start, never past the recorded length.
  Result<std::string> read_prefix(std::uint64_t limit) const;
  // The last `limit` bytes up to the recorded length (the whole file when it is shorter).
  Result<std::string> read_tail(std::uint64_t limit) const;
  // Rechecks the file, then writes all bytes where the previous write ended. A failed write may leave a
  // part of the bytes behind; the recorded length stays where it was.
  Result<void> append(std::string_view bytes);
  // Cuts the file back to `length` bytes (no longer than it is) and writes on from there: what a failed
  // append left behind is gone.
  Result<void> truncate(std::uint64_t length);
  // Flushes the file to stable storage.
  Result<void> sync() const;
  // The file is still a one-link regular file with the recorded identity.
  Result<void> recheck() const;

 private:
  Result<std::string> read_range(std::uint64_t start, std::uint64_t budget) const;

  std::string name_;
  std::uint64_t device_;
  std::uint64_t inode_;
  std::uint64_t length_;
  FileDescriptor file_;
};

// An open private directory reached without following any link. Every operation names one plain entry
// relative to the open handle, so a component swapped for a link on the way cannot redirect it. Its
// operations change nothing in the object, so it may be shared between threads.
class PrivateDir {
 public:
  // Walks the absolute form of `path` component by component, never following a link; with `create`, a
  // missing directory is made (0700). The directory reached must be ours (or the administrator's) and
  // writable by no one else: one of ours that others could write to is tightened to 0700, any other is
  // UnsafePath. `child_dir` judges its directory the same way.
  static Result<PrivateDir> open_directory(const std::filesystem::path& path, bool create);
  static Result<PrivateDir> open_existing(const std::filesystem::path& path) { return open_directory(path, false); }

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }
  int native_handle() const { return directory_.get(); }

  // A new file (0600) that must not exist yet, open for writing, length 0.
  Result<VerifiedFile> create_new(std::string_view name) const;
  // Opens an existing file for writing at its end.
  Result<VerifiedFile> open_append(std::string_view name) const;
  // Opens or creates (0600) a lock file for reading and writing; the caller takes the lock.
  Result<VerifiedFile> open_lock(std::string_view name) const;
  // Opens an existing file for reading; a missing entry is an empty result.
  Result<std::optional<VerifiedFile>> open_read(std::string_view name) const;
  // The subdirectory of that name, created (0700) when missing.
  Result<PrivateDir> child_dir(std::string_view name) const;

  // The handle is still a directory with the recorded identity, and the recorded path still leads to it.
  Result<void> recheck_identity() const;
  // Flushes the directory.
  Result<void> sync() const;
  // Removes the entry if it is still the expected one-link regular file.
  Result<void> remove_verified(std::string_view name, std::uint64_t device, std::uint64_t inode) const;
  // Renames `from` to `to` within this directory if `from` is still the expected file and `to`, when it
  // exists, is a one-link regular file.
  Result<void> rename_verified(std::string_view from, std::string_view to, std::uint64_t device,
                               std::uint64_t inode) const;

 private:
  PrivateDir(std::filesystem::path path, std::uint64_t device, std::uint64_t inode, FileDescriptor directory)
      : path_(std::move(path)), device_(device), inode_(inode), directory_(std::move(directory)) {}

  Result<void> recheck_handle() const;
  Result<VerifiedFile> open_entry(std::string_view name, int flags, bool created) const;

  std::filesystem::path path_;
  std::uint64_t device_;
  std::uint64_t inode_;
  FileDescriptor directory_;
};

// Whether a first component that is a link ("tmp" or "var") is the system link into "/private": `resolved`
// is where the link fully resolves to. Never true on a system without such links.
bool is_system_private_link_for_testing(std::string_view name, const std::filesystem::path& resolved);

}  // namespace norvane_platform::files
