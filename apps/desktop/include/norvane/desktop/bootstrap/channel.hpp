#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/application_api/protocol/protected_channel.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/desktop/bootstrap/frame_buffer.hpp"
#include "norvane/diagnostics/clock.hpp"
#include "norvane/diagnostics/context.hpp"
#include "norvane/diagnostics/event/protected_channel.hpp"
#include "norvane/platform/file_descriptor.hpp"

// The private link to a daemon this process spawned: request frames go out on one socket pair (the daemon's
// descriptor 4) and one acknowledgement line per request comes back on the other (its descriptor 5). It
// carries what must never travel over the control socket: grants with their capabilities, protected inputs
// and their release, and the upgrade control. One exchange at a time; a late acknowledgement stays owed, and
// nothing else may be sent until it has been read.
namespace norvane_desktop::bootstrap {

namespace codec = norvane_domain::json::codec;
using norvane_application_api::protocol::SecretText;
using norvane_diagnostics::clock::Clock;
using norvane_diagnostics::clock::Monotonic;
using norvane_diagnostics::event::protected_channel::ProtectedExchange;
using norvane_diagnostics::event::protected_channel::ProtectedExchangeError;
using norvane_diagnostics::event::protected_channel::ProtectedExchangeKind;
using norvane_diagnostics::event::protected_channel::ProtectedExchangePhase;
// The frames the channel carries are shared with the daemon.
using norvane_application_api::protocol::Ack;
using norvane_application_api::protocol::ack_line_limit;
using norvane_application_api::protocol::ack_schema;
using norvane_application_api::protocol::grant_schema;
using norvane_application_api::protocol::GrantFrame;
using norvane_application_api::protocol::LauncherUpgradeRequest;
using norvane_application_api::protocol::LauncherUpgradeStatus;
using norvane_application_api::protocol::protected_input_schema;
using norvane_application_api::protocol::ProtectedInputFrame;
using norvane_application_api::protocol::ReleaseFrame;
using norvane_application_api::protocol::upgrade_status_line_limit;
using norvane_application_api::protocol::upgrade_status_schema;
using norvane_application_api::protocol::UpgradeAction;

inline constexpr std::uint64_t grant_lifetime_seconds = 60;

// ----- The channel of one spawned daemon -----

// How long the channel waits. Tests shorten them; the product uses the defaults.
struct ChannelTiming {
  std::chrono::nanoseconds acknowledgement = std::chrono::seconds(2);
  std::chrono::nanoseconds upgrade_reply = std::chrono::seconds(10);
  std::chrono::nanoseconds upgrade_exit = std::chrono::seconds(45);
  std::chrono::nanoseconds read_poll = std::chrono::milliseconds(5);
  std::chrono::nanoseconds exit_poll = std::chrono::milliseconds(20);
};

// The exchange whose acknowledgement has not been read yet, with the bytes of its line read so far.
struct PendingAck {
  std::string registration_id;
  std::string buffer;
  bool grant = false;
};

// How the spawned daemon ended, collected by whichever look comes first: the main loop's watch, a look that
// does not block, or the stop. Every look collects under the lock, so the status is kept for the others and
// the process is never waited for twice.
class ExitRecord {
 public:
  explicit ExitRecord(pid_t process) : process_(process) {}
  // The wait status once the process has ended, none while it runs; a failed wait is its error number.
  std::expected<std::optional<int>, int> collect();
  // A stop is about to end the process: its end is expected, and the stop reports it.
  void expect_end();
  // The status of an end no stop asked for, handed out once, to the look that logs it; none otherwise.
  std::optional<int> unexpected_end();
  // Whether the end is still to be logged; true for one caller only.
  bool claim_report();

 private:
  std::mutex mutex_;
  pid_t process_;
  std::optional<int> status_;
  bool expected_ = false;
  bool reported_ = false;
};

// The spawned daemon as the desktop holds it: its process, the descriptor whose closing asks it to shut
// Why one exchange over the protected channel failed. The channel and its log branch on the kind;
// `code_text` is the failure code the exchange is answered with.
enum class ChannelFailure {
  authority_unavailable,  // "TRUSTED_AUTHORITY_UNAVAILABLE"
  authority_busy,         // "TRUSTED_AUTHORITY_BUSY": the daemon refused a grant
  recovery_unavailable,   // "AUTHORITY_RECOVERY_UNAVAILABLE": no acknowledgement is owed
  timeout,                // "PROTECTED_CHANNEL_TIMEOUT"
  closed,                 // "PROTECTED_CHANNEL_CLOSED"
  oversized,              // "PROTECTED_CHANNEL_OVERSIZED"
  unavailable,            // "PROTECTED_CHANNEL_UNAVAILABLE"
  ack_invalid,            // "REGISTRATION_ACK_INVALID"
  ack_mismatch,           // "REGISTRATION_ACK_MISMATCH"
  upgrade_ack_invalid,    // "UPGRADE_ACK_INVALID"
};
std::string_view code_text(ChannelFailure failure);
// How the failure is classed in the exchange's diagnostic event.
ProtectedExchangeError logged_as(ChannelFailure failure);

// down, and its protected channel with the channel's state.
struct OwnedChild {
  OwnedChild(pid_t process, norvane_platform::FileDescriptor shutdown,
             norvane_platform::FileDescriptor frame_writer, norvane_platform::FileDescriptor ack_reader,
             std::optional<norvane_diagnostics::context::DiagnosticHandle> diagnostics = std::nullopt,
             std::shared_ptr<const Clock> clock = norvane_diagnostics::clock::system_clock(),
             ChannelTiming timing = {});
  OwnedChild(OwnedChild&&) noexcept = default;
  OwnedChild& operator=(OwnedChild&&) noexcept = default;
  // Stops the daemon: closes the shutdown descriptor, waits up to 2 s for it to exit, then kills it.
  ~OwnedChild();

