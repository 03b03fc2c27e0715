/*
 * Checks file access that goes through an open directory handle and refuses links, foreign
 * directories and files swapped behind the caller's back. Tests open a PrivateDir below a
 * temporary directory, create or open entries by plain name, then change the disk by path to play
 * the part of another process. Removing and renaming take the device and inode recorded earlier,
 * so a name that now stands for another file is expected to fail. Expected errors are compared as
 * whole values, which pins down the exact reason for a refusal and not just that there was one.
 * Tables of cases cover paths, names, entry types and read limits, and a shared fixture serves the
 * identity checks.
 */
#include "norvane/platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "test_support.hpp"

namespace norvane_platform::files {

// GoogleTest finds this through argument-dependent lookup, which does not look into an unnamed
// namespace, so it stays outside the one below.
void PrintTo(const FileSafetyError& error, std::ostream* out) { *out << error.debug(); }

namespace {

using namespace std::string_literals;

using norvane_platform::testing::mode_of;
using norvane_platform::testing::read_file;
using norvane_platform::testing::TemporaryDirectory;
using norvane_platform::testing::UmaskScope;
using norvane_platform::testing::write_file;
using Variant = FileSafetyError::Variant;

const FileSafetyError unsafe_path = FileSafetyError::of(Variant::UnsafePath);
const FileSafetyError unsafe_entry = FileSafetyError::of(Variant::UnsafeEntry);
const FileSafetyError identity_changed = FileSafetyError::of(Variant::IdentityChanged);

// Creates missing levels as well as opening. It throws instead of using ASSERT because ASSERT
// needs a function returning void, and because the fixture calls it while its members are being
// initialised.
PrivateDir open_or_die(const std::filesystem::path& path) {
  auto directory = PrivateDir::open_directory(path, true);
  if (!directory) throw std::runtime_error("cannot open " + path.string() + ": " + directory.error().debug());
  return std::move(*directory);
}

// Uses lstat, so a link is reported as itself. The path must exist, since a failure is not passed
// on.
struct stat status_of(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

// ---- error mapping ----

struct Mapping {
  int error_number;
  FileSafetyError expected;

  friend void PrintTo(const Mapping& info, std::ostream* out) { *out << info.error_number; }
};

class ErrnoMapping : public ::testing::TestWithParam<Mapping> {};

TEST_P(ErrnoMapping, MapsTheNumber) {
  EXPECT_EQ(FileSafetyError::from_errno(GetParam().error_number), GetParam().expected);
}

// ENOENT, EEXIST and ELOOP become variants that callers can test for without a number. ELOOP is
// what an open that refuses links reports for a link, hence the unsafe entry. The other numbers
// are kept beside a broad kind, so EINVAL and EIO stay apart although both are Other.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ErrnoMapping,
    ::testing::Values(Mapping{EPERM, FileSafetyError::io(EPERM, IoErrorKind::PermissionDenied)},
                      Mapping{EACCES, FileSafetyError::io(EACCES, IoErrorKind::PermissionDenied)},
                      Mapping{ENOENT, FileSafetyError::of(Variant::NotFound)},
                      Mapping{EEXIST, FileSafetyError::of(Variant::AlreadyExists)},
                      Mapping{EAGAIN, FileSafetyError::io(EAGAIN, IoErrorKind::WouldBlock)},
                      Mapping{ELOOP, unsafe_entry},
                      Mapping{ENOTDIR, FileSafetyError::io(ENOTDIR, IoErrorKind::Other)},
                      Mapping{EINVAL, FileSafetyError::io(EINVAL, IoErrorKind::Other)},
                      Mapping{EIO, FileSafetyError::io(EIO, IoErrorKind::Other)}));

TEST(FileSafetyErrorDebug, NamesTheVariant) {
  // 13 is the value of EACCES on Linux. An error that did not come from a system call has no
  // number, and the next line expects that to print as None.
  EXPECT_EQ(FileSafetyError::io(EACCES, IoErrorKind::PermissionDenied).debug(), "Io(13, PermissionDenied)");
  EXPECT_EQ(FileSafetyError::io(std::nullopt, IoErrorKind::InvalidInput).debug(), "Io(None, InvalidInput)");
  EXPECT_EQ(identity_changed.debug(), "IdentityChanged");
}

// ---- open_directory ----

TEST(OpenDirectory, CreatesMissingLevelsPrivatelyAndRecordsThePath) {
  // With mask 022 a plain mkdir would leave 0755. Finding 0700 on both levels shows that the
  // private mode is asked for at every created level and not just at the last.
  UmaskScope mask(022);
  TemporaryDirectory temporary;
  std::filesystem::path path = temporary / "a" / "b";

  auto directory = PrivateDir::open_directory(path, true);

  ASSERT_TRUE(directory.has_value()) << directory.error().debug();
  EXPECT_EQ(directory->path(), path);
  EXPECT_EQ(mode_of(temporary / "a"), 0700u);
  EXPECT_EQ(mode_of(path), 0700u);
  // The identity held by the object must match what the path shows from outside, because the later
  // checks for a replaced directory compare exactly these two.
  struct stat status = status_of(path);
  EXPECT_EQ(directory->device(), status.st_dev);
  EXPECT_EQ(directory->inode(), status.st_ino);
  // Without close-on-exec, a program started by this process would inherit access to the
  // directory.
  EXPECT_NE(::fcntl(directory->native_handle(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(OpenDirectory, RelativePathIsMadeAbsoluteNotResolved) {
  TemporaryDirectory temporary;
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(temporary.path());
  // The recorded path keeps "./" as written and gains the working directory in front. It has to be
  // absolute because it is used again later to check the directory, when the working directory may
  // be another one, as it is from the next line on.
  auto directory = PrivateDir::open_directory("sub/./inner", true);
  std::filesystem::current_path(previous);

  ASSERT_TRUE(directory.has_value()) << directory.error().debug();
  EXPECT_EQ(directory->path(), temporary.path() / "sub/./inner");
  EXPECT_TRUE(std::filesystem::is_directory(temporary / "sub" / "inner"));
}

TEST(OpenDirectory, RootIsADirectory) {
  auto root = PrivateDir::open_existing("/");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->path(), "/");
}

struct WalkCase {
  const char* name;
  // Prepares the disk and returns the path to open, since the paths depend on where the temporary
  // directory is.
  std::function<std::filesystem::path(const TemporaryDirectory&)> arrange;
  bool create;
  FileSafetyError expected;

  friend void PrintTo(const WalkCase& info, std::ostream* out) { *out << info.name; }
};

// The refused name is called `made` in the cases, so one check for it after the call covers the
// creating and the non-creating walks.
class OpenDirectoryRefuses : public ::testing::TestWithParam<WalkCase> {};

TEST_P(OpenDirectoryRefuses, WithTheError) {
  TemporaryDirectory temporary;
  std::filesystem::path path = GetParam().arrange(temporary);

  auto directory = PrivateDir::open_directory(path, GetParam().create);

  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ(directory.error(), GetParam().expected);
  // Nothing was created by a refused walk.
  EXPECT_FALSE(std::filesystem::exists(temporary / "made"));
}

// Links and files on the way give the unsafe-path error whether they stand in the middle or at the
// end. The empty path is refused without an error number, and the one with a zero byte with
// EINVAL. That path is built with the s suffix, which keeps the text after the zero byte; a call
// that stopped there would create `made` and be caught.
INSTANTIATE_TEST_SUITE_P(
    Paths, OpenDirectoryRefuses,
    ::testing::Values(
        WalkCase{"missing_without_create", [](const TemporaryDirectory& t) { return t / "made" / "sub"; }, false,
                 FileSafetyError::of(Variant::NotFound)},
        WalkCase{"symlinked_parent",
                 [](const TemporaryDirectory& t) {
                   std::filesystem::create_directory(t / "real");
                   std::filesystem::create_directory_symlink(t / "real", t / "link");
                   return t / "link" / "made";
                 },
                 true, unsafe_path},
        WalkCase{"symlink_as_last_component",
                 [](const TemporaryDirectory& t) {
                   std::filesystem::create_directory(t / "real");
                   std::filesystem::create_directory_symlink(t / "real", t / "link");
                   return t / "link";
                 },
                 true, unsafe_path},
        WalkCase{"file_on_the_way",
                 [](const TemporaryDirectory& t) {
                   write_file(t / "file", "x");
                   return t / "file" / "made";
                 },
                 true, unsafe_path},
        // Refused before anything is opened: with the create flag the missing levels would otherwise appear.
        WalkCase{"dot_dot", [](const TemporaryDirectory& t) { return t / "made" / ".." / "other"; }, true,
                 unsafe_path},
        WalkCase{"empty", [](const TemporaryDirectory&) { return std::filesystem::path(); }, true,
                 FileSafetyError::io(std::nullopt, IoErrorKind::InvalidInput)},
        WalkCase{"nul_byte",
                 [](const TemporaryDirectory& t) { return std::filesystem::path(t.path().string() + "/made\0x"s); },
                 true, FileSafetyError::io(EINVAL, IoErrorKind::Other)}),
    [](const auto& info) { return std::string(info.param.name); });

// The directory reached is judged by its owner and mode: another user's is refused, whatever its mode; one
// of ours that others could write to is tightened to owner-only; one only we can write to is left as it is.
struct OwnerCase {
  const char* name;
  bool foreign;
  mode_t mode;
  bool accepted;
  // The mode expected after both opens. For a refused directory it equals the starting mode, as
  // nothing may be changed in a directory that belongs to someone else.
  mode_t mode_after;

  friend void PrintTo(const OwnerCase& info, std::ostream* out) { *out << info.name; }
};

class DirectoryOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(DirectoryOwner, DecidesWhetherTheDirectoryIsPrivate) {
  const OwnerCase& c = GetParam();
  TemporaryDirectory temporary;
  const std::filesystem::path path = temporary / "dir";
  std::filesystem::create_directory(path);
  ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
  // Giving a directory away takes root, so without it the foreign cases are skipped instead of
  // failing. The other cases run for any user.
  if (c.foreign && ::chown(path.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs to give a directory away";

  // The same directory is reached by its full path and then as a child of an open parent, and both
  // ways must give the same verdict. The first open may already have tightened the mode by the
  // time the second looks.
  auto opened = PrivateDir::open_directory(path, true);
  auto parent = open_or_die(temporary.path());
  auto child = parent.child_dir("dir");

  ASSERT_EQ(opened.has_value(), c.accepted);
  ASSERT_EQ(child.has_value(), c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(opened.error(), unsafe_path);
    EXPECT_EQ(child.error(), unsafe_path);
  }
  EXPECT_EQ(mode_of(path), c.mode_after);
}

// The line runs between reading and writing: 0755 lets others read and stays, while 0770 and 0777
// let them write and become 0700. A foreign directory is refused even at 0700, because its owner
// can change it whatever the mode says.
INSTANTIATE_TEST_SUITE_P(Owners, DirectoryOwner,
                         ::testing::Values(OwnerCase{"ours_private", false, 0700, true, 0700},
                                           OwnerCase{"ours_readable", false, 0755, true, 0755},
                                           OwnerCase{"ours_group_writable", false, 0770, true, 0700},
                                           OwnerCase{"ours_open_to_all", false, 0777, true, 0700},
                                           OwnerCase{"foreign_open_to_all", true, 0777, false, 0777},
                                           OwnerCase{"foreign_private", true, 0700, false, 0700}),
                         [](const auto& info) { return std::string(info.param.name); });

// The name is an entry directly under the root and `resolved` is where its link leads.
struct SystemLink {
  const char* name;
  std::filesystem::path resolved;
  bool accepted;

  friend void PrintTo(const SystemLink& info, std::ostream* out) { *out << info.name << " -> " << info.resolved; }
};

class SystemPrivateLink : public ::testing::TestWithParam<SystemLink> {};

// Linux has no "/tmp" or "/var" links into "/private", so only the decision itself can be shown here.
TEST_P(SystemPrivateLink, AcceptsOnlyTheLinkIntoPrivate) {
  EXPECT_EQ(is_system_private_link_for_testing(GetParam().name, GetParam().resolved), GetParam().accepted);
}

// A pair passes when the name is "tmp" or "var" and the target is exactly "/private/" followed by
// that same name. Crossing the two names, leaving out "/private" or going one level deeper fails,
// and "etc" fails although its target has the right shape.
INSTANTIATE_TEST_SUITE_P(Links, SystemPrivateLink,
                         ::testing::Values(SystemLink{"tmp", "/private/tmp", true},
                                           SystemLink{"var", "/private/var", true},
                                           SystemLink{"tmp", "/private/var", false},
                                           SystemLink{"tmp", "/tmp", false},
                                           SystemLink{"tmp", "/private/tmp/x", false},
                                           SystemLink{"etc", "/private/etc", false}));

// ---- child_dir ----

class ChildDirName : public ::testing::TestWithParam<std::string> {};

TEST_P(ChildDirName, IsRefusedWithoutTouchingTheDirectory) {
  TemporaryDirectory temporary;
  // Opening creates the directory, so it starts empty and the final check would notice anything a
  // refused name had made in it.
  PrivateDir directory = open_or_die(temporary / "dir");

  auto child = directory.child_dir(GetParam());

  ASSERT_FALSE(child.has_value());
  EXPECT_EQ(child.error(), unsafe_path);
  EXPECT_TRUE(std::filesystem::is_empty(temporary / "dir"));
}

// The last name is given with its length, 3, because a plain literal would end at the zero byte
// and arrive as the harmless name "a". Here a zero byte counts as an unsafe path, unlike in the
// file operations further down, which report EINVAL.
INSTANTIATE_TEST_SUITE_P(Names, ChildDirName,
                         ::testing::Values("", ".", "..", "a/b", "/etc", std::string("a\0b", 3)));

TEST(ChildDir, CreatesAPrivateSubdirectoryOrOpensTheExistingOne) {
  UmaskScope mask(022);
  TemporaryDirectory temporary;
  PrivateDir directory = open_or_die(temporary / "dir");

  auto created = directory.child_dir("desktop");
  ASSERT_TRUE(created.has_value()) << created.error().debug();
  EXPECT_EQ(created->path(), temporary / "dir" / "desktop");
  EXPECT_EQ(mode_of(temporary / "dir" / "desktop"), 0700u);

  auto again = directory.child_dir("desktop");
  ASSERT_TRUE(again.has_value());
  // An equal inode shows that the second call opened the directory that was there instead of
  // putting a new one in its place.
  EXPECT_EQ(again->inode(), created->inode());
}

TEST(ChildDir, RefusesAFileAndALink) {
  TemporaryDirectory temporary;
  PrivateDir directory = open_or_die(temporary / "dir");
  write_file(temporary / "dir" / "file", "x");
  std::filesystem::create_directory(temporary / "elsewhere");
  std::filesystem::create_directory_symlink(temporary / "elsewhere", temporary / "dir" / "link");

  // The two refusals differ: a plain file gives the system's ENOTDIR, a link the unsafe-path
  // error. A walk by full path reports a file in its way as an unsafe path instead.
  EXPECT_THAT(directory.child_dir("file"), FailedWith(FileSafetyError::io(ENOTDIR, IoErrorKind::Other)));
  EXPECT_THAT(directory.child_dir("link"), FailedWith(unsafe_path));
}

// ---- entry names of every relative operation ----

using EntryOperation = std::function<Result<void>(const PrivateDir&, const std::string& name)>;

struct NamedOperation {
  const char* name;
  EntryOperation run;
};

// Lists the operations that take an entry name under one signature, so a single test can send
// every bad name through all of them. Add new operations on names here as well, or the test will
// not cover them. A rename takes two names and so appears twice, with the bad name on either side.
std::vector<NamedOperation> entry_operations() {
  // The opens return different types of value. This drops the value and keeps the error, so their
  // results fit Result<void>.
  auto drop = [](auto result) -> Result<void> {
    if (!result) return std::unexpected(result.error());
    return {};
  };
  // Device and inode are passed as 0 because the name has to be refused before identity matters.
  // If the entry were looked up first, the result would be a different error, such as not found or
  // identity changed.
  return {
      {"create_new", [drop](const PrivateDir& d, const std::string& n) { return drop(d.create_new(n)); }},
      {"open_lock", [drop](const PrivateDir& d, const std::string& n) { return drop(d.open_lock(n)); }},
      {"open_read", [drop](const PrivateDir& d, const std::string& n) { return drop(d.open_read(n)); }},
      {"remove_verified", [](const PrivateDir& d, const std::string& n) { return d.remove_verified(n, 0, 0); }},
      {"rename_from", [](const PrivateDir& d, const std::string& n) { return d.rename_verified(n, "to", 0, 0); }},
      {"rename_to", [](const PrivateDir& d, const std::string& n) { return d.rename_verified("from", n, 0, 0); }},
  };
}

struct UnsafeName {
  const char* label;
  // A function, because the absolute names are known only once the temporary directory exists.
  std::function<std::string(const TemporaryDirectory&)> name;
  FileSafetyError expected;

  friend void PrintTo(const UnsafeName& info, std::ostream* out) { *out << info.label; }
};

class EntryNames : public ::testing::TestWithParam<UnsafeName> {};

// An absolute name or ".." would let openat and friends leave the directory the handle stands for.
TEST_P(EntryNames, AreRefusedByEveryOperationAndNothingOutsideIsTouched) {
  TemporaryDirectory temporary;
  PrivateDir directory = open_or_die(temporary / "dir");
  // The source of the rename has to exist, so that in the "rename_to" run the bad destination is
  // the reason for the refusal and not a missing source.
  write_file(temporary / "dir" / "from", "x");
  write_file(temporary / "outside", "kept");
  std::string name = GetParam().name(temporary);

  for (const NamedOperation& operation : entry_operations()) {
    auto result = operation.run(directory, name);
    ASSERT_FALSE(result.has_value()) << operation.name;
    EXPECT_EQ(result.error(), GetParam().expected) << operation.name;
  }
  EXPECT_EQ(read_file(temporary / "outside"), "kept");
  // `made` is the name aimed at outside the directory by the cases that would create something.
  // The check runs after all the operations, so it covers each of them.
  EXPECT_FALSE(std::filesystem::exists(temporary / "made"));
  EXPECT_TRUE(std::filesystem::exists(temporary / "dir" / "from"));
}

// Nine names go through six operations, 54 refusals in all. Names that exist outside test reading,
// removing and replacing, and names that do not exist test creation. The zero-byte name is built
// with its length of 6, as the text would otherwise end at "made".
INSTANTIATE_TEST_SUITE_P(
    Names, EntryNames,
    ::testing::Values(
        UnsafeName{"dot_dot_existing", [](const TemporaryDirectory&) { return std::string("../outside"); },
                   unsafe_path},
        UnsafeName{"dot_dot_new", [](const TemporaryDirectory&) { return std::string("../made"); }, unsafe_path},
        UnsafeName{"parent", [](const TemporaryDirectory&) { return std::string(".."); }, unsafe_path},
        UnsafeName{"absolute_existing", [](const TemporaryDirectory& t) { return (t / "outside").string(); },
                   unsafe_path},
        UnsafeName{"absolute_new", [](const TemporaryDirectory& t) { return (t / "made").string(); }, unsafe_path},
        UnsafeName{"nested", [](const TemporaryDirectory&) { return std::string("sub/file"); }, unsafe_path},
        UnsafeName{"empty", [](const TemporaryDirectory&) { return std::string(); }, unsafe_path},
        UnsafeName{"dot", [](const TemporaryDirectory&) { return std::string("."); }, unsafe_path},
        UnsafeName{"nul_byte", [](const TemporaryDirectory&) { return std::string("made\0x", 6); },
                   FileSafetyError::io(EINVAL, IoErrorKind::Other)}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- opening entries ----

TEST(CreateNew, MakesAnEmptyOwnerOnlyFileOnce) {
  // The mask would leave an ordinary new file at 0644, so 0600 below shows that the mode is asked
  // for at creation.
  UmaskScope mask(022);
  TemporaryDirectory temporary;
  PrivateDir directory = open_or_die(temporary / "dir");

  auto file = directory.create_new("current.jsonl");

  ASSERT_TRUE(file.has_value()) << file.error().debug();
  EXPECT_EQ(file->name(), "current.jsonl");
  EXPECT_EQ(file->length(), 0u);
  EXPECT_EQ(mode_of(temporary / "dir" / "current.jsonl"), 0600u);
  // Creation is exclusive: the second call must fail instead of opening or emptying the file that
  // the first one made.
  EXPECT_THAT(directory.create_new("current.jsonl"), FailedWith(FileSafetyError::of(Variant::AlreadyExists)));
}

// Holds one expected error for each of the three ways to open, because an existing entry is judged
// differently by an exclusive creation than by an open.
struct EntryCase {
  const char* name;
  std::function<void(const TemporaryDirectory&)> arrange;  // makes "entry" inside "dir"
  FileSafetyError create_new;
  FileSafetyError open_lock;
  FileSafetyError open_read;

  friend void PrintTo(const EntryCase& info, std::ostream* out) { *out << info.name; }
};

class UnsafeEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(UnsafeEntries, AreRefusedByEveryOpen) {
  TemporaryDirectory temporary;
  PrivateDir directory = open_or_die(temporary / "dir");
  GetParam().arrange(temporary);

  // The three calls meet the same entry one after another, so a refusal must also leave the entry
  // as it was for the next.
  EXPECT_THAT(directory.create_new("entry"), FailedWith(GetParam().create_new));
  EXPECT_THAT(directory.open_lock("entry"), FailedWith(GetParam().open_lock));
  EXPECT_THAT(directory.open_read("entry"), FailedWith(GetParam().open_read));
}

const FileSafetyError already_exists = FileSafetyError::of(Variant::AlreadyExists);

// create_new gives AlreadyExists in all four cases, since exclusive creation fails on any existing
// name, even a link to nothing. The other two calls must look at what the entry is. For the named
// pipe they must not wait either: a plain read-only open of a pipe blocks until a writer comes,
// and the test would hang.
INSTANTIATE_TEST_SUITE_P(
    Entries, UnsafeEntries,
    ::testing::Values(
        EntryCase{"link_to_file",
                  [](const TemporaryDirectory& t) {
                    write_file(t / "outside", "x");
                    std::filesystem::create_symlink(t / "outside", t / "dir" / "entry");
                  },
                  already_exists, unsafe_entry, unsafe_entry},
        EntryCase{"dangling_link",
                  [](const TemporaryDirectory& t) {
                    // The target is missing on purpose. An open that creates and follows links
                    // would make `nowhere` outside the directory.
                    std::filesystem::create_symlink(t / "nowhere", t / "dir" / "entry");
                  },
                  already_exists, unsafe_entry, unsafe_entry},
        EntryCase{"two_hard_links",
                  [](const TemporaryDirectory& t) {
                    // The entry is a regular file, so its type alone gives nothing away. The
                    // second name outside the directory raises the link count to 2, and that is
                    // the reason for the refusal.
                    write_file(t / "dir" / "entry", "x");
                    std::filesystem::create_hard_link(t / "dir" / "entry", t / "second");
                  },
                  already_exists, unsafe_entry, unsafe_entry},
        EntryCase{"named_pipe", [](const TemporaryDirectory& t) { ::mkfifo((t / "dir" / "entry").c_str(), 0600); },
                  already_exists, unsafe_entry, unsafe_entry}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenRead, MissingEntryIsAnEmptyResultAndAFileOpensWithItsLength) {
  TemporaryDirectory temporary;
  PrivateDir directory = open_or_die(temporary / "dir");

  auto missing = directory.open_read("settings.json");
  // The result has two layers: the outer one says whether the call failed, the inner one whether
  // there was an entry. A missing file is a success with an empty inner value, so callers must
  // test both before using the file.
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());

  write_file(temporary / "dir" / "settings.json", "{\"level\":\"info\"}");
  auto present = directory.open_read("settings.json");
  ASSERT_TRUE(present.has_value() && present->has_value());
  // The text is 16 bytes long, and the length is taken at opening. The read below asks for 4096
  // and gets what there is.
  EXPECT_EQ((*present)->length(), 16u);
  EXPECT_EQ((*present)->read_prefix(4096).value(), "{\"level\":\"info\"}");
}

TEST(OpenLock, CreatesOrReopensALockableFile) {
  UmaskScope mask(022);
  TemporaryDirectory temporary;
  PrivateDir directory = open_or_die(temporary / "dir");

  auto lock = directory.open_lock("writer.lock");
  ASSERT_TRUE(lock.has_value()) << lock.error().debug();
  EXPECT_EQ(mode_of(temporary / "dir" / "writer.lock"), 0600u);
  // LOCK_NB matters for the second attempt below: without it that call would wait for a lock held
  // by this same test and not return.
  EXPECT_EQ(::flock(lock->native_handle(), LOCK_EX | LOCK_NB), 0);

  auto second = directory.open_lock("writer.lock");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->inode(), lock->inode());
  // flock ties a lock to one opening of the file, not to the process. The attempt through the
  // second handle therefore fails although both belong to this process, which shows that open_lock
  // opened the file anew.
  EXPECT_NE(::flock(second->native_handle(), LOCK_EX | LOCK_NB), 0);
}

// ---- identity checks before remove and rename ----

class VerifiedChanges : public ::testing::Test {
 public:
  VerifiedChanges() : directory_(open_or_die(temporary_ / "dir")) {}

  // Returns the file still open with its identity recorded, as the tests pass that identity on
  // later. The append is checked with EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  VerifiedFile make(const std::string& name, const std::string& contents) {
    VerifiedFile file = directory_.create_new(name).value();
    EXPECT_TRUE(file.append(contents).has_value());
    return file;
  }
  std::filesystem::path entry(const std::string& name) const { return temporary_ / "dir" / name; }

  // Must stay declared before directory_: members are initialised in the order of declaration, and
  // directory_ is opened below this path. Both are public because the parameter tables arrange
  // files through a reference to the fixture.
  TemporaryDirectory temporary_;
  PrivateDir directory_;
};

TEST_F(VerifiedChanges, RemoveTakesTheExpectedFile) {
  VerifiedFile file = make("previous-4.jsonl", "old");

  ASSERT_TRUE(directory_.remove_verified(file.name(), file.device(), file.inode()).has_value());

  EXPECT_FALSE(std::filesystem::exists(entry("previous-4.jsonl")));
  // The same call again finds the name gone and must say so, instead of treating the file's
  // absence as success.
  EXPECT_THAT(directory_.remove_verified(file.name(), file.device(), file.inode()),
              FailedWith(FileSafetyError::of(Variant::NotFound)));
}

TEST_F(VerifiedChanges, RemoveRefusesAFileReplacedUnderTheSameName) {
  VerifiedFile file = make("previous-4.jsonl", "old");
  write_file(entry("replacement"), "new");
  // Both files exist at the moment of the rename, so their inode numbers are sure to differ. The
  // name stays the same, which leaves the identity as the one sign of the swap.
  std::filesystem::rename(entry("replacement"), entry("previous-4.jsonl"));

  EXPECT_THAT(directory_.remove_verified(file.name(), file.device(), file.inode()),
              FailedWith(identity_changed));
  EXPECT_EQ(read_file(entry("previous-4.jsonl")), "new");
}

TEST_F(VerifiedChanges, RemoveRefusesALinkOrAFileWithTwoNames) {
  VerifiedFile file = make("linked", "x");
  std::filesystem::create_hard_link(entry("linked"), temporary_ / "second");
  std::filesystem::create_symlink(entry("linked"), entry("link"));

  // The identity passed is the right one in both calls. The refusals have to come from the link
  // count of 2 and from the entry being a link, which following the link would hide.
  EXPECT_THAT(directory_.remove_verified("linked", file.device(), file.inode()), FailedWith(unsafe_entry));
  EXPECT_THAT(directory_.remove_verified("link", file.device(), file.inode()), FailedWith(unsafe_entry));
  EXPECT_TRUE(std::filesystem::exists(entry("linked")));
  EXPECT_TRUE(std::filesystem::is_symlink(entry("link")));
}

// The handle itself always reports its own identity; only the path shows that the directory was replaced.
TEST_F(VerifiedChanges, RemoveAndRenameRefuseADirectoryReplacedAtItsPath) {
  VerifiedFile file = make("current.jsonl", "x");
  // The open handle goes on pointing to the moved directory, where current.jsonl still has the
  // expected identity. A check of the entry through the handle would therefore pass, and just the
  // comparison with the path can stop the change.
  std::filesystem::rename(temporary_ / "dir", temporary_ / "moved");
  std::filesystem::create_directory(temporary_ / "dir");
  write_file(entry("current.jsonl"), "impostor");

  EXPECT_THAT(directory_.recheck_identity(), FailedWith(identity_changed));
  EXPECT_THAT(directory_.remove_verified("current.jsonl", file.device(), file.inode()),
              FailedWith(identity_changed));
  EXPECT_THAT(directory_.rename_verified("current.jsonl", "previous-1.jsonl", file.device(), file.inode()),
              FailedWith(identity_changed));
  // Looks in the moved directory because that is where a wrongly allowed remove or rename would
  // have taken effect.
  EXPECT_TRUE(std::filesystem::exists(temporary_ / "moved" / "current.jsonl"));
  EXPECT_FALSE(std::filesystem::exists(temporary_ / "moved" / "previous-1.jsonl"));
}

TEST_F(VerifiedChanges, RecheckRefusesADirectoryMovedAwayOrSwappedForALink) {
  ASSERT_TRUE(directory_.recheck_identity().has_value());
  std::filesystem::rename(temporary_ / "dir", temporary_ / "moved");
  EXPECT_THAT(directory_.recheck_identity(), FailedWith(identity_changed));
  // The link leads to the very directory the handle holds, so a check that followed it would find
  // the matching device and inode. The path has to be examined without following links.
  std::filesystem::create_directory_symlink(temporary_ / "moved", temporary_ / "dir");
  EXPECT_THAT(directory_.recheck_identity(), FailedWith(identity_changed));
}

TEST_F(VerifiedChanges, RenameReplacesAPlainDestinationOrCreatesIt) {
  VerifiedFile current = make("current.jsonl", "new");
  make("previous-1.jsonl", "old");

  ASSERT_TRUE(
      directory_.rename_verified("current.jsonl", "previous-1.jsonl", current.device(), current.inode()).has_value());
  EXPECT_EQ(read_file(entry("previous-1.jsonl")), "new");
  EXPECT_FALSE(std::filesystem::exists(entry("current.jsonl")));

  // A rename keeps the inode, so the identity recorded at creation still fits the file under its
  // new name. This second move goes to a name not yet in use.
  ASSERT_TRUE(
      directory_.rename_verified("previous-1.jsonl", "previous-2.jsonl", current.device(), current.inode()).has_value());
  EXPECT_EQ(read_file(entry("previous-2.jsonl")), "new");
}

struct Destination {
  const char* name;
  std::function<void(VerifiedChanges&)> arrange;  // makes "to"

  friend void PrintTo(const Destination& info, std::ostream* out) { *out << info.name; }
};

// Adds the parameter through WithParamInterface because VerifiedChanges already derives from Test;
// TestWithParam would bring in a second copy of that base.
class RenameDestination : public VerifiedChanges, public ::testing::WithParamInterface<Destination> {};

TEST_P(RenameDestination, ThatIsNotAPlainFileIsRefusedAndKept) {
  VerifiedFile source = make("from", "source");
  GetParam().arrange(*this);
  // Remembers which entry stood at the destination. Comparing the inode afterwards shows that it
  // is still the same one, even for a link or a directory whose contents cannot simply be read as
  // a file.
  auto before = status_of(entry("to"));

  EXPECT_THAT(directory_.rename_verified("from", "to", source.device(), source.inode()),
              FailedWith(unsafe_entry));

  EXPECT_EQ(read_file(entry("from")), "source");
  EXPECT_EQ(status_of(entry("to")).st_ino, before.st_ino);
}

// The system's own rename would silently replace a link or a file with two names, so those
// refusals depend on a check made beforehand. For the directory it would fail by itself, and the
// case asks for the same error as the other two.
INSTANTIATE_TEST_SUITE_P(
    Entries, RenameDestination,
    ::testing::Values(Destination{"directory",
                                  [](VerifiedChanges& t) { std::filesystem::create_directory(t.entry("to")); }},
                      Destination{"link",
                                  [](VerifiedChanges& t) {
                                    write_file(t.temporary_ / "outside", "x");
                                    std::filesystem::create_symlink(t.temporary_ / "outside", t.entry("to"));
                                  }},
                      Destination{"two_hard_links",
                                  [](VerifiedChanges& t) {
                                    write_file(t.entry("to"), "x");
                                    std::filesystem::create_hard_link(t.entry("to"), t.temporary_ / "second");
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerifiedChanges, RenameRefusesASourceReplacedUnderTheSameName) {
  VerifiedFile source = make("from", "original");
  // `source` still holds the removed file open, so its inode number is not free to be given to the
  // new file. The identities are therefore sure to differ.
  std::filesystem::remove(entry("from"));
  write_file(entry("from"), "replacement");

  EXPECT_THAT(directory_.rename_verified("from", "to", source.device(), source.inode()),
              FailedWith(identity_changed));
  EXPECT_FALSE(std::filesystem::exists(entry("to")));
}

// ---- VerifiedFile ----

struct ReadCase {
  const char* name;
  // Chooses the end to read from: true takes the last `limit` bytes, false the first.
  bool tail;
  std::uint64_t limit;
  std::string expected;

  friend void PrintTo(const ReadCase& info, std::ostream* out) { *out << info.name; }
};

class VerifiedRead : public VerifiedChanges, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(VerifiedRead, ReadsWithinTheRecordedLength) {
  write_file(entry("log"), "0123456789");
  auto file = directory_.open_read("log");
  // Both layers are tested because open_read reports a missing entry as success with an empty
  // value.
  ASSERT_TRUE(file.has_value() && file->has_value());

  auto bytes = GetParam().tail ? (*file)->read_tail(GetParam().limit) : (*file)->read_prefix(GetParam().limit);

  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, GetParam().expected);
}

// The file holds 10 bytes. A tail of 3 starts at 10 - 3 = 7 and gives "789". A limit of 100 must
// be cut to the length in both directions; for the tail, an unsigned 10 - 100 would wrap to a huge
// offset.
INSTANTIATE_TEST_SUITE_P(Limits, VerifiedRead,
                         ::testing::Values(ReadCase{"prefix_zero", false, 0, ""},
                                           ReadCase{"prefix_part", false, 4, "0123"},
                                           ReadCase{"prefix_beyond", false, 100, "0123456789"},
                                           ReadCase{"tail_zero", true, 0, ""},
                                           ReadCase{"tail_part", true, 3, "789"},
                                           ReadCase{"tail_beyond", true, 100, "0123456789"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerifiedChanges, ReadsStopAtTheRecordedLengthWhileAppendsContinueAtTheEnd) {
  VerifiedFile lock = directory_.open_lock("state").value();
  ASSERT_TRUE(lock.append("first;").has_value());
  EXPECT_EQ(lock.read_prefix(100).value(), "first;");
  // Comes after a read on purpose: reading the front must not move the place where the next append
  // goes, or "second" would overwrite "first;".
  ASSERT_TRUE(lock.append("second").has_value());
  // Each append adds to the recorded length, 6 + 6 = 12, without the file being opened again.
  EXPECT_EQ(lock.length(), 12u);
  EXPECT_EQ(read_file(entry("state")), "first;second");

  // Bytes another writer added after the open are outside the recorded length.
  write_file(entry("other-view"), "");
  // Plays another writer through a separate stream, and fclose flushes it before the next read.
  // The file now has 18 bytes while `lock` still records 12. The tail of 6 therefore starts at 12
  // - 6 = 6 and gives "second"; counted from the real end it would be "+extra".
  std::FILE* stream = std::fopen(entry("state").c_str(), "a");
  std::fputs("+extra", stream);
  std::fclose(stream);
  EXPECT_EQ(lock.read_tail(6).value(), "second");
  EXPECT_TRUE(lock.sync().has_value());
}

TEST_F(VerifiedChanges, AppendRechecksTheFileFirst) {
  VerifiedFile file = make("current.jsonl", "line\n");
  ASSERT_TRUE(file.recheck().has_value());

  // The file's identity and contents stay as they were; the second name alone must be enough to
  // stop the append, since what is written would now also appear outside the directory.
  std::filesystem::create_hard_link(entry("current.jsonl"), temporary_ / "second");

  EXPECT_THAT(file.recheck(), FailedWith(unsafe_entry));
  EXPECT_THAT(file.append("more\n"), FailedWith(unsafe_entry));
  EXPECT_EQ(read_file(entry("current.jsonl")), "line\n");
  // The recorded length must stay at 5 as well. If a refused append still raised it, later reads
  // would count on bytes that were not written.
  EXPECT_EQ(file.length(), 5u);
}

TEST_F(VerifiedChanges, DirectorySyncAndRecheckSucceedOnAnUnchangedDirectory) {
  EXPECT_TRUE(directory_.sync().has_value());
  EXPECT_TRUE(directory_.recheck_identity().has_value());
}

}  // namespace
}  // namespace norvane_platform::files
