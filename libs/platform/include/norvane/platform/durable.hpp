#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "norvane/platform/io_error.hpp"

namespace norvane_platform::durable {

// Replaces the file at `target` with exactly `contents` (empty included): a reader sees the old file or the
// whole new one, never a mix. The new file is a fresh regular file of mode 0600 (less the umask); a link at
// `target` is replaced, never followed. Content and directory entry reach stable storage before success.
std::expected<void, IoError> write_private_atomic(const std::filesystem::path& target, std::string_view contents);

// Renames `from` to `to` (an entry at `to`, a link included, is replaced) and flushes the directory of `to`.
std::expected<void, IoError> rename(const std::filesystem::path& from, const std::filesystem::path& to);

// `write_private_atomic` with another mode for the new file (still less the umask).
std::expected<void, IoError> write_with_permissions(const std::filesystem::path& target, std::string_view contents,
                                                    unsigned mode);

// The message of the failure `save_over` gives for a link it will not follow.
inline constexpr std::string_view untrusted_link = "a link another user may have planted";

// Saves `contents` over a file the user chose, as a document editor does. A link is followed to the file it
// names (relative links from the link's folder), which is written atomically beside itself. An existing file
// keeps its mode; a new one gets `new_mode` less the umask. When the folder takes no new entry but the
// existing file may be written, the file is truncated and written in place instead. A link of the chain is
// followed only when it is the user's own or its folder is neither another user's nor open to everyone with
// the sticky bit; otherwise nothing is written and the failure is PermissionDenied with `untrusted_link` as
// its message.
std::expected<void, IoError> save_over(const std::filesystem::path& chosen, std::string_view contents,
                                       unsigned new_mode);

// Guards a temporary file that has not been renamed into place: dropping it removes the file, but only
// while the entry at the path is still the one created (same device and inode), so a path is never removed
// unchecked.
class UnpublishedStage {
 public:
  UnpublishedStage(const std::filesystem::path& path, std::uint64_t device, std::uint64_t inode)
      : path_(path), device_(device), inode_(inode) {}
  UnpublishedStage(const UnpublishedStage&) = delete;
  UnpublishedStage& operator=(const UnpublishedStage&) = delete;
  ~UnpublishedStage();

 private:
  const std::filesystem::path& path_;
  std::uint64_t device_;
  std::uint64_t inode_;
};

// A fresh temporary file name: ".norvane-write-", 32 lower-case hex digits of entropy, ".tmp".
std::expected<std::string, IoError> temporary_name_for_testing();

}  // namespace norvane_platform::durable
