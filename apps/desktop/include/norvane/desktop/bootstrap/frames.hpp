#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/desktop/bootstrap/start_failure.hpp"
#include "norvane/diagnostics/clock.hpp"
#include "norvane/diagnostics/event/startup.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_runtime/socket_address.hpp"

// Newline-framed lines on the daemon's descriptors, and the frames that end the daemon's start: the ready
// frame and the start-up failure frame. Every wait is measured on a `Clock`, so tests run hours of daemon
// silence in microseconds.
namespace norvane_desktop::bootstrap {

namespace codec = norvane_domain::json::codec;
using norvane_diagnostics::clock::Clock;
using norvane_diagnostics::event::startup::StartupFailureCode;

inline constexpr std::string_view ready_schema = "norvane.daemon-ready/v1";
inline constexpr std::string_view startup_failure_schema = "norvane.daemon-startup-failure/v1";
// The most bytes a start-up frame may hold before its newline.
inline constexpr std::size_t startup_frame_limit = 4096;
// Between two read attempts on an empty descriptor, and two write attempts on a full one.
inline constexpr std::chrono::milliseconds frame_poll_interval{5};
inline constexpr std::chrono::seconds write_frame_timeout{2};

// Empty when the text is an IP socket address in its usual form.
std::string_view socket_address_text_check(const std::string& text);

// The daemon is serving.
struct Ready {
  std::string schema;
  std::string role;
  std::string control_endpoint;
  std::string gateway_listen;
  std::uint32_t process_id = 0;

  norvane_host_runtime::socket_address::SocketAddress listen_address() const;
  friend bool operator==(const Ready&, const Ready&) = default;
};
NORVANE_JSON_RECORD(Ready, "Ready", codec::strict, codec::field("schema", &Ready::schema),
                    codec::field("role", &Ready::role), codec::field("control_endpoint", &Ready::control_endpoint),
                    codec::field("gateway_listen", &Ready::gateway_listen).checked(socket_address_text_check),
                    codec::field("process_id", &Ready::process_id));

// The daemon gave up starting.
struct StartupFailure {
  std::string schema;
  StartupFailureCode code{};
  friend bool operator==(const StartupFailure&, const StartupFailure&) = default;
};
NORVANE_JSON_RECORD(StartupFailure, "StartupFailure", codec::strict, codec::field("schema", &StartupFailure::schema),
                    codec::field("code", &StartupFailure::code));

// The desktop's start-up failure for the daemon's code.
StartFailureKind desktop_kind_for(StartupFailureCode code);

// Why a frame could not be read or written. Callers branch on the kind; `failure_kind` is the start-up
// failure it is reported as.
enum class FrameFailure {
  cancelled,    // "DAEMON_START_CANCELLED": the exit was requested while waiting
  timeout,      // "PROTECTED_CHANNEL_TIMEOUT"
  closed,       // "PROTECTED_CHANNEL_CLOSED": the peer's end is closed
  oversized,    // "PROTECTED_CHANNEL_OVERSIZED": no newline within the limit
  unavailable,  // "PROTECTED_CHANNEL_UNAVAILABLE": any other failure of the descriptor
  invalid,      // "DAEMON_READY_INVALID": a line that does not read as the frame it must be
};
StartFailureKind failure_kind(FrameFailure failure);
std::ostream& operator<<(std::ostream& out, FrameFailure failure);

// How a failed read of the ready frame is recorded in the diagnostic log.
norvane_diagnostics::event::startup::ReadyIoError ready_io_error(FrameFailure failure);

// One line (the bytes before a newline, which is consumed but not returned), read one byte at a time so
// that nothing after the newline is taken from the descriptor. `descriptor` must be non-blocking.
// Fails cancelled, timeout, closed, oversized or unavailable.
std::expected<std::string, FrameFailure> read_frame(int descriptor, std::size_t byte_limit,
                                                    std::chrono::nanoseconds timeout, const std::atomic<bool>* cancel,
                                                    const Clock& clock);
std::expected<std::string, FrameFailure> read_frame(int descriptor, std::size_t byte_limit,
                                                    std::chrono::nanoseconds timeout, const std::atomic<bool>* cancel);

// Writes the whole frame within two seconds. `descriptor` must be non-blocking. Fails timeout, closed or
// unavailable.
std::expected<void, FrameFailure> write_frame(int descriptor, std::string_view bytes, const Clock& clock);
std::expected<void, FrameFailure> write_frame(int descriptor, std::string_view bytes);

// Adds the non-blocking flag; fails unavailable.
std::expected<void, FrameFailure> nonblocking(int descriptor);

// How the frame that ended the start failed it: with the daemon's own code, or, with none, as a frame that
// does not read. `failure_kind` is the desktop's start-up failure it is reported as: the daemon's code's, or
// "DAEMON_READY_INVALID".
struct EndingFailure {
  std::optional<StartupFailureCode> daemon_code;
  friend bool operator==(const EndingFailure&, const EndingFailure&) = default;
};
StartFailureKind failure_kind(const EndingFailure& failure);
std::ostream& operator<<(std::ostream& out, const EndingFailure& failure);

// None when the line is no start-up failure frame (its "schema" is not the failure schema); otherwise the
// daemon's code, or no code for a frame that does not read (an unknown code, a member unknown, missing or
// given twice).
std::optional<EndingFailure> decode_startup_failure(std::string_view line);

// The frame that ended the start: a failure frame fails as `decode_startup_failure` says; anything else
// must read as a `Ready` (a failure without a code otherwise). Whether it matches the spawn is the
// caller's check.
std::expected<Ready, EndingFailure> read_ending_frame(std::string_view line);

}  // namespace norvane_desktop::bootstrap
