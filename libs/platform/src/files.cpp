/*
 * Reaches directories and files through open descriptors, one path component at a time, and keeps
 * the device and inode seen at opening so that later calls can tell a replaced entry from the same
 * one. PrivateDir::open_directory walks down from "/" and judges owner and mode of the last
 * directory; entries are then opened relative to that descriptor by open_entry, which yields a
 * VerifiedFile. Removing and renaming first check again that the path still leads to the held
 * directory and that the entry is the expected file. Refusals and system failures both come back
 * as FileSafetyError values.
 */
#include "norvane/platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "posix.hpp"

namespace norvane_platform::files {

namespace {

using Variant = FileSafetyError::Variant;

// O_NOFOLLOW guards only the last component of a path, so these flags must be used with single
// names relative to an open directory.
constexpr int component_flags = O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Without O_DIRECTORY, since the entry may be a file; its type is judged by fstat afterwards.
// O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
constexpr int entry_check_flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

std::unexpected<FileSafetyError> fail(Variant variant) { return std::unexpected(FileSafetyError::of(variant)); }
std::unexpected<FileSafetyError> fail_errno(int error_number) {
  return std::unexpected(FileSafetyError::from_errno(error_number));
}
// For reads and flushes on a descriptor already open: the number goes through IoError, not through
// the table of FileSafetyError::from_errno.
std::unexpected<FileSafetyError> fail_io(int error_number) {
  return std::unexpected(FileSafetyError::from_io(IoError::from_errno(error_number)));
}

// A count of 2 means the same file can be reached under another name, and a count of 0 means it
// was unlinked while open; both are refused.
bool is_regular_single_link(const struct stat& status) { return S_ISREG(status.st_mode) && status.st_nlink == 1; }

// Inode numbers are unique only within one device, so both must match.
bool has_identity(const struct stat& status, std::uint64_t device, std::uint64_t inode) {
  return detail::device_of(status) == device && detail::inode_of(status) == inode;
}

// c_str() calls would stop at the NUL: "a\0b" would be opened as "a".
bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos && !has_nul(name);
}

// An entry name is one plain name inside the directory: an absolute name would make openat ignore the
// handle, and ".." or a slash would leave the directory.
Result<void> check_entry_name(std::string_view name) {
  // Comes before is_plain_name, which would refuse a NUL too, but as UnsafePath and not as an
  // EINVAL error.
  if (has_nul(name)) return std::unexpected(FileSafetyError::io(EINVAL, IoErrorKind::Other));
  if (!is_plain_name(name)) return fail(Variant::UnsafePath);
  return {};
}

// Reads the status from the descriptor, not from a name, so what is judged is the very object that
// was opened.
Result<struct stat> examine(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return fail_errno(errno);
  return status;
}

// Opens the entry for a check before remove or rename: it must be the expected one-link regular file.
Result<void> check_expected_entry(int directory, const std::string& name, std::uint64_t device,
                                  std::uint64_t inode) {
  FileDescriptor entry(::openat(directory, name.c_str(), entry_check_flags));
  if (!entry.valid()) return fail_errno(errno);
  Result<struct stat> status = examine(entry.get());
  if (!status) return std::unexpected(status.error());
  if (!is_regular_single_link(*status)) return fail(Variant::UnsafeEntry);
  if (!has_identity(*status, device, inode)) return fail(Variant::IdentityChanged);
  return {};
}

// The first component may be one of the system links "/tmp" or "/var" into "/private"; it is entered
// through "/private" so that the walk itself still follows no link.
Result<FileDescriptor> open_through_system_link(int root, const std::string& name) {
  // With a null buffer realpath allocates the result, so it is released with std::free. A null
  // result, as for a dangling link, is refused like a link that leads elsewhere.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(("/" + name).c_str(), nullptr), &std::free);
  if (!resolved || !is_system_private_link_for_testing(name, resolved.get())) return fail(Variant::UnsafePath);
  // root is the descriptor of "/", because only the first component gets here. "private" itself
  // may not be a link either.
  FileDescriptor private_directory(::openat(root, "private", directory_flags));
  if (!private_directory.valid()) return fail_errno(errno);
  FileDescriptor next(::openat(private_directory.get(), name.c_str(), component_flags));
  if (!next.valid()) {
    // A directory missing behind the link is UnsafePath, not NotFound, and is not created even if
    // the walk was asked to create.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return fail(Variant::UnsafePath);
    return fail_errno(errno);
  }
  return next;
}

// Opens first and creates only what is missing, so an existing component keeps its mode. With
// create false, a missing one is NotFound.
Result<FileDescriptor> open_component(int current, const std::string& name, bool first, bool create) {
  FileDescriptor next(::openat(current, name.c_str(), component_flags));
  if (next.valid()) return next;
  // Kept at once, since later system calls may overwrite errno.
  int error_number = errno;
  if (error_number == ENOENT) {
    if (!create) return fail(Variant::NotFound);
    // EEXIST: another process made it meanwhile; opening it below still checks what it is.
    if (::mkdirat(current, name.c_str(), 0700) != 0 && errno != EEXIST) return fail_errno(errno);
    next = FileDescriptor(::openat(current, name.c_str(), component_flags));
    if (!next.valid()) return fail_errno(errno);
    return next;
  }
  // A link opened with O_NOFOLLOW and O_DIRECTORY may report either number, depending on the
  // system; a plain file in the middle of the path gives ENOTDIR.
  if (error_number == ENOTDIR || error_number == ELOOP) {
    if (first && (name == "tmp" || name == "var")) return open_through_system_link(current, name);
    return fail(Variant::UnsafePath);
  }
  return fail_errno(error_number);
}

// A directory we keep private: owned by us (or by the administrator, who can reach everything anyway), and
// writable by nobody else, since whoever can write to it can swap its entries. One of ours that others could
// write to is tightened to owner-only; anyone else's is refused.
Result<struct stat> check_private_directory(int directory) {
  Result<struct stat> status = examine(directory);
  if (!status) return status;
  if (!S_ISDIR(status->st_mode)) return fail(Variant::UnsafePath);
  const uid_t us = ::geteuid();
  if (status->st_uid != us && status->st_uid != 0) return fail(Variant::UnsafePath);
  // Only write access for group or others matters: 0755 passes unchanged, 0775 becomes 0700 if the
  // directory is ours and is refused if it is root's.
  if ((status->st_mode & 022) != 0) {
    if (status->st_uid != us) return fail(Variant::UnsafePath);
    if (::fchmod(directory, 0700) != 0) return fail_errno(errno);
    // Brings the returned status in line with the fchmod without a second fstat: 040775 becomes
    // 040700, the type bits staying as they were.
    status->st_mode = (status->st_mode & ~07777) | 0700;
  }
  return status;
}

}  // namespace

