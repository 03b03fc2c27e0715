#include "norvane/desktop/bootstrap/channel.hpp"
#include "norvane/desktop/bootstrap/code_failure.hpp"

#include <errno.h>
#include <glib-unix.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "norvane/desktop/bootstrap/frames.hpp"
#include "norvane/desktop/random_id.hpp"
#include "norvane/diagnostics/correlation.hpp"
#include "norvane/diagnostics/event/startup.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/secret_memory.hpp"

namespace norvane_desktop::bootstrap {

namespace protected_channel = norvane_diagnostics::event::protected_channel;

namespace {

constexpr std::size_t frame_initial_capacity = 128;

std::mutex release_observer_mutex;
FrameBuffer::ReleaseObserver release_observer;


// Waits at most one `poll` for the descriptor to become readable. On the operating system's clock the wait
// ends as soon as a byte arrives, so an acknowledgement is read when it is written and not a poll later;
// on any other clock (tests script the peer on its sleeps) it is a sleep on that clock.
void wait_readable(int descriptor, const Clock& clock, std::chrono::nanoseconds poll) {
  if (&clock != norvane_diagnostics::clock::system_clock().get()) {
    clock.sleep(poll);
    return;
  }
  pollfd readable{.fd = descriptor, .events = POLLIN, .revents = 0};
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(poll).count();
  (void)::poll(&readable, 1, static_cast<int>(milliseconds));
}

constexpr std::size_t read_chunk = 512;

// Moves the bytes of `carry` up to its first newline onto `buffer`. Answers whether the line is complete (the
// newline is dropped); what follows the newline stays in `carry` for the next line.
std::expected<bool, FrameFailure> take_line(std::string& carry, std::string& buffer, std::size_t limit) {
  const std::size_t newline = carry.find('\n');
  const std::size_t length = newline == std::string::npos ? carry.size() : newline;
  if (length > limit - std::min(limit, buffer.size())) return std::unexpected(FrameFailure::oversized);
  buffer.append(carry, 0, length);
  carry.erase(0, newline == std::string::npos ? length : length + 1);
  return newline != std::string::npos;
}

// Reads one line into `buffer`, a chunk per call. Bytes past the line's end stay in `carry`, so no byte of a
// later line is lost. The buffer keeps what was read when the deadline passes, so that a later call can
// finish the same line.
std::expected<void, FrameFailure> read_line(int descriptor, std::string& carry, std::string& buffer, std::size_t limit,
                                            Monotonic deadline, const Clock& clock, std::chrono::nanoseconds poll) {
  for (;;) {
    auto taken = take_line(carry, buffer, limit);
    if (!taken) return std::unexpected(std::move(taken).error());
    if (*taken) return {};
    char chunk[read_chunk];
    const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Only once nothing is waiting: bytes that came in time count even when this thread was slow to look.
        if (clock.monotonic() >= deadline) return std::unexpected(FrameFailure::timeout);
        wait_readable(descriptor, clock, poll);
        continue;
      }
      return std::unexpected(FrameFailure::unavailable);
    }
    if (count == 0) return std::unexpected(FrameFailure::closed);
    carry.append(chunk, static_cast<std::size_t>(count));
  }
}

// The channel reads and writes without a cancel flag and judges its lines itself: only the descriptor's own
// failures come from its frames.
ChannelFailure channel_failure(FrameFailure failure) {
  switch (failure) {
    case FrameFailure::timeout: return ChannelFailure::timeout;
    case FrameFailure::closed: return ChannelFailure::closed;
    case FrameFailure::oversized: return ChannelFailure::oversized;
    case FrameFailure::cancelled:
    case FrameFailure::unavailable:
    case FrameFailure::invalid: return ChannelFailure::unavailable;
  }
  return ChannelFailure::unavailable;
}

std::unexpected<ChannelFailure> failed(ChannelFailure failure) { return std::unexpected(failure); }
std::unexpected<ChannelFailure> failed(FrameFailure failure) { return std::unexpected(channel_failure(failure)); }

