/*
 * Tests the receipt a desktop keeps in its lock file: the daemon's pid, the device and inode of
 * its directory and two sockets, and the gateway address. The tests write it through record or by
 * hand, then read it back through recoverable and recorded_gateway_address on the same held lock.
 * The fixture supplies real socket files and real child processes, because the answers depend on
 * what the file system and the kernel say at that moment. A last test covers the check for
 * symbolic links along a path.
 */
#include "norvane/desktop/resident_ownership.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "desktop_test_support.hpp"
#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_desktop::resident_ownership {
namespace {

using testing::TemporaryDirectory;

struct stat status_of(const std::filesystem::path& path) {
  // The path must exist, as the result of lstat is not looked at. lstat describes a link itself
  // rather than its target.
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

std::string identity_text(const std::filesystem::path& path) {
  struct stat status = status_of(path);
  return "{\"device\":" + std::to_string(status.st_dev) + ",\"inode\":" + std::to_string(status.st_ino) + "}";
}

// A process id that no longer exists: a child that ended and was reaped.
pid_t reaped_pid() {
  pid_t child = ::fork();
  // _exit skips the exit handlers and the flushing of buffers that the child copied from the test
  // process.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A data root with "desktop.lock" and a runtime directory holding the daemon's two sockets, both bound and
// closed again, so that connections to them are refused.
class ReceiptTest : public ::testing::Test {
 public:
  void SetUp() override {
    runtime_ = temporary_.path() / "run";
    std::filesystem::create_directories(runtime_ / "norvane");
    for (const auto& socket : paths(runtime_)) testing::bind_socket(socket, false);
    auto lock = bootstrap::acquire_host_lock(temporary_.path());
    // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
    // lock_ without asking.
    ASSERT_TRUE(lock.has_value()) << lock.error();
    lock_.emplace(std::move(*lock));
  }
  // Also called by hand between the cases of a table. It leaves both members as they were, so such
  // a caller must set them back to -1, or the next call would signal and close stale numbers.
  void TearDown() override {
    // The check matters: kill with -1 would signal every process this user may signal.
    if (live_child_ > 0) {
      ::kill(live_child_, SIGKILL);
      ::waitpid(live_child_, nullptr, 0);
    }
    if (listener_ >= 0) ::close(listener_);
  }

  std::filesystem::path lock_path() const { return temporary_.path() / "desktop.lock"; }
  pid_t live_pid() {
    live_child_ = ::fork();
    if (live_child_ == 0) {
      ::pause();
      ::_exit(0);
    }
    return live_child_;
  }
  // The agent-grant socket replaced by one that accepts connections.
  void make_grant_socket_listen() {
    // bind fails on a path that already exists, so the old socket file has to go first.
    std::filesystem::remove(paths(runtime_)[1]);
    listener_ = testing::bind_socket(paths(runtime_)[1], true);
    ASSERT_GE(listener_, 0);
  }

  // Declared first and so destroyed last: the directory outlives the lock descriptor held inside
  // it.
  TemporaryDirectory temporary_;
  std::filesystem::path runtime_;
  std::optional<FileDescriptor> lock_;
  pid_t live_child_ = -1;
  int listener_ = -1;
};

TEST_F(ReceiptTest, RecordWritesExactlyTheCompactReceipt) {
  // Longer than any receipt here, so a write that did not cut the file to its new length would
  // leave a tail of x behind.
  testing::write_file(lock_path(), std::string(5000, 'x'));
  auto address = SocketAddress::parse("[::1]:8080");
  ASSERT_TRUE(record(*lock_, runtime_, 4242, *address).has_value());
  const std::string expected = "{\"version\":1,\"pid\":4242,\"directory\":" + identity_text(runtime_ / "norvane") +
                               ",\"sockets\":[" + identity_text(paths(runtime_)[0]) + "," +
                               identity_text(paths(runtime_)[1]) + "],\"gateway_address\":\"[::1]:8080\"}";
  EXPECT_EQ(testing::read_file(lock_path()), expected);

  auto read = codec::from_text<Receipt>(expected);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, *snapshot(runtime_, 4242, address));
  EXPECT_EQ(codec::to_compact(*read), expected);
  EXPECT_EQ(recorded_gateway_address(*lock_).value(), address);
}

TEST_F(ReceiptTest, ReceiptReadsFromItsPositionalForm) {
  // Arrays stand for objects with the fields in their order: version 1, pid 7, directory device 1
  // and inode 2. The two sockets show that positional and named forms may be mixed.
  auto read = codec::from_text<Receipt>(R"([1,7,[1,2],[[1,3],{"device":1,"inode":4}],null])");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->pid, 7u);
  EXPECT_EQ(read->sockets.at(1), (Identity{1, 4}));
  EXPECT_EQ(read->gateway_address, std::nullopt);
  // An address of null is left out of the compact text, not written as null.
  EXPECT_EQ(codec::to_compact(*read), R"({"version":1,"pid":7,"directory":{"device":1,"inode":2},)"
                                      R"("sockets":[{"device":1,"inode":3},{"device":1,"inode":4}]})");
}

TEST_F(ReceiptTest, RecoverableOnlyWhenTheRecordedDaemonIsProvablyGone) {
  const auto address = *SocketAddress::parse("127.0.0.1:9000");
  struct Case {
    const char* name;
    std::function<pid_t(ReceiptTest&)> pid;
    // Runs once the receipt is written, so the receipt describes the sockets as they were before
    // this change.
    std::function<void(ReceiptTest&)> after_record;
    bool recoverable;
  };
  const Case cases[] = {
      {"reaped process, refused sockets", [](ReceiptTest&) { return reaped_pid(); }, nullptr, true},
      {"live process", [](ReceiptTest& test) { return test.live_pid(); }, nullptr, false},
      {"a socket accepts", [](ReceiptTest&) { return reaped_pid(); },
       [](ReceiptTest& test) { test.make_grant_socket_listen(); }, false},
      {"a socket is gone", [](ReceiptTest&) { return reaped_pid(); },
       [](ReceiptTest& test) { std::filesystem::remove(paths(test.runtime_)[0]); }, false},
      {"a socket was replaced", [](ReceiptTest&) { return reaped_pid(); },
       [](ReceiptTest& test) {
         // Moved aside rather than removed, so that the new socket cannot get the old one's inode.
         std::filesystem::rename(paths(test.runtime_)[0], test.temporary_.path() / "old.sock");
         // The new socket refuses connections just as the old one did, so only its different inode
         // can turn the answer to false.
         testing::bind_socket(paths(test.runtime_)[0], false);
       },
       false},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    TearDown();
    live_child_ = -1;
    listener_ = -1;
    // Rebuilds both sockets, since the case before may have removed, replaced or opened one. The
    // lock stays held throughout, and record overwrites the last receipt.
    std::filesystem::remove_all(runtime_ / "norvane");
    std::filesystem::remove(temporary_.path() / "old.sock");
    std::filesystem::create_directories(runtime_ / "norvane");
    for (const auto& socket : paths(runtime_)) testing::bind_socket(socket, false);

    ASSERT_TRUE(record(*lock_, runtime_, static_cast<std::uint32_t>(entry.pid(*this)), address).has_value());
    if (entry.after_record) entry.after_record(*this);
    auto answer = recoverable(*lock_, runtime_);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, entry.recoverable);
  }
}

