#include "norvane/client_core/frame.hpp"

#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "norvane/platform/file_descriptor.hpp"

namespace norvane_client_core {
namespace {

namespace protocol = norvane_application_api::protocol;
using namespace std::chrono_literals;

// Both ends of a connected pair; the reading end is non-blocking as the client's socket is.
struct SocketPair {
  SocketPair() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    reading.reset(ends[0]);
    writing.reset(ends[1]);
    int flags = ::fcntl(reading.get(), F_GETFL);
    ::fcntl(reading.get(), F_SETFL, flags | O_NONBLOCK);
  }
  // Stops, with no signal, once the reading end is closed.
  void send(std::string_view bytes) const {
    while (!bytes.empty()) {
      ssize_t written = ::send(writing.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (written < 0 && errno == EPIPE) return;
      ASSERT_GT(written, 0);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  norvane_platform::FileDescriptor reading;
  norvane_platform::FileDescriptor writing;
};

// Long enough for a line of the largest size to come through on a busy machine; a read returns as soon as
// its line is there.
Deadline soon() { return std::chrono::steady_clock::now() + 120s; }

protocol::LocalControlWireRequestV2 request_with_payload(std::string text) {
  protocol::LocalControlWireRequestV2 request;
  request.request_id = "r1";
  request.operation_id = "Echo";
  request.payload = norvane_domain::json::String(text);
  return request;
}

TEST(Frame, EncodesCompactJsonWithOneLineFeed) {
  auto request = request_with_payload("x");
  request.protected_grant = protocol::ProtectedClientGrantV2{protocol::PrincipalKind::desktop,
                                                             protocol::SecretText("cap")};
  auto frame = encode(request);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->view(),
            R"({"schema_version":{"major":2,"minor":0},"request_id":"r1","operation_id":"Echo","payload":"x",)"
            R"("protected_grant":{"principal_kind":"desktop","capability":"cap"}})"
            "\n");
}

TEST(Frame, JsonTextStaysBelowTheLimit) {
  std::size_t overhead = encode(request_with_payload(""))->size() - 1;
  auto largest = encode(request_with_payload(std::string(frame_limit - 1 - overhead, 'a')));
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->size(), frame_limit);
  EXPECT_EQ(largest->view().back(), '\n');
  auto one_more = encode(request_with_payload(std::string(frame_limit - overhead, 'a')));
  ASSERT_FALSE(one_more);
  EXPECT_EQ(one_more.error(), FailureCode::frame_too_large);
}

struct LineCase {
  std::string sent;
  std::expected<std::string, FailureCode> read;
};

TEST(Frame, ReadsOneLineAndStripsOneCarriageReturn) {
  const LineCase cases[] = {
      {"abc\n", "abc"},
      {"abc\r\n", "abc"},
      {"abc\r\r\n", "abc\r"},
      {"a\rbc\n", "a\rbc"},
      {"\n", std::unexpected(FailureCode::frame_invalid)},
      {"\r\n", std::unexpected(FailureCode::frame_invalid)},
  };
  for (const auto& each : cases) {
    SocketPair pair;
    pair.send(each.sent);
    FrameReader reader(pair.reading.get(), soon());
    auto line = reader.read();
    ASSERT_EQ(line.has_value(), each.read.has_value()) << each.sent;
    if (line) {
      EXPECT_EQ(line->view(), *each.read);
    } else {
      EXPECT_EQ(line.error(), each.read.error());
    }
  }
}

TEST(Frame, EndOfStreamBeforeTheLineFeedIsInvalid) {
  for (std::string_view sent : {"", "{"}) {
    SocketPair pair;
    pair.send(sent);
    pair.writing.reset();
    FrameReader reader(pair.reading.get(), soon());
    auto line = reader.read();
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error(), FailureCode::frame_invalid);
  }
}

TEST(Frame, TwoLinesInOneReadLeaveTheSecondBuffered) {
  SocketPair pair;
  pair.send("{\"a\":1}\n{\"b\":2}\n");
  FrameReader reader(pair.reading.get(), soon());
  auto first = reader.read();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->view(), "{\"a\":1}");
  EXPECT_TRUE(reader.has_unread());
  auto second = reader.read();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->view(), "{\"b\":2}");
  EXPECT_FALSE(reader.has_unread());
}

// A line longer than the reader's buffer, after a short one and before another that came with it: each is
// read whole, and what followed the long one is still there for the next read.
TEST(Frame, ALongLineLeavesWhatFollowsItBuffered) {
  for (std::size_t length : {read_buffer_size - 4, read_buffer_size, 3 * read_buffer_size + 5, std::size_t{1} << 20}) {
    SocketPair pair;
    FrameReader reader(pair.reading.get(), soon());
    std::string long_line(length, 'x');
    long_line.front() = '[';
    long_line.back() = ']';
    std::string sent = "{}\n" + long_line + "\r\n{\"b\":2}\n";
    std::thread writer([&] { pair.send(sent); });
    // Each line is held only until the next read.
    std::vector<std::string> lines;
    for (int line = 0; line < 3; ++line) {
      auto read = reader.read();
      if (!read) break;
      lines.emplace_back(read->view());
    }
    writer.join();
    EXPECT_EQ(lines, (std::vector<std::string>{"{}", long_line, "{\"b\":2}"})) << length;
    EXPECT_FALSE(reader.has_unread());
  }
}

TEST(Frame, LineLimitCountsTheTerminator) {
  for (std::size_t length : {frame_limit, frame_limit + 1}) {
    SocketPair pair;
    FrameReader reader(pair.reading.get(), soon());
    std::string line(length - 2, 'a');
    line += "\r\n";
    std::thread writer([&] { pair.send(line); });
    auto read = reader.read();
    // A refused line is not drained; closing our end lets the writer finish.
    if (!read) pair.reading.reset();
    writer.join();
    if (length == frame_limit) {
      ASSERT_TRUE(read);
      EXPECT_EQ(read->view().size(), frame_limit - 2);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), FailureCode::frame_too_large);
    }
  }
}

TEST(Frame, WaitingEndsAtTheDeadline) {
  SocketPair pair;
  pair.send("{\"partial\"");
  FrameReader reader(pair.reading.get(), std::chrono::steady_clock::now() + 50ms);
  auto line = reader.read();
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error(), FailureCode::deadline);
}

}  // namespace
}  // namespace norvane_client_core