// Only these two end a desktop exchange: before or while writing, or once the frame is out.
ProtectedExchangePhase phase_for(bool written) {
  return written ? ProtectedExchangePhase::acknowledgement_read : ProtectedExchangePhase::request_write;
}

}  // namespace

std::string_view code_text(ChannelFailure failure) {
  switch (failure) {
    case ChannelFailure::authority_unavailable: return "TRUSTED_AUTHORITY_UNAVAILABLE";
    case ChannelFailure::authority_busy: return "TRUSTED_AUTHORITY_BUSY";
    case ChannelFailure::recovery_unavailable: return "AUTHORITY_RECOVERY_UNAVAILABLE";
    case ChannelFailure::timeout: return "PROTECTED_CHANNEL_TIMEOUT";
    case ChannelFailure::closed: return "PROTECTED_CHANNEL_CLOSED";
    case ChannelFailure::oversized: return "PROTECTED_CHANNEL_OVERSIZED";
    case ChannelFailure::unavailable: return "PROTECTED_CHANNEL_UNAVAILABLE";
    case ChannelFailure::ack_invalid: return "REGISTRATION_ACK_INVALID";
    case ChannelFailure::ack_mismatch: return "REGISTRATION_ACK_MISMATCH";
    case ChannelFailure::upgrade_ack_invalid: return "UPGRADE_ACK_INVALID";
  }
  return "PROTECTED_CHANNEL_UNAVAILABLE";
}

ProtectedExchangeError logged_as(ChannelFailure failure) {
  switch (failure) {
    case ChannelFailure::authority_busy: return ProtectedExchangeError::busy;
    case ChannelFailure::timeout: return ProtectedExchangeError::timeout;
    case ChannelFailure::closed: return ProtectedExchangeError::closed;
    case ChannelFailure::oversized: return ProtectedExchangeError::oversized;
    case ChannelFailure::ack_invalid:
    case ChannelFailure::upgrade_ack_invalid: return ProtectedExchangeError::invalid;
    case ChannelFailure::ack_mismatch: return ProtectedExchangeError::mismatch;
    case ChannelFailure::authority_unavailable:
    case ChannelFailure::recovery_unavailable:
    case ChannelFailure::unavailable: return ProtectedExchangeError::unavailable;
  }
  return ProtectedExchangeError::unavailable;
}

// ----- FrameBuffer -----

FrameBuffer::FrameBuffer()
    : data_(norvane_domain::json::allocate_secret_block(frame_initial_capacity)), capacity_(frame_initial_capacity) {}

FrameBuffer::~FrameBuffer() { release(std::exchange(data_, nullptr), capacity_); }

void FrameBuffer::append(const char* bytes, std::size_t count) {
  if (count > capacity_ - size_) {
    std::size_t grown = capacity_ * 2;
    while (grown - size_ < count) grown *= 2;
    char* larger = norvane_domain::json::allocate_secret_block(grown);
    std::memcpy(larger, data_, size_);
    release(std::exchange(data_, larger), capacity_);
    capacity_ = grown;
  }
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
}

void FrameBuffer::release(char* block, std::size_t capacity) {
  if (block == nullptr) return;
  OPENSSL_cleanse(block, capacity);
  {
    std::lock_guard lock(release_observer_mutex);
    if (release_observer) release_observer(std::span<const char>(block, capacity));
  }
  norvane_domain::json::release_secret_block(block, capacity);
}

void FrameBuffer::set_release_observer_for_testing(ReleaseObserver observer) {
  std::lock_guard lock(release_observer_mutex);
  release_observer = std::move(observer);
}

// ----- OwnedChild -----

