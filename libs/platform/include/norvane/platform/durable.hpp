#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "norvane/platform/file_descriptor.hpp"
#include "norvane/platform/io_error.hpp"

namespace norvane_platform::durable {

// Replaces the file at `target` with exactly `contents` (empty included): a reader sees the old file or the
// whole new one, never a mix. The new file is a fresh regular file of mode 0600 (less the umask); a link at
// `target` is replaced, never followed. Content and directory entry reach stable storage before success.
// The folder is resolved as `resolve` does: a link on the way that another user may have planted is not
// followed.
std::expected<void, IoError> write_private_atomic(const std::filesystem::path& target, std::string_view contents);

// Renames `from` to `to` (an entry at `to`, a link included, is replaced) and flushes the directory of `to`.
std::expected<void, IoError> rename(const std::filesystem::path& from, const std::filesystem::path& to);

// `write_private_atomic` with another mode for the new file (still less the umask).
std::expected<void, IoError> write_with_permissions(const std::filesystem::path& target, std::string_view contents,
                                                    unsigned mode);

// The message of the `UntrustedLink` failure given for a link that is not followed because another user may
// have planted it.
inline constexpr std::string_view untrusted_link = "a link another user may have planted";

// Whether nobody but the user (and root) may replace the entry `entry` describes in the folder `folder`
// describes: the folder is the user's or root's, and is not open to others for writing, unless it has the
// sticky bit and the entry is the user's (or root's). A link that fails this may have been planted to turn a
// write onto a file of another user's choosing.
bool trusted_entry(const struct stat& folder, const struct stat& entry);

// An entry of an open folder: where a path leads once its folders are resolved.
struct Place {
  FileDescriptor folder;  // open for reading, so it can be listed and flushed
  std::string name;       // a single name, never "." or ".."
};

// Resolves `path` a component at a time from the root (or the current folder for a relative path), each
// folder opened without following a link; a link met on the way is followed only when `trusted_entry`
// holds for it, otherwise the failure is UntrustedLink with `untrusted_link` as its message. The last
// name is followed the same way when `follow_last` (a dangling link then names the entry to create),
// and is left as it is otherwise. Whatever is then done relative to the place's folder happens in the
// folder that was checked, whatever is renamed or planted on the way afterwards. "missing parent" for the
// root or the empty path.
std::expected<Place, IoError> resolve(const std::filesystem::path& path, bool follow_last);

// The folder at `path` resolved as `resolve` does, open for reading.
std::expected<FileDescriptor, IoError> open_folder(const std::filesystem::path& path);

// `write_with_permissions` into the entry `name` of an open folder.
std::expected<void, IoError> write_at(int folder, const std::string& name, std::string_view contents,
                                      unsigned mode);

// Saves `contents` over a file the user chose, as a document editor does. A link is followed to the file it
// names (relative links from the link's folder), which is written atomically beside itself. An existing file
// keeps its mode; a new one gets `new_mode` less the umask. When the folder takes no new entry but the
// existing file may be written, the file is truncated and written in place instead, unless it is another
// user's and its folder does not hold it (`trusted_entry`: a folder open to everyone, or one of another
// user's): that is refused as UntrustedFile and the file is left as it was. The path is resolved
// as `resolve` does, so a link anywhere on the way, the chosen name's own chain included, is followed only
// when `trusted_entry` holds for it.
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