// ENOENT, EEXIST and ELOOP become variants of their own, which callers test: open_read looks for
// NotFound, and recheck_identity treats everything but Io as a changed directory. ELOOP is what an
// O_NOFOLLOW open reports for a link, hence UnsafeEntry. ENOTDIR has no case and ends as Io with
// kind Other.
FileSafetyError FileSafetyError::from_errno(int error_number) {
  switch (error_number) {
    case EPERM:
    case EACCES: return io(error_number, IoErrorKind::PermissionDenied);
    case ENOENT: return of(Variant::NotFound);
    case EEXIST: return of(Variant::AlreadyExists);
    case EAGAIN: return io(error_number, IoErrorKind::WouldBlock);
    case ELOOP: return of(Variant::UnsafeEntry);
    default: return io(error_number, IoErrorKind::Other);
  }
}

// Gives for example "Io(None, InvalidInput)" for the empty path refused by open_directory; with an
// error number, the number stands in place of None.
std::string FileSafetyError::debug() const {
  switch (variant_) {
    case Variant::Io:
      return "Io(" + (os_error_ ? std::to_string(*os_error_) : std::string("None")) + ", " + kind_name(io_kind_) +
             ")";
    case Variant::Unsupported: return "Unsupported";
    case Variant::UnsafePath: return "UnsafePath";
    case Variant::UnsafeEntry: return "UnsafeEntry";
    case Variant::NotFound: return "NotFound";
    case Variant::AlreadyExists: return "AlreadyExists";
    case Variant::IdentityChanged: return "IdentityChanged";
  }
  return "Unsupported";
}