OwnedChild::OwnedChild(pid_t process_id, norvane_platform::FileDescriptor shutdown_descriptor,
                       norvane_platform::FileDescriptor frame_writer_descriptor,
                       norvane_platform::FileDescriptor ack_reader_descriptor,
                       std::optional<norvane_diagnostics::context::DiagnosticHandle> diagnostics_handle,
                       std::shared_ptr<const Clock> channel_clock, ChannelTiming channel_timing)
    : process(process_id),
      exit_record(std::make_shared<ExitRecord>(process_id)),
      shutdown(std::move(shutdown_descriptor)),
      frame_writer(std::move(frame_writer_descriptor)),
      ack_reader(std::move(ack_reader_descriptor)),
      diagnostics(std::move(diagnostics_handle)),
      clock(std::move(channel_clock)),
      timing(channel_timing) {}

std::expected<void, std::string> OwnedChild::exchange_ack(std::string_view frame, const std::string& registration_id,
                                                          ProtectedExchangeKind kind) {
  const Monotonic start = clock->monotonic();
  bool written = false;
  std::expected<void, ChannelFailure> outcome;
  if (pending_ack) {
    outcome = failed(ChannelFailure::authority_unavailable);
  } else if (auto write = write_frame(frame_writer.get(), frame, *clock); !write) {
    outcome = failed(write.error());
  } else {
    written = true;
    pending_ack = PendingAck{registration_id, {}, kind == ProtectedExchangeKind::grant};
    auto acknowledgement = finish_pending_ack();
    if (!acknowledgement) {
      outcome = failed(acknowledgement.error());
    } else if (*acknowledgement) {
      outcome = failed(ChannelFailure::authority_busy);
    }
  }
  // A daemon that answers busy keeps its authority: the grant may be asked for again.
  const bool lost = !outcome && outcome.error() != ChannelFailure::authority_busy;
  if (lost) authority_available = false;
  emit_exchange(kind, phase_for(written), registration_id, start,
                outcome ? std::nullopt : std::optional(outcome.error()), lost);
  if (lost) return code_failure(code_text(ChannelFailure::authority_unavailable));
  if (!outcome) return code_failure(code_text(outcome.error()));
  return {};
}

std::expected<bool, ChannelFailure> OwnedChild::finish_pending_ack() {
  if (!pending_ack) return failed(ChannelFailure::recovery_unavailable);
  const Monotonic deadline = clock->monotonic() + timing.acknowledgement;
  auto line = read_line(ack_reader.get(), ack_carry, pending_ack->buffer, ack_line_limit, deadline, *clock,
                        timing.read_poll);
  if (!line && line.error() == FrameFailure::timeout) return failed(line.error());
  const PendingAck pending = std::move(*pending_ack);
  pending_ack.reset();
  if (!line) return failed(line.error());
  auto ack = codec::from_text<Ack>(pending.buffer);
  if (!ack) return failed(ChannelFailure::ack_invalid);
  if (ack->schema != ack_schema || ack->registration_id != pending.registration_id) {
    return failed(ChannelFailure::ack_mismatch);
  }
  if (ack->registered) return false;
  if (pending.grant) return true;
  return failed(ChannelFailure::ack_mismatch);
}

std::expected<void, std::string> OwnedChild::release_input(const std::string& candidate_ref) {
  auto registration_id = random_id();
  if (!registration_id) return std::unexpected(std::move(registration_id).error());
  FrameBuffer frame;
  codec::write_compact(ReleaseFrame{.registration_id = *registration_id, .candidate_ref = candidate_ref}, frame);
  frame.push_back('\n');
  auto outcome = exchange_ack(frame.view(), *registration_id, ProtectedExchangeKind::input_release);
  if (outcome) {
    registered_inputs.erase(candidate_ref);
  } else {
    authority_available = false;
  }
  return outcome;
}

