// The release package: its detached signature, the check that reads every member before anything is
// unpacked, and the unpack into a mount point, both over libarchive; and the removal of what was unpacked.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "norvane/domain/text/unicode.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/platform/file_descriptor.hpp"
#include "tree_walk.hpp"

namespace norvane_desktop_host_effects::host_tools::linux_package {

namespace fs = std::filesystem;
using norvane_platform::FileDescriptor;

namespace {

using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using MemberResult = std::expected<void, PackageFault>;

// The package as a regular file opened without following a link, and its size.
struct PackageFile {
  // Owns the descriptor for as long as any reader made from it is in use.
  FileDescriptor file;
  std::uint64_t size = 0;
};

// The kind and the size come from fstat on the open descriptor, so they describe the very file
// that is read later, even if the path is replaced meanwhile.
std::optional<PackageFile> open_package_file(const fs::path& package) {
  PackageFile open{FileDescriptor(::open(package.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK))};
  struct stat status {};
  if (!open.file.valid() || ::fstat(open.file.get(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  open.size = static_cast<std::uint64_t>(status.st_size);
  return open;
}

// The open package read from its start as a gzip-compressed tar archive.
Archive reader_of(const PackageFile& package) {
  // The descriptor has one file offset, which hashing and earlier readers move, so it is set back
  // to the start before libarchive reads from it. libarchive does not close the descriptor; it
  // stays with the PackageFile, which must outlive the reader.
  Archive reader(archive_read_new(), &archive_read_free);
  if (!reader || ::lseek(package.file.get(), 0, SEEK_SET) != 0 ||
      archive_read_support_filter_gzip(reader.get()) != ARCHIVE_OK ||
      archive_read_support_format_tar(reader.get()) != ARCHIVE_OK ||
      archive_read_open_fd(reader.get(), package.file.get(), 65536) != ARCHIVE_OK) {
    // The deleter is a function pointer and has to be given even for a null reader; it is not
    // called for null.
    return Archive(nullptr, &archive_read_free);
  }
  return reader;
}

// The member's name as "/"-free components, or its fault. Every name stays beneath the unpack folder; what
// else stands beside the tree at the top level is for the staging to judge.
std::expected<std::vector<std::string>, PackageFault> components_of(const char* raw) {
  // A pathname may be missing altogether, and building a string_view from null would be undefined.
  if (raw == nullptr) return std::unexpected(PackageFault::name_invalid);
  std::string_view name(raw);
  if (!norvane_domain::text::for_each_scalar(name, [](char32_t) {}))
    return std::unexpected(PackageFault::name_not_utf8);
  // A directory's name may end in one "/".
  if (name.ends_with('/')) name.remove_suffix(1);
  // Refuses an absolute name, and the name "/", which is empty once its slash is gone.
  if (name.empty() || name.starts_with('/')) return std::unexpected(PackageFault::name_invalid);
  std::vector<std::string> components;
  while (true) {
    const std::size_t end = name.find('/');
    const std::string_view component = name.substr(0, end);
    // An empty component comes from a doubled slash, as in "a//b". Refusing "." as well means that
    // a member named "./a" is not accepted, so one path has one spelling and the duplicate test
    // can compare plain text.
    if (component.empty() || component == "." || component == "..")
      return std::unexpected(PackageFault::name_invalid);
    components.emplace_back(component);
    if (end == std::string_view::npos) break;
    name.remove_prefix(end + 1);
  }
  return components;
}

std::string joined(const std::vector<std::string>& components) {
  std::string text;
  for (const auto& component : components) text += (text.empty() ? "" : "/") + component;
  return text;
}

// Decides by the header alone whether a member may be unpacked, and returns its components so that
// the name is split once. Both the check and the unpack come through here by way of each_member,
// so they apply the same rules.
std::expected<std::vector<std::string>, PackageFault> judge(archive_entry* entry) {
  auto components = components_of(archive_entry_pathname(entry));
  if (!components) return components;
  const mode_t type = archive_entry_filetype(entry);
  // The link targets are header fields of their own and are tested beside the type, so that an
  // entry that carries one is refused whatever type it states.
  if ((type != AE_IFDIR && type != AE_IFREG) || archive_entry_hardlink(entry) != nullptr ||
      archive_entry_symlink(entry) != nullptr) {
    return std::unexpected(PackageFault::entry_kind);
  }
  // The tree itself is a directory.
  if (components->size() == 1 && components->front() == tree_name && type != AE_IFDIR)
    return std::unexpected(PackageFault::entry_kind);
  // Refuses the set-id and sticky bits and writing by group or others: 0755 passes, 0775 does not.
  if ((archive_entry_perm(entry) & (S_ISUID | S_ISGID | S_ISVTX | S_IWGRP | S_IWOTH)) != 0) {
    return std::unexpected(PackageFault::mode);
  }
  return components;
}

// Walks every member; `visit(entry, components)` may read the member's data and answers whether to go on.
// Every entry counts against the member limit, the directories a name implies included; names are at most
// `depth_limit` deep; the declared sizes together stay within the unpacked limit and within
// `expansion_limit` times the package's size; `stop` is asked before each member.
template <typename Visit>
MemberResult each_member(archive* reader, std::uint64_t package_size, const StopCheck& stop, Visit&& visit) {
  // The added 1 MiB leaves room for very small packages, whose size times the factor would be a
  // tight bound.
  const std::uint64_t size_limit =
      std::min(unpacked_limit, package_size * expansion_limit + std::uint64_t{1024 * 1024});
  // Two sets with different jobs: named holds the names that members state, entries also the
  // directories those names imply. A first member "a/b/c" puts one name into named and three into
  // entries, so a later member "a/b" is no duplicate.
  std::set<std::string> named;
  std::set<std::string> entries;
  std::uint64_t total = 0;
  while (true) {
    if (stop && stop()) return std::unexpected(PackageFault::stopped);
    archive_entry* entry = nullptr;
    const int read = archive_read_next_header(reader, &entry);
    if (read == ARCHIVE_EOF) break;
    // ARCHIVE_WARN ends the walk too; only a header read without any complaint is accepted.
    if (read != ARCHIVE_OK) return std::unexpected(PackageFault::unreadable);
    // libarchive also takes an uncompressed stream when gzip is enabled, so the filter really in
    // use is asked for.
    if (archive_filter_code(reader, 0) != ARCHIVE_FILTER_GZIP)
      return std::unexpected(PackageFault::unreadable);
    auto components = judge(entry);
    if (!components) return std::unexpected(components.error());
    if (components->size() > depth_limit) return std::unexpected(PackageFault::too_deep);
    std::string name;
    for (const auto& component : *components) {
      name += (name.empty() ? "" : "/") + component;
      entries.insert(name);
    }
    if (entries.size() > member_limit) return std::unexpected(PackageFault::too_many);
    // The trailing slash is already gone, so "a" and "a/" count as the same name.
    if (!named.insert(name).second) return std::unexpected(PackageFault::duplicate);
    const la_int64_t size = archive_entry_size(entry);
    // total never exceeds size_limit, so the subtraction cannot wrap, whereas adding a huge
    // declared size to total could. With a limit of 100 and a total of 90, a size of 10 passes and
    // 11 does not.
    if (size < 0 || static_cast<std::uint64_t>(size) > size_limit - total)
      return std::unexpected(size < 0 ? PackageFault::unreadable : PackageFault::too_large);
    total += static_cast<std::uint64_t>(size);
    if (auto went = visit(entry, *components); !went) return went;
  }
  // An archive without members is refused instead of passing as an empty package.
  if (named.empty()) return std::unexpected(PackageFault::unreadable);
  return {};
}

// Opens the directory at `components` (all but the last when `parent_only`) beneath `root`, making the
// missing ones (0700); never follows a link.
FileDescriptor directory_beneath(int root, const std::vector<std::string>& components, bool parent_only) {
  // Works on a duplicate, so the caller keeps its root and owns the result separately. For a file
  // directly beneath the root the loop does not run and the duplicate itself is returned.
  FileDescriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  const std::size_t depth = components.size() - (parent_only ? 1 : 0);
  for (std::size_t index = 0; index < depth && current.valid(); ++index) {
    const char* name = components[index].c_str();
    // EEXIST is no failure, since an earlier member may have made the directory. If something else
    // has that name, the openat below fails on O_DIRECTORY or O_NOFOLLOW and the loop ends with an
    // invalid descriptor.
    if (::mkdirat(current.get(), name, 0700) != 0 && errno != EEXIST) return FileDescriptor();
    current = FileDescriptor(::openat(current.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return current;
}

bool write_member(archive* reader, int directory, const std::string& name, la_int64_t size) {
  // O_EXCL makes an existing file a failure, so no member writes over another. The mode is 0600
  // until unpack_package gives the member its own bits.
  FileDescriptor file(
      ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) return false;
  std::array<char, 65536> buffer{};
  la_int64_t written = 0;
  while (true) {
    const la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) break;
    if (!write_all(file.get(), buffer.data(), static_cast<std::size_t>(got))) return false;
    written += got;
  }
  // The limits in each_member count declared sizes, so the data must come to exactly the declared
  // size.
  return written == size;
}

// What is needed to set a member's mode after the whole tree is written; a directory made
// read-only earlier could not take its children.
struct Unpacked {
  std::vector<std::string> components;
  mode_t mode;
};

}  // namespace

namespace {

MemberResult check_open_package(const PackageFile& package, const StopCheck& stop) {
  const Archive reader = reader_of(package);
  if (!reader) return std::unexpected(PackageFault::unreadable);
  return each_member(reader.get(), package.size, stop, [&](archive_entry*, const std::vector<std::string>&) {
    // Skipping runs through the member's data without storing it, so a damaged stream shows before
    // the mount point is touched.
    return archive_read_data_skip(reader.get()) == ARCHIVE_OK ? MemberResult{}
                                                              : MemberResult{std::unexpected(PackageFault::unreadable)};
  });
}

fs::path signature_beside(const fs::path& package) {
  // The suffix is added to the full file name and replaces no extension, matching the name that
  // sign_package writes.
  return fs::path(package.native() + std::string(package_signature_suffix));
}

MemberResult check_open_signature(const PackageFile& package, const fs::path& path, const OfferedPackage& offered,
                                  const std::optional<ReleaseKey>& key) {
  if (!key) return std::unexpected(PackageFault::unsigned_package);
  return package_signed(package.file.get(), package.size, signature_beside(path), offered, *key);
}

}  // namespace

std::expected<void, PackageFault> check_package(const fs::path& package, const StopCheck& stop) {
  const auto open = open_package_file(package);
  if (!open) return std::unexpected(PackageFault::unreadable);
  return check_open_package(*open, stop);
}

std::expected<void, PackageFault> check_package_signature(const fs::path& package, const OfferedPackage& offered,
                                                          const std::optional<ReleaseKey>& key) {
  const auto open = open_package_file(package);
  if (!open) return std::unexpected(PackageFault::unreadable);
  return check_open_signature(*open, package, offered, key);
}

std::optional<OfferedPackage> stated_package(const fs::path& package) {
  // No key takes part here: this is what the signature file says of itself, and
  // check_package_signature is the call that verifies it.
  return signature_statement(signature_beside(package));
}

ToolResult<void> unpack_package(const fs::path& package, const OfferedPackage& offered, const fs::path& mount_point,
                                const std::optional<ReleaseKey>& key, const StopCheck& stop) {
  // The signature, the check and the unpack all read this one open file.
  const auto open = open_package_file(package);
  if (!open || !check_open_signature(*open, package, offered, key) || !check_open_package(*open, stop))
    return std::unexpected(ToolFailed{});
  // Remembers whether this call made the directory, since only then may a failure remove it.
  const bool created = ::mkdir(mount_point.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) return std::unexpected(ToolFailed{});
  FileDescriptor root(::open(mount_point.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Usable only after the mount point was found empty, because it deletes all that is in there.
  const auto fail = [&]() -> ToolResult<void> {
    (void)empty_mount_point(mount_point);
    if (created) ::rmdir(mount_point.c_str());
    return std::unexpected(ToolFailed{});
  };
  // Does not go through fail, which would delete content that was there before this call.
  if (!root.valid() || !directory_is_empty(root.get())) {
    if (created) ::rmdir(mount_point.c_str());
    return std::unexpected(ToolFailed{});
  }
  // The check has used up its own reader, so the unpack starts a new one from the beginning of the
  // same file.
  const Archive reader = reader_of(*open);
  if (!reader) return fail();
  std::vector<Unpacked> unpacked;
  const auto done =
      each_member(reader.get(), open->size, stop, [&](archive_entry* entry, const std::vector<std::string>& components) {
        const bool directory = archive_entry_filetype(entry) == AE_IFDIR;
        // For a directory member this makes the directory itself, for a file only the directories
        // above it.
        const FileDescriptor parent = directory_beneath(root.get(), components, !directory);
        const bool written =
            parent.valid() && (directory || write_member(reader.get(), parent.get(), components.back(),
                                                         archive_entry_size(entry)));
        if (!written) return MemberResult{std::unexpected(PackageFault::unreadable)};
        unpacked.push_back({components, archive_entry_perm(entry)});
        return MemberResult{};
      });
  if (!done) return fail();
  // Every write bit goes: the members get their own bits without them, directories made on the way 0500.
  if (!set_write_bits(mount_point, false)) return fail();
  for (const auto& member : unpacked) {
    const fs::path path = mount_point / joined(member.components);
    // Masking with 0555 takes the write bits out of the stated mode: 0755 becomes 0555 and 0644
    // becomes 0444.
    if (::fchmodat(AT_FDCWD, path.c_str(), member.mode & 0555, AT_SYMLINK_NOFOLLOW) != 0) return fail();
  }
  return {};
}

// Removes the content and leaves the directory itself; unpack_package removes that separately when
// it made it.
ToolResult<void> empty_mount_point(const fs::path& mount_point) {
  FileDescriptor root(::open(mount_point.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid() || !empty_directory(root.get())) return std::unexpected(ToolFailed{});
  return {};
}

ToolResult<void> remove_tree(const fs::path& path) {
  if (!remove_entry(path)) return std::unexpected(ToolFailed{});
  return {};
}

ToolResult<void> remove_tree_at(int parent, const std::string& name) {
  if (!remove_entry_at(parent, name)) return std::unexpected(ToolFailed{});
  return {};
}

}  // namespace norvane_desktop_host_effects::host_tools::linux_package
