#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "norvane/application_api/protocol/client_failure.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/domain/json/bounded_buffer.hpp"
#include "norvane/domain/json/codec.hpp"

// Frames of the control socket: one compact JSON value and a line feed. Frames may carry a protected grant,
// so every buffer that holds frame bytes is zeroed before its memory is released or given up.
namespace norvane_client_core {

using norvane_application_api::protocol::FailureCode;
using Deadline = std::chrono::steady_clock::time_point;

// A whole frame, its line feed included, is at most this long.
inline constexpr std::size_t frame_limit = 0xA00000;
// The daemon's hello (or its refusal) is a few hundred bytes: its line, line feed included, is held to
// this, so that a daemon cannot make every call read and parse megabytes before the request.
inline constexpr std::size_t hello_limit = 8192;
inline constexpr std::size_t read_buffer_size = 8192;

// An encoded frame ready for the socket, ending in its line feed.
using Frame = norvane_domain::json::BoundedBuffer;

// The record as one frame. The JSON text must stay below frame_limit so that the line feed still fits;
// longer text is "frame_too_large", and nothing longer than the limit is ever held.
template <class Record>
std::expected<Frame, FailureCode> encode(const Record& record) {
  Frame frame(frame_limit, 256);
  norvane_domain::json::codec::write_compact(record, frame);
  if (frame.overflowed() || frame.size() >= frame_limit) return std::unexpected(FailureCode::frame_too_large);
  frame.push_back('\n');
  return frame;
}

// One received line without its line feed (and without one carriage return before it).
class ReceivedLine {
 public:
  // A line gathered over several reads, held in `bytes` (which still holds the terminator beyond
  // `length`; it is zeroed with the rest).
  ReceivedLine(norvane_domain::json::BoundedBuffer bytes, std::size_t length)
      : bytes_(std::move(bytes)), text_(bytes_->view().substr(0, length)) {}
  // A line that one read delivered whole, left where it is in the reader's buffer: it stays valid until
  // the reader next reads from the socket or is dropped, and is zeroed with that buffer.
  explicit ReceivedLine(std::string_view in_reader) : text_(in_reader) {}
  std::string_view view() const { return text_; }

 private:
  std::optional<norvane_domain::json::BoundedBuffer> bytes_;
  std::string_view text_;
};

// The buffered reading side of one connection. Frames are written straight to the socket; only reading
// needs a buffer, because one socket read may deliver more than one line.
class FrameReader {
 public:
  // Does not own the socket, which must be non-blocking; every wait ends at `deadline`.
  FrameReader(int socket, Deadline deadline) : socket_(socket), deadline_(deadline) {}
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // The next line, valid until the next read or the reader's end (however long, it lies in the reader's own
  // storage): "transport_unavailable" on a socket error, "frame_invalid" at the end of the stream or
  // for an empty line, "frame_too_large" past `limit` (the line feed counted), "deadline" when the deadline
  // passes first.
  std::expected<ReceivedLine, FailureCode> read(std::size_t limit = frame_limit);

  // Whether bytes the peer sent beyond the last line are already buffered.
  bool has_unread() const { return begin_ != end_; }

 private:
  // Reads what the socket has into the room after the unread bytes.
  std::expected<void, FailureCode> fill();
  // Room after the unread bytes, for a line of at most `limit` bytes; called when there is none.
  void make_room(std::size_t limit);
  char* data() { return long_ != nullptr ? long_ : buffer_.data(); }
  std::size_t capacity() const { return long_ != nullptr ? long_size_ : buffer_.size(); }

  int socket_;
  Deadline deadline_;
  // Lines are read into the buffer; one longer than it is read into a block of its own that holds the
  // longest line allowed, which then takes the buffer's place for the rest of the connection.
  std::array<char, read_buffer_size> buffer_;
  char* long_ = nullptr;
  std::size_t long_size_ = 0;
  std::size_t begin_ = 0;  // the unread bytes, in whichever of the two is in use
  std::size_t end_ = 0;
  bool filled_whole_ = false;    // the last read took all the room there was
  std::size_t touched_ = 0;      // how far reads have written into the buffer: what is zeroed at the end
  std::size_t long_touched_ = 0;  // the same for the block
};

// Writes the whole frame: "transport_unavailable" when the socket fails or takes nothing, "deadline" when
// the deadline passes first.
std::expected<void, FailureCode> write_frame(int socket, const Frame& frame, Deadline deadline);
// The same for bytes held elsewhere (a frame that carries nothing to wipe).
std::expected<void, FailureCode> write_bytes(int socket, std::string_view bytes, Deadline deadline);

// Waits until the socket is ready for `events` (poll(2) flags). Ready at the deadline still counts, so a
// peer that answered in time is never refused because the clock has just run out.
std::expected<void, FailureCode> wait_ready(int socket, short events, Deadline deadline);

// The request of one call, held for the call's length. The grant's capability wipes itself when the
// request is released.
class PrivateRequest {
 public:
  explicit PrivateRequest(norvane_application_api::protocol::LocalControlWireRequestV2 request)
      : request_(std::move(request)) {}
  PrivateRequest(const PrivateRequest&) = delete;
  PrivateRequest& operator=(const PrivateRequest&) = delete;
  ~PrivateRequest() { request_.protected_grant.reset(); }

  const norvane_application_api::protocol::LocalControlWireRequestV2& get() const { return request_; }

 private:
  norvane_application_api::protocol::LocalControlWireRequestV2 request_;
};

}  // namespace norvane_client_core
