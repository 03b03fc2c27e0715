/*
 * Exercises private file opening and storage directory preparation against real entries, with a
 * fresh temporary directory for each test that touches the disk. Refusals are table-driven: a
 * row's callback builds the entry, and the shared test body makes the call and compares the error
 * with the one in the row. Successful preparations are judged by the mode bits left on disk, so
 * the tests whose result depends on the umask set it before anything is created.
 */
#include "norvane/platform/private_fs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "test_support.hpp"

namespace norvane_platform::private_fs {
namespace {

using norvane_platform::testing::count_open_descriptors;
using norvane_platform::testing::mode_of;
using norvane_platform::testing::TemporaryDirectory;
using norvane_platform::testing::UmaskScope;
using norvane_platform::testing::write_file;

TEST(OpenPrivateFile, OpensRegularFileReadOnlyNonBlockingAndCloseOnExec) {
  TemporaryDirectory directory;
  write_file(directory / "file", "contents");

  auto file = open_private_file(directory / "file");

  ASSERT_TRUE(file.has_value()) << file.error().text();
  int status_flags = ::fcntl(file->get(), F_GETFL);
  // O_RDONLY is zero on Linux, so testing it as a bit would prove nothing; the access mode has to
  // be masked out and compared as a whole.
  EXPECT_EQ(status_flags & O_ACCMODE, O_RDONLY);
  EXPECT_NE(status_flags & O_NONBLOCK, 0);
  // Close-on-exec belongs to the descriptor rather than to the open file, so it is read with
  // F_GETFD and does not show up in status_flags.
  EXPECT_NE(::fcntl(file->get(), F_GETFD) & FD_CLOEXEC, 0);
  char buffer[16] = {};
  // The buffer is larger than the file, so a result of 8, the length of "contents", means that the
  // whole file was read from its start.
  EXPECT_EQ(::read(file->get(), buffer, sizeof buffer), 8);
}

struct RefusedEntry {
  const char* name;
  // Returns the path to open, which need not lie inside the directory or exist at all: one row
  // returns /dev/null, another a name that was never made.
  std::function<std::filesystem::path(const TemporaryDirectory&)> make;
  IoError expected;

  // GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead
  // of the raw bytes of the struct.
  friend void PrintTo(const RefusedEntry& info, std::ostream* out) { *out << info.name; }
};

class OpenPrivateFileRefuses : public ::testing::TestWithParam<RefusedEntry> {};

// Descriptors are counted after the entry is made and again after the refusal, so whatever the
// callback does with descriptors does not disturb the comparison. An entry that is opened first
// and rejected only by its type must be closed again, or the second count would be one higher.
TEST_P(OpenPrivateFileRefuses, WithTheErrorAndNoDescriptorLeft) {
  TemporaryDirectory directory;
  std::filesystem::path path = GetParam().make(directory);
  int descriptors = count_open_descriptors();

  auto file = native::open_regular_file(path);

  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error(), GetParam().expected) << file.error().text();
  EXPECT_EQ(count_open_descriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, OpenPrivateFileRefuses,
    ::testing::Values(
        RefusedEntry{"missing", [](const TemporaryDirectory& d) { return d / "missing"; },
                     IoError::from_errno(ENOENT)},
        RefusedEntry{"link_to_regular_file",
                     [](const TemporaryDirectory& d) {
                       // The target is an ordinary file that would open by its own name, so the
                       // refusal can come only from the link. ELOOP is what Linux reports when
                       // O_NOFOLLOW meets a symbolic link as the last path component.
                       write_file(d / "target", "x");
                       std::filesystem::create_symlink(d / "target", d / "link");
                       return d / "link";
                     },
                     IoError::from_errno(ELOOP)},
        RefusedEntry{"directory", [](const TemporaryDirectory& d) { return d.path(); },
                     IoError::bare(IoErrorKind::PermissionDenied)},
        // Non-blocking: the open of a pipe without a writer returns at once instead of hanging.
        RefusedEntry{"named_pipe",
                     [](const TemporaryDirectory& d) {
                       ::mkfifo((d / "pipe").c_str(), 0600);
                       return d / "pipe";
                     },
                     IoError::bare(IoErrorKind::PermissionDenied)},
        RefusedEntry{"device", [](const TemporaryDirectory&) { return std::filesystem::path("/dev/null"); },
                     IoError::bare(IoErrorKind::PermissionDenied)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VerifySingleLink, AcceptsOneLinkAndRefusesASecondName) {
  TemporaryDirectory directory;
  write_file(directory / "file", "x");
  auto file = open_private_file(directory / "file");
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(verify_single_link(*file).has_value());

  // Both names now share one inode whose link count is 2. Neither is marked as the original, so
  // opening by the first name must fail the link check too.
  std::filesystem::create_hard_link(directory / "file", directory / "second");

  // Opening still works; only the link check refuses.
  auto linked = open_private_file(directory / "file");
  ASSERT_TRUE(linked.has_value());
  EXPECT_THAT(verify_single_link(*linked), FailedWith(IoError::bare(IoErrorKind::PermissionDenied)));
}

TEST(PrepareStorageDirectory, CreatesMissingLevelsAndMakesOnlyTheLastPrivate) {
  UmaskScope mask(022);
  TemporaryDirectory directory;
  std::filesystem::path storage = directory / "a" / "b" / "c";

  ASSERT_TRUE(prepare_storage_directory(storage).has_value());

  EXPECT_EQ(mode_of(storage), 0700u);
  // Parents keep the ordinary creation mode: 0777 with the mask 022 removed gives 0755. Without
  // the fixed mask this number would depend on the environment of the test run.
  EXPECT_EQ(mode_of(directory / "a"), 0755u);
  EXPECT_EQ(mode_of(directory / "a" / "b"), 0755u);
}

TEST(PrepareStorageDirectory, MakesTheNewDirectoryPrivateWhateverTheMask) {
  // This mask strips every permission bit: a mode given to mkdir alone would come out as 0700 &
  // ~0777 = 0. Ending at 0700 therefore takes more than the creation mode.
  UmaskScope mask(0777);
  TemporaryDirectory directory;

  ASSERT_TRUE(prepare_storage_directory(directory / "storage").has_value());

  EXPECT_EQ(mode_of(directory / "storage"), 0700u);
}

struct ExistingDirectory {
  const char* name;
  mode_t mode;
  // Group and other bits are dropped and owner bits are kept as they were, never added: 0755 &
  // 0700 gives 0700, while 0500 stays 0500.
  unsigned expected_mode;

  friend void PrintTo(const ExistingDirectory& info, std::ostream* out) { *out << info.name; }
};

class PrepareExistingDirectory : public ::testing::TestWithParam<ExistingDirectory> {};

// A directory that others can enter, read or write is not private: ours is tightened rather than trusted.
TEST_P(PrepareExistingDirectory, EndsOwnerOnly) {
  TemporaryDirectory directory;
  std::filesystem::path storage = directory / "storage";
  ASSERT_EQ(::mkdir(storage.c_str(), 0700), 0);
  // chmod ignores the umask, unlike mkdir, so the directory has exactly the row's mode. Under a
  // mask of 022, mkdir with 0770 would have made 0750.
  ASSERT_EQ(::chmod(storage.c_str(), GetParam().mode), 0);

  ASSERT_TRUE(prepare_storage_directory(storage).has_value());

  EXPECT_EQ(mode_of(storage), GetParam().expected_mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, PrepareExistingDirectory,
                         ::testing::Values(ExistingDirectory{"private", 0700, 0700},
                                           ExistingDirectory{"world_enterable", 0755, 0700},
                                           ExistingDirectory{"group_writable", 0770, 0700},
                                           ExistingDirectory{"others_list_only", 0704, 0700},
                                           ExistingDirectory{"owner_read_only", 0500, 0500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrepareStorageDirectory, RefusesADirectoryOfAnotherUserAndLeavesIt) {
  TemporaryDirectory directory;
  std::filesystem::path storage = directory / "storage";
  ASSERT_EQ(::mkdir(storage.c_str(), 0755), 0);
  // Giving a directory away normally needs privileges, so an unprivileged run skips here instead
  // of failing.
  if (::chown(storage.c_str(), testing::other_user, testing::other_user) != 0) {
    GTEST_SKIP() << "cannot give a directory to another user here";
  }

  auto prepared = prepare_storage_directory(storage);

  ASSERT_FALSE(prepared.has_value());
  // An assertion, because the next line dereferences io_error() and needs the Io variant.
  ASSERT_EQ(prepared.error().variant(), DirectoryError::Variant::Io);
  EXPECT_EQ(prepared.error().io_error()->kind(), IoErrorKind::PermissionDenied);
  // The unchanged mode shows that the refusal did not tighten the directory first, which a
  // privileged process would have been able to do.
  EXPECT_EQ(mode_of(storage), 0755u);
}

struct NotPrivateDirectory {
  const char* name;
  // Must put the entry under test at storage; the directory is there for helper entries beside it,
  // such as a link's target.
  std::function<void(const std::filesystem::path& storage, const TemporaryDirectory&)> make;
  DirectoryError expected;

  friend void PrintTo(const NotPrivateDirectory& info, std::ostream* out) { *out << info.name; }
};

class PrepareStorageDirectoryRefuses : public ::testing::TestWithParam<NotPrivateDirectory> {};

TEST_P(PrepareStorageDirectoryRefuses, WithTheError) {
  TemporaryDirectory directory;
  std::filesystem::path storage = directory / "storage";
  GetParam().make(storage, directory);

  auto prepared = prepare_storage_directory(storage);

  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(), GetParam().expected) << prepared.error().debug();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PrepareStorageDirectoryRefuses,
    ::testing::Values(
        NotPrivateDirectory{"link_to_directory",
                            [](const std::filesystem::path& storage, const TemporaryDirectory& d) {
                              // The target is a genuine directory, so a check that followed the
                              // link would accept it.
                              std::filesystem::create_directory(d / "real");
                              std::filesystem::create_directory_symlink(d / "real", storage);
                            },
                            DirectoryError::not_directory()},
        NotPrivateDirectory{"regular_file",
                            [](const std::filesystem::path& storage, const TemporaryDirectory&) {
                              write_file(storage, "x");
                            },
                            DirectoryError::not_directory()},
        // The creation meets the name the dangling link already holds.
        NotPrivateDirectory{"dangling_link",
                            [](const std::filesystem::path& storage, const TemporaryDirectory& d) {
                              std::filesystem::create_symlink(d / "nowhere", storage);
                            },
                            DirectoryError::io(IoError::from_errno(EEXIST))}),
    [](const auto& info) { return std::string(info.param.name); });

// NotDirectory describes the storage entry itself. Here the path cannot even be resolved through
// the parent, so the system's ENOTDIR comes back wrapped as Io.
TEST(PrepareStorageDirectory, FileInPlaceOfAParentIsAnIoError) {
  TemporaryDirectory directory;
  write_file(directory / "parent", "x");

  auto prepared = prepare_storage_directory(directory / "parent" / "storage");

  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(), DirectoryError::io(IoError::from_errno(ENOTDIR)));
}

TEST(DirectoryError, Texts) {
  // text() of an Io error is that of the wrapped error unchanged, while debug() also names the
  // variant.
  EXPECT_EQ(DirectoryError::not_directory().text(), "storage entry is not a real directory");
  EXPECT_EQ(DirectoryError::not_directory().debug(), "NotDirectory");
  DirectoryError io = DirectoryError::io(IoError::from_errno(EEXIST));
  EXPECT_EQ(io.text(), IoError::from_errno(EEXIST).text());
  EXPECT_EQ(io.debug(), "Io(" + IoError::from_errno(EEXIST).text() + ")");
}

}  // namespace
}  // namespace norvane_platform::private_fs
