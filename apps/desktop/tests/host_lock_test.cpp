#include "norvane/desktop/bootstrap/host_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "desktop_test_support.hpp"
#include "norvane/desktop/lifecycle/startup_report.hpp"

namespace norvane_desktop::bootstrap {
namespace {

using testing::TemporaryDirectory;

unsigned mode_of(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0xffffffffu;
}

// Takes the lock in a forked process: 0 when it got it, 1 when it was told another desktop runs, 2 else.
int lock_in_other_process(const std::filesystem::path& root) {
  pid_t child = ::fork();
  if (child == 0) {
    auto lock = acquire_host_lock(root);
    ::_exit(lock ? 0 : lock.error() == StartFailureKind::desktop_already_running ? 1 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostLockTest, ASecondProcessIsRefusedUntilTheFirstLetsGo) {
  TemporaryDirectory temporary;
  const auto root = temporary.path() / "root";
  {
    auto lock = acquire_host_lock(root);
    ASSERT_TRUE(lock.has_value()) << lock.error();
    EXPECT_EQ(lock_in_other_process(root), 1);
    EXPECT_THAT(acquire_host_lock(root), FailedWith(StartFailureKind::desktop_already_running));
  }
  EXPECT_EQ(lock_in_other_process(root), 0);
  EXPECT_EQ(mode_of(root / "desktop.lock") & 0777, 0600u);
}

// A root that cannot take the lock file for a reason of its disk names that reason, not another copy of
// the program: a disk mounted read-only (with or without the file there already), and one whose every file
// entry is used. The disks are small tmpfs mounts, where the machine lets a test mount one.
TEST(HostLockTest, ADiskThatTakesNoLockFileIsNamed) {
  struct Case {
    const char* name;
    const char* options;
    bool lock_file_there;
    bool read_only;
    StartFailureKind code;
  };
  const Case cases[] = {
      {"read-only, fresh root", "size=64k,mode=0700", false, true, StartFailureKind::data_folder_read_only},
      {"read-only, lock file there", "size=64k,mode=0700", true, true, StartFailureKind::data_folder_read_only},
      {"no file entry left", "size=64k,nr_inodes=8,mode=0700", false, false, StartFailureKind::data_disk_full},
  };
  for (const Case& c : cases) {
    TemporaryDirectory temporary;
    const auto disk = temporary.path() / "disk";
    ASSERT_TRUE(std::filesystem::create_directory(disk));
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, c.options) != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
      std::filesystem::path disk;
      ~Unmount() { ::umount2(disk.c_str(), MNT_DETACH); }
    } unmount{disk};
    const auto root = disk / "root";
    ASSERT_TRUE(private_dir(root).has_value()) << c.name;
    if (c.lock_file_there) testing::write_file(root / "desktop.lock", "");
    if (c.read_only) {
      ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << c.name;
    } else {
      for (int index = 0; index < 16; ++index) std::ofstream(disk / ("filler-" + std::to_string(index)));
    }
    const auto lock = acquire_host_lock(root);
    ASSERT_FALSE(lock.has_value()) << c.name;
    EXPECT_EQ(lock.error(), c.code) << c.name;
  }
}

TEST(HostLockTest, OpeningKeepsTheReceiptThatIsThere) {
  TemporaryDirectory temporary;
  ASSERT_TRUE(private_dir(temporary.path() / "root").has_value());
  testing::write_file(temporary.path() / "root/desktop.lock", "{\"version\":1}");
  ASSERT_TRUE(acquire_host_lock(temporary.path() / "root").has_value());
  EXPECT_EQ(testing::read_file(temporary.path() / "root/desktop.lock"), "{\"version\":1}");
}

TEST(HostLockTest, RefusesALockFileThatIsNoPlainOneLinkFile) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& lock)> make;
    StartFailureKind code;
  };
  const Case cases[] = {
      {"symbolic link", [](const auto& lock) { std::filesystem::create_symlink(lock.parent_path() / "other", lock); },
       StartFailureKind::resident_lock_unavailable},
      {"dangling symbolic link",
       [](const auto& lock) { std::filesystem::create_symlink("/nonexistent/desktop.lock", lock); },
       StartFailureKind::resident_lock_unavailable},
      {"directory", [](const auto& lock) { std::filesystem::create_directory(lock); }, StartFailureKind::resident_lock_unavailable},
      {"second hard link",
       [](const auto& lock) {
         testing::write_file(lock, "");
         std::filesystem::create_hard_link(lock, lock.parent_path() / "second-name");
       },
       StartFailureKind::resident_lock_invalid},
  };
  for (const Case& entry : cases) {
    TemporaryDirectory temporary;
    const auto root = temporary.path() / "root";
    ASSERT_TRUE(private_dir(root).has_value());
    testing::write_file(root / "other", "");
    entry.make(root / "desktop.lock");
    auto lock = acquire_host_lock(root);
    ASSERT_FALSE(lock.has_value()) << entry.name;
    EXPECT_EQ(lock.error(), entry.code) << entry.name;
  }
}

TEST(HostLockTest, RefusesARootReachedThroughASymbolicLink) {
  TemporaryDirectory temporary;
  std::filesystem::create_directory(temporary.path() / "real");
  std::filesystem::create_directory_symlink(temporary.path() / "real", temporary.path() / "link");
  EXPECT_THAT(acquire_host_lock(temporary.path() / "link"), FailedWith(StartFailureKind::private_path_invalid));
  EXPECT_THAT(acquire_host_lock(temporary.path() / "link/root"), FailedWith(StartFailureKind::private_path_invalid));
  EXPECT_FALSE(std::filesystem::exists(temporary.path() / "real/root"));
  EXPECT_FALSE(std::filesystem::exists(temporary.path() / "real/desktop.lock"));
}

