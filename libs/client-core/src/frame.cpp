#include "norvane/client_core/frame.hpp"

#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "norvane/domain/json/secret_memory.hpp"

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

FrameReader::~FrameReader() {
  OPENSSL_cleanse(buffer_.data(), touched_);
  norvane_domain::json::release_secret_block(long_, long_size_, long_touched_);
}

std::expected<void, FailureCode> FrameReader::fill() {
  // The peer's answer seldom waits already: wait first, unless the last read filled the room there was and
  // more of a long line is likely there. A read that finds nothing would only cost a call.
  bool wait_first = !filled_whole_;
  while (true) {
    if (wait_first) {
      if (auto ready = wait_ready(socket_, POLLIN, deadline_); !ready) return ready;
    }
    const std::size_t room = capacity() - end_;
    ssize_t received = ::recv(socket_, data() + end_, room, 0);
    if (received > 0) {
      end_ += static_cast<std::size_t>(received);
      if (long_ != nullptr) {
        long_touched_ = std::max(long_touched_, end_);
      } else {
        touched_ = std::max(touched_, end_);
      }
      filled_whole_ = static_cast<std::size_t>(received) == room;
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

// Moves the unread bytes to the start of the storage; when they fill it, they move to a block of `limit`
// bytes, which holds any line the limit lets through. Only the pages that reads reach are ever touched, so
// the block costs what the line needs, and the line is never copied as it grows.
void FrameReader::make_room(std::size_t limit) {
  const std::size_t unread = end_ - begin_;
  if (begin_ != 0) {
    std::memmove(data(), data() + begin_, unread);
    begin_ = 0;
    end_ = unread;
  }
  if (end_ < capacity()) return;
  char* block = norvane_domain::json::allocate_secret_block(limit);
  std::memcpy(block, data(), unread);
  norvane_domain::json::release_secret_block(std::exchange(long_, block), long_size_, long_touched_);
  long_size_ = limit;
  long_touched_ = unread;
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
  if (begin_ == end_) begin_ = end_ = 0;
  // Only the bytes a read has added since are looked at again for the line feed.
  std::size_t searched = begin_;
  while (true) {
    const void* feed = std::memchr(data() + searched, '\n', end_ - searched);
    if (feed) {
      const char* start = data() + begin_;
      std::size_t chunk = static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1;
      if (chunk > limit) return std::unexpected(FailureCode::frame_too_large);
      begin_ += chunk;
      auto length = content_length({start, chunk});
      if (!length) return std::unexpected(FailureCode::frame_invalid);
      // The line is handed out where it lies: a long one is read into storage that holds it whole, so that
      // it is never copied on its way.
      return ReceivedLine(std::string_view(start, *length));
    }
    // Without its line feed the line already takes the whole limit: the line feed would pass it.
    if (end_ - begin_ >= limit) return std::unexpected(FailureCode::frame_too_large);
    if (end_ == capacity()) make_room(limit);
    searched = end_;
    if (auto filled = fill(); !filled) return std::unexpected(filled.error());
  }
}

}  // namespace norvane_client_core