// "tmp" with "/private/tmp" holds; "tmp" with "/private/var" or with plain "/tmp" does not.
bool is_system_private_link_for_testing(std::string_view name, const std::filesystem::path& resolved) {
  if (name != "tmp" && name != "var") return false;
  return resolved == std::filesystem::path("/private") / name;
}

// ---- PrivateDir ----

Result<PrivateDir> PrivateDir::open_directory(const std::filesystem::path& path, bool create) {
  if (path.empty()) return std::unexpected(FileSafetyError::io(std::nullopt, IoErrorKind::InvalidInput));
  if (has_nul(path.native())) return std::unexpected(FileSafetyError::io(EINVAL, IoErrorKind::Other));
  std::error_code error;
  // absolute puts the current directory in front of a relative path but does not resolve links, so
  // the walk below still meets each of them.
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return std::unexpected(FileSafetyError::io(error.value(), kind_of_errno(error.value())));

  // "/srv//app/./data/" gives srv, app, data: the root, "." and the empty component after a
  // trailing slash are skipped, while ".." refuses the whole path.
  std::vector<std::string> names;
  for (const std::filesystem::path& component : absolute) {
    const std::string& text = component.native();
    bool is_root = !text.empty() && text.find_first_not_of('/') == std::string::npos;
    if (is_root || text.empty() || text == ".") continue;
    if (text == "..") return fail(Variant::UnsafePath);
    names.push_back(text);
  }

  FileDescriptor current(::open("/", directory_flags));
  if (!current.valid()) return fail_errno(errno);
  // Each name is looked up in the directory opened just before, so components already passed are
  // not resolved again. Only index 0 may be a system link. Missing parents are created with mode
  // 0700 too when create is set.
  for (std::size_t index = 0; index < names.size(); ++index) {
    Result<FileDescriptor> next = open_component(current.get(), names[index], index == 0, create);
    if (!next) return std::unexpected(next.error());
    current = std::move(*next);
  }
  // Owner and mode are checked for the last directory only; the ones above it just have to be real
  // directories.
  Result<struct stat> status = check_private_directory(current.get());
  if (!status) return std::unexpected(status.error());
  return PrivateDir(std::move(absolute), detail::device_of(*status), detail::inode_of(*status), std::move(current));
}

// Shared by the four open methods, which differ in flags. The mode 0600 takes effect only when
// O_CREAT makes the file. Type and link count are judged after opening, on the descriptor.
Result<VerifiedFile> PrivateDir::open_entry(std::string_view name, int flags, bool created) const {
  if (auto checked = check_entry_name(name); !checked) return std::unexpected(checked.error());
  std::string entry_name(name);
  FileDescriptor file(::openat(directory_.get(), entry_name.c_str(), flags | O_CLOEXEC, 0600));
  if (!file.valid()) return fail_errno(errno);
  Result<struct stat> status = examine(file.get());
  if (!status) return std::unexpected(status.error());
  if (!is_regular_single_link(*status)) return fail(Variant::UnsafeEntry);
  // The length is a snapshot that the read methods use as their limit. A negative size is raised
  // to 0, as the cast would turn -1 into a huge unsigned number.
  std::uint64_t length = created ? 0 : static_cast<std::uint64_t>(std::max<off_t>(status->st_size, 0));
  return VerifiedFile(std::move(entry_name), detail::device_of(*status), detail::inode_of(*status), length,
                      std::move(file));
}

Result<VerifiedFile> PrivateDir::create_new(std::string_view name) const {
  // O_EXCL fails with AlreadyExists for any entry of that name, even a dangling link, so success
  // proves the file is new and its length 0.
  return open_entry(name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CREAT | O_EXCL, true);
}

Result<VerifiedFile> PrivateDir::open_append(std::string_view name) const {
  // No O_CREAT, so a missing file is NotFound. O_APPEND sends each write to the current end of the
  // file.
  return open_entry(name, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOFOLLOW, false);
}