std::expected<LauncherUpgradeStatus, std::string> OwnedChild::upgrade_exchange(UpgradeAction action) {
  auto registration_id = random_id();
  if (!registration_id) return std::unexpected(std::move(registration_id).error());
  LauncherUpgradeRequest request{.registration_id = *registration_id, .action = action};
  std::string frame = codec::to_compact(request);
  frame.push_back('\n');

  const Monotonic start = clock->monotonic();
  bool written = false;
  std::expected<LauncherUpgradeStatus, ChannelFailure> outcome = failed(ChannelFailure::unavailable);
  if (auto write = write_frame(frame_writer.get(), frame, *clock); !write) {
    outcome = failed(write.error());
  } else {
    written = true;
    std::string line;
    auto read = read_line(ack_reader.get(), ack_carry, line, upgrade_status_line_limit,
                          clock->monotonic() + timing.upgrade_reply, *clock, timing.read_poll);
    if (!read) {
      outcome = failed(read.error());
    } else if (auto status = codec::from_text<LauncherUpgradeStatus>(line);
               !status || status->schema != upgrade_status_schema || status->registration_id != *registration_id) {
      outcome = failed(ChannelFailure::upgrade_ack_invalid);
    } else {
      outcome = std::move(*status);
    }
  }
  if (!outcome) authority_available = false;
  emit_exchange(ProtectedExchangeKind::upgrade, phase_for(written), *registration_id, start,
                outcome ? std::nullopt : std::optional(outcome.error()), !outcome);
  if (!outcome) return code_failure(code_text(outcome.error()));
  return std::move(*outcome);
}

std::expected<std::optional<int>, int> ExitRecord::collect() {
  std::lock_guard lock(mutex_);
  if (status_) return status_;
  for (;;) {
    int status = 0;
    const pid_t waited = ::waitpid(process_, &status, WNOHANG);
    if (waited == 0) return std::optional<int>();
    if (waited == process_) {
      status_ = status;
      return status_;
    }
    if (errno != EINTR) return std::unexpected(errno);
  }
}

void ExitRecord::expect_end() {
  std::lock_guard lock(mutex_);
  expected_ = true;
}

std::optional<int> ExitRecord::unexpected_end() {
  std::lock_guard lock(mutex_);
  if (!status_ || expected_ || reported_) return std::nullopt;
  reported_ = true;
  return status_;
}

bool ExitRecord::claim_report() {
  std::lock_guard lock(mutex_);
  return !std::exchange(reported_, true);
}

namespace {

// One record of a daemon that ended without being asked to, with its exit status or signal, from whichever
// look noticed it first.
void log_unexpected_end(ExitRecord& record,
                        const std::optional<norvane_diagnostics::context::DiagnosticHandle>& diagnostics) {
  const auto status = record.unexpected_end();
  if (status && diagnostics) (void)diagnostics->try_emit(norvane_diagnostics::event::startup::ChildExit::from_wait_status(*status));
}

}  // namespace

std::expected<bool, std::string> OwnedChild::exited() {
  if (process_exited) return true;
  if (!exit_record) return code_failure("UPGRADE_STOP_FAILED");
  auto collected = exit_record->collect();
  if (!collected) return code_failure("UPGRADE_STOP_FAILED");
  if (!*collected) return false;
  process_exited = true;
  log_unexpected_end(*exit_record, diagnostics);
  return true;
}

