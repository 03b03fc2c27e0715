#include "norvane/platform/durable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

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

// Creates the temporary file, lets `write` fill it, flushes it and renames it over the target. Any failure
// after creation drops the guard, which removes the temporary file if it is still ours.
template <typename Write>
std::expected<void, IoError> publish_with_permissions(const std::filesystem::path& target, unsigned mode,
                                                      Write&& write) {
  std::optional<std::filesystem::path> parent = parent_of(target);
  if (!parent) return std::unexpected(missing_parent());
  std::expected<std::string, IoError> name = temporary_name_for_testing();
  if (!name) return std::unexpected(name.error());
  const std::filesystem::path temporary = *parent / *name;

  // One exclusive attempt: an entry of that name, a link included, is somebody else's.
  FileDescriptor file(::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!file.valid()) return std::unexpected(IoError::from_errno(errno));
  struct stat status {};
  // Without the identity the file cannot be removed safely, so it stays.
  if (::fstat(file.get(), &status) != 0) return std::unexpected(IoError::from_errno(errno));
  UnpublishedStage stage(temporary, detail::device_of(status), detail::inode_of(status));

  if (auto written = write(file.get()); !written) return written;
  if (auto flushed = detail::full_flush(file.get()); !flushed) return flushed;
  return durable::rename(temporary, target);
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

std::expected<void, IoError> write_with_permissions(const std::filesystem::path& target, std::string_view contents,
                                                    unsigned mode) {
  return publish_with_permissions(target, mode, [contents](int file) { return detail::write_all(file, contents); });
}

namespace {

// Whether the link `status` describes, at `link`, may be followed: it is the user's own, or its folder is
// neither open to everyone with the sticky bit (where anyone may plant a link the folder keeps) nor another
// user's. Anything else may have been planted to turn the save onto a file of the user's choosing.
bool trusted_link(const std::filesystem::path& link, const struct stat& status) {
  const uid_t user = ::geteuid();
  if (status.st_uid == user) return true;
  const std::optional<std::filesystem::path> folder = parent_of(link);
  struct stat holder {};
  if (!folder || ::stat(folder->c_str(), &holder) != 0) return false;
  const bool shared_sticky = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
  return !shared_sticky && holder.st_uid == user;
}

// The file a chosen path stands for: the path itself, or what its chain of links finally names, each link
// of which must be one the user may trust.
std::expected<std::filesystem::path, IoError> followed(const std::filesystem::path& chosen) {
  std::filesystem::path target = chosen;
  for (int hops = 0;; ++hops) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    if (hops == 40) return std::unexpected(IoError::from_errno(ELOOP));
    if (!trusted_link(target, status))
      return std::unexpected(IoError::with_message(IoErrorKind::PermissionDenied, std::string(untrusted_link)));
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) return std::unexpected(IoError::from_errno(error.value()));
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

std::expected<void, IoError> write_in_place(const std::filesystem::path& target, std::string_view contents) {
  FileDescriptor file(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
  if (!file.valid()) return std::unexpected(IoError::from_errno(errno));
  if (auto written = detail::write_all(file.get(), contents); !written) return written;
  return detail::full_flush(file.get());
}

}  // namespace

std::expected<void, IoError> save_over(const std::filesystem::path& chosen, std::string_view contents,
                                       unsigned new_mode) {
  auto target = followed(chosen);
  if (!target) return std::unexpected(target.error());
  struct stat existing {};
  const bool exists = ::stat(target->c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return std::unexpected(IoError::from_errno(EISDIR));
  const unsigned mode = exists ? static_cast<unsigned>(existing.st_mode & 07777) : new_mode;
  auto published = publish_with_permissions(*target, mode, [&](int file) -> std::expected<void, IoError> {
    // The umask applied at creation; an existing file's own mode is given back whole.
    if (exists && ::fchmod(file, mode) != 0) return std::unexpected(IoError::from_errno(errno));
    return detail::write_all(file, contents);
  });
  if (published || !exists || published.error().kind() != IoErrorKind::PermissionDenied) return published;
  return write_in_place(*target, contents);
}

std::expected<void, IoError> write_private_atomic(const std::filesystem::path& target, std::string_view contents) {
  return write_with_permissions(target, contents, 0600);
}

}  // namespace norvane_platform::durable