Result<VerifiedFile> PrivateDir::open_lock(std::string_view name) const {
  // Without O_EXCL an existing file is opened as it is and a missing one is made empty. No lock is
  // taken here.
  return open_entry(name, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CREAT, false);
}

// A missing file is an ordinary outcome, returned as an empty optional; other failures stay
// errors.
Result<std::optional<VerifiedFile>> PrivateDir::open_read(std::string_view name) const {
  Result<VerifiedFile> file = open_entry(name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW, false);
  if (file) return std::optional<VerifiedFile>(std::move(*file));
  if (file.error().variant() == Variant::NotFound) return std::optional<VerifiedFile>();
  return std::unexpected(file.error());
}

Result<PrivateDir> PrivateDir::child_dir(std::string_view name) const {
  if (!is_plain_name(name)) return fail(Variant::UnsafePath);
  std::string entry_name(name);
  // Tells a missing name, which is created, from a link, which is refused before anything is made.
  FileDescriptor probe(::openat(directory_.get(), entry_name.c_str(), entry_check_flags));
  if (!probe.valid()) {
    if (errno == ENOTDIR || errno == ELOOP) return fail(Variant::UnsafePath);
    if (errno != ENOENT) return fail_errno(errno);
    if (::mkdirat(directory_.get(), entry_name.c_str(), 0700) != 0) return fail_errno(errno);
  }
  probe.reset();
  // The probe also accepts a regular file; O_DIRECTORY stops it here. O_NOFOLLOW applies again
  // because the name is looked up anew.
  FileDescriptor child(::openat(directory_.get(), entry_name.c_str(), directory_flags));
  if (!child.valid()) return fail_errno(errno);
  Result<struct stat> status = check_private_directory(child.get());
  if (!status) return std::unexpected(status.error());
  return PrivateDir(path_ / entry_name, detail::device_of(*status), detail::inode_of(*status), std::move(child));
}

Result<void> PrivateDir::recheck_handle() const {
  Result<struct stat> status = examine(directory_.get());
  if (!status) return std::unexpected(status.error());
  if (!S_ISDIR(status->st_mode)) return fail(Variant::UnsafePath);
  if (!has_identity(*status, device_, inode_)) return fail(Variant::IdentityChanged);
  return {};
}

Result<void> PrivateDir::recheck_identity() const {
  if (auto handle = recheck_handle(); !handle) return handle;
  // The open handle always reports its own identity; a directory moved away or replaced shows only on the
  // path. Walking it again (no links) tells whether the path still leads to this directory.
  Result<PrivateDir> again = open_directory(path_, false);
  // A directory moved away shows up as NotFound and one replaced by a link as UnsafePath; both
  // mean IdentityChanged to the caller. A system failure proves neither and is passed on. The walk
  // ends in check_private_directory, so this check can also tighten the directory's mode.
  if (!again) {
    if (again.error().variant() == Variant::Io) return std::unexpected(again.error());
    return fail(Variant::IdentityChanged);
  }
  if (again->device_ != device_ || again->inode_ != inode_) return fail(Variant::IdentityChanged);
  return {};
}

// Flushing the directory makes created, renamed and removed names durable; flushing a file covers
// its content, not necessarily its name.
Result<void> PrivateDir::sync() const {
  if (::fsync(directory_.get()) != 0) return fail_io(errno);
  return {};
}

Result<void> PrivateDir::remove_verified(std::string_view name, std::uint64_t device, std::uint64_t inode) const {
  if (auto checked = check_entry_name(name); !checked) return checked;
  if (auto directory = recheck_identity(); !directory) return directory;
  std::string entry_name(name);
  if (auto entry = check_expected_entry(directory_.get(), entry_name, device, inode); !entry) return entry;
  // With flags 0 unlinkat does not remove an empty directory the way AT_REMOVEDIR would.
  if (::unlinkat(directory_.get(), entry_name.c_str(), 0) != 0) return fail_errno(errno);
  return {};
}

