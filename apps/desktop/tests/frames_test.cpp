/*
 * Checks how frames ended by a newline are read from and written to a socket, and how the frame
 * that ends a daemon's start is decoded into a ready report or a failure. The socket tests share a
 * fixture whose scripted clock is handed to the code under test, so waits of seconds are checked
 * to the exact duration and the peer's actions can be set for a moment within a wait. The decoding
 * tests need no socket: they take the text of a frame and follow a failure on to the code the
 * desktop reports.
 */
#include "norvane/desktop/bootstrap/frames.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include "desktop_test_support.hpp"

namespace norvane_desktop::bootstrap {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedClock;

// A connected pair: the reader's end is non-blocking, the peer's end is where the test writes.
class FrameTest : public ::testing::Test {
 protected:
  // The peer's end stays blocking, so that send can expect each write to go through whole; the
  // test that needs a full buffer changes this for itself.
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    reader_ = ends[0];
    peer_ = ends[1];
    ASSERT_TRUE(nonblocking(reader_).has_value());
  }
  void TearDown() override {
    ::close(reader_);
    // A test may have closed the peer already. close_peer sets it to -1, so the second call does
    // nothing and cannot close a descriptor that has since been given the same number.
    close_peer();
  }
  // ASSERT_EQ returns from send alone: after a short write the test is marked as failed but its
  // body goes on.
  void send(std::string_view bytes) const { ASSERT_EQ(::write(peer_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void close_peer() {
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }
  // The timeout runs on clock_, not on real time. The cancel flag is passed by address, so an
  // action set on the clock can change it while the read is waiting.
  std::expected<std::string, FrameFailure> read(std::size_t limit = startup_frame_limit,
                                               std::chrono::nanoseconds timeout = 10s) {
    return read_frame(reader_, limit, timeout, &cancel_, clock_);
  }

  int reader_ = -1;
  int peer_ = -1;
  std::atomic<bool> cancel_{false};
  ScriptedClock clock_;
};

TEST_F(FrameTest, ALineWrittenInPiecesIsReadWholeAndNothingAfterIt) {
  send("{\"a\":");
  // The pieces arrive at 20 ms and 40 ms, and the second splits the carriage return from the
  // newline. Only the newline is taken off, so the carriage return stays in the result.
  clock_.at(clock_.now() + 20ms, [this] { send("1}\r"); });
  clock_.at(clock_.now() + 40ms, [this] { send("\nnext line\n"); });
  EXPECT_EQ(read().value(), "{\"a\":1}\r");
  // A lower bound, since the reader has to sleep at least once before each of the two later
  // pieces.
  EXPECT_GE(clock_.sleeps(), 2);
  // The rest stays in the descriptor for whoever reads it next.
  EXPECT_EQ(read().value(), "next line");
}

// With the default limit 4096 bytes and a newline pass, though 4097 bytes are sent; one more byte
// before the newline is refused.
TEST_F(FrameTest, TheByteLimitCountsBytesBeforeTheNewline) {
  send(std::string(4096, 'x') + "\n");
  EXPECT_EQ(read().value().size(), 4096u);
  send(std::string(4097, 'x') + "\n");
  EXPECT_THAT(read(), FailedWith(FrameFailure::oversized));
}

TEST_F(FrameTest, FailsWhenThePeerClosesMidLine) {
  send("{\"schema\":");
  close_peer();
  // The bytes that did arrive are dropped: without a newline there is no frame, and the caller
  // gets only the failure.
  EXPECT_THAT(read(), FailedWith(FrameFailure::closed));
}

TEST_F(FrameTest, FailsAtTheDeadlinePolingEveryFiveMilliseconds) {
  const auto start = clock_.now();
  EXPECT_THAT(read(startup_frame_limit, 1s), FailedWith(FrameFailure::timeout));
  EXPECT_EQ(clock_.now() - start, 1s);
  // 200 sleeps of 5 ms make up the 1 s exactly, so the reader neither sleeps past the deadline nor
  // once more after it.
  EXPECT_EQ(clock_.sleeps(), 200);
}

// A line that came in time counts even when the reader looks only once its time has run out, as a busy
// machine may leave it to.
TEST_F(FrameTest, ALineAlreadyThereCountsWhenTheTimeHasRunOut) {
  send("{\"ready\":1}\n");
  // With no time at all, this passes only if the descriptor is read before the deadline is judged.
  const auto line = read(startup_frame_limit, 0s);
  ASSERT_TRUE(line) << line.error();
  EXPECT_EQ(*line, "{\"ready\":1}");
}

TEST_F(FrameTest, StopsWhenCancelled) {
  clock_.at(clock_.now() + 50ms, [this] { cancel_ = true; });
  EXPECT_THAT(read(), FailedWith(FrameFailure::cancelled));
  // Now a whole line is waiting, and the read is still cancelled: the flag goes before the data,
  // unlike an expired timeout.
  send("late\n");
  cancel_ = true;
  EXPECT_THAT(read(), FailedWith(FrameFailure::cancelled));
}

TEST_F(FrameTest, WriteFrameGivesUpAfterTwoSecondsOnAFullBuffer) {
  // Without this the loop below would block for ever once the buffer is full; now the write
  // returns -1 and the loop ends.
  ASSERT_TRUE(nonblocking(peer_).has_value());
  const std::string chunk(65536, 'x');
  while (::write(peer_, chunk.data(), chunk.size()) > 0) {
  }
  const auto start = clock_.now();
  // Nobody reads the other end, so no room appears and the two seconds pass on the scripted clock.
  EXPECT_THAT(write_frame(peer_, "{}\n", clock_), FailedWith(FrameFailure::timeout));
  EXPECT_EQ(clock_.now() - start, 2s);
}

TEST_F(FrameTest, WriteFrameWritesEveryByte) {
  // The caller supplies the newline; the read on the other end takes it off again.
  ASSERT_TRUE(write_frame(peer_, "{\"kind\":\"grant\"}\n", clock_).has_value());
  EXPECT_EQ(read().value(), "{\"kind\":\"grant\"}");
  ::close(reader_);
  // Gives TearDown an open descriptor to close, as reader_ would otherwise keep a number that is
  // already closed.
  reader_ = ::dup(peer_);
  EXPECT_THAT(write_frame(-1, "x", clock_), FailedWith(FrameFailure::unavailable));
  EXPECT_THAT(nonblocking(-1), FailedWith(FrameFailure::unavailable));
}

// A failed frame is reported with the start-up failure code of its kind; only a timeout and a closed peer
// have classes of their own in the log's record of the ready wait.
TEST(FrameFailureTest, EachKindHasItsCodeAndItsReadyLogClass) {
  using norvane_diagnostics::event::startup::ReadyIoError;
  const struct {
    FrameFailure failure;
    std::string_view code;
    ReadyIoError logged;
  } cases[] = {
      {FrameFailure::cancelled, "DAEMON_START_CANCELLED", ReadyIoError::io},
      {FrameFailure::timeout, "PROTECTED_CHANNEL_TIMEOUT", ReadyIoError::timeout},
      {FrameFailure::closed, "PROTECTED_CHANNEL_CLOSED", ReadyIoError::closed},
      {FrameFailure::oversized, "PROTECTED_CHANNEL_OVERSIZED", ReadyIoError::io},
      {FrameFailure::unavailable, "PROTECTED_CHANNEL_UNAVAILABLE", ReadyIoError::io},
      {FrameFailure::invalid, "DAEMON_READY_INVALID", ReadyIoError::io},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code_text(failure_kind(c.failure)), c.code);
    EXPECT_EQ(ready_io_error(c.failure), c.logged) << c.code;
  }
}

TEST(StartupFailureTest, EveryDaemonCodeMapsToItsDesktopCode) {
  // Four daemon codes share DAEMON_START_FAILED, so the desktop code alone does not tell which of
  // them was sent.
  const std::pair<const char*, const char*> table[] = {
      {"invalid_configuration", "DAEMON_START_FAILED"},
      {"codex_home_conflict", "DAEMON_CODEX_HOME_CONFLICT"},
      {"storage_unavailable", "DAEMON_STORAGE_UNREADABLE"},
      {"storage_access_denied", "DAEMON_STORAGE_ACCESS_DENIED"},
      {"storage_locked", "DAEMON_STORAGE_LOCKED"},
      {"storage_key_unavailable", "DAEMON_STORAGE_KEY_UNAVAILABLE"},
      {"upgrade_source_unsupported", "DAEMON_UPGRADE_SOURCE_UNSUPPORTED"},
      {"upgrade_storage_failed", "DAEMON_UPGRADE_STORAGE_FAILED"},
      {"release_facts_invalid", "DAEMON_RELEASE_INVALID"},
      {"dependency_unavailable", "DAEMON_DEPENDENCY_UNAVAILABLE"},
      {"worker_rejected", "DAEMON_START_FAILED"},
      {"gateway_unavailable", "DAEMON_GATEWAY_UNAVAILABLE"},
      {"control_unavailable", "DAEMON_CONTROL_UNAVAILABLE"},
      {"ready_channel_failed", "DAEMON_START_FAILED"},
      {"cancelled", "DAEMON_START_CANCELLED"},
      {"internal", "DAEMON_START_FAILED"},
  };
  for (const auto& [wire, desktop] : table) {
    const std::string frame =
        std::string("{\"schema\":\"norvane.daemon-startup-failure/v1\",\"code\":\"") + wire + "\"}";
    const auto failure = decode_startup_failure(frame);
    // Two things are checked: that the frame is a failure frame at all, and that its code was
    // recognised. A malformed one passes the first and lacks the second.
    ASSERT_TRUE(failure && failure->daemon_code) << wire;
    EXPECT_EQ(code_text(failure_kind(*failure)), desktop) << wire;
    EXPECT_THAT(read_ending_frame(frame), FailedWith(*failure)) << wire;
  }
}

TEST(StartupFailureTest, MalformedFailureFramesAreInvalidAndOthersAreNoFailure) {
  // An unknown code, a missing one, an extra field and a repeated key. Each still names the
  // failure schema, so the result is a failure without a daemon code, not nullopt.
  for (const char* frame : {
           R"({"schema":"norvane.daemon-startup-failure/v1","code":"exploded"})",
           R"({"schema":"norvane.daemon-startup-failure/v1"})",
           R"({"schema":"norvane.daemon-startup-failure/v1","code":"internal","extra":1})",
           R"({"schema":"norvane.daemon-startup-failure/v1","code":"internal","code":"cancelled"})",
       }) {
    EXPECT_EQ(decode_startup_failure(frame), EndingFailure{}) << frame;
  }
  // The array form is not taken as a failure frame, although a ready frame may come as an array.
  EXPECT_EQ(decode_startup_failure(R"(["norvane.daemon-startup-failure/v1","storage_locked"])"), std::nullopt);
  EXPECT_EQ(decode_startup_failure(R"({"schema":"norvane.daemon-ready/v1","code":"internal"})"), std::nullopt);
  EXPECT_EQ(decode_startup_failure("not json"), std::nullopt);
}

// The two literals join into one line whose last character is the closing brace, which the refusal
// test below cuts off.
constexpr char ready_line[] =
    R"({"schema":"norvane.daemon-ready/v1","role":"all","control_endpoint":"/r/run/norvane/control.sock",)"
    R"("gateway_listen":"127.0.0.1:41000","process_id":4321})";

TEST(ReadyFrameTest, ReadsTheReadyFrame) {
  auto ready = read_ending_frame(ready_line);
  ASSERT_TRUE(ready.has_value()) << ready.error();
  EXPECT_EQ(ready->schema, ready_schema);
  EXPECT_EQ(ready->role, "all");
  EXPECT_EQ(ready->control_endpoint, "/r/run/norvane/control.sock");
  EXPECT_EQ(ready->listen_address(), *norvane_host_runtime::socket_address::SocketAddress::parse("127.0.0.1:41000"));
  EXPECT_EQ(ready->process_id, 4321u);
  // The same values without names, in the order schema, role, control endpoint, gateway address,
  // process id, must give an equal frame.
  auto positional = read_ending_frame(
      R"(["norvane.daemon-ready/v1","all","/r/run/norvane/control.sock","127.0.0.1:41000",4321])");
  EXPECT_EQ(positional, ready);
}

TEST(ReadyFrameTest, RefusesAReadyFrameThatDoesNotRead) {
  const std::string line = ready_line;
  // Without its closing brace the line can take one more field, as in
  // "process_id":4321,"extra":true}.
  const std::string body = line.substr(0, line.size() - 1);
  for (const std::string& frame : {
           // Next to the extra field stand a repeated key, refused even with the same value, a
           // missing endpoint, a host name in place of an address, a negative process id, a schema
           // that is a number, an unknown failure version, trailing text, and input that is no
           // JSON or is empty.
           body + ",\"extra\":true}",
           body + ",\"process_id\":4321}",
           std::string(R"({"schema":"norvane.daemon-ready/v1","role":"all","gateway_listen":"127.0.0.1:1",)"
                       R"("process_id":1})"),
           std::string(R"({"schema":"norvane.daemon-ready/v1","role":"all","control_endpoint":"/c",)"
                       R"("gateway_listen":"localhost:80","process_id":1})"),
           std::string(R"({"schema":"norvane.daemon-ready/v1","role":"all","control_endpoint":"/c",)"
                       R"("gateway_listen":"127.0.0.1:80","process_id":-1})"),
           std::string(R"({"schema":5,"role":"all","control_endpoint":"/c","gateway_listen":"127.0.0.1:80",)"
                       R"("process_id":1})"),
           std::string(R"({"schema":"norvane.daemon-startup-failure/v2","code":"internal"})"),
           line + " trailing",
           std::string("ready"),
           std::string(""),
       }) {
    // All of these end as a failure with no daemon code, since none carries one that could be
    // read.
    EXPECT_THAT(read_ending_frame(frame), FailedWith(EndingFailure{})) << frame;
  }
}

}  // namespace
}  // namespace norvane_desktop::bootstrap