void OwnedChild::watch_exit() {
  if (!exit_record || exit_watch) return;
  // A process descriptor becomes readable when the process ends; unlike GLib's own child watch, the look
  // it triggers collects under the record's lock, so a stop on another thread never races it for the status.
  const auto keep = [this](GSource* source) {
    g_source_attach(source, nullptr);
    exit_watch = std::shared_ptr<GSource>(source, [](GSource* watch) {
      g_source_destroy(watch);
      g_source_unref(watch);
    });
  };
  const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
  if (descriptor < 0) {
    // Without process descriptors (an older kernel, or a filter that refuses the call) the record looks
    // twice a second instead, so that the ended process never stays a zombie.
    struct Looked {
      std::shared_ptr<ExitRecord> exit;
      std::optional<norvane_diagnostics::context::DiagnosticHandle> diagnostics;
    };
    GSource* source = g_timeout_source_new(500);
    GSourceFunc look = [](gpointer data) -> gboolean {
      auto* looked = static_cast<Looked*>(data);
      const auto collected = looked->exit->collect();
      if (collected && !collected->has_value()) return G_SOURCE_CONTINUE;
      log_unexpected_end(*looked->exit, looked->diagnostics);
      return G_SOURCE_REMOVE;
    };
    g_source_set_callback(source, look, new Looked{exit_record, diagnostics},
                          [](gpointer data) { delete static_cast<Looked*>(data); });
    keep(source);
    return;
  }
  struct Watched {
    std::shared_ptr<ExitRecord> exit;
    norvane_platform::FileDescriptor descriptor;
    std::optional<norvane_diagnostics::context::DiagnosticHandle> diagnostics;
  };
  GSource* source = g_unix_fd_source_new(descriptor, G_IO_IN);
  GUnixFDSourceFunc ended = [](gint, GIOCondition, gpointer data) -> gboolean {
    auto* watched = static_cast<Watched*>(data);
    (void)watched->exit->collect();
    log_unexpected_end(*watched->exit, watched->diagnostics);
    return G_SOURCE_REMOVE;
  };
  g_source_set_callback(source, G_SOURCE_FUNC(ended),
                        new Watched{exit_record, norvane_platform::FileDescriptor(descriptor), diagnostics},
                        [](gpointer data) { delete static_cast<Watched*>(data); });
  keep(source);
}

bool OwnedChild::running() {
  auto exit = exited();
  return exit && !*exit;
}

void OwnedChild::emit_exchange(ProtectedExchangeKind kind, ProtectedExchangePhase phase,
                               std::string_view registration_id, Monotonic start,
                               std::optional<ChannelFailure> failure, bool authority_lost) const {
  const auto elapsed = clock->monotonic() - start;
  const norvane_diagnostics::context::DiagnosticHandle* handle = diagnostics ? &*diagnostics : nullptr;
  if (exchange_observer_for_testing) {
    exchange_observer_for_testing(
        channel::exchange_event(handle, kind, phase, registration_id, elapsed, failure, authority_lost));
  }
  channel::emit_exchange(handle, kind, phase, registration_id, elapsed, failure, authority_lost);
}

// ----- Events -----

namespace channel {

ProtectedExchange exchange_event(const norvane_diagnostics::context::DiagnosticHandle* handle, ProtectedExchangeKind kind,
                                 ProtectedExchangePhase phase, std::string_view registration_id,
                                 std::chrono::nanoseconds elapsed, std::optional<ChannelFailure> failure,
                                 bool authority_lost) {
  ProtectedExchange event;
  event.kind = kind;
  event.phase = phase;
  event.authority_lost = authority_lost;
  if (handle != nullptr) {
    event.registration_token =
        handle->token(norvane_diagnostics::correlation::CorrelationKind::protected_registration, registration_id);
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto below_second = elapsed - seconds;
  event.elapsed_ms = static_cast<std::uint64_t>(seconds.count()) * 1000 +
                     static_cast<std::uint64_t>(below_second.count()) / 1'000'000;
  if (failure) event.error = logged_as(*failure);
  return event;
}

void emit_exchange(const norvane_diagnostics::context::DiagnosticHandle* handle, ProtectedExchangeKind kind,
                   ProtectedExchangePhase phase, std::string_view registration_id, std::chrono::nanoseconds elapsed,
                   std::optional<ChannelFailure> failure, bool authority_lost) {
  if (handle == nullptr) return;
  handle->try_emit(norvane_diagnostics::event::DiagnosticEvent(
      exchange_event(handle, kind, phase, registration_id, elapsed, failure, authority_lost)));
}

}  // namespace channel

}  // namespace norvane_desktop::bootstrap
