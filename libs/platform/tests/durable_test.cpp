/*
 * Checks on a real file system how files are written, renamed and saved over, looking at contents,
 * mode, links and leftovers rather than at return values alone. Tests build a starting state in a
 * temporary directory, make the call, then read the result back through separate system calls.
 * write_private_atomic is expected to replace the name itself with an owner-only file, while
 * save_over keeps the mode of an existing file and writes through links it trusts. Tests about
 * ownership and sudden death use child processes, because giving up root cannot be undone and
 * SIGKILL ends the whole process. Working directory and umask are shared by the process, so tests
 * that change them keep the change within a scope.
 */
#include "norvane/platform/durable.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "test_support.hpp"

namespace norvane_platform::durable {
namespace {

using norvane_platform::testing::count_temporary_files;
using norvane_platform::testing::mode_of;
using norvane_platform::testing::read_file;
using norvane_platform::testing::TemporaryDirectory;
using norvane_platform::testing::UmaskScope;
using norvane_platform::testing::write_file;

// One starting state for the parameterised write. GoogleTest prints the parameter through PrintTo,
// so a failure shows the short name instead of the raw contents, which run to over a megabyte in
// one case.
struct Replacement {
  const char* name;
  std::function<void(const TemporaryDirectory&)> arrange;  // what is at "target" before the write
  std::string contents;