  // One request and its acknowledgement. Only success, "TRUSTED_AUTHORITY_BUSY" (a refused grant) and
  // "TRUSTED_AUTHORITY_UNAVAILABLE" come out; the precise channel code goes to the exchange event.
  std::expected<void, std::string> exchange_ack(std::string_view frame, const std::string& registration_id,
                                                ProtectedExchangeKind kind);
  // Reads the owed acknowledgement: true when the daemon refused a grant, false when it accepted. Every
  // outcome but a timeout settles it; after a timeout it is still pending, and the bytes read so far stay
  // for the next call.
  std::expected<bool, ChannelFailure> finish_pending_ack();
  // Sends the release of one input; on success the reference leaves `registered_inputs`.
  std::expected<void, std::string> release_input(const std::string& candidate_ref);
  // One upgrade request and its status line, with the precise failure code.
  std::expected<LauncherUpgradeStatus, std::string> upgrade_exchange(UpgradeAction action);

  // Whether the daemon has exited, by a wait that does not block; a failed wait is an error. The wait that
  // reaps the daemon keeps its status for the exit event of the stop.
  std::expected<bool, std::string> exited();
  // A failed wait counts as not running.
  bool running();
  // Has the main loop collect the daemon as soon as it ends, so that it never lingers unreaped and the next
  // look at the authority finds it gone. Without a process descriptor (an old kernel) the next look notices.
  void watch_exit();

  // Hands the event of one exchange to the diagnostics and to the test observer.
  void emit_exchange(ProtectedExchangeKind kind, ProtectedExchangePhase phase, std::string_view registration_id,
                     Monotonic start, std::optional<ChannelFailure> failure, bool authority_lost) const;

  pid_t process = -1;
  bool process_exited = false;
  std::shared_ptr<ExitRecord> exit_record;
  // The main loop's watch of the process; dropping it removes the watch.
  std::shared_ptr<void> exit_watch;
  norvane_platform::FileDescriptor shutdown;
  norvane_platform::FileDescriptor frame_writer;
  norvane_platform::FileDescriptor ack_reader;
  std::optional<PendingAck> pending_ack;
  // Bytes read from `ack_reader` past the end of the last line, the start of the next one.
  std::string ack_carry;
  // Byte-wise order: recovery releases them in this order.
  std::set<std::string> registered_inputs;
  bool authority_available = true;
  std::optional<norvane_diagnostics::context::DiagnosticHandle> diagnostics;
  std::shared_ptr<const Clock> clock;
  ChannelTiming timing;
  std::function<void(const ProtectedExchange&)> exchange_observer_for_testing;

  // Cleared in a child moved from, which then has nothing to stop.
  struct StopsOnDrop {
    bool armed = true;
    StopsOnDrop() = default;
    StopsOnDrop(StopsOnDrop&& other) noexcept : armed(std::exchange(other.armed, false)) {}
    StopsOnDrop& operator=(StopsOnDrop&& other) noexcept {
      armed = std::exchange(other.armed, false);
      return *this;
    }
  };
  StopsOnDrop stops_on_drop;
};

namespace channel {

// The event of one exchange; the registration id appears only as the handle's keyed token.
ProtectedExchange exchange_event(const norvane_diagnostics::context::DiagnosticHandle* handle, ProtectedExchangeKind kind,
                                 ProtectedExchangePhase phase, std::string_view registration_id,
                                 std::chrono::nanoseconds elapsed, std::optional<ChannelFailure> failure,
                                 bool authority_lost);

// Emits it without blocking; nothing without a handle.
void emit_exchange(const norvane_diagnostics::context::DiagnosticHandle* handle, ProtectedExchangeKind kind,
                   ProtectedExchangePhase phase, std::string_view registration_id, std::chrono::nanoseconds elapsed,
                   std::optional<ChannelFailure> failure, bool authority_lost);

}  // namespace channel

}  // namespace norvane_desktop::bootstrap
