#include "norvane/client_core/frame.hpp"

#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace norvane_client_core {

namespace {

// Whole milliseconds left, rounded up so that a wait never wakes just before the deadline and spins.
int remaining_milliseconds(Deadline deadline) {
  auto left = deadline - std::chrono::steady_clock::now();
  if (left <= Deadline::duration::zero()) return 0;
  auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return milliseconds > 60'000 ? 60'000 : static_cast<int>(milliseconds);
}

}  // namespace

std::expected<void, FailureCode> wait_ready(int socket, short events, Deadline deadline) {
  while (true) {
    pollfd entry{.fd = socket, .events = events, .revents = 0};
    int timeout = remaining_milliseconds(deadline);
    int ready = ::poll(&entry, 1, timeout);
    if (ready > 0) return {};
    if (ready < 0 && errno != EINTR) return std::unexpected(FailureCode::transport_unavailable);
    if (ready == 0 && timeout == 0) return std::unexpected(FailureCode::deadline);
  }
}

std::expected<void, FailureCode> write_frame(int socket, const Frame& frame, Deadline deadline) {
  return write_bytes(socket, frame.view(), deadline);
}

std::expected<void, FailureCode> write_bytes(int socket, std::string_view bytes, Deadline deadline) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t written = ::send(socket, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (written > 0) {
      rest.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written == 0) return std::unexpected(FailureCode::transport_unavailable);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(FailureCode::transport_unavailable);
    if (auto ready = wait_ready(socket, POLLOUT, deadline); !ready) return ready;
  }
  return {};
}

FrameReader::~FrameReader() { OPENSSL_cleanse(buffer_.data(), touched_); }

std::expected<void, FailureCode> FrameReader::fill() {
  // The peer's answer seldom waits already: wait first, unless the last read filled the buffer and more of a
  // long line is likely there. A read that finds nothing would only cost a call.
  bool wait_first = !filled_whole_;
  while (true) {
    if (wait_first) {
      if (auto ready = wait_ready(socket_, POLLIN, deadline_); !ready) return ready;
    }
    ssize_t received = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
    if (received > 0) {
      begin_ = 0;
      end_ = static_cast<std::size_t>(received);
      touched_ = std::max(touched_, end_);
      filled_whole_ = end_ == buffer_.size();
      return {};
    }
    // The peer closed before the line was whole.
    if (received == 0) return std::unexpected(FailureCode::frame_invalid);
    wait_first = errno != EINTR;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return std::unexpected(FailureCode::transport_unavailable);
    }
  }
}

namespace {

// The length of a line without its line feed and one carriage return before it; none for an empty line.
std::optional<std::size_t> content_length(std::string_view text) {
  std::size_t length = text.size() - 1;
  if (length > 0 && text[length - 1] == '\r') --length;
  if (length == 0) return std::nullopt;
  return length;
}

}  // namespace

std::expected<ReceivedLine, FailureCode> FrameReader::read(std::size_t limit) {
  if (begin_ == end_) {
    if (auto filled = fill(); !filled) return std::unexpected(filled.error());
  }
  // Mostly the whole line came in one read: it is handed out where it lies in the buffer.
  {
    const char* start = buffer_.data() + begin_;
    const void* feed = std::memchr(start, '\n', end_ - begin_);
    if (feed) {
      std::size_t chunk = static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1;
      if (chunk > limit) return std::unexpected(FailureCode::frame_too_large);
      begin_ += chunk;
      auto length = content_length({start, chunk});
      if (!length) return std::unexpected(FailureCode::frame_invalid);
      return ReceivedLine(std::string_view(start, *length));
    }
  }
  // A failure drops `line`, which zeroes what was collected.
  norvane_domain::json::BoundedBuffer line(limit, 256);
  while (true) {
    if (begin_ == end_) {
      if (auto filled = fill(); !filled) return std::unexpected(filled.error());
    }
    const char* start = buffer_.data() + begin_;
    std::size_t available = end_ - begin_;
    const void* feed = std::memchr(start, '\n', available);
    std::size_t chunk =
        feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1 : available;
    if (chunk > limit - line.size()) return std::unexpected(FailureCode::frame_too_large);
    line.append(start, chunk);
    begin_ += chunk;
    if (feed) break;
  }
  auto length = content_length(line.view());
  if (!length) return std::unexpected(FailureCode::frame_invalid);
  return ReceivedLine(std::move(line), *length);
}

}  // namespace norvane_client_core