TEST(PrivateDirTest, CreatesMissingParentsOwnerOnly) {
  TemporaryDirectory temporary;
  const auto root = temporary.path() / "a/b/root";
  ASSERT_TRUE(private_dir(root).has_value());
  EXPECT_EQ(mode_of(temporary.path() / "a"), 0700u);
  EXPECT_EQ(mode_of(temporary.path() / "a/b"), 0700u);
  EXPECT_EQ(mode_of(root), 0700u);
  EXPECT_TRUE(private_dir(root).has_value());
}

TEST(PrivateDirTest, TightensAnExistingDirectoryOfOurs) {
  TemporaryDirectory temporary;
  const auto root = temporary.path() / "root";
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  ASSERT_TRUE(private_dir(root).has_value());
  EXPECT_EQ(mode_of(root), 0700u);
}

TEST(PrivateDirTest, RefusesADirectoryOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory away needs root";
  TemporaryDirectory temporary;
  const auto root = temporary.path() / "root";
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
  EXPECT_THAT(private_dir(root), FailedWith(StartFailureKind::private_path_invalid));
  EXPECT_THAT(acquire_host_lock(root), FailedWith(StartFailureKind::private_path_invalid));
  EXPECT_EQ(mode_of(root), 0755u);
}

// The folder that holds the data root (the data home) must keep others from swapping the root for a folder of
// theirs: another user's is refused, and so is one anyone may write into without the sticky bit, also when the
// folders between are still to be made. Nothing is made beneath a refused folder.
TEST(PrivateDirTest, RefusesAHolderOthersMaySwapTheDirectoryIn) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory away needs root";
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{{"another user's folder open to everyone", 65534, 0777, false},
                                         {"another user's folder", 65534, 0755, false},
                                         {"the user's folder open to everyone", ::geteuid(), 0777, false},
                                         {"a sticky folder open to everyone", ::geteuid(), 01777, true},
                                         {"the user's own folder", ::geteuid(), 0755, true}}) {
    for (const char* below : {"ai.norvane.desktop", "xdg/ai.norvane.desktop"}) {
      TemporaryDirectory temporary;
      const auto holder = temporary.path() / "data-home";
      ASSERT_EQ(::mkdir(holder.c_str(), 0755), 0);
      ASSERT_EQ(::chown(holder.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
      ASSERT_EQ(::chmod(holder.c_str(), c.mode), 0);
      const auto root = holder / below;
      if (c.accepted) {
        EXPECT_TRUE(private_dir(root).has_value()) << c.name << " " << below;
      } else {
        EXPECT_THAT(private_dir(root), FailedWith(StartFailureKind::private_path_invalid)) << c.name << " " << below;
        EXPECT_FALSE(std::filesystem::exists(holder / std::filesystem::path(below).begin()->native()))
            << c.name << " " << below;
      }
    }
  }
}

// Every folder on the way down is held to that rule, not only the nearest one there: the user's own folder
// inside another user's (who could rename it away while the desktop runs) is refused, and so is another
// user's folder inside a sticky one open to everyone. The folder at fault is the one the start-up report
// names, not the data folder, which is not there; nothing is made beneath it.
TEST(PrivateDirTest, HoldsEveryFolderAboveTheRootToTheRule) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory away needs root";
  struct Case {
    const char* name;
    uid_t outer_owner;
    mode_t outer_mode;
    uid_t middle_owner;
    // "outer", "middle", or none at fault.
    const char* fault;
  };
  const uid_t user = ::geteuid();
  for (const Case& c : std::vector<Case>{
           {"the user's folder inside another user's folder open to everyone", 65534, 0777, user, "outer"},
           {"the user's folder inside another user's folder", 65534, 0755, user, "outer"},
           {"another user's folder inside a sticky folder open to everyone", user, 01777, 65534, "middle"},
           {"the user's folder inside a sticky folder open to everyone", user, 01777, user, nullptr},
       }) {
    TemporaryDirectory temporary;
    const auto outer = temporary.path() / "outer";
    const auto middle = outer / "middle";
    ASSERT_EQ(::mkdir(outer.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(middle.c_str(), 0755), 0);
    ASSERT_EQ(::chown(middle.c_str(), c.middle_owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(outer.c_str(), c.outer_owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(outer.c_str(), c.outer_mode), 0);
    const auto root = middle / "ai.norvane.desktop";
    const auto fault = folder_at_fault(root);
    ASSERT_TRUE(fault.has_value()) << c.name;
    const std::optional<std::filesystem::path> expected =
        c.fault == nullptr ? std::nullopt : std::optional(std::string_view(c.fault) == "outer" ? outer : middle);
    EXPECT_EQ(*fault, expected) << c.name;
    const auto report = lifecycle::startup::StartupReport::failed(StartFailure(StartFailureKind::private_path_invalid),
                                                                  root, std::nullopt);
    EXPECT_EQ(report.refused_folder, expected ? std::optional(expected->native()) : std::nullopt) << c.name;
    if (c.fault == nullptr) {
      EXPECT_TRUE(private_dir(root).has_value()) << c.name;
    } else {
      EXPECT_THAT(private_dir(root), FailedWith(StartFailureKind::private_path_invalid)) << c.name;
      EXPECT_FALSE(std::filesystem::exists(root)) << c.name;
    }
  }
}

TEST(PrivateDirTest, RefusesWhatIsNoDirectory) {
  TemporaryDirectory temporary;
  testing::write_file(temporary.path() / "file", "");
  EXPECT_THAT(private_dir(temporary.path() / "file"), FailedWith(StartFailureKind::private_path_invalid));
  EXPECT_THAT(private_dir(""), FailedWith(StartFailureKind::private_path_invalid));
}

}  // namespace
}  // namespace norvane_desktop::bootstrap