Result<void> PrivateDir::rename_verified(std::string_view from, std::string_view to, std::uint64_t device,
                                         std::uint64_t inode) const {
  if (auto checked = check_entry_name(from); !checked) return checked;
  if (auto checked = check_entry_name(to); !checked) return checked;
  if (auto directory = recheck_identity(); !directory) return directory;
  std::string from_name(from);
  std::string to_name(to);
  if (auto source = check_expected_entry(directory_.get(), from_name, device, inode); !source) return source;

  // The target may be missing or a one-link regular file, which renameat then replaces. A
  // directory opens but fails the type check, and a link fails the open with ELOOP, which becomes
  // UnsafeEntry.
  FileDescriptor destination(::openat(directory_.get(), to_name.c_str(), entry_check_flags));
  if (destination.valid()) {
    Result<struct stat> status = examine(destination.get());
    if (!status) return std::unexpected(status.error());
    if (!is_regular_single_link(*status)) return fail(Variant::UnsafeEntry);
  } else if (errno != ENOENT) {
    return fail_errno(errno);
  }
  destination.reset();
  if (::renameat(directory_.get(), from_name.c_str(), directory_.get(), to_name.c_str()) != 0) {
    return fail_errno(errno);
  }
  return {};
}

// ---- VerifiedFile ----

Result<std::string> VerifiedFile::read_range(std::uint64_t start, std::uint64_t budget) const {
  // Positioned reads leave the file position alone, so an `append` after a read still continues where
  // the previous write ended.
  std::string bytes;
  // A budget of 40000 on a long file is read as 16384, 16384 and 7232 bytes. If the file ends
  // early, the result is shorter and not an error.
  while (budget > 0) {
    char buffer[16384];
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(budget, sizeof buffer));
    ssize_t got = ::pread(file_.get(), buffer, wanted, static_cast<off_t>(start));
    if (got < 0) return fail_io(errno);
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    start += static_cast<std::uint64_t>(got);
    budget -= static_cast<std::uint64_t>(got);
  }
  return bytes;
}

Result<std::string> VerifiedFile::read_prefix(std::uint64_t limit) const {
  // Bounded by the recorded length, so bytes another process added after opening are not returned.
  return read_range(0, std::min(limit, length_));
}

Result<std::string> VerifiedFile::read_tail(std::uint64_t limit) const {
  // With length 100 and limit 30 reading starts at 70; with limit 200 the comparison gives 0,
  // where the unsigned subtraction would wrap round.
  std::uint64_t start = length_ > limit ? length_ - limit : 0;
  return read_range(start, length_ - start);
}

// Also fails once the open file has been unlinked, as its link count is then 0; append therefore
// does not write into a file that has no name left.
Result<void> VerifiedFile::recheck() const {
  Result<struct stat> status = examine(file_.get());
  if (!status) return std::unexpected(status.error());
  if (!is_regular_single_link(*status)) return fail(Variant::UnsafeEntry);
  if (!has_identity(*status, device_, inode_)) return fail(Variant::IdentityChanged);
  return {};
}

Result<void> VerifiedFile::append(std::string_view bytes) {
  if (auto checked = recheck(); !checked) return checked;
  if (auto written = detail::write_all(file_.get(), bytes); !written) {
    return std::unexpected(FileSafetyError::from_io(written.error()));
  }
  // Grows only after the whole write succeeded. After a partial write it still holds the old
  // length, so truncating to that length cuts the fragment off.
  length_ += bytes.size();
  return {};
}

// Only shortens: asking for 50 on a file recorded as 30 long gives 30. The position moves to the
// new end, since a later write without O_APPEND would otherwise leave a gap of zeros.
Result<void> VerifiedFile::truncate(std::uint64_t length) {
  if (length > length_) length = length_;
  const auto offset = static_cast<off_t>(length);
  if (::ftruncate(file_.get(), offset) != 0 || ::lseek(file_.get(), offset, SEEK_SET) < 0) return fail_errno(errno);
  length_ = length;
  return {};
}

Result<void> VerifiedFile::sync() const {
  if (auto flushed = detail::full_flush(file_.get()); !flushed) {
    return std::unexpected(FileSafetyError::from_io(flushed.error()));
  }
  return {};
}

}  // namespace norvane_platform::files