TEST_F(ReceiptTest, NoReadableReceiptMeansNotRecoverableAndNoAddress) {
  const std::string pid = std::to_string(reaped_pid());
  const std::string sockets =
      "[" + identity_text(paths(runtime_)[0]) + "," + identity_text(paths(runtime_)[1]) + "]";
  // Left without its closing brace, so that each text below can add its own ending.
  const std::string valid = "{\"version\":1,\"pid\":" + pid + ",\"directory\":" + identity_text(runtime_ / "norvane") +
                            ",\"sockets\":" + sockets;
  testing::write_file(lock_path(), valid + ",\"gateway_address\":\"127.0.0.1:1\"}");
  // Shows that this pid and these sockets pass, so each refusal below comes from the one thing
  // changed in the text.
  ASSERT_TRUE(recoverable(*lock_, runtime_).value());

  // In order: an empty file, an unknown key, a repeated pid, a text of more than 4096 bytes and
  // another version. The padding is plain JSON whitespace, so only the length of that text speaks
  // against it.
  const std::string contents[] = {
      "",
      valid + ",\"gateway_address\":\"127.0.0.1:1\",\"extra\":1}",
      valid + ",\"pid\":" + pid + "}",
      valid + "," + std::string(4096, ' ') + "\"gateway_address\":\"127.0.0.1:1\"}",
      "{\"version\":2" + valid.substr(std::string("{\"version\":1").size()) + ",\"gateway_address\":\"127.0.0.1:1\"}",
  };
  for (const std::string& content : contents) {
    testing::write_file(lock_path(), content);
    // value() would throw on an error, so this also demands that an unreadable receipt is a plain
    // no and not a failure.
    EXPECT_FALSE(recoverable(*lock_, runtime_).value()) << content.substr(0, 120);
    EXPECT_EQ(recorded_gateway_address(*lock_).value(), std::nullopt) << content.substr(0, 120);
  }
}

