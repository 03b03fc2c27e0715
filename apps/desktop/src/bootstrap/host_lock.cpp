#include "norvane/desktop/bootstrap/host_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "norvane/desktop/resident_ownership.hpp"
#include "norvane/domain/try.hpp"
#include "norvane/platform/durable.hpp"
#include "norvane/platform/files.hpp"
#include "norvane/platform/private_fs.hpp"

namespace norvane_desktop::bootstrap {

namespace {

constexpr StartFailureKind path_invalid = StartFailureKind::private_path_invalid;
constexpr StartFailureKind path_unavailable = StartFailureKind::private_path_unavailable;
constexpr StartFailureKind lock_unavailable = StartFailureKind::resident_lock_unavailable;
constexpr StartFailureKind lock_invalid = StartFailureKind::resident_lock_invalid;
constexpr StartFailureKind already_running = StartFailureKind::desktop_already_running;
constexpr StartFailureKind read_only = StartFailureKind::data_folder_read_only;
constexpr StartFailureKind disk_full = StartFailureKind::data_disk_full;

using norvane_platform::files::FileSafetyError;
using norvane_platform::files::PrivateDir;
using norvane_platform::FileDescriptor;

// The missing directories from the outermost down, each created owner-only; one made meanwhile by someone
// else is judged afterwards like any existing directory.
std::expected<void, StartFailureKind> create_missing(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> missing;
  std::filesystem::path entry = path;
  struct stat status {};
  while (::lstat(entry.c_str(), &status) != 0) {
    if (errno != ENOENT) return std::unexpected(path_unavailable);
    missing.push_back(entry);
    std::filesystem::path parent = entry.parent_path();
    if (parent == entry || parent.empty()) break;
    entry = std::move(parent);
  }
  for (auto next = missing.rbegin(); next != missing.rend(); ++next) {
    if (::mkdir(next->c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(path_unavailable);
  }
  return {};
}

}  // namespace

std::expected<std::optional<std::filesystem::path>, StartFailureKind> folder_at_fault(
    const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  if (error) return std::unexpected(path_invalid);
  std::filesystem::path holder = absolute.root_path();
  struct stat holder_status {};
  if (::stat(holder.c_str(), &holder_status) != 0) return std::unexpected(path_unavailable);
  struct stat own {};
  own.st_uid = ::geteuid();
  for (const auto& name : absolute.relative_path()) {
    if (name.empty()) continue;
    const std::filesystem::path below = holder / name;
    struct stat below_status {};
    const bool exists = ::stat(below.c_str(), &below_status) == 0;
    if (!exists && errno != ENOENT) return std::unexpected(path_unavailable);
    if (!exists) below_status.st_uid = own.st_uid;
    if (!norvane_platform::durable::trusted_entry(holder_status, below_status)) {
      // A folder that would hold an entry of the user's is at fault only for the entry it holds.
      return norvane_platform::durable::trusted_entry(holder_status, own) ? below : holder;
    }
    if (!exists) break;
    holder = below;
    holder_status = below_status;
  }
  return std::nullopt;
}

std::expected<void, StartFailureKind> private_dir(const std::filesystem::path& path) {
  NORVANE_TRY_VOID(resident_ownership::validate_ancestors(path));
  const auto fault = folder_at_fault(path);
  if (!fault) return std::unexpected(fault.error());
  if (*fault) return std::unexpected(path_invalid);
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (::lstat(path.c_str(), &status) != 0) return std::unexpected(path_unavailable);
    if (!S_ISDIR(status.st_mode)) return std::unexpected(path_invalid);
    // Whoever owns the directory can swap its entries: another user's directory is never private to us.
    if (status.st_uid != ::geteuid()) return std::unexpected(path_invalid);
  } else {
    NORVANE_TRY_VOID(create_missing(path));
  }
  // Judges ownership again on an open handle and takes away whatever others could reach.
  auto prepared = norvane_platform::private_fs::prepare_storage_directory(path);
  if (prepared) return {};
  if (prepared.error().variant() == norvane_platform::private_fs::DirectoryError::Variant::NotDirectory) {
    return std::unexpected(path_invalid);
  }
  return std::unexpected(path_unavailable);
}

std::expected<FileDescriptor, StartFailureKind> acquire_host_lock(const std::filesystem::path& root) {
  NORVANE_TRY_VOID(private_dir(root));
  auto directory = PrivateDir::open_existing(root);
  if (!directory) {
    if (directory.error().variant() == FileSafetyError::Variant::UnsafePath) return std::unexpected(path_invalid);
    return std::unexpected(lock_unavailable);
  }
  // Opened relative to the directory reached without links, never following a link itself, never
  // truncated: its content is the receipt of the last spawned daemon.
  FileDescriptor lock_file(
      ::openat(directory->native_handle(), host_lock_name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock_file.valid()) {
    // A file system that takes no writes is no other copy holding the lock: the page names the real cause.
    if (errno == EROFS) return std::unexpected(read_only);
    if (errno == ENOSPC || errno == EDQUOT) return std::unexpected(disk_full);
    return std::unexpected(lock_unavailable);
  }
  struct stat status {};
  if (::fstat(lock_file.get(), &status) != 0) return std::unexpected(lock_unavailable);
  // A second name would let the lock be taken, or the receipt changed, through another path.
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1) return std::unexpected(lock_invalid);
  while (::flock(lock_file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Only a lock held elsewhere means another desktop; any other failure is a problem with the lock itself.
    if (errno == EWOULDBLOCK) return std::unexpected(already_running);
    return std::unexpected(lock_unavailable);
  }
  return lock_file;
}

}  // namespace norvane_desktop::bootstrap
