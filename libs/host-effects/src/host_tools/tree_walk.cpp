#include "tree_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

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
    if (put <= 0) return false;
    offset += static_cast<std::size_t>(put);
  }
  return true;
}

bool directory_is_empty(int directory) {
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

}  // namespace norvane_desktop_host_effects::host_tools