  friend void PrintTo(const Replacement& info, std::ostream* out) { *out << info.name; }
};

class WritePrivateAtomic : public ::testing::TestWithParam<Replacement> {};

TEST_P(WritePrivateAtomic, LeavesExactlyTheContentsInAPrivateRegularFile) {
  // With this mask an ordinary 0666 creation would end as 0644, so the 0600 expected below has to
  // come from the write itself and not from a strict mask in the calling shell.
  UmaskScope mask(022);
  TemporaryDirectory directory;
  GetParam().arrange(directory);

  auto written = write_private_atomic(directory / "target", GetParam().contents);

  ASSERT_TRUE(written.has_value()) << written.error().text();
  struct stat status {};
  // lstat looks at the entry itself. With stat, a symbolic link left at the name would pass the
  // regular-file check on the strength of the file it points to.
  ASSERT_EQ(::lstat((directory / "target").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  // A second name would mean the file can still be reached elsewhere, for example under a
  // temporary name that was linked instead of renamed.
  EXPECT_EQ(status.st_nlink, 1u);
  // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits, so a stray
  // special bit fails the comparison as well as a wrong permission.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(read_file(directory / "target"), GetParam().contents);
  EXPECT_EQ(count_temporary_files(directory.path()), 0);
}

// Empty and non-empty contents meet both a missing and an existing target. The large case is
// 1048576 zero bytes followed by 4096 bytes of 0xff, 1052672 in all: it would come out empty if
// the contents were handled as a C string, and short if a partial write were taken for a complete
// one.
INSTANTIATE_TEST_SUITE_P(
    Targets, WritePrivateAtomic,
    ::testing::Values(
        Replacement{"new_empty", [](const TemporaryDirectory&) {}, ""},
        Replacement{"new_with_contents", [](const TemporaryDirectory&) {}, "{\"enabled\":true}\n"},
        Replacement{"existing_replaced_by_empty",
                    [](const TemporaryDirectory& d) { write_file(d / "target", "old contents"); }, ""},
        Replacement{"existing_world_readable",
                    [](const TemporaryDirectory& d) {
                      write_file(d / "target", "old");
                      ::chmod((d / "target").c_str(), 0644);
                    },
                    "new"},
        Replacement{"binary_over_a_megabyte", [](const TemporaryDirectory&) {},
                    std::string(1 << 20, '\0') + std::string(4096, '\xff')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WritePrivateAtomicLink, ReplacesALinkAndLeavesItsTargetUntouched) {
  TemporaryDirectory directory;
  write_file(directory / "elsewhere", "not ours to change");
  ::chmod((directory / "elsewhere").c_str(), 0644);
  // The link is made after the file it names has its mode, so the final checks can tell whether
  // contents or mode were changed through the link. Mode 0644 differs from the 0600 given to a new
  // file, which makes a chmod that followed the link visible.
  std::filesystem::create_symlink(directory / "elsewhere", directory / "target");

  ASSERT_TRUE(write_private_atomic(directory / "target", "new").has_value());

  EXPECT_FALSE(std::filesystem::is_symlink(directory / "target"));
  EXPECT_EQ(read_file(directory / "target"), "new");
  EXPECT_EQ(read_file(directory / "elsewhere"), "not ours to change");
  EXPECT_EQ(mode_of(directory / "elsewhere"), 0644u);
}

// The error is compared whole, and it is a message without an errno, so the refusal has to be
// decided from the path and not from a failed system call. An empty parent_path() alone cannot be
// the reason: the bare name in the next test has one too and must succeed.
TEST(WritePrivateAtomicParent, PathsWithoutParentFailBeforeCreatingAnything) {
  for (const char* path : {"/", ""}) {
    auto written = write_private_atomic(path, "x");
    ASSERT_FALSE(written.has_value()) << path;
    EXPECT_EQ(written.error(), IoError::with_message(IoErrorKind::Other, "missing parent")) << path;
  }
}

// A bare name's directory is the current one: the write and the directory flush both happen there.
TEST(WritePrivateAtomicParent, BareNameIsWrittenInTheCurrentDirectory) {
  TemporaryDirectory directory;
  std::filesystem::path previous = std::filesystem::current_path();
  // The working directory belongs to the whole process. It is restored before the first ASSERT,
  // because a failed ASSERT returns at once and would leave later tests running in this directory.
  std::filesystem::current_path(directory.path());

  auto written = write_private_atomic("store.json", "{}");

  std::filesystem::current_path(previous);
  ASSERT_TRUE(written.has_value()) << written.error().text();
  EXPECT_EQ(read_file(directory / "store.json"), "{}");
  EXPECT_EQ(count_temporary_files(directory.path()), 0);
}

TEST(WritePrivateAtomicFailure, FailedRenameRemovesTheTemporaryFile) {
  TemporaryDirectory directory;
  // A file cannot be renamed onto a directory, so the write gets as far as its last step and fails
  // there, with a temporary file to clear away. The entry inside shows afterwards that the
  // directory was not emptied or replaced.
  std::filesystem::create_directory(directory / "target");
  write_file(directory / "target" / "inside", "x");

  auto written = write_private_atomic(directory / "target", "new");

  ASSERT_FALSE(written.has_value());
  // Asks that the system's error number is passed on, without fixing which one it is.
  EXPECT_TRUE(written.error().os_error().has_value());
  EXPECT_EQ(count_temporary_files(directory.path()), 0);
  EXPECT_EQ(read_file(directory / "target" / "inside"), "x");
}

TEST(WritePrivateAtomicFailure, MissingDirectoryCreatesNothing) {
  TemporaryDirectory directory;

  auto written = write_private_atomic(directory / "missing" / "target", "x");

  ASSERT_FALSE(written.has_value());
  // The parent is missing, so ENOENT is expected unchanged, and the check after it shows that no
  // directory was made to let the write go through.
  EXPECT_EQ(written.error(), IoError::from_errno(ENOENT));
  EXPECT_FALSE(std::filesystem::exists(directory / "missing"));
}

TEST(TemporaryName, IsTheWritePrefixThirtyTwoHexDigitsAndTmp) {
  auto first = temporary_name_for_testing();
  auto second = temporary_name_for_testing();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  // 15 characters of prefix, 32 hex digits and 4 characters of suffix make 51.
  EXPECT_EQ(first->size(), 51u);
  // regex_match has to match the whole name, so extra characters at either end fail. Upper-case
  // hex digits fail too.
  EXPECT_TRUE(std::regex_match(*first, std::regex(R"(\.norvane-write-[0-9a-f]{32}\.tmp)"))) << *first;
  EXPECT_NE(*first, *second);
}

TEST(DurableRename, ReplacesALinkAtTheDestinationWithoutFollowingIt) {
  TemporaryDirectory directory;
  write_file(directory / "elsewhere", "kept");
  std::filesystem::create_symlink(directory / "elsewhere", directory / "to");
  write_file(directory / "from", "moved");

  // The qualified name keeps the call on the function under test and away from the C library's
  // rename, which takes plain character pointers.
  ASSERT_TRUE(durable::rename(directory / "from", directory / "to").has_value());

  EXPECT_FALSE(std::filesystem::is_symlink(directory / "to"));
  EXPECT_EQ(read_file(directory / "to"), "moved");
  EXPECT_EQ(read_file(directory / "elsewhere"), "kept");
  // The first rename used up the source, so the same call now finds nothing to move and must
  // report ENOENT.
  EXPECT_THAT(durable::rename(directory / "from", directory / "to"), FailedWith(IoError::from_errno(ENOENT)));
}

// Gives device, inode and mode of the entry itself without following a link. Call it for a path
// that exists, since a failed lstat is not reported to the caller.
struct stat status_of(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

// The guard acts when it goes out of scope, hence the inner blocks. It is given a path together
// with a device and inode, and removes the path only while that identity is still found there.
// Both numbers are needed because an inode number is unique only within one file system.
TEST(UnpublishedStageGuard, RemovesOnlyTheFileItWasArmedFor) {
  TemporaryDirectory directory;
  const std::filesystem::path staged = directory / "staged";
  write_file(staged, "ours");
  {
    struct stat status = status_of(staged);
    UnpublishedStage stage(staged, status.st_dev, status.st_ino);
  }
  EXPECT_FALSE(std::filesystem::exists(staged));

  write_file(staged, "ours");
  struct stat original = status_of(staged);
  // The second file is created while the first still exists, so the two cannot share an inode
  // number. Removing the first and writing it again could reuse the number, and the guard would
  // then rightly take the new file for its own.
  write_file(directory / "other", "someone else's");
  {
    UnpublishedStage stage(staged, original.st_dev, original.st_ino);
    // Puts the other file at the guarded path while the guard is armed, so its clean-up meets an
    // identity it was not given.
    std::filesystem::rename(directory / "other", staged);
  }
  EXPECT_EQ(read_file(staged), "someone else's");
}

// Each write has its own temporary file, so concurrent writers never mix: the last rename wins whole.
TEST(WritePrivateAtomicConcurrency, ConcurrentWritersLeaveOneWholeVersion) {
  TemporaryDirectory directory;
  const std::filesystem::path target = directory / "store.json";
  std::vector<std::thread> writers;
  // The writers count failures instead of asserting, because an ASSERT in a thread would end just
  // that thread's function. The counter is atomic since four threads may raise it at once.
  std::atomic<int> failures = 0;
  // Four writers, 'a' to 'd', make ten writes each, so 40 renames compete for one name. The letter
  // is captured by value because the loop goes on changing it while the threads run.
  for (char letter = 'a'; letter < 'e'; ++letter) {
    writers.emplace_back([&, letter] {
      for (int round = 0; round < 10; ++round) {
        if (!write_private_atomic(target, std::string(8192, letter))) ++failures;
      }
    });
  }
  // Joining has to come before any check: the threads hold references to the locals here, and the
  // target is settled only when the last of them has finished.
  for (std::thread& writer : writers) writer.join();

  EXPECT_EQ(failures.load(), 0);
  std::string contents = read_file(target);
  // Must be fatal, because the next check calls front(), which needs a non-empty string.
  ASSERT_EQ(contents.size(), 8192u);
  // Rebuilds the text from its first letter, so a single byte from another writer makes the two
  // differ.
  EXPECT_EQ(contents, std::string(8192, contents.front()));
  EXPECT_EQ(count_temporary_files(directory.path()), 0);
}

// What a reader may ever see at the target: one whole version, recognisable from its own text.
std::string version_text(unsigned number) {
  std::string text = "version " + std::to_string(number) + "\n";
  // The fill letter follows the number, so neighbouring versions differ through the whole body and
  // not just at the ends. Version 100000 gives 100000 % 26 = 4, the letter 'e'. Version 0 comes to
  // 10 + 65536 + 7 = 65553 bytes.
  text.append(64 * 1024, static_cast<char>('a' + number % 26));
  text += "\nend " + std::to_string(number) + "\n";
  return text;
}

// Reads the number from the first line, builds the text that number should have and compares every
// byte. An empty file fails at the prefix. A file cut inside its digits may still give a number,
// but then fails the comparison. On success `number` holds the version found.
bool is_whole_version(const std::string& contents, unsigned& number) {
  if (!contents.starts_with("version ")) return false;
  // Skips the 8 characters of "version ". from_chars stops at the first non-digit by itself and
  // reports a number too large for unsigned as an error, which counts as not whole.
  const char* digits = contents.data() + 8;
  if (std::from_chars(digits, contents.data() + contents.size(), number).ec != std::errc()) return false;
  return contents == version_text(number);
}

// The writer reports its first finished write through a pipe; the kill then lands at a random point of the
// following writes, scaled to how long one write takes here, so a loaded machine still kills mid-write.
TEST(WritePrivateAtomicCrash, WriterKilledAtRandomPointsNeverLeavesATornOrEmptyTarget) {
  TemporaryDirectory directory;
  const std::filesystem::path target = directory / "state";
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(write_private_atomic(target, version_text(0)).has_value());
  // Times one complete write with all its flushing, as the yardstick for the delays below.
  auto one_write = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::random_device device;
  // The seed differs from run to run, so the failure messages print it: it is what is needed to
  // draw the same delays again.
  const unsigned seed = device();
  std::mt19937 random(seed);
  // The upper bound is three writes, but at least 1000 microseconds. If one write takes 200
  // microseconds the range is 0 to 1000, and if it takes 5000 the range is 0 to 15000.
  std::uniform_int_distribution<long> delay_us(0, std::max<long>(3 * one_write.count(), 1000));
  std::set<unsigned> seen;

  constexpr unsigned rounds = 40;
  for (unsigned round = 0; round < rounds; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // Rounds start 100000 apart, 100000 for round 0 and 200000 for round 1, so the version found
      // tells which round wrote it. The last start is 4000000, well within unsigned. The loop has
      // no end of its own; the parent's kill stops it.
      for (unsigned number = (round + 1) * 100000;; ++number) {
        // _exit leaves without running destructors or GoogleTest's shutdown, which belong to the
        // parent. The failure shows there as a normal exit instead of a signal.
        if (!write_private_atomic(target, version_text(number))) ::_exit(1);
        if (ready[1] >= 0) {
          (void)!::write(ready[1], "w", 1);
          ::close(ready[1]);
          // Marks the pipe as used, so the byte is sent once and the descriptor is not closed
          // again.
          ready[1] = -1;
        }
      }
    }
    ::close(ready[1]);
    // The wait lasts at most 10 seconds. The parent has already closed its own write end, so a
    // child that dies early causes a hang-up, which also makes poll return 1. The check of the
    // exit status further down tells that case from a finished write.
    pollfd first_write{ready[0], POLLIN, 0};
    bool wrote = ::poll(&first_write, 1, 10000) == 1;
    ::close(ready[0]);
    if (wrote) std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // The child is killed and reaped before the assertions that may return, so a failing round
    // leaves no writer running behind it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(wrote) << "the writer finished no write; seed " << seed;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own; seed " << seed;

    unsigned number = 0;
    std::string contents = read_file(target);
    ASSERT_TRUE(is_whole_version(contents, number))
        << "round " << round << ", seed " << seed << ": " << contents.size() << " bytes";
    seen.insert(number);
  }
  // More than 20 of the 40 rounds must have left different versions. Without this, a target that
  // hardly changed would pass every wholeness check.
  EXPECT_GT(seen.size(), rounds / 2) << "seed " << seed;
}


// A file the user chose is saved over as an editor would: it keeps its mode, a link is written through to the
// file it names, and nothing is left beside either.
TEST(SaveOver, KeepsAnExistingFilesModeAndWritesThroughALink) {
  // With mask 022 the requested 0666 becomes 0644 for a new file. The existing file has 0664,
  // which the mask would also cut to 0644, so finding 0664 afterwards proves that the old mode was
  // put back in full.
  UmaskScope mask(022);
  TemporaryDirectory directory;
  std::filesystem::create_directory(directory / "real");
  write_file(directory / "real" / "kept.json", "old");
  ASSERT_EQ(::chmod((directory / "real" / "kept.json").c_str(), 0600), 0);
  // The link's text is relative and counts from the folder holding the link, not from the working
  // directory of the test.
  std::filesystem::create_symlink("real/kept.json", directory / "link.json");
  write_file(directory / "shared.json", "old");
  ASSERT_EQ(::chmod((directory / "shared.json").c_str(), 0664), 0);

  ASSERT_TRUE(save_over(directory / "link.json", "new", 0666));
  ASSERT_TRUE(save_over(directory / "shared.json", "new", 0666));
  ASSERT_TRUE(save_over(directory / "fresh.json", "new", 0666));

  EXPECT_TRUE(std::filesystem::is_symlink(directory / "link.json"));
  EXPECT_EQ(read_file(directory / "real" / "kept.json"), "new");
  EXPECT_EQ(mode_of(directory / "real" / "kept.json"), 0600u);
  EXPECT_EQ(read_file(directory / "shared.json"), "new");
  EXPECT_EQ(mode_of(directory / "shared.json"), 0664u);
  EXPECT_EQ(mode_of(directory / "fresh.json"), 0644u);
  EXPECT_EQ(count_temporary_files(directory.path()), 0);
  // The link and the file it names are in different folders, so leftovers are looked for in both.
  EXPECT_EQ(count_temporary_files(directory / "real"), 0);
}

// A writable file in a folder that takes no new entry is written in place. Root may write any folder, so the
// save runs as an ordinary user in a child process there.
TEST(SaveOver, WritesInPlaceWhenTheFolderTakesNoNewEntry) {
  TemporaryDirectory directory;
  const auto folder = directory / "closed";
  std::filesystem::create_directory(folder);
  write_file(folder / "contract.json", "old");
  // Root is not held back by folder modes, so under root the save runs as user 65534. Otherwise it
  // runs as the current user, and the chown calls below change nothing.
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
  ASSERT_EQ(::chown(directory.path().c_str(), user, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chown((folder / "contract.json").c_str(), user, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(directory.path().c_str(), 0755), 0);
  // Under root the folder stays root's, so the saving user can neither add an entry nor change the
  // mode to allow it. Mode 0555 still lets everyone pass through to the file.
  ASSERT_EQ(::chown(folder.c_str(), ::geteuid() == 0 ? 0 : user, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // Exit code 2 means the switch failed, 1 that the save failed, 0 that it worked.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(user) != 0)) ::_exit(2);
    ::_exit(save_over(folder / "contract.json", "new", 0666) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(folder.c_str(), 0755);
  // The folder has been made writable again just before, ahead of the assertions, so that its
  // entry can be removed whether or not they hold.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(folder / "contract.json"), "new");
}

// Another user's file in a sticky folder open to everyone cannot be replaced, and is not written into
// either: they could change it at will afterwards. The user's own file there is saved over as before. Two
// ordinary users take root to make, so each save runs as the one user in a child process.
TEST(SaveOver, WritesIntoNoFileOfAnotherUsersInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t user = 65533;
  constexpr uid_t other = 65534;
  TemporaryDirectory directory;
  ASSERT_EQ(::chmod(directory.path().c_str(), 0755), 0);
  const auto shared = directory / "shared";
  std::filesystem::create_directory(shared);
  // Set by chmod because the mode given at creation is reduced by the umask. The sticky bit lets
  // entries be removed or renamed only by their owner, the folder's owner or root.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  struct Case {
    const char* name;
    uid_t owner;
    bool saved;
  };
  for (const Case& c : std::vector<Case>{{"another user's file open to everyone", other, false},
                                         {"the user's own file", user, true}}) {
    const auto chosen = shared / "contract.json";
    write_file(chosen, "old");
    ASSERT_EQ(::chown(chosen.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    // The mode lets everyone write, so the refusal expected for the other user's file has to rest
    // on who owns it and not on the permission bits.
    ASSERT_EQ(::chmod(chosen.c_str(), 0666), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (::setgid(other) != 0 || ::setuid(user) != 0) ::_exit(2);
      // The exit code carries the outcome to the parent: 0 for saved, 1 for refused as
      // UntrustedFile, 3 for another error, and 2 above for a failed switch of user. The parent
      // expects exactly 0 or 1, so a refusal for a different reason does not pass.
      const auto saved = save_over(chosen, "new", 0666);
      ::_exit(saved ? 0 : saved.error().kind() == IoErrorKind::UntrustedFile ? 1 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.saved ? 0 : 1) << c.name;
    EXPECT_EQ(read_file(chosen), c.saved ? "new" : "old") << c.name;
    EXPECT_EQ(count_temporary_files(shared), 0) << c.name;
    std::filesystem::remove(chosen);
  }
}

// A link another user could have planted is not followed: one of theirs in a folder open to everyone with the
// sticky bit, or in a folder of theirs, anywhere in the chain. The user's own link there, or another's in the
// user's own folder, is followed as before. Planting another user's link takes root.
TEST(SaveOver, FollowsNoLinkAnotherUserMayHavePlanted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  constexpr uid_t other = 65534;
  TemporaryDirectory directory;
  const auto victim = directory / "victim.json";
  const auto shared = directory / "shared";
  const auto theirs = directory / "theirs";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::filesystem::create_directory(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), other, static_cast<gid_t>(-1)), 0);
  // lchown changes the owner of the link itself. chown would follow it and give the victim file
  // away, and the link would stay the test user's own.
  const auto plant = [&](const std::filesystem::path& link, const std::filesystem::path& to, uid_t owner) {
    std::filesystem::create_symlink(to, link);
    ASSERT_EQ(::lchown(link.c_str(), owner, static_cast<gid_t>(-1)), 0);
  };
  plant(shared / "planted.json", victim, other);
  plant(shared / "own.json", victim, ::geteuid());
  plant(theirs / "planted.json", victim, other);
  // A chain of two links: the first is the user's own in a folder of theirs, the second is the
  // planted one. Judging just the first link would let the write reach the victim.
  plant(directory / "through-shared.json", shared / "planted.json", ::geteuid());
  plant(directory / "given.json", victim, other);
  struct Case {
    const char* name;
    std::filesystem::path chosen;
    bool followed;
  };
  for (const Case& c : std::vector<Case>{
           {"another user's link in a sticky folder open to everyone", shared / "planted.json", false},
           {"another user's link in their folder", theirs / "planted.json", false},
           {"the user's link to another user's planted one", directory / "through-shared.json", false},
           {"the user's own link in a sticky folder open to everyone", shared / "own.json", true},
           {"another user's link in the user's own folder", directory / "given.json", true},
       }) {
    // The victim is reset for every case, so "new" has to come from the save just made and "old"
    // shows that this save changed nothing.
    write_file(victim, "old");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const auto saved = save_over(c.chosen, "new", 0666);
    if (c.followed) {
      EXPECT_TRUE(saved) << c.name;
      EXPECT_EQ(read_file(victim), "new") << c.name;
    } else {
      ASSERT_FALSE(saved) << c.name;
      EXPECT_EQ(saved.error().kind(), IoErrorKind::UntrustedLink) << c.name;
      EXPECT_EQ(saved.error().message(), untrusted_link) << c.name;
      EXPECT_EQ(read_file(victim), "old") << c.name;
    }
    // Holds for both outcomes: a followed save must keep 0600 although it passes 0666, and a
    // refused one must not touch the mode.
    EXPECT_EQ(mode_of(victim), 0600u) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(c.chosen)) << c.name;
  }
  EXPECT_EQ(count_temporary_files(directory.path()), 0);
  EXPECT_EQ(count_temporary_files(shared), 0);
}

}  // namespace
}  // namespace norvane_platform::durable

namespace norvane_platform::durable {
namespace {

// A link on the way to the chosen file is held to the same rule as the file's own: another user's planted in
// a folder open to everyone sends the write nowhere, and a folder open to everyone without the sticky bit
// trusts no link at all, the user's own folder included. A link of root's in root's folder (a home folder
// moved elsewhere) is still followed.
TEST(SaveOver, FollowsNoFolderLinkAnotherUserMayHavePlanted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  constexpr uid_t other = 65534;
  TemporaryDirectory directory;
  // Three folders with different rules: `home` holds the real file, `shared` is open to everyone
  // with the sticky bit, and `open` is open to everyone without it. In the last one anybody may
  // replace an entry, so even the owner of a link there vouches for nothing.
  const auto home = directory / "home";
  const auto shared = directory / "shared";
  const auto open = directory / "open";
  std::filesystem::create_directory(home);
  std::filesystem::create_directory(shared);
  std::filesystem::create_directory(open);
  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const auto plant = [&](const std::filesystem::path& link, const std::filesystem::path& to, uid_t owner) {
    std::filesystem::create_symlink(to, link);
    ASSERT_EQ(::lchown(link.c_str(), owner, static_cast<gid_t>(-1)), 0);
  };
  plant(shared / "exports", home, other);
  plant(open / "docs", home, ::geteuid());
  plant(shared / "mine", home, ::geteuid());
  plant(directory / "moved", home, ::geteuid());
  plant(open / "planted.txt", home / "notes.txt", ::geteuid());
  struct Case {
    const char* name;
    std::filesystem::path chosen;
    bool followed;
  };
  for (const Case& c : std::vector<Case>{
           {"another user's folder link in a sticky folder open to everyone",
            shared / "exports" / "notes.txt", false},
           {"the user's folder link in a folder open to everyone without the sticky bit",
            open / "docs" / "notes.txt", false},
           {"the user's file link in a folder open to everyone without the sticky bit", open / "planted.txt",
            false},
           {"the user's folder link in a sticky folder open to everyone", shared / "mine" / "notes.txt",
            true},
           {"the user's folder link in a folder of theirs", directory / "moved" / "notes.txt", true},
       }) {
    write_file(home / "notes.txt", "old");
    ASSERT_EQ(::chmod((home / "notes.txt").c_str(), 0600), 0);
    // A link on the way binds every writer; only `save_over` follows the last name's own link.
    const bool folder_link = c.chosen.filename() == "notes.txt";
    // write_private_atomic replaces a link at the last name instead of following it, so it is left
    // out of the file-link case. The four folder-link cases run both writers and the file-link
    // case one, nine saves in all.
    for (const bool replace : folder_link ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
      const auto saved = replace ? write_private_atomic(c.chosen, "new") : save_over(c.chosen, "new", 0666);
      if (c.followed) {
        EXPECT_TRUE(saved) << c.name;
        EXPECT_EQ(read_file(home / "notes.txt"), "new") << c.name;
        // Puts the old text back so that the second writer has to prove its own save.
        write_file(home / "notes.txt", "old");
      } else {
        ASSERT_FALSE(saved) << c.name;
        EXPECT_EQ(saved.error().kind(), IoErrorKind::UntrustedLink) << c.name;
        EXPECT_EQ(saved.error().message(), untrusted_link) << c.name;
        EXPECT_EQ(read_file(home / "notes.txt"), "old") << c.name;
      }
    }
    EXPECT_EQ(count_temporary_files(home), 0) << c.name;
  }
}

// The walk reaches the file through links the user made, relative and absolute, and through "..".
TEST(SaveOver, WalksRelativeAbsoluteAndParentLinks) {
  TemporaryDirectory directory;
  const auto real = directory / "real";
  std::filesystem::create_directories(real / "inner");
  std::filesystem::create_symlink("real/inner", directory / "relative");
  std::filesystem::create_symlink(real, directory / "absolute");
  // From real/inner the link's text climbs to `real` and comes down again, ending at
  // real/inner/file.txt. No such file exists yet; the first case below creates it and the later
  // ones save over it.
  std::filesystem::create_symlink("../inner/file.txt", real / "inner" / "up");
  struct Case {
    const char* name;
    std::filesystem::path chosen;
  };
  // In the case with "..", `relative` leads to real/inner, the parent step then gives `real`, and
  // the rest reaches the file. Cancelling "relative/.." as text would instead look for `inner`
  // directly in the temporary directory, where there is none.
  for (const Case& c : std::vector<Case>{
           {"a relative folder link", directory / "relative" / "file.txt"},
           {"an absolute folder link", directory / "absolute" / "inner" / "file.txt"},
           {"a parent step after a link", directory / "relative" / ".." / "inner" / "file.txt"},
           {"a file link going up and down", directory / "absolute" / "inner" / "up"},
       }) {
    // The case's name is what gets written, so the text read back proves that this save, and not
    // an earlier one, reached the file.
    ASSERT_TRUE(save_over(c.chosen, c.name, 0600)) << c.name;
    EXPECT_EQ(read_file(real / "inner" / "file.txt"), c.name);
  }
  EXPECT_EQ(count_temporary_files(real / "inner"), 0);
}

}  // namespace
}  // namespace norvane_platform::durable
