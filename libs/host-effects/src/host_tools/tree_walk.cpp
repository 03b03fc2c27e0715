/*
 * Changes modes, writes data and removes trees using POSIX calls, mostly relative to open
 * directories. Removal starts at remove_entry, which opens the parent and hands over to
 * remove_entry_at; for a directory, that calls empty_directory and then removes the emptied
 * directory itself. empty_directory alternates between clear_files, which deletes what is not a
 * directory, and open_emptiable, which goes one level down. A failure stops the work where it is,
 * and earlier changes are not undone.
 */
#include "tree_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "norvane/platform/file_descriptor.hpp"

namespace norvane_desktop_host_effects::host_tools {

namespace fs = std::filesystem;

bool set_write_bits(const fs::path& root, bool owner_write) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(root, error), end; entry != end; entry.increment(error)) {
    if (error) return false;
    struct stat status {};
    if (::lstat(entry->path().c_str(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)) return false;
    const mode_t permissions = status.st_mode & 07777;
    // Setting turns 0444 into 0644; clearing turns 0755 into 0555. The mask 07777 above keeps the
    // set-id and sticky bits, and an entry whose mode is already right is not touched.
    const mode_t changed = owner_write ? permissions | S_IWUSR : permissions & ~mode_t{0222};
    if (changed != permissions &&
        ::fchmodat(AT_FDCWD, entry->path().c_str(), changed, AT_SYMLINK_NOFOLLOW) != 0) {
      return false;
    }
  }
  return !error;
}

bool write_all(int file, const char* data, std::size_t size) {
  for (std::size_t offset = 0; offset < size;) {
    const ssize_t put = ::write(file, data + offset, size - offset);
    if (put < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure, since retrying it could loop forever. After a partial write
    // of 4 bytes out of 10, the next call starts at offset 4 with 6 left.
    if (put <= 0) return false;
    offset += static_cast<std::size_t>(put);
  }
  return true;
}

bool directory_is_empty(int directory) {
  // Opening "." gives a separate read position, which a duplicated descriptor would share with the
  // caller's. It also lets closedir close this copy and leave the caller's open.
  const int copy = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return false;
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    ::close(copy);
    return false;
  }
  bool empty = true;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) empty = false;
  }
  ::closedir(listing);
  return empty;
}

namespace {

using norvane_platform::FileDescriptor;

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// Opens the directory `name` beneath `parent` for listing after giving it its owner's permissions; a link or
// anything but a directory is not opened.
FileDescriptor open_emptiable(int parent, const char* name) {
  // O_PATH needs no read permission on the directory itself, so one with mode 0 can still be
  // examined. With O_NOFOLLOW a link yields a handle to the link, which the S_ISDIR test then
  // turns away.
  const FileDescriptor handle(::openat(parent, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!handle.valid() || ::fstat(handle.get(), &status) != 0 || !S_ISDIR(status.st_mode)) return FileDescriptor();
  // Through the handle, so that what is changed is what was looked at.
  const std::string through = "/proc/self/fd/" + std::to_string(handle.get());
  // fchmod does not work on an O_PATH descriptor, hence the path under /proc. Mode 0500 becomes
  // 0700, while 0755 already has all owner bits and stays.
  if ((status.st_mode & 0700) != 0700 && ::chmod(through.c_str(), (status.st_mode & 07777) | 0700) != 0)
    return FileDescriptor();
  return FileDescriptor(::openat(handle.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Removes every entry of the open directory that is not a directory; answers the first subdirectory met
// (none once only removed entries were there), or false when listing or a removal fails.
std::optional<std::optional<std::string>> clear_files(int directory) {
  const int copy = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return std::nullopt;
  std::unique_ptr<DIR, DirectoryCloser> listing(::fdopendir(copy));
  if (!listing) {
    ::close(copy);
    return std::nullopt;
  }
  while (true) {
    // readdir returns null both at the end and on failure; errno tells them apart only if it was
    // cleared first.
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) return errno == 0 ? std::optional<std::optional<std::string>>(std::optional<std::string>())
                                            : std::nullopt;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat status {};
    if (::fstatat(directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    // Entries not yet read stay for a later call, which empty_directory makes after this
    // subdirectory is gone. The outer optional is empty on failure, the inner one when no
    // subdirectory was met.
    if (S_ISDIR(status.st_mode)) return std::optional<std::string>(entry->d_name);
    if (::unlinkat(directory, entry->d_name, 0) != 0) return std::nullopt;
  }
}

}  // namespace

// With a file "a" and a directory "b" holding "c", the walk may delete "a", enter "b", delete "c",
// go up, remove "b" and list the top again. The starting directory itself remains.
bool empty_directory(int directory) {
  // Each level left below: its name in its parent and the parent's identity.
  struct Level {
    std::string name;
    dev_t device;
    ino_t inode;
  };
  std::vector<Level> levels;
  // Works on a duplicate because `current` is replaced and closed along the way; the caller's
  // descriptor stays open.
  FileDescriptor current(::fcntl(directory, F_DUPFD_CLOEXEC, 0));
  while (current.valid()) {
    const auto cleared = clear_files(current.get());
    if (!cleared) return false;
    if (*cleared) {
      struct stat here {};
      if (::fstat(current.get(), &here) != 0) return false;
      FileDescriptor child = open_emptiable(current.get(), (*cleared)->c_str());
      if (!child.valid()) return false;
      // The identity is that of the directory being left, for comparison on the way back up.
      levels.push_back({std::move(**cleared), here.st_dev, here.st_ino});
      current = std::move(child);
      continue;
    }
    if (levels.empty()) return true;
    const Level level = std::move(levels.back());
    levels.pop_back();
    FileDescriptor parent(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    // If the child was moved during the walk, ".." leads to another parent. Comparing device and
    // inode stops the walk before it removes a directory of the same name there.
    if (!parent.valid() || ::fstat(parent.get(), &status) != 0 || status.st_dev != level.device ||
        status.st_ino != level.inode || ::unlinkat(parent.get(), level.name.c_str(), AT_REMOVEDIR) != 0) {
      return false;
    }
    current = std::move(parent);
  }
  // Reached when the descriptor could not be duplicated at the start.
  return false;
}

bool remove_entry(const fs::path& path) {
  const fs::path parent_path = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const FileDescriptor parent(::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A missing parent means the entry is missing too, which counts as success.
  if (!parent.valid()) return errno == ENOENT;
  return remove_entry_at(parent.get(), path.filename().native());
}

bool remove_entry_at(int parent, const std::string& name) {
  struct stat status {};
  if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(status.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0;
  const FileDescriptor tree = open_emptiable(parent, name.c_str());
  return tree.valid() && empty_directory(tree.get()) && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace norvane_desktop_host_effects::host_tools