TEST_F(ReceiptTest, ARecordedAddressThatIsNoAddressIsNone) {
  testing::write_file(lock_path(), R"({"version":1,"pid":0,"directory":[1,2],"sockets":[],"gateway_address":"here"})");
  EXPECT_EQ(recorded_gateway_address(*lock_).value(), std::nullopt);
  testing::write_file(lock_path(), R"({"version":1,"pid":0,"directory":[1,2],"sockets":[],"gateway_address":null})");
  EXPECT_EQ(recorded_gateway_address(*lock_).value(), std::nullopt);
  // The same pid of 0 and empty socket list as above, yet the address is returned: reading it does
  // not need a receipt that proves a daemon.
  testing::write_file(lock_path(), R"({"version":1,"pid":0,"directory":[1,2],"sockets":[],)"
                                   R"("gateway_address":"[fe80::2]:443"})");
  EXPECT_EQ(recorded_gateway_address(*lock_).value(), SocketAddress::parse("[fe80::2]:443"));
}

TEST_F(ReceiptTest, SnapshotRefusesWhatIsNoSocket) {
  // Removed first, because a socket file cannot be opened for writing like an ordinary file.
  std::filesystem::remove(paths(runtime_)[1]);
  testing::write_file(paths(runtime_)[1], "");
  EXPECT_THAT(snapshot(runtime_, 1, std::nullopt), FailedWith(StartFailureKind::resident_endpoint_invalid));
  EXPECT_THAT(snapshot(temporary_.path() / "missing", 1, std::nullopt),
              FailedWith(StartFailureKind::resident_endpoint_invalid));
}

TEST(ValidateAncestorsTest, RefusesAnySymbolicLinkOnTheWay) {
  TemporaryDirectory temporary;
  std::filesystem::create_directories(temporary.path() / "real/inner");
  std::filesystem::create_directory_symlink(temporary.path() / "real", temporary.path() / "link");
  // Parts that do not exist yet are accepted: real/inner is there, missing/deeper is not.
  EXPECT_TRUE(validate_ancestors(temporary.path() / "real/inner/missing/deeper").has_value());
  EXPECT_THAT(validate_ancestors(temporary.path() / "link"), FailedWith(StartFailureKind::private_path_invalid));
  // Here the link lies in the middle and the end is missing, so the missing part must not hide the
  // link before it.
  EXPECT_THAT(validate_ancestors(temporary.path() / "link/inner/missing"),
              FailedWith(StartFailureKind::private_path_invalid));
  EXPECT_THAT(validate_ancestors(""), FailedWith(StartFailureKind::private_path_invalid));
}

}  // namespace
}  // namespace norvane_desktop::resident_ownership
