#include "norvane/platform/durable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "norvane/platform/file_descriptor.hpp"
#include "posix.hpp"

namespace norvane_platform::durable {

namespace {

IoError missing_parent() { return IoError::with_message(IoErrorKind::Other, "missing parent"); }

// The directory that holds `path`'s last name. The root and the empty path have none; a bare name lives in
// the current directory, which is where its temporary file and the directory flush must go too.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path) {
  if (path.empty() || !path.has_relative_path()) return std::nullopt;
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return std::filesystem::path(".");
  return parent;
}

// Removes the temporary entry `name` of `folder` when dropped, while it is still the file created (same
// device and inode), so nothing is removed unchecked.
class StageAt {
 public:
  StageAt(int folder, const std::string& name, const struct stat& created)
      : folder_(folder), name_(name), device_(created.st_dev), inode_(created.st_ino) {}
  StageAt(const StageAt&) = delete;
  StageAt& operator=(const StageAt&) = delete;
  ~StageAt() {
    if (published_) return;
    struct stat status {};
    if (::fstatat(folder_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (status.st_dev != device_ || status.st_ino != inode_) return;
    ::unlinkat(folder_, name_.c_str(), 0);
  }
  void published() { published_ = true; }

 private:
  int folder_;
  const std::string& name_;
  dev_t device_;
  ino_t inode_;
  bool published_ = false;
};

// Creates the temporary file in the open folder, lets `write` fill it, flushes it and renames it over the
// entry `name`. Any failure after creation drops the guard, which removes the temporary file if it is still
// ours.
template <typename Write>
std::expected<void, IoError> publish_at(int folder, const std::string& name, unsigned mode, Write&& write) {
  std::expected<std::string, IoError> temporary = temporary_name_for_testing();
  if (!temporary) return std::unexpected(temporary.error());
  // One exclusive attempt: an entry of that name, a link included, is somebody else's.
  FileDescriptor file(
      ::openat(folder, temporary->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!file.valid()) return std::unexpected(IoError::from_errno(errno));
  struct stat status {};
  // Without the identity the file cannot be removed safely, so it stays.
  if (::fstat(file.get(), &status) != 0) return std::unexpected(IoError::from_errno(errno));
  StageAt stage(folder, *temporary, status);

  if (auto written = write(file.get()); !written) return written;
  if (auto flushed = detail::full_flush(file.get()); !flushed) return flushed;
  if (::renameat(folder, temporary->c_str(), folder, name.c_str()) != 0)
    return std::unexpected(IoError::from_errno(errno));
  stage.published();
  return detail::full_flush(folder);
}

IoError planted() {
  return IoError::with_message(IoErrorKind::UntrustedLink, std::string(untrusted_link));
}

// The names of a path in order; the root and empty names are left out.
std::vector<std::string> names_of(const std::filesystem::path& path) {
  std::vector<std::string> names;
  for (const auto& part : path.relative_path()) {
    if (!part.empty()) names.push_back(part.native());
  }
  return names;
}

FileDescriptor open_start(const std::filesystem::path& path) {
  return FileDescriptor(::open(path.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

UnpublishedStage::~UnpublishedStage() {
  struct stat status {};
  if (::lstat(path_.c_str(), &status) != 0) return;
  if (detail::device_of(status) != device_ || detail::inode_of(status) != inode_) return;
  ::unlink(path_.c_str());
}

std::expected<std::string, IoError> temporary_name_for_testing() {
  std::array<unsigned char, 16> entropy{};
  if (::getentropy(entropy.data(), entropy.size()) != 0) {
    return std::unexpected(
        IoError::with_message(IoErrorKind::Other, "entropy source failed: " + std::generic_category().message(errno)));
  }
  std::string name = ".norvane-write-";
  static constexpr char digits[] = "0123456789abcdef";
  for (unsigned char byte : entropy) {
    name += digits[byte >> 4];
    name += digits[byte & 0x0f];
  }
  name += ".tmp";
  return name;
}

std::expected<void, IoError> rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(IoError::from_errno(errno));
  std::optional<std::filesystem::path> parent = parent_of(to);
  if (!parent) return std::unexpected(missing_parent());
  FileDescriptor directory(::open(parent->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) return std::unexpected(IoError::from_errno(errno));
  return detail::full_flush(directory.get());
}

bool trusted_entry(const struct stat& folder, const struct stat& entry) {
  const uid_t user = ::geteuid();
  const auto ours = [user](uid_t owner) { return owner == user || owner == 0; };
  if (!ours(folder.st_uid)) return false;
  if ((folder.st_mode & S_IWOTH) == 0) return true;
  // Open to everyone: only the sticky bit keeps others from replacing an entry, and only one of the user's.
  return (folder.st_mode & S_ISVTX) != 0 && ours(entry.st_uid);
}

std::expected<Place, IoError> resolve(const std::filesystem::path& path, bool follow_last) {
  if (path.empty() || !path.has_relative_path()) return std::unexpected(missing_parent());
  FileDescriptor current = open_start(path);
  if (!current.valid()) return std::unexpected(IoError::from_errno(errno));
  // The names still to walk, the next one last; a link's names take its place.
  std::vector<std::string> pending = names_of(path);
  if (path.filename().empty() || pending.empty()) return std::unexpected(IoError::from_errno(EISDIR));
  std::reverse(pending.begin(), pending.end());
  int links = 0;
  while (true) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    if (name == "." || name == "..") {
      if (last) return std::unexpected(IoError::from_errno(EISDIR));
      FileDescriptor next(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!next.valid()) return std::unexpected(IoError::from_errno(errno));
      current = std::move(next);
      continue;
    }
    FileDescriptor entry(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!entry.valid()) {
      if (last && errno == ENOENT) {
        pending.push_back(std::move(name));
        break;
      }
      return std::unexpected(IoError::from_errno(errno));
    }
    if (::fstat(entry.get(), &status) != 0) return std::unexpected(IoError::from_errno(errno));
    if (S_ISLNK(status.st_mode) && (!last || follow_last)) {
      if (++links > 40) return std::unexpected(IoError::from_errno(ELOOP));
      struct stat holder {};
      if (::fstat(current.get(), &holder) != 0) return std::unexpected(IoError::from_errno(errno));
      if (!trusted_entry(holder, status)) return std::unexpected(planted());
      std::array<char, 4096> target{};
      const ssize_t length = ::readlinkat(entry.get(), "", target.data(), target.size());
      if (length < 0) return std::unexpected(IoError::from_errno(errno));
      if (static_cast<std::size_t>(length) == target.size())
        return std::unexpected(IoError::from_errno(ENAMETOOLONG));
      const std::filesystem::path next(std::string(target.data(), static_cast<std::size_t>(length)));
      std::vector<std::string> names = names_of(next);
      // A link to a folder ("dir/", "/", "..") cannot name the file a last name stands for.
      if (last && (next.filename().empty() || names.empty() || names.back() == "." || names.back() == ".."))
        return std::unexpected(IoError::from_errno(EISDIR));
      if (next.is_absolute()) {
        current = open_start(next);
        if (!current.valid()) return std::unexpected(IoError::from_errno(errno));
      }
      pending.insert(pending.end(), names.rbegin(), names.rend());
      continue;
    }
    if (last) {
      pending.push_back(std::move(name));
      break;
    }
    if (!S_ISDIR(status.st_mode)) return std::unexpected(IoError::from_errno(ENOTDIR));
    current = std::move(entry);
  }
  FileDescriptor folder(::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return std::unexpected(IoError::from_errno(errno));
  return Place{std::move(folder), std::move(pending.back())};
}

std::expected<FileDescriptor, IoError> open_folder(const std::filesystem::path& path) {
  if (!path.empty() && !path.has_relative_path()) {
    FileDescriptor root(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) return std::unexpected(IoError::from_errno(errno));
    return root;
  }
  // The folder's own entry, followed as a last name, then opened itself.
  auto place = resolve(path.filename().empty() ? path.parent_path() : path, true);
  if (!place) return std::unexpected(place.error());
  FileDescriptor folder(
      ::openat(place->folder.get(), place->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return std::unexpected(IoError::from_errno(errno));
  return folder;
}

std::expected<void, IoError> write_at(int folder, const std::string& name, std::string_view contents,
                                      unsigned mode) {
  return publish_at(folder, name, mode, [contents](int file) { return detail::write_all(file, contents); });
}

std::expected<void, IoError> write_with_permissions(const std::filesystem::path& target,
                                                    std::string_view contents, unsigned mode) {
  auto place = resolve(target, false);
  if (!place) return std::unexpected(place.error());
  return write_at(place->folder.get(), place->name, contents, mode);
}

namespace {

// Another user's file, in a folder that lets them replace it, is theirs to change at will: writing the user's
// text into it would leave it in their hands.
std::expected<void, IoError> write_in_place(const Place& place, std::string_view contents) {
  FileDescriptor file(::openat(place.folder.get(), place.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.valid()) return std::unexpected(IoError::from_errno(errno));
  struct stat folder {};
  struct stat opened {};
  if (::fstat(place.folder.get(), &folder) != 0 || ::fstat(file.get(), &opened) != 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  if (!S_ISREG(opened.st_mode)) return std::unexpected(IoError::from_errno(EISDIR));
  const uid_t user = ::geteuid();
  if (opened.st_uid != user && opened.st_uid != 0 && !trusted_entry(folder, opened)) {
    return std::unexpected(IoError::with_message(IoErrorKind::UntrustedFile, "a file of another user's"));
  }
  if (::ftruncate(file.get(), 0) != 0) return std::unexpected(IoError::from_errno(errno));
  if (auto written = detail::write_all(file.get(), contents); !written) return written;
  return detail::full_flush(file.get());
}

}  // namespace

std::expected<void, IoError> save_over(const std::filesystem::path& chosen, std::string_view contents,
                                       unsigned new_mode) {
  auto place = resolve(chosen, true);
  if (!place) return std::unexpected(place.error());
  struct stat existing {};
  const bool exists =
      ::fstatat(place->folder.get(), place->name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return std::unexpected(IoError::from_errno(EISDIR));
  const unsigned mode = exists ? static_cast<unsigned>(existing.st_mode & 07777) : new_mode;
  auto published =
      publish_at(place->folder.get(), place->name, mode, [&](int file) -> std::expected<void, IoError> {
        // The umask applied at creation; an existing file's own mode is given back whole.
        if (exists && ::fchmod(file, mode) != 0) return std::unexpected(IoError::from_errno(errno));
        return detail::write_all(file, contents);
      });
  if (published || !exists || published.error().kind() != IoErrorKind::PermissionDenied) return published;
  return write_in_place(*place, contents);
}

std::expected<void, IoError> write_private_atomic(const std::filesystem::path& target, std::string_view contents) {
  return write_with_permissions(target, contents, 0600);
}

}  // namespace norvane_platform::durable
