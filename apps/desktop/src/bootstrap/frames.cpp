/*
 * Moves newline-terminated JSON frames over a descriptor during daemon startup and turns what
 * arrives into a Ready or a typed failure. read_frame and write_frame deal only in bytes, limits
 * and deadlines; a finished line then goes to read_ending_frame, which looks for a failure frame
 * before it tries a Ready. Channel errors and frame errors both end as a StartFailureKind through
 * the failure_kind overloads. Both loops wait by polling, so their deadlines hold only on a
 * descriptor that nonblocking has prepared first.
 */
#include "norvane/desktop/bootstrap/frames.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ostream>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_desktop::bootstrap {

namespace {

namespace json = norvane_domain::json;
using norvane_host_runtime::socket_address::SocketAddress;

using K = StartFailureKind;

// Indexed by the daemon's code, in its declaration order.
constexpr std::array<StartFailureKind, 16> desktop_kinds = {
    K::daemon_start_failed,                // invalid_configuration
    K::daemon_codex_home_conflict,         // codex_home_conflict
    K::daemon_storage_unreadable,          // storage_unavailable
    K::daemon_storage_access_denied,       // storage_access_denied
    K::daemon_storage_locked,              // storage_locked
    K::daemon_storage_key_unavailable,     // storage_key_unavailable
    K::daemon_upgrade_source_unsupported,  // upgrade_source_unsupported
    K::daemon_upgrade_storage_failed,      // upgrade_storage_failed
    K::daemon_release_invalid,             // release_facts_invalid
    K::daemon_dependency_unavailable,      // dependency_unavailable
    K::daemon_start_failed,                // worker_rejected
    K::daemon_gateway_unavailable,         // gateway_unavailable
    K::daemon_control_unavailable,         // control_unavailable
    K::daemon_start_failed,                // ready_channel_failed
    K::daemon_start_cancelled,             // cancelled
    K::daemon_start_failed,                // internal
};
// With internal as the last code, at 15, 15 + 1 matches the 16 rows, so a code inserted before it
// without a row stops the build. Only the count is checked; the order of the rows has to be kept
// by hand.
static_assert(static_cast<std::size_t>(StartupFailureCode::internal) + 1 == desktop_kinds.size());

// Frames are flat objects; nothing deeper is ever legitimate.
constexpr json::ParseOptions frame_parse{.max_depth = 8, .max_bytes = startup_frame_limit};

// A value that is no object, or whose schema is absent or not a string, gives false rather than an
// error, so any parsed line can be asked.
bool has_schema(const json::Value& value, std::string_view schema) {
  if (!value.is_object()) return false;
  const json::Value* member = value.as_object().if_contains("schema");
  return member != nullptr && member->is_string() && std::string_view(member->as_string()) == schema;
}

}  // namespace

// An empty result means the text parses; a non-empty one is the message to report.
std::string_view socket_address_text_check(const std::string& text) {
  if (SocketAddress::parse(text)) return {};
  return "invalid socket address syntax";
}

SocketAddress Ready::listen_address() const {
  // A Ready that was read has passed the check; one built by hand with a bad text gives the zero address.
  return SocketAddress::parse(gateway_listen).value_or(SocketAddress{});
}

// The code indexes the table without a range check, so it must be a declared enumerator.
// storage_locked, for example, has index 4 and picks the fifth row, daemon_storage_locked.
StartFailureKind desktop_kind_for(StartupFailureCode code) { return desktop_kinds[static_cast<std::size_t>(code)]; }

StartFailureKind failure_kind(FrameFailure failure) {
  switch (failure) {
    case FrameFailure::cancelled: return K::daemon_start_cancelled;
    case FrameFailure::timeout: return K::protected_channel_timeout;
    case FrameFailure::closed: return K::protected_channel_closed;
    case FrameFailure::oversized: return K::protected_channel_oversized;
    case FrameFailure::unavailable: return K::protected_channel_unavailable;
    case FrameFailure::invalid: return K::daemon_ready_invalid;
  }
  return K::protected_channel_unavailable;
}

std::ostream& operator<<(std::ostream& out, FrameFailure failure) { return out << failure_kind(failure); }

// Coarser than failure_kind: only timeout and closed keep their identity, the other four merge
// into io.
norvane_diagnostics::event::startup::ReadyIoError ready_io_error(FrameFailure failure) {
  using norvane_diagnostics::event::startup::ReadyIoError;
  switch (failure) {
    case FrameFailure::timeout: return ReadyIoError::timeout;
    case FrameFailure::closed: return ReadyIoError::closed;
    case FrameFailure::cancelled:
    case FrameFailure::oversized:
    case FrameFailure::unavailable:
    case FrameFailure::invalid: return ReadyIoError::io;
  }
  return ReadyIoError::io;
}

// Takes one byte per call so that nothing behind the newline is consumed and the next frame stays
// in the descriptor for the next reader. The newline is not part of the result, and a partial line
// is dropped on failure.
std::expected<std::string, FrameFailure> read_frame(int descriptor, std::size_t byte_limit,
                                                    std::chrono::nanoseconds timeout, const std::atomic<bool>* cancel,
                                                    const Clock& clock) {
  // Fixed once for the whole frame; a byte that arrives does not extend it.
  const auto deadline = clock.monotonic() + timeout;
  std::string line;
  while (true) {
    // Looked at on every pass, between bytes as well as between polls, so a cancel waits for about
    // one poll interval at most on a nonblocking descriptor. A null pointer means the read cannot
    // be cancelled.
    if (cancel != nullptr && cancel->load()) return std::unexpected(FrameFailure::cancelled);
    char byte = 0;
    ssize_t count = ::read(descriptor, &byte, 1);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Only once nothing is waiting: bytes that came in time count even when this thread was slow to look.
        if (clock.monotonic() >= deadline) return std::unexpected(FrameFailure::timeout);
        clock.sleep(frame_poll_interval);
        continue;
      }
      return std::unexpected(FrameFailure::unavailable);
    }
    // End of stream before the newline is a failure even if bytes were collected, so a cut-off
    // line is never taken for a frame.
    if (count == 0) return std::unexpected(FrameFailure::closed);
    if (byte == '\n') return line;
    // Tested after the newline, so the limit counts content only: with a limit of 4, "abcd" and
    // its newline pass, while a fifth content byte fails before it is stored.
    if (line.size() >= byte_limit) return std::unexpected(FrameFailure::oversized);
    line.push_back(byte);
  }
}

std::expected<std::string, FrameFailure> read_frame(int descriptor, std::size_t byte_limit,
                                                    std::chrono::nanoseconds timeout, const std::atomic<bool>* cancel) {
  return read_frame(descriptor, byte_limit, timeout, cancel, *norvane_diagnostics::clock::system_clock());
}

// Sends the bytes as given; the caller supplies the closing newline. After a failure part of the
// frame may already be out, so the stream cannot be assumed to stand at a frame boundary. Empty
// input succeeds without a system call.
std::expected<void, FrameFailure> write_frame(int descriptor, std::string_view bytes, const Clock& clock) {
  const auto deadline = clock.monotonic() + write_frame_timeout;
  while (!bytes.empty()) {
    // Checked before every attempt, unlike in read_frame, so a peer that drains a few bytes at a
    // time cannot stretch the write past its deadline.
    if (clock.monotonic() >= deadline) return std::unexpected(FrameFailure::timeout);
    ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        clock.sleep(frame_poll_interval);
        continue;
      }
      return std::unexpected(FrameFailure::unavailable);
    }
    if (count == 0) return std::unexpected(FrameFailure::closed);
    // A write may take only part: if 10 of 25 bytes went out, the next pass offers the remaining
    // 15.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

std::expected<void, FrameFailure> write_frame(int descriptor, std::string_view bytes) {
  return write_frame(descriptor, bytes, *norvane_diagnostics::clock::system_clock());
}

// Adds the flag to those already set. Status flags belong to the open file description, so every
// duplicate of the descriptor becomes nonblocking too.
std::expected<void, FrameFailure> nonblocking(int descriptor) {
  int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(FrameFailure::unavailable);
  }
  return {};
}

StartFailureKind failure_kind(const EndingFailure& failure) {
  return failure.daemon_code ? desktop_kind_for(*failure.daemon_code) : K::daemon_ready_invalid;
}

std::ostream& operator<<(std::ostream& out, const EndingFailure& failure) { return out << failure_kind(failure); }

// Has three outcomes: nullopt for a line that does not claim to be a failure frame, an
// EndingFailure without a code for one that claims it but does not decode, and one with the
// daemon's code otherwise.
std::optional<EndingFailure> decode_startup_failure(std::string_view line) {
  auto value = json::parse(line, frame_parse);
  if (!value || !has_schema(*value, startup_failure_schema)) return std::nullopt;
  // Read from the text, not the parsed value, so that a member given twice is refused.
  auto frame = codec::from_text<StartupFailure>(line, frame_parse);
  // Returning nullopt here would let read_ending_frame try a broken failure frame as a Ready.
  if (!frame || frame->schema != startup_failure_schema) return EndingFailure{};
  return EndingFailure{frame->code};
}

std::expected<Ready, EndingFailure> read_ending_frame(std::string_view line) {
  // A line that is no JSON at all is no failure frame, and does not read as a Ready either.
  if (std::optional<EndingFailure> failure = decode_startup_failure(line)) return std::unexpected(*failure);
  auto ready = codec::from_text<Ready>(line, frame_parse);
  if (!ready) return std::unexpected(EndingFailure{});
  return std::move(*ready);
}

}  // namespace norvane_desktop::bootstrap

namespace norvane_desktop::bootstrap {
NORVANE_JSON_DEFINE(Ready);
NORVANE_JSON_DEFINE(StartupFailure);
}  // namespace norvane_desktop::bootstrap
